/*
 * Derives the names of a run's files from one another by adding, removing or swapping endings;
 * only the text of a path is worked on, and no file is created or looked up. The endings are
 * constants shared by the builders, their inverses and the search patterns, so a change to one of
 * them keeps these in step, but files already on disk under the old spelling are no longer
 * recognised.
 */
#include "common/toolfiles.h"

#include <QDir>
#include <QFileInfo>

namespace toolfiles {

namespace {

const QString kPartial = QStringLiteral(".partial");
const QString kUnsaved = QStringLiteral(".not-saved");
const QString kDryRun = QStringLiteral("_not-saved");
const QString kStaged = QStringLiteral(".staged");
const QString kReport = QStringLiteral(".csv");
const QString kWorkbook = QStringLiteral(".xlsx");

} // namespace

QString reportsFolderOf(const QString& toolFolder) {
    return QDir(toolFolder).filePath(QStringLiteral("reports"));
}

QString partialPath(const QString& finalPath) {
    return finalPath + kPartial;
}

QString finalPathOfPartial(const QString& partialPath) {
    return isPartial(partialPath) ? partialPath.chopped(kPartial.size()) : partialPath;
}

bool isPartial(const QString& path) {
    return path.endsWith(kPartial);
}

QString unsavedPath(const QString& finalPath) {
    return finalPath + kUnsaved;
}

QString dryRunMark() {
    return kDryRun;
}

QString dryRunPath(const QString& path) {
    const QFileInfo file(path);
    // Only the last ending is split off: "a.b.csv" becomes "a.b_not-saved.csv", and a name without
    // an ending just gets the mark.
    const QString name = file.completeBaseName() + kDryRun;
    return file.dir().filePath(file.suffix().isEmpty() ? name
                                                       : name + QLatin1Char('.') + file.suffix());
}

QString workbookPathFor(const QString& reportPath) {
    // "x.CSV" gives "x.xlsx" too; a path with another ending keeps it and gets ".xlsx" after it.
    const QString base = reportPath.endsWith(kReport, Qt::CaseInsensitive)
                             ? reportPath.chopped(kReport.size())
                             : reportPath;
    return base + kWorkbook;
}

QString reportOfWorkbook(const QString& workbookPath) {
    const QString base = workbookPath.endsWith(kWorkbook, Qt::CaseInsensitive)
                             ? workbookPath.chopped(kWorkbook.size())
                             : workbookPath;
    // The ending comes back in lower case, whatever case the report itself has.
    return base + kReport;
}

QString stagedListFor(const QString& reportPath) {
    return reportPath + kStaged;
}

QString reportOfStagedList(const QString& listPath) {
    return listPath.endsWith(kStaged) ? listPath.chopped(kStaged.size()) : listPath;
}

QString reviewedPriceListPath(const QString& reportPath) {
    const QFileInfo report(reportPath);
    // "r.csv" becomes "r_prices.pdf" first, then "r_prices_not-saved.pdf".
    return dryRunPath(
        report.dir().filePath(report.completeBaseName() + QStringLiteral("_prices.pdf")));
}

QString partialReportPattern() {
    return QLatin1Char('*') + kReport + kPartial;
}

QString stagedListPattern() {
    return QLatin1Char('*') + kReport + kStaged;
}

QString partialWorkbookPattern() {
    return QLatin1Char('*') + kWorkbook + kPartial;
}

} // namespace toolfiles
