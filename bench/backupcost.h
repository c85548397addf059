#pragma once

#include <QString>

#include <cstdint>

// What the backup before a run costs, measured on its own so that the benchmark can show it
// beside the run's figures.
namespace bench {

struct BackupCost {
    double seconds = 0;    // wall time of the backup, the front POS copy and the retention
    double cpuSeconds = 0; // user and system time of the process over the same work
    long peakKiB = 0;      // the process's peak resident set (getrusage ru_maxrss)
    std::int64_t databaseBytes = 0;
    std::int64_t backupBytes = 0;
    bool throughServices = true; // false: the backup lock and a copy of the file
};

// One backup of the database as the run takes it before its work: with the embedded engine's
// services, the front POS file copied beside it, into folder (created when missing). Run it
// in a process of its own for peakKiB to be the backup's. Throws Failure when it fails.
BackupCost measureBackup(const QString& databaseFile, const QString& frontPosFile,
                         const QString& folder, const QString& generation);

} // namespace bench
