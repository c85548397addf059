#pragma once

#include <QString>

// The names of the files the tool writes beside each other, spelled here once.
//
// Two spellings say "not saved", and both stay because files already on the shops' disks and
// the operators' habits rely on them:
// - "_not-saved" inside the name, before its ending ("..._not-saved.csv", "..._not-saved.pdf"):
//   the files of a dry run, or a list printed from the review. They are whole and keep their
//   type's ending, so they open as usual; the name only warns that the database never held
//   what they show.
// - ".not-saved" after the whole name ("....csv.not-saved"): a file of a run that ended before
//   its commit and saved nothing, found by the next start. It may be cut short, so no program
//   should take it for its type, and the reports' list passes it by.
namespace toolfiles {

// The folder beside Update.ini where the change reports and their workbooks go.
QString reportsFolderOf(const QString& toolFolder);

// Where a file is written before its run's commit: "....partial" beside where it goes.
QString partialPath(const QString& finalPath);
// The other way round; a path without the ending is returned as it is.
QString finalPathOfPartial(const QString& partialPath);
bool isPartial(const QString& path);
// A run's file the next start found not saved: "....not-saved" after its whole name.
QString unsavedPath(const QString& finalPath);
// The mark a dry run's files carry in their names.
QString dryRunMark();
// A file of a dry run (or printed from the review): "name_not-saved.pdf" beside "name.pdf".
QString dryRunPath(const QString& path);
// The workbook beside a report: the same name, ".xlsx" for ".csv".
QString workbookPathFor(const QString& reportPath);
// The report a workbook belongs to.
QString reportOfWorkbook(const QString& workbookPath);
// The record beside a report of the run's files that go elsewhere (the printed list, the label
// file): "....csv.staged", there only while they are staged.
QString stagedListFor(const QString& reportPath);
// The report a staged list belongs to.
QString reportOfStagedList(const QString& listPath);
// The list printed from the review, before the run is saved: "<report>_prices_not-saved.pdf".
QString reviewedPriceListPath(const QString& reportPath);

// The patterns the start-up check looks for in the reports folder.
QString partialReportPattern();   // "*.csv.partial"
QString stagedListPattern();      // "*.csv.staged"
QString partialWorkbookPattern(); // "*.xlsx.partial"

} // namespace toolfiles
