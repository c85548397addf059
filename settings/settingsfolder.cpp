#include "settings/settingsfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Tried rather than read from the permission bits: a read-only mount or an access list
// says no where the bits say yes.
bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".updatetax-XXXXXX")));
    return probe.open();
}

} // namespace

QString settingsFolder(const QString& executableFolder, const QString& userConfigFolder) {
    if (QFileInfo::exists(QDir(executableFolder).filePath(QStringLiteral("Update.ini"))) ||
        canCreateFilesIn(executableFolder))
        return executableFolder;
    QDir().mkpath(userConfigFolder);
    return userConfigFolder;
}
