#include "runs/startup/partialreports.h"

#include "changes/report.h"
#include "common/failure.h"
#include "common/stagedfile.h"
#include "common/toolfiles.h"
#include "database/database.h"
#include "generations/generation.h"
#include "pricelist/pendingpricefiles.h"
#include "pricing/numbertext.h"
#include "runs/prompts.h"
#include "runs/rows/rownow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// How many changed rows are looked at before the question is left open: a row edited since
// the run holds neither value, but not many will have been.
constexpr int kRowsToLookAt = 50;

enum class Holds { After, Before, Neither };

// What the row holds now: what the run wrote, what it found, or neither (changed since).
Holds rowHolds(Transaction& transaction, const RowChange& row) {
    const std::unique_ptr<Selection> open = readRowNow(transaction, row);
    Selection& now = *open;
    if (now.eof())
        return Holds::Neither;
    bool after = true, before = true;
    for (const ColumnChange& column : row.columns) {
        const StoredValue value = now.isNull(column.column.constData())
                                      ? StoredValue()
                                      : StoredValue::of(now.text(column.column.constData()));
        after = after && value == column.after;
        before = before && value == column.before;
    }
    return after ? Holds::After : before ? Holds::Before : Holds::Neither;
}

bool changesSomething(const RowChange& row) {
    for (const ColumnChange& column : row.columns)
        if (column.before != column.after)
            return true;
    return false;
}

// True when the run committed, false when it did not; nothing when the rows do not tell.
// Throws Failure when the database cannot be opened or is another one.
std::optional<bool> runCommitted(ReportReader& report, Database& database, Prompts& prompts) {
    const ChangeHeader& run = report.header();
    const Generation* generation = generationTitled(run.generation);
    if (!generation)
        throw Failure(QStringLiteral("it names no generation this tool knows"));
    RunPassword password([&prompts](const QString& file, const QString& user) {
        return prompts.password(file, user);
    });
    database.OpenConnection({run.databaseOpened, generation->dbUser, generation->sqlDialect},
                            password.source());
    if (database.fingerprint() != run.fingerprint)
        throw Failure(QStringLiteral("%1 is another database now").arg(run.databaseOpened));
    Transaction transaction = database.begin();
    RowChange row;
    int looked = 0;
    bool anyChange = false;
    while (looked < kRowsToLookAt && report.next(row)) {
        if (!changesSomething(row))
            continue;
        anyChange = true;
        ++looked;
        switch (rowHolds(transaction, row)) {
        case Holds::After:
            return true;
        case Holds::Before:
            return false;
        case Holds::Neither:
            break;
        }
    }
    if (!anyChange)
        return true; // it changed nothing: saved or not, the database is the same
    return std::nullopt;
}

QString runText(const ChangeHeader& run) {
    return QStringLiteral("An update of %1 (%2, tax code %3, %4 % to %5 %) begun on %6")
        .arg(run.databaseOpened, run.generation, QString::fromUtf8(run.taxCode),
             run.oldRate.shown(), run.newRate.shown(),
             run.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The files staged with a report share its fate: into place with a saved run's report, marked
// not saved with the report of a run that saved nothing. The paths of those moved into place.
QStringList settleStagedWith(const QString& report, bool saved) {
    QStringList settled;
    for (const QString& file :
         QStringList{toolfiles::workbookPathFor(report)} + stagedFilesOf(report))
        if (settleStaged(file, saved) && saved)
            settled << file;
    QFile::remove(toolfiles::stagedListFor(report));
    return settled;
}

void settleWorkbook(const QString& partialReport, bool saved) {
    settleStagedWith(toolfiles::finalPathOfPartial(partialReport), saved);
}

void settle(const QString& partial, Database& database, Prompts& prompts) {
    const QString finalPath = toolfiles::finalPathOfPartial(partial);
    std::optional<ReportReader> report;
    try {
        report.emplace(partial);
    } catch (const Failure&) {
        // Written whole before every commit: one that is not was cut before the commit.
        settleWorkbook(partial, false);
        QFile::remove(notSavedReportPath(partial));
        QFile::rename(partial, notSavedReportPath(partial));
        prompts.info(QStringLiteral("An update was interrupted while it wrote its change report, "
                                    "before its commit: it saved nothing. The unfinished report "
                                    "was renamed to %1.")
                         .arg(notSavedReportPath(partial)));
        return;
    }
    const ChangeHeader run = report->header();
    std::optional<bool> committed;
    try {
        committed = runCommitted(*report, database, prompts);
        database.Disconnect();
    } catch (const Failure& failure) {
        try {
            database.Disconnect();
        } catch (const Failure&) {
        }
        prompts.info(QStringLiteral("%1 was interrupted before its change report was moved into "
                                    "place, and the database could not be checked: %2. The "
                                    "report was left as %3; the check runs again at the next "
                                    "start.")
                         .arg(runText(run), failure.message(), partial));
        return;
    }
    report.reset();
    if (!committed) {
        prompts.info(QStringLiteral("%1 was interrupted before its change report was moved into "
                                    "place, and its rows in the database have been changed "
                                    "since, so whether it was saved cannot be told. The report "
                                    "was left as %2.")
                         .arg(runText(run), partial));
        return;
    }
    if (*committed) {
        if (QFileInfo::exists(finalPath) || !QFile::rename(partial, finalPath)) {
            prompts.info(QStringLiteral("%1 was saved, but its change report could not be moved "
                                        "into place: it is %2.")
                             .arg(runText(run), partial));
            return;
        }
        settleWorkbook(partial, true);
        prompts.info(QStringLiteral("%1 was saved, but was interrupted before its change report "
                                    "was moved into place. The report is now %2.")
                         .arg(runText(run), finalPath));
        return;
    }
    settleWorkbook(partial, false);
    QFile::remove(notSavedReportPath(partial));
    QFile::rename(partial, notSavedReportPath(partial));
    prompts.info(QStringLiteral("%1 was interrupted before its commit: it saved nothing. Its "
                                "unfinished change report was renamed to %2.")
                     .arg(runText(run), notSavedReportPath(partial)));
}

// A run whose report is settled (in place, or marked not saved) but whose other files are
// not: it was ended while it moved them into place, after its report, so it saved exactly when
// its report is in place. Nothing to settle when the report is still pending.
void settleAfterReport(const QString& report, Prompts& prompts) {
    if (QFileInfo::exists(toolfiles::partialPath(report)))
        return;
    const bool saved = QFileInfo::exists(report);
    const QStringList placed = settleStagedWith(report, saved);
    if (placed.isEmpty())
        return;
    QString run = QStringLiteral("An update");
    try {
        run = runText(ReportReader(report, ReportReader::HeaderOnly::Yes).header());
    } catch (const Failure&) {
        // The report names the run; without its header the files are told all the same.
    }
    prompts.info(QStringLiteral("%1 was saved, but was interrupted before its files were all "
                                "moved into place. They are now in place: %2.")
                     .arg(run, placed.join(QStringLiteral(", "))));
}

} // namespace

QString notSavedReportPath(const QString& partialPath) {
    return toolfiles::unsavedPath(toolfiles::finalPathOfPartial(partialPath));
}

bool hasUnsettledFiles(const QString& reportsFolder) {
    return !QDir(reportsFolder)
                .entryList({toolfiles::partialReportPattern(), toolfiles::stagedListPattern(),
                            toolfiles::partialWorkbookPattern()},
                           QDir::Files)
                .isEmpty();
}

void settlePartialReports(const QString& reportsFolder, Database& database, Prompts& prompts) {
    const QDir folder(reportsFolder);
    for (const QString& name :
         folder.entryList({toolfiles::partialReportPattern()}, QDir::Files, QDir::Name))
        settle(folder.filePath(name), database, prompts);
    // Then the runs killed between moving their report and their other files into place: their
    // record of files staged elsewhere, or their workbook, still pending.
    QStringList reports;
    for (const QString& name :
         folder.entryList({toolfiles::stagedListPattern()}, QDir::Files, QDir::Name))
        reports << toolfiles::reportOfStagedList(folder.filePath(name));
    for (const QString& name :
         folder.entryList({toolfiles::partialWorkbookPattern()}, QDir::Files, QDir::Name)) {
        reports << toolfiles::reportOfWorkbook(
            toolfiles::finalPathOfPartial(folder.filePath(name)));
    }
    reports.removeDuplicates();
    for (const QString& report : reports)
        settleAfterReport(report, prompts);
}
