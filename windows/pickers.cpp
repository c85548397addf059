#include "windows/pickers.h"

#include "common/prompts.h"

#include <QDir>
#include <QLineEdit>

void pickFolderInto(QLineEdit* field, Prompts& prompts) {
    // The field's text is not offered: the chooser starts with nothing preselected.
    if (const auto folder = prompts.pickFolder(QStringLiteral("Choose a directory")))
        field->setText(QDir::toNativeSeparators(*folder));
}

void pickDatabaseFileInto(QLineEdit* field, Prompts& prompts) {
    // Always starts in the system's root folder, whatever the field holds.
    if (const auto file = prompts.pickFile(QDir::rootPath(), QStringLiteral("FDB files (*.FDB)")))
        field->setText(QDir::toNativeSeparators(*file));
}
