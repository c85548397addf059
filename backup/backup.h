#pragma once

#include "common/dblocation.h"
#include "common/failure.h"
#include "database/database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// The backup taken before a run: the back-office database backed up through Firebird itself,
// over the service manager of the route the run's connection took, and a copy of the front
// POS file beside it, in a backups folder beside Update.ini. The newest sets are kept.

// The backup could not be taken (no room, a file step that failed, no backup folder); the
// message says why. The run stops before anything is written.
class BackupFailed : public Failure {
  public:
    explicit BackupFailed(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::RunFailed; }
};

// Firebird lets only SYSDBA and the database's owner back a database up, and the login given
// is neither ("You must be either SYSDBA or owner of the database"): another login may.
class BackupNotPermitted : public DatabaseError {
  public:
    explicit BackupNotPermitted(const QString& message) : DatabaseError(message) {}
};

// The backups folder beside Update.ini.
QString backupsFolderFor(const QString& iniPath);

struct BackupRequest {
    // How the run's connection was made: Database::route() ("server" or "embedded"), and
    // where it went, Database::attachedName() parsed (parseDatabaseLocation): the server and
    // the file's path on it in whichever form the path named them, the file's path embedded.
    QString route;
    DatabaseLocation location;
    // The database file on this machine, as the input checks found it: its size is what the
    // backup may need, its name goes into the backup's.
    QString databaseFile;
    // The database's size as its engine tells it (pages in use × page size), when the run
    // asked: a file on a server has no size here, and the free space the backup needs is
    // checked against this instead. Negative: the file's size on this machine.
    std::int64_t databaseBytes = -1;
    // The login the backup is taken as: the run's, or one the operator gave for the backup.
    // The server checks it; the embedded engine checks no password, and its backup is taken
    // as SYSDBA, since whoever may open the file may read all of it.
    QString user;
    const Secret* password = nullptr; // owned by the run (RunPassword) or the backup's login
    QString generation;               // "varnel7" or "varnel8": part of the backup's name
    QString frontPosFile;             // varnelpos.ini, copied beside the backup
    QString folder;                   // backupsFolderFor(Update.ini); created when missing
    int keep = 5; // KEEPBACKUPS: backup sets kept, newest first; 0 or less keeps all
};

enum class BackupMethod {
    Service, // gbak's backup through the services API: a .fbk file
    Lock,    // the database's own backup lock around a copy of its file: a .fdb image
};

struct BackupResult {
    BackupMethod method = BackupMethod::Service;
    QString backupFile;   // the .fbk (or .fdb image) written
    QString frontPosCopy; // the copy of varnelpos.ini beside it
    std::int64_t bytes = 0;
    QStringList removed;    // files of older backup sets deleted (pruneOlderBackups)
    QStringList notRemoved; // files of older sets that could not be deleted, with the reason
};

// How far the backup has got: KiB written against the database file's size, which a .fbk
// seldom reaches; (total, total) once it is complete. Called often: the run maps it to its
// progress bar and lets the window repaint.
using BackupProgress = std::function<void(int done, int total)>;

// What the machine decides otherwise, for tests.
struct BackupSeams {
    // The bytes free for the backup in a folder; QStorageInfo's figure when empty.
    std::function<std::int64_t(const QString& folder)> freeSpace;
    QDateTime moment;                       // what the backup is named after; now when invalid
    QByteArray serviceName = "service_mgr"; // the service manager's name
    bool lockOnly = false;                  // take the backup lock without asking the services
};

// Takes the backup; the older sets stay (pruneOlderBackups deletes them once the run the
// backup was taken for is saved). Refuses plainly (Failure in the information box, nothing
// written) when the folder has less free space than the database file's size. A backup
// Firebird fails throws DatabaseError with the service's message (BackupNotPermitted when the
// login may not back the database up); its partial files are removed, and nothing is written
// to the database.
//
// The services API is used where it serves; where it cannot (no service manager answers),
// the database's backup lock (ALTER DATABASE BEGIN BACKUP, copy, END BACKUP) is used.
BackupResult backupDatabase(const BackupRequest& request, const BackupProgress& progress = {},
                            const BackupSeams& seams = {});

// Deletes the sets of the request's generation and database file beyond the newest
// request.keep, the one in `result` counted first; what was deleted, and what could not be,
// goes into result.removed and result.notRemoved.
void pruneOlderBackups(const BackupRequest& request, BackupResult& result);
