#include "backup/backup.h"

#include "backup/backupsets.h"
#include "common/failure.h"
#include "firebird/firebird.h"
#include "firebird/firebirdservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <exception>
#include <optional>

#include <unistd.h>

namespace {

// The embedded engine checks no password, so its backup runs as the engine's administrator:
// gbak refuses anyone but SYSDBA and the database's owner, and whoever may open the file
// may read all of it anyway.
const QByteArray kEmbeddedBackupUser = "SYSDBA";

constexpr std::int64_t kMiB = 1024 * 1024;

// Where the run's connection went, in the form the services need.
struct Route {
    bool server = false;
    QByteArray host;     // the server's address ("host" or "host/port")
    QByteArray database; // the file's name as the engine opens it
};

Route routeOf(const BackupRequest& request) {
    Route route;
    const DatabaseLocation& location = request.location;
    route.database = QFile::encodeName(location.path);
    if (request.route == QLatin1String("server")) {
        route.server = true;
        // The service manager of the server the path named, in the client's "host/port"
        // form whatever form named it; a path of this machine's own is the local server's.
        route.host =
            location.remote ? QFile::encodeName(serverOf(location)) : QByteArray(fb::kLocalServer);
    } else if (request.route != QLatin1String("embedded")) {
        throw BackupFailed(QStringLiteral("The backup needs the route of the database connection, "
                                          "not \"%1\"")
                               .arg(request.route));
    }
    if (route.database.isEmpty())
        throw BackupFailed(QStringLiteral("The backup needs the name of the database as attached"));
    return route;
}

fb::Login loginOf(const BackupRequest& request, const Route& route) {
    fb::Login login;
    login.user = route.server ? request.user.toUtf8() : kEmbeddedBackupUser;
    if (route.server)
        login.password = request.password;
    return login;
}

// The backup's progress in KiB of the database file's size, told only when it moves.
class Meter {
  public:
    Meter(const BackupProgress& progress, std::int64_t databaseBytes)
        : progress_(progress),
          total_(static_cast<int>(std::clamp<std::int64_t>(databaseBytes / 1024, 1, INT32_MAX))) {}
    void written(std::int64_t bytes) {
        const int done = static_cast<int>(std::clamp<std::int64_t>(bytes / 1024, 0, total_ - 1));
        if (done != told_)
            tell(done);
    }
    void complete() { tell(total_); }

  private:
    void tell(int done) {
        told_ = done;
        if (progress_)
            progress_(done, total_);
    }
    const BackupProgress& progress_;
    int total_;
    int told_ = -1;
};

void checkFreeSpace(const BackupRequest& request, const BackupSeams& seams, std::int64_t needed) {
    std::int64_t free = 0;
    if (seams.freeSpace) {
        free = seams.freeSpace(request.folder);
    } else {
        const QStorageInfo storage(request.folder);
        // A file system that tells nothing of its space is left to the backup itself.
        if (!storage.isValid() || !storage.isReady())
            return;
        free = storage.bytesAvailable();
    }
    if (free >= needed)
        return;
    const auto freeMiB = static_cast<long long>(std::max<std::int64_t>(free, 0) / kMiB);
    const auto neededMiB = static_cast<long long>((needed + kMiB - 1) / kMiB);
    throw BackupFailed(QStringLiteral("Not enough free space in %1 for a backup of %2: %3 MB free, "
                                      "%4 MB needed")
                           .arg(QDir::toNativeSeparators(request.folder),
                                QDir::toNativeSeparators(request.databaseFile))
                           .arg(freeMiB)
                           .arg(neededMiB));
}

// A file step that failed, with the path and the system's reason: "Cannot write %1: %2".
BackupFailed fileFailure(const char* message, const QString& path, const QFile& file) {
    return BackupFailed(
        QString::fromLatin1(message).arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Makes what was written durable before the run changes the database.
void syncFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0)
        throw fileFailure("The backup %1 could not be written to disk: %2", path, file);
}

// Removes the files of a backup that did not complete.
class PartialFiles {
  public:
    void add(const QString& path) { paths_ << path; }
    void keep() { paths_.clear(); }
    ~PartialFiles() {
        for (const QString& path : paths_)
            QFile::remove(path);
    }

  private:
    QStringList paths_;
};

// The service writes the file itself: only the engine in this process, whose files are this
// process's.
void serviceBackupToFile(fb::ServiceManager& services, const Route& route, const QString& file,
                         Meter& meter) {
    services.backupToFile(route.database, QFile::encodeName(file),
                          [&](const QByteArray&) { meter.written(QFileInfo(file).size()); });
}

// A server's files belong to the server's user, who may not write in the operator's folder:
// the server sends the backup back and this process writes it.
void serviceBackupToClient(fb::ServiceManager& services, const Route& route, const QString& file,
                           Meter& meter) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw fileFailure("Cannot create the backup %1: %2", file, out);
    std::int64_t written = 0;
    services.backupToClient(route.database, [&](const char* data, unsigned size) {
        if (out.write(data, size) != static_cast<qint64>(size))
            throw fileFailure("Cannot write the backup %1: %2", file, out);
        written += size;
        meter.written(written);
    });
    if (!out.flush())
        throw fileFailure("Cannot write the backup %1: %2", file, out);
}

// The service manager of the route, or nothing when none answers there.
std::optional<fb::ServiceManager> attachServices(const Route& route, const fb::Login& login,
                                                 const BackupSeams& seams) {
    try {
        return route.server
                   ? fb::attachServerServices(route.host, login, route.database, seams.serviceName)
                   : fb::attachEmbeddedServices(login.user, seams.serviceName);
    } catch (const fb::Error& error) {
        // A login the server refuses is the operator's to hear; the backup lock would be
        // refused the same.
        if (error.has(isc_login) || error.has(isc_no_priv))
            throw;
        return std::nullopt;
    }
}

// The database's own backup lock: while it is held the engine leaves the file alone and
// keeps every change in a delta file beside it, so a copy of the file is consistent. The
// lock is released whatever happens to the copy.
void lockedCopy(const BackupRequest& request, const Route& route, const fb::Login& login,
                const QString& target, Meter& meter) {
    fb::Attachment attachment = route.server
                                    ? fb::attachThroughServer(route.database, login, route.host)
                                    : fb::attachEmbedded(route.database, login);
    const auto alter = [&](const QByteArray& statement) {
        fb::Transaction transaction = attachment.startTransaction(10);
        attachment.execute(transaction, statement, login.dialect);
        transaction.commit();
    };
    alter("ALTER DATABASE BEGIN BACKUP");
    std::exception_ptr failure;
    try {
        QFile in(request.databaseFile);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly))
            throw fileFailure("Cannot read %1: %2", request.databaseFile, in);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw fileFailure("Cannot create the backup %1: %2", target, out);
        QByteArray buffer(1024 * 1024, Qt::Uninitialized);
        std::int64_t copied = 0;
        for (qint64 got; (got = in.read(buffer.data(), buffer.size())) != 0;) {
            if (got < 0)
                throw fileFailure("Cannot read %1: %2", request.databaseFile, in);
            if (out.write(buffer.constData(), got) != got)
                throw fileFailure("Cannot write the backup %1: %2", target, out);
            copied += got;
            meter.written(copied);
        }
        if (!out.flush())
            throw fileFailure("Cannot write the backup %1: %2", target, out);
    } catch (...) {
        failure = std::current_exception();
    }
    alter("ALTER DATABASE END BACKUP");
    attachment.detach();
    if (failure)
        std::rethrow_exception(failure);
}

void copyFrontPos(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.copy(to))
        throw BackupFailed(QStringLiteral("Cannot copy %1 to %2: %3")
                               .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                    source.errorString()));
}

} // namespace

QString backupsFolderFor(const QString& iniPath) {
    return QDir(QFileInfo(iniPath).absolutePath()).filePath(QStringLiteral("backups"));
}

BackupResult backupDatabase(const BackupRequest& request, const BackupProgress& progress,
                            const BackupSeams& seams) {
    const Route route = routeOf(request);
    if (!QDir().mkpath(request.folder))
        throw BackupFailed(QStringLiteral("Cannot create the backup folder %1")
                               .arg(QDir::toNativeSeparators(request.folder)));
    const std::int64_t databaseBytes =
        request.databaseBytes >= 0 ? request.databaseBytes : QFileInfo(request.databaseFile).size();
    checkFreeSpace(request, seams, databaseBytes + QFileInfo(request.frontPosFile).size());

    const QString stem =
        QDir(request.folder)
            .filePath(freeBackupStem(request.folder, request.generation, request.databaseFile,
                                     seams.moment.isValid() ? seams.moment
                                                            : QDateTime::currentDateTime()));
    const fb::Login login = loginOf(request, route);
    Meter meter(progress, databaseBytes);
    PartialFiles partial;

    BackupResult result;
    std::optional<fb::ServiceManager> services;
    if (!seams.lockOnly)
        services = attachServices(route, login, seams);
    if (services) {
        result.method = BackupMethod::Service;
        result.backupFile = stem + QLatin1String(kBackupExtension);
        partial.add(result.backupFile);
        try {
            if (route.server)
                serviceBackupToClient(*services, route, result.backupFile, meter);
            else
                serviceBackupToFile(*services, route, result.backupFile, meter);
        } catch (const fb::Error& error) {
            // The service manager lets any login in; gbak then refuses one that is neither
            // SYSDBA nor the owner. Another login may do it.
            if (error.has(isc_adm_task_denied))
                throw BackupNotPermitted(error.message());
            throw;
        }
        services->detach();
    } else {
        result.method = BackupMethod::Lock;
        result.backupFile = stem + QLatin1String(kImageExtension);
        partial.add(result.backupFile);
        lockedCopy(request, route, login, result.backupFile, meter);
    }
    result.bytes = QFileInfo(result.backupFile).size();
    if (result.bytes <= 0)
        throw BackupFailed(QStringLiteral("The backup %1 came out empty")
                               .arg(QDir::toNativeSeparators(result.backupFile)));
    syncFile(result.backupFile);

    result.frontPosCopy = stem + QLatin1String(kFrontPosExtension);
    partial.add(result.frontPosCopy);
    copyFrontPos(request.frontPosFile, result.frontPosCopy);
    syncFile(result.frontPosCopy);
    recordBackupSet(result.backupFile, request.databaseFile);
    partial.keep();
    meter.complete();
    return result;
}

void pruneOlderBackups(const BackupRequest& request, BackupResult& result) {
    pruneBackupSets(request.folder, request.generation, request.databaseFile, request.keep,
                    result.backupFile, result.removed, result.notRemoved);
}
