#pragma once

#include <QString>

#include <functional>

// Builds back-office databases holding the demo shop's catalogue, through the same database
// layer the tool uses: the generation's schema first, then every row in one transaction.
namespace demo {

enum class BackOffice { Varnel7, Varnel8 };

// Told how many items are written so far, now and then, for a long build.
using BuildProgress = std::function<void(int itemsWritten)>;

// Creates the database file at path (which must not exist yet) with the first `items` items
// of the catalogue, the shop's tax codes and, for Varnel 8, its tax groups. Throws
// DatabaseError with the layer's message and the statement that failed.
void createBackOffice(BackOffice which, const QString& path, int items,
                      const BuildProgress& progress = {});

} // namespace demo
