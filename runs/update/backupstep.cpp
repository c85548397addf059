/*
 * Takes the backup an update asks for and hands it on as a PendingBackup. The first try uses the
 * run's own login; when that login is not permitted, the operator is asked for another, which
 * leads either to one more try or to the question whether to go on without a backup. takeBackup
 * keeps that refusal apart from other database errors, which end the step at once. An empty
 * PendingBackup lets the update go on with no backup.
 */
#include "runs/update/backupstep.h"

#include "backup/backup.h"
#include "common/interrupt.h"
#include "common/runfailures.h"
#include "database/database.h"
#include "generations/generation.h"
#include "runs/prompts.h"
#include "runs/runprogress.h"
#include "runs/update/runrequest.h"
#include "settings/settings.h"

#include <QElapsedTimer>

#include <optional>

namespace {

// The run's login may not back up, and the operator gave none that may.
QString withoutBackupQuestion(const QString& database, const QString& user,
                              const QString& refusal) {
    // Firebird's first line says it; the rest is gbak's "Exiting before completion".
    return QStringLiteral("No backup was taken: Firebird lets only SYSDBA or the database's owner "
                          "back up %1, and %2 is neither (%3). Go on with the update without a "
                          "backup?")
        .arg(database, user, refusal.section(QLatin1Char('\n'), 0, 0));
}

QString backupNotAllowed(const QString& database, const QString& user) {
    return QStringLiteral("The update did not start; nothing was changed. Firebird lets only "
                          "SYSDBA or the database's owner back up %1, and %2 is neither. Give the "
                          "login of one of them for the backup, or turn off \"Back up the "
                          "database before the update\" (BACKUP=0 in Update.ini) to update "
                          "without a backup.")
        .arg(database, user);
}

BackupResult takeBackup(const BackupRequest& backup, RunProgress& progress) {
    progress.setPhase(phases::backup(), 0);
    QElapsedTimer sinceShown;
    const auto shown = [&](int done, int total) {
        // The first report is shown, and later ones only when 30 ms have passed since the last one
        // shown, so that frequent callbacks do not slow the backup with redrawing. A report with
        // done equal to total gets through regardless: 10 ms after the last one shown, 40 of 100
        // is dropped but 100 of 100 is not.
        if (sinceShown.isValid() && sinceShown.elapsed() < 30 && done < total)
            return;
        progress.setMaximum(total);
        progress.setPosition(done);
        progress.finish();
        sinceShown.start();
    };
    BackupResult result;
    try {
        result = backupDatabase(backup, shown);
    } catch (const BackupNotPermitted&) {
        // Caught ahead of the DatabaseError handler, so that the refusal reaches
        // backUpBeforeUpdate as it is and not as a StepFailed.
        throw; // another login may
    } catch (const DatabaseError& error) {
        // An interrupt requested while the backup ran ends the run as an interrupt, rather than
        // being told as a failed backup.
        interrupt::throwIfRequested();
        throw StepFailed(QStringLiteral("Database backup failed, with message : ") +
                         error.message());
    }
    return result;
}

} // namespace

PendingBackup backUpBeforeUpdate(const RunRequest& request, const Generation& generation,
                                 Database& database, Prompts& prompts, RunProgress& progress,
                                 RunPassword& password, std::int64_t databaseBytes) {
    if (!request.typed.backup || request.dryRun)
        return {};
    // The guards have let the run through and nothing is written yet: the run goes on only
    // once Firebird says the backup is whole.
    BackupRequest backup;
    backup.route = database.route();
    backup.location = parseDatabaseLocation(database.attachedName());
    backup.databaseFile = request.checked.databaseFile;
    backup.databaseBytes = databaseBytes;
    backup.user = generation.dbUser;
    backup.password = password.password();
    backup.generation = generation.fileTag;
    backup.frontPosFile = request.checked.frontPosFile;
    backup.folder = backupsFolderFor(request.iniPath);
    backup.keep = LoadKeepBackups(request.iniPath, generation.section);
    // Declared outside the try because backup.password may come to point into it: the login has to
    // outlive the second takeBackup.
    std::optional<Prompts::BackupLogin> login;
    BackupResult result;
    try {
        result = takeBackup(backup, progress);
    } catch (const BackupNotPermitted& refused) {
        interrupt::throwIfRequested();
        // A server lets only SYSDBA and the database's owner back up: the operator may know
        // such a login, or choose to go on without a backup.
        login = prompts.backupLogin(request.checked.databaseFile, QStringLiteral("SYSDBA"));
        // Without a login the operator still has a choice: yes returns an empty PendingBackup and
        // the update goes on, no throws BackupNotAllowed.
        if (!login) {
            interrupt::throwIfRequested();
            if (!prompts.ask(withoutBackupQuestion(request.checked.databaseFile, generation.dbUser,
                                                   refused.message())))
                throw BackupNotAllowed(
                    backupNotAllowed(request.checked.databaseFile, generation.dbUser));
            return {};
        }
        backup.user = login->user;
        backup.password = &login->password;
        try {
            result = takeBackup(backup, progress);
        } catch (const BackupNotPermitted& again) {
            // A second refusal is final: it becomes a StepFailed, with no further prompt for a
            // login.
            throw StepFailed(QStringLiteral("Database backup failed, with message : ") +
                             again.message());
        }
    }
    return PendingBackup(backup, result);
}
