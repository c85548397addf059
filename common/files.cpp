#include "common/files.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

QString joinPath(const QString& folder, const QString& fileName) {
    // A folder typed with its trailing separator must not give a doubled one.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

QString findFileIgnoringCase(const QString& folder, const QString& fileName) {
    const QString exact = joinPath(folder, fileName);
    if (QFileInfo(exact).isFile())
        return exact;

    // The folder's listing is sorted, so the same file is chosen every time when several
    // names differ only in case.
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0) {
            const QString candidate = joinPath(folder, name);
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
    }
    return QString();
}

QString findFrontPosFile(const QString& frontPosFolder) {
    return findFileIgnoringCase(frontPosFolder, QStringLiteral("varnelpos.ini"));
}

bool listedButUnreachable(const QString& folder, const QString& fileName) {
    // The names alone, as the directory holds them: telling what each is would need the
    // very search permission that may be missing.
    DIR* dir = opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder));
    if (!dir)
        return false;
    bool listed = false;
    while (const dirent* entry = readdir(dir))
        listed =
            listed || QFile::decodeName(entry->d_name).compare(fileName, Qt::CaseInsensitive) == 0;
    closedir(dir);
    return listed && !QFileInfo(joinPath(folder, fileName)).exists();
}

void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one: the ones below it are open by now.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
            close(opened);
    }
}

namespace {

// Room below which a failed write is taken for a full disk: less than a page of the file
// system is no room for anything the tool writes.
constexpr qint64 kNoRoom = 64 * 1024;

bool diskFull(const QString& path, int systemError) {
    if (systemError == ENOSPC || systemError == EDQUOT)
        return true;
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() < kNoRoom;
}

} // namespace

QString writeFailure(const QString& path, int systemError, const QString& otherwise) {
    if (diskFull(path, systemError))
        return QStringLiteral("the disk is full (%1): make room on it, or have the file written "
                              "to another disk, and run again")
            .arg(QStorageInfo(QFileInfo(path).absolutePath()).rootPath());
    if (!otherwise.isEmpty())
        return otherwise;
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                            : QStringLiteral("the file could not be written");
}

QString writeFailure(const QFileDevice& file, int systemError) {
    return writeFailure(file.fileName(), systemError,
                        file.error() == QFileDevice::NoError ? QString() : file.errorString());
}
