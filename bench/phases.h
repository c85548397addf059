#pragma once

#include "demo/backofficedb.h"

#include <QByteArray>
#include <QString>

// The phases of one benchmark case. Each runs in a process of its own, so that the peak
// memory it reports is its own.
namespace bench {

// One case's files: the database under Db/, the front POS folder, the tool's Update.ini.
struct CaseFolder {
    CaseFolder(demo::BackOffice which, const QString& folder);

    QString folder;
    QString dbFolder;
    QString databaseFile;
    QString frontPosFolder;
    QString iniPath;
};

struct PhaseResult {
    double seconds = 0;    // wall time of the timed work
    double cpuSeconds = 0; // user and system time of the process over the same work
    long peakKiB = 0;      // the process's peak resident set (getrusage ru_maxrss)
    long long rows = 0;    // statements sent per selected row
};

// Builds the case's database with the first `items` items of the demo catalogue.
PhaseResult buildPhase(demo::BackOffice which, const CaseFolder& where, int items);

// The full run, as "Execute" does it with both options checked and the active filter off,
// answered by a scripted operator; every statement text it sends is streamed to logPath.
PhaseResult runPhase(demo::BackOffice which, const CaseFolder& where, const QString& logPath);

// The bare loop: the same statement texts sent straight through the database layer in one
// transaction, one per row of the same selection; no figures, progress or event handling.
PhaseResult barePhase(demo::BackOffice which, const CaseFolder& where, const QString& logPath);

// A digest of every row and column the run writes, to show that both did the same work.
QByteArray databaseDigest(demo::BackOffice which, const CaseFolder& where);

} // namespace bench
