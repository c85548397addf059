#pragma once

class Prompts;
class QLineEdit;
class QString;

// The "..." buttons: they only fill their field, and only when something was chosen.
void pickFolderInto(QLineEdit* field, Prompts& prompts);
void pickDatabaseFileInto(QLineEdit* field, Prompts& prompts);

// Where a picker opens for a field holding this text: the folder it names (a folder field)
// or the folder of the file it names (a file field), when that folder exists on this
// machine; otherwise "".
QString existingFolderOf(const QString& fieldText, bool namesFile);
