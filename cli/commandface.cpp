/*
 * Small helpers the commands share: they turn the parsed command line and the settings into the
 * inputs, paths and options that the later steps take.
 */
#include "cli/commandface.h"

#include "cli/terminal.h"
#include "settings/settings.h"
#include "settings/settingsfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Set once the run (or the undo) starts: a signal before that found nothing to undo.
std::atomic<bool> runStarted{false};

QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void toStream(int fd, const QString& text) {
    writeAllTo(fd, text.toUtf8());
}

ValidationInput validationInput(const WindowSettings& typed) {
    // Filled by position, so the order must follow the fields of ValidationInput.
    return {typed.dbPath, typed.frontPos, typed.taxCode, typed.oldRate, typed.newRate};
}

QString iniPathOf(const CommandLine& line) {
    return line.settingsFile.isEmpty()
               ? QDir(toolSettingsFolder()).filePath(QStringLiteral("Update.ini"))
               : QFileInfo(line.settingsFile).absoluteFilePath();
}

bool settingsFileMissing(const CommandLine& line, Prompts& prompts) {
    // Just a file named by the operator is reported; a folder of that name counts as missing too.
    if (line.settingsFile.isEmpty() || QFileInfo(line.settingsFile).isFile())
        return false;
    prompts.info(QStringLiteral("Settings file not found: %1").arg(line.settingsFile));
    return true;
}

PriceListOptions listOptionsOf(const CommandLine& line) {
    return {line.byName ? PriceListOrder::ByName : PriceListOrder::ByCode, line.levels};
}
