#pragma once

#include "changes/changeset.h"
#include "common/csv.h"
#include "common/stagedfile.h"

#include <QFile>
#include <QString>

#include <memory>

// The change report: a change set written down as CSV (RFC 4180, UTF-8, keys as their bytes),
// one file per committed run in the `reports` folder beside Update.ini. A header block says
// who, what and where, then one line per written row with every written column's value
// before and after, exactly as stored. Undo reads it back.

// "2026-12-15_221502_varnel7_SR_6-to-0.csv" ("..._undo.csv" for an undo).
QString reportFileName(const ChangeHeader& header, const QString& generationTag);
// That name in the folder, made unique ("..._2.csv") when a report of the same second exists.
QString reportPathIn(const QString& folder, const ChangeHeader& header,
                     const QString& generationTag);

// Writes the report before the commit, beside its final name, and moves it into place once
// the commit is done: a run whose report cannot be written is not committed.
class PendingReport {
  public:
    // Writes everything; throws Failure("The change report could not be written: ...").
    PendingReport(const ChangeSet& changes, const QString& finalPath);
    PendingReport(const PendingReport&) = delete;
    PendingReport& operator=(const PendingReport&) = delete;

    // Throws Failure when the file cannot be renamed (the run is committed by then).
    void moveIntoPlace();
    // Leaves the report where it was written (its pending name) for the next start: whether
    // the run was saved is not known.
    void keepPending() { file_.keepPending(); }
    QString pendingPath() const { return file_.pendingPath(); }
    const QString& finalPath() const { return file_.finalPath(); }

  private:
    StagedFile file_; // removed unless moved into place or kept
};

// A report read back: its header and counts, then its rows one at a time. It is checked
// whole before any row is handed out, because the undo puts its names into statements and
// its values into the database: every row must name a table, key and columns its
// generation's run writes, in the step that writes them; no label may hold a line break;
// each step must have as many rows as the header counts; and the digest on its last line
// must be that of everything before it.
class ReportReader {
  public:
    // Throws Failure naming the file when it is not a change report, or when it was cut or
    // changed after the run ("this report is incomplete or was changed after the run").
    explicit ReportReader(const QString& path);
    // Only the header and counts, for a list of reports: nothing past them is read or
    // checked, so next() must not be called.
    enum class HeaderOnly { Yes };
    ReportReader(const QString& path, HeaderOnly);
    ~ReportReader();

    const ChangeHeader& header() const { return header_; }
    StepCount count(ChangeStep step) const { return counts_[static_cast<int>(step)]; }
    // The next row; false at the end.
    bool next(RowChange& row);
    // Back to the first row, to read the rows again.
    void rewind();
    // False for a report written before reports carried a digest: whether it is whole
    // cannot be told, only that its names and counts hold.
    bool sealed() const { return sealed_; }

  private:
    void readHeader();
    void check();

    QFile file_;
    ChangeHeader header_;
    StepCount counts_[kChangeStepCount];
    bool sealed_ = false;
    qint64 rowsStart_ = 0;
};

// The question before an undo uses a report without a digest (answered No by default).
QString unsealedReportQuestion(const QString& path);
// Why an undo refuses a dry run's report: it saved nothing, and its rows are those the real
// run writes, so undoing it would undo that run.
QString dryRunReportRefused(const QString& path);

// The last line of a report: "SHA-256" and the digest of every line before it, in hex.
bool isDigestLine(const QList<csv::Field>& fields);
