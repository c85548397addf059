#include "changes/savedruns.h"

#include "changes/report.h"
#include "changes/reviewtext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QList<ReportEntry> reportsOf(const QString& folder, const QString& generationTitle) {
    QList<ReportEntry> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        ReportEntry entry;
        entry.path = dir.filePath(name);
        try {
            const ReportReader report(entry.path, ReportReader::HeaderOnly::Yes);
            entry.header = report.header();
            for (int i = 0; i < kChangeStepCount; ++i)
                entry.rows += report.count(static_cast<ChangeStep>(i)).affected;
        } catch (const std::exception&) {
            continue; // not a change report: nothing to undo from it
        }
        if (entry.header.generation != generationTitle)
            continue;
        entry.kind = entry.header.dryRun                          ? ReportEntry::Kind::DryRun
                     : entry.header.kind == QLatin1String("undo") ? ReportEntry::Kind::Undo
                                                                  : ReportEntry::Kind::Saved;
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
        return a.path > b.path;
    });
    return entries;
}

std::optional<ReportEntry> lastSavedRun(const QString& folder, const QString& generationTitle) {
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
