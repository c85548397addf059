#pragma once

#include "changes/changeset.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The change reports in the reports folder, as the undo offers them: read by their headers
// only, so that a folder of large reports lists at once.
struct ReportEntry {
    enum class Kind { Saved, DryRun, Undo };
    QString path;
    Kind kind = Kind::Saved;
    ChangeHeader header;
    std::uint64_t rows = 0; // the rows the run wrote, every step together
};

// The change report at the path, read by its header. Throws the reader's Failure when the
// file is not one.
ReportEntry reportEntry(const QString& path);

// The reports of the generation (its title, "Varnel 7") in the folder, newest first by the
// moment their run started (then by when the report was written). Files that do not read as change
// reports, a run's pending "....csv.partial" and a run found not saved ("....csv.not-saved")
// are not among them.
QList<ReportEntry> reportsOf(const QString& folder, const QString& generationTitle);

// The newest saved update (never a dry run or an undo) of the generation; none when there is
// no such report.
std::optional<ReportEntry> lastSavedRun(const QString& folder, const QString& generationTitle);

// What the undo of the last run says when there is none to undo.
QString noSavedRunText(const QString& generationTitle, const QString& folder);

// One line for a picker: "2026-12-18 08:15  SR 6 → 8.1 %  2,907 rows".
QString describeReport(const ReportEntry& entry);

// The undo's confirmation: the run it undoes by its date, change and rows, then the report's
// path. "Undo the run of 2026-12-18 08:15:02 ?" on the first line.
QString undoQuestion(const ReportEntry& entry);
