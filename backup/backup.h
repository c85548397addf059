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
    // The run's login. The server checks it; the embedded engine checks no password, and its
    // backup is taken as SYSDBA, since whoever may open the file may read all of it.
    QString user;
    const Secret* password = nullptr; // owned by the run (RunPassword)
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
    QStringList removed;    // files of older backup sets deleted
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

// Takes the backup and, once it is complete, deletes the older sets beyond request.keep.
// Refuses plainly (Failure in the information box, nothing written) when the folder has
// less free space than the database file's size. A backup Firebird fails throws
// DatabaseError with the service's message; its partial files are removed, older sets stay,
// and nothing is written to the database.
//
// The services API is used where it serves; where it cannot (no service manager answers),
// the database's backup lock (ALTER DATABASE BEGIN BACKUP, copy, END BACKUP) is used.
BackupResult backupDatabase(const BackupRequest& request, const BackupProgress& progress = {},
                            const BackupSeams& seams = {});
