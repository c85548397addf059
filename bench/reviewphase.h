#pragma once

#include "demo/backofficedb.h"

#include <QList>
#include <QString>

// The review window over a large change set: how long it takes to open (built, shown and
// painted), to sort by a column and to show the last rows, and the process's peak memory.
// Each size runs in a child process of its own, offscreen, so that its peak is its own.
namespace bench {

// Whether the command line is that of a review child (checked before any application
// object exists: the child needs a widget application, the parent only a core one).
bool isReviewChild(int argc, char* argv[]);
int reviewChildMain(int argc, char* argv[]);

// Measures each size for each generation and prints a table; false when a child failed.
bool reviewBenchmark(const QList<demo::BackOffice>& generations, const QList<int>& sizes,
                     const QString& work);

} // namespace bench
