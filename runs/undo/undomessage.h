#pragma once

#include <QString>

#include <cstdint>

class ChangeSet;

// The end message of an undo: "Undo Completed", what went back, what was left alone (of
// which `leftWith` rows only because they go with a changed one).
QString undoCompletedMessage(const ChangeSet& changes, const QString& reportPath,
                             std::uint64_t leftWith = 0);
