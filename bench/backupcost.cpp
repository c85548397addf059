/*
 * Measures one embedded backup in the calling process: wall time, processor time, peak memory and
 * sizes.
 */
#include "bench/backupcost.h"

#include "backoffice/backup.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

namespace bench {

namespace {

// User and system time of all the process's threads together, so it can exceed the wall time;
// child processes are not counted.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

} // namespace

BackupCost measureBackup(const QString& databaseFile, const QString& frontPosFile,
                         const QString& folder, const QString& generation) {
    BackupRequest request;
    request.route = QStringLiteral("embedded");
    request.attachedName = QFileInfo(databaseFile).absoluteFilePath();
    request.databaseFile = databaseFile;
    request.user = QStringLiteral("SYSDBA");
    request.generation = generation;
    request.frontPosFile = frontPosFile;
    request.folder = folder;

    BackupCost cost;
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const BackupResult result = backupDatabase(request);
    cost.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    cost.cpuSeconds = cpuSeconds() - cpuAtStart;

    // The peak is the whole process's high-water mark and never falls, so it includes whatever ran
    // before the backup. A figure for one backup alone needs a fresh process. Linux gives it in
    // KiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    cost.peakKiB = usage.ru_maxrss;
    cost.databaseBytes = QFileInfo(databaseFile).size();
    cost.backupBytes = result.bytes;
    cost.throughServices = result.method == BackupMethod::Service;
    return cost;
}

} // namespace bench
