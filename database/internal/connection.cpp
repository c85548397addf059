#include "database/internal/connection.h"

#include "common/dblocation.h"
#include "common/interrupt.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The server's words for a file that is not there: Linux and Windows servers, as they pass
// them over the network (the error number itself does not travel).
bool reportsMissingFile(const fb::Error& error) {
    static const QStringList texts = {
        QStringLiteral("No such file or directory"),
        QStringLiteral("The system cannot find the file specified"),
        QStringLiteral("The system cannot find the path specified"),
    };
    if (!error.has(isc_io_error) || !error.has(isc_io_open_err))
        return false;
    for (const QString& text : texts) {
        if (error.message().contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

fb::Attachment attachRemote(const QString& connectionString, const fb::Login& login) {
    try {
        return fb::attachRemote(QFile::encodeName(connectionString), login);
    } catch (const fb::Error& error) {
        if (reportsMissingFile(error))
            throw DatabaseMissing(error.message());
        throw;
    }
}

fb::Attachment attachLocalFile(const QString& path, const fb::Login& login,
                               const char* localServer) {
    const QByteArray file =
        QFile::encodeName(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
    try {
        return fb::attachLocal(file, login, localServer);
    } catch (const fb::Error& refusal) {
        if (!refusal.has(isc_login))
            throw;
        try {
            return fb::attachEmbedded(file, login);
        } catch (const fb::Error& embedded) {
            // In use by the server, or out of this process's reach: the refusal stands.
            if (embedded.has(isc_io_error))
                throw refusal;
            throw;
        }
    }
}

} // namespace

fb::Attachment attachBackOffice(const QString& databasePath, const fb::Login& login,
                                const char* localServer) {
    fb::Attachment attachment;
    try {
        attachment = isRemoteDatabase(databasePath)
                         ? attachRemote(databasePath, login)
                         : attachLocalFile(databasePath, login, localServer);
    } catch (const fb::Error& error) {
        if (error.has(isc_already_opened))
            throw DatabaseInUse(error.message());
        if (error.has(isc_login))
            throw LoginRefused(error.message());
        throw;
    }
    // The client puts in its own SIGINT and SIGTERM handlers on its first attach.
    interrupt::reclaimSignals();
    return attachment;
}
