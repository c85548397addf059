// Takes one embedded backup as test_backup asks, in a process of its own, so that the test can
// run it as a user who may not write in the backups folder. Prints "done" and the backup's
// path, or "failed" and the message the backup threw. MOMENT (ISO 8601) names the backup.
//
//   backup_test_child DATABASE FRONTPOS FOLDER GENERATION KEEP service|lock MOMENT

#include "backup/backup.h"
#include "common/failure.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 8) {
        std::fprintf(stderr,
                     "usage: %s DATABASE FRONTPOS FOLDER GENERATION KEEP service|lock MOMENT\n",
                     argv[0]);
        return 2;
    }
    BackupRequest request;
    request.route = QStringLiteral("embedded");
    request.location = parseDatabaseLocation(arguments[1]);
    request.databaseFile = arguments[1];
    request.user = QStringLiteral("SYSDBA");
    request.frontPosFile = arguments[2];
    request.folder = arguments[3];
    request.generation = arguments[4];
    request.keep = arguments[5].toInt();
    BackupSeams seams;
    seams.lockOnly = arguments[6] == QLatin1String("lock");
    seams.moment = QDateTime::fromString(arguments[7], Qt::ISODate);
    try {
        const BackupResult result = backupDatabase(request, {}, seams);
        std::printf("done\n%s", qPrintable(result.backupFile));
    } catch (const Failure& failure) {
        std::printf("failed\n%s", failure.message().toUtf8().constData());
    }
    // After a failed service the embedded engine's service thread winds down for a moment
    // longer; a process that ran its exit handlers now would unload the engine under it and
    // crash. Nothing is left to close: leave without them.
    std::fflush(stdout);
    std::_Exit(0);
}
