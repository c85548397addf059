#pragma once

#include <QString>

// A field's text with every character of code 0 to 32 removed at both ends; characters
// inside stay. The input checks and the runs work on trimmed texts.
QString trimmedText(const QString& text);

// The program's title: the executable's file name up to its first dot, the first letter in
// upper case and every letter after it in lower case ("updatetax" and "UPDATETAX.EXE" both
// give "Updatetax", as the tool's name reads on the platform it comes from).
QString programTitle(const QString& executableFileName);

// The error box's text: the failure's message, with a full stop added when its last
// character sorts after ".".
QString errorBoxText(const QString& message);
