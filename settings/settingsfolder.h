#pragma once

#include <QString>

// The folder that holds Update.ini, with the tool's reports and backups folders beside it.
// Beside the executable, as the tool has always kept it, when Update.ini is there already or
// that folder can be written; otherwise (a tool installed into a system folder) the user's
// configuration folder, userConfigFolder, made when missing. Returns the folder's path.
QString settingsFolder(const QString& executableFolder, const QString& userConfigFolder);
