/*
 * Finds the change reports in a folder and words them for the undo. reportEntry reads one file's
 * header, reportsOf does so for each CSV file and sorts what belongs to the generation, and
 * lastSavedRun takes the first saved one from that order. Nothing is kept between calls, so each
 * call reads the folder anew.
 */
#include "changes/savedruns.h"

#include "changes/report.h"
#include "changes/reviewtext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

ReportEntry reportEntry(const QString& path) {
    ReportEntry entry;
    entry.path = path;
    const ReportReader report(path, ReportReader::HeaderOnly::Yes);
    entry.header = report.header();
    // The affected rows of all steps added up: 1 + 4 + 2,902 give 2,907.
    for (int i = 0; i < kChangeStepCount; ++i)
        entry.rows += report.count(static_cast<ChangeStep>(i)).affected;
    // The dry run is tested first, so a report marked as one never counts as saved, whatever its
    // kind says.
    entry.kind = entry.header.dryRun                          ? ReportEntry::Kind::DryRun
                 : entry.header.kind == QLatin1String("undo") ? ReportEntry::Kind::Undo
                                                              : ReportEntry::Kind::Saved;
    return entry;
}

QList<ReportEntry> reportsOf(const QString& folder, const QString& generationTitle) {
    QList<ReportEntry> entries;
    const QDir dir(folder);
    // The pattern has to match the whole name, which is what keeps "....csv.partial" out.
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        ReportEntry entry;
        // Caught for each file, so one that cannot be read does not hide the others.
        try {
            entry = reportEntry(dir.filePath(name));
        } catch (const std::exception&) {
            continue; // not a change report: nothing to undo from it
        }
        if (entry.header.generation == generationTitle)
            entries << entry;
    }
    // A report names its moment to the second; runs of the same second go by when their
    // report was written.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.header.when != b.header.when)
            return a.header.when > b.header.when;
        const QDateTime aWritten = QFileInfo(a.path).lastModified();
        const QDateTime bWritten = QFileInfo(b.path).lastModified();
        if (aWritten != bWritten)
            return aWritten > bWritten;
        // The last resort that makes the order definite: "_" sorts above ".", so "x_2.csv" comes
        // before "x.csv".
        return a.path > b.path;
    });
    return entries;
}

std::optional<ReportEntry> lastSavedRun(const QString& folder, const QString& generationTitle) {
    // The list is newest first, so the first saved entry is the newest; newer dry runs and undos
    // are passed over.
    for (const ReportEntry& entry : reportsOf(folder, generationTitle))
        if (entry.kind == ReportEntry::Kind::Saved)
            return entry;
    return std::nullopt;
}

QString noSavedRunText(const QString& generationTitle, const QString& folder) {
    return QStringLiteral("There is no saved run of %1 to undo in %2: a dry run saved nothing, "
                          "and an undo is undone only when picked by its report.")
        .arg(generationTitle, folder);
}

QString describeReport(const ReportEntry& entry) {
    const ChangeHeader& h = entry.header;
    return QStringLiteral("%1  %2 %3 → %4 %  %5")
        .arg(h.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::fromUtf8(h.taxCode),
             h.oldRate.shown(), h.newRate.shown(), rowsText(entry.rows));
}

QString undoQuestion(const ReportEntry& entry) {
    const ChangeHeader& h = entry.header;
    // A single arg call fills all eight places, so a percent sign in the path stays as it is.
    return QStringLiteral("Undo the run of %1 ?\n\n%2, tax code %3 (%4): %5 % \u2192 %6 %, %7\n"
                          "Recorded in %8")
        .arg(h.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), h.generation,
             shownBytes(h.taxCode), shownBytes(h.taxColumn), h.oldRate.shown(), h.newRate.shown(),
             rowsText(entry.rows), entry.path);
}
