#include "frontpos/markerowner.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString markerLockPath(const QString& toolFolder) {
    return QDir(toolFolder).filePath(QStringLiteral("updatetax-pending-labels.lock"));
}

MarkerOwner::MarkerOwner(const QString& toolFolder) {
    const QByteArray path = QFile::encodeName(markerLockPath(toolFolder));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // A folder that takes no new file takes no marker either: there is nothing to own.
        owns_ = true;
        return;
    }
    int locked = 0;
    do
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    owns_ = locked == 0;
    if (!owns_) {
        ::close(fd_);
        fd_ = -1;
    }
}

MarkerOwner::~MarkerOwner() {
    if (fd_ >= 0)
        ::close(fd_); // closing the only descriptor lets go of the lock
}

MarkerOwner::MarkerOwner(MarkerOwner&& other) noexcept : fd_(other.fd_), owns_(other.owns_) {
    other.fd_ = -1;
    other.owns_ = false;
}
