#pragma once

#include "demo/backofficedb.h"

#include <QString>
#include <QStringList>

// One generation and size of the benchmark: the database built once, then each phase on a
// fresh copy of it in a child process, repeated, and one line of the table printed.
namespace bench {

// The phases a case can time, in the table's order.
const QStringList& casePhases();
// The phases timed when none are named: all but the network ones, which need a server.
const QStringList& defaultPhases();

void printCaseHeading();

// Returns false when a phase failed (its message is on standard error) or the phases did not
// write the same rows. keepDatabases: the built database stays in `work` for the next
// benchmark of the same generation and size, which uses it instead of building it again.
bool runCase(demo::BackOffice which, int items, int repetitions, const QStringList& phases,
             const QString& work, bool keepDatabases);

// Runs one phase named on the command line of a child; its exit status.
int runChildPhase(const QString& phase, demo::BackOffice which, const QString& caseFolder,
                  int items);

} // namespace bench
