#include "frontpos/markerowner.h"

#include "common/runfailures.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString markerLockPath(const QString& toolFolder) {
    return QDir(toolFolder).filePath(QStringLiteral("updatetax-pending-labels.lock"));
}

MarkerOwner::MarkerOwner(const QString& toolFolder)
    : path_(QFile::encodeName(markerLockPath(toolFolder))) {
    // The owner removes the lock file when it lets go. Someone who opened the file just before
    // that would lock a file no longer in the folder, so a lock counts only on the file that
    // is still there under its name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            // A folder that takes no new file takes no marker either: there is nothing to own.
            owns_ = true;
            return;
        }
        int locked = 0;
        do
            locked = ::flock(fd_, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        struct stat opened = {}, named = {};
        if (::fstat(fd_, &opened) == 0 && ::stat(path_.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            owns_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

MarkerOwner::~MarkerOwner() {
    if (fd_ < 0)
        return;
    // Removed while still locked, so that no one takes the file for theirs meanwhile.
    ::unlink(path_.constData());
    ::close(fd_);
}

MarkerOwner::MarkerOwner(MarkerOwner&& other) noexcept
    : path_(other.path_), fd_(other.fd_), owns_(other.owns_) {
    other.fd_ = -1;
    other.owns_ = false;
}

QString anotherRunInProgress(const QString& toolFolder) {
    return QStringLiteral("Another update is in progress with the settings in %1 (in this or "
                          "another window or command line): nothing was changed. Wait until it "
                          "has ended.")
        .arg(toolFolder);
}

MarkerOwner holdRunMarker(const QString& toolFolder) {
    MarkerOwner owner(toolFolder);
    if (!owner.owns())
        throw RunRefused(anotherRunInProgress(toolFolder));
    return owner;
}
