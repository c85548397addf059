#pragma once

#include <QByteArray>
#include <QList>

// The back-office schemas as scripts isql would run, and the one reader of such scripts.
namespace schema {

enum class BackOffice { Varnel7, Varnel8 };

// The script of one generation's tables, as built into the program.
QByteArray script(BackOffice which);

// The statements of a script as isql reads it: each ends with the terminator, ";" unless a
// "SET TERM" changed it (trigger bodies hold semicolons of their own); "--" lines are left
// out, and so are the SET TERM lines themselves.
QList<QByteArray> statementsOf(const QByteArray& script);

} // namespace schema
