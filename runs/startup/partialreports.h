#pragma once

#include <QString>

class Database;
class Prompts;

// At start: a change report still named "....csv.partial" belongs to a run that was ended
// between writing it and moving it into place. Whether that run committed is read from the
// database: the report's first rows that the run changed are looked up, and hold either what
// the run wrote (committed: the report is moved into place) or what it found (never
// committed: the report is renamed "....csv.not-saved"). A report that is not whole was cut
// while it was written, before the commit. The operator is told either way; a report whose
// database cannot be checked stays as it is for the next start.
void settlePartialReports(const QString& reportsFolder, Database& database, Prompts& prompts);

// A run ended between moving its report into place and moving its other files (the workbook,
// the printed list, the label file) is settled too: saved, since its report is in place.

// Where a report of a run that never committed is kept.
QString notSavedReportPath(const QString& partialPath);

// Whether the folder holds anything of a run the start-up check settles.
bool hasUnsettledFiles(const QString& reportsFolder);
