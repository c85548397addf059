/*
 * Output is written under a pending name and gets its final one by a rename. The flags decide what
 * the destructor may delete: a pending file goes only after begin(), and not once it was moved or
 * kept.
 */
#include "common/stagedfile.h"

#include "common/toolfiles.h"

#include <QFile>
#include <QFileInfo>

StagedFile::StagedFile(const QString& finalPath) : final_(finalPath) {}

StagedFile::~StagedFile() {
    if (!moved_ && !kept_)
        discard();
}

QString StagedFile::pendingPath() const {
    return final_.isEmpty() ? QString() : toolfiles::partialPath(final_);
}

QString StagedFile::begin() {
    begun_ = !final_.isEmpty();
    return pendingPath();
}

void StagedFile::discard() {
    if (begun_)
        QFile::remove(pendingPath());
}

bool StagedFile::moveIntoPlace(Replace replace) {
    if (!begun_ || moved_)
        return true;
    // QFile::rename does not overwrite, so a file already at the final name has to go first.
    if (replace == Replace::Yes)
        QFile::remove(final_);
    moved_ = QFile::rename(pendingPath(), final_);
    return moved_;
}

bool settleStaged(const QString& finalPath, bool saved) {
    const QString pending = toolfiles::partialPath(finalPath);
    if (!QFileInfo::exists(pending))
        return false;
    const QString target = saved ? finalPath : toolfiles::unsavedPath(finalPath);
    QFile::remove(target);
    return QFile::rename(pending, target);
}
