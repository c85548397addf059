#include "windows/pickers.h"

#include "common/dblocation.h"
#include "common/text.h"
#include "runs/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

QString existingFolderOf(const QString& fieldText, bool namesFile) {
    const QString path = trimmedText(fieldText);
    // A database on a server is not a folder of this machine, whatever its path says.
    if (path.isEmpty() || isRemoteDatabase(path))
        return QString();
    const QFileInfo info(QDir::fromNativeSeparators(path));
    const QFileInfo folder = namesFile ? QFileInfo(info.absolutePath()) : info;
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

void pickFolderInto(QLineEdit* field, Prompts& prompts) {
    if (const auto folder = prompts.pickFolder(QStringLiteral("Choose a directory"),
                                               existingFolderOf(field->text(), false)))
        field->setText(QDir::toNativeSeparators(*folder));
}

void pickDatabaseFileInto(QLineEdit* field, Prompts& prompts) {
    // The system's root folder when the field names no folder of this machine.
    QString start = existingFolderOf(field->text(), true);
    if (start.isEmpty())
        start = QDir::rootPath();
    if (const auto file = prompts.pickFile(start, QStringLiteral("FDB files (*.FDB)")))
        field->setText(QDir::toNativeSeparators(*file));
}
