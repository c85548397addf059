#pragma once

#include "settings/settings.h"

#include <QString>

// The confirmation of "Execute": "Are you sure you want to proceed the update ?" on its first
// line, then what the run is about to do, so that the operator decides knowing it: the
// generation (its title, "Varnel 8") and database, the tax code and column, the old and new
// rate, what is updated, the price rule when it is not the default, the backup, and the front
// POS labels file. The window shows it whole; the terminal prints the lines below the question
// before it asks. Settings the checks will refuse are shown as typed.
QString runQuestion(const QString& generationTitle, const WindowSettings& settings);
