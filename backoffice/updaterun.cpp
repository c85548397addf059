/*
 * Carries out one update from the confirmed request to the completion message. The typed settings
 * are stored first, then the database is opened, the rates are turned into run values and the
 * guards check that the change fits what the database holds. The tax statements and the row-by-row
 * repricing fill a change set, which feeds the review, the report and the final message. Database
 * work and the front POS labels are tied together by one transaction object, so leaving by an
 * exception at any point before the commit abandons both. The order of the steps is what keeps
 * them consistent.
 */
#include "backoffice/updaterun.h"

#include "backoffice/changeset.h"
#include "backoffice/commitorundo.h"
#include "backoffice/database.h"
#include "backoffice/generation.h"
#include "backoffice/pendinglabels.h"
#include "backoffice/report.h"
#include "backoffice/runcapture.h"
#include "backoffice/taxlabels.h"
#include "common/prompts.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <optional>

#include <pwd.h>
#include <unistd.h>

// Defined out of line so that the class has one home for its virtual table.
RunProgress::~RunProgress() = default;

namespace {

// Runs one database step; its failure is reported in the information box after the
// step's prefix.
template <typename Step> auto guarded(const QString& prefix, Step step) {
    // Only DatabaseError is reworded; other exceptions, such as one thrown by a prompt inside the
    // step, pass through unchanged.
    try {
        return step();
    } catch (const DatabaseError& error) {
        throw Failure(prefix + error.message(), Failure::Box::Info);
    }
}

QString toolFolder(const QString& iniPath) {
    return QFileInfo(iniPath).absolutePath();
}

// The C locale keeps the text independent of the machine's regional settings. Zero takes the
// plural: "0 rows".
QString rowsText(std::uint64_t rows) {
    return rows == 1 ? QStringLiteral("1 row")
                     : QStringLiteral("%1 rows").arg(QLocale::c().toString(qulonglong(rows)));
}

// Drops the trailing zeros of a stored decimal for display: "7.0000" becomes "7" and "7.50"
// becomes "7.5".
QString storedRate(const QByteArray& text) {
    return QString::number(std::strtod(text.constData(), nullptr), 'g', 15);
}

} // namespace

// Takes the effective user, the one whose rights the process runs with. Without an entry in the
// user database it falls back to USER, which gives an empty name if that is not set.
QString operatorName() {
    if (const passwd* user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

QString reportsFolder(const QString& iniPath) {
    return QDir(toolFolder(iniPath)).filePath(QStringLiteral("reports"));
}

// Takes its figures from the change set alone, so it needs no open database. Sections follow the
// options of the run: no tax lines without the tax update, no price line without repricing.
QString completedMessage(const ChangeSet& changes, const QString& reportPath) {
    const ChangeHeader& h = changes.header;
    QStringList lines{QStringLiteral("Update Completed"), QString()};
    if (h.updateTaxRate) {
        for (ChangeStep step : {ChangeStep::TaxMaster, ChangeStep::TaxGroup,
                                ChangeStep::TaxInclusive, ChangeStep::TaxAmount}) {
            // These two steps are left out only when they did nothing in a Varnel 7 run; for
            // another generation a zero count is still shown. The comparison is with the text of
            // Generation::title, so a changed title has to be changed here too.
            if (step == ChangeStep::TaxGroup || step == ChangeStep::TaxInclusive) {
                if (changes.count(step).affected == 0 && changes.count(step).recorded == 0 &&
                    h.generation == QLatin1String("Varnel 7"))
                    continue;
            }
            lines << QStringLiteral("%1: %2 updated, %3 changed")
                         .arg(stepName(step), rowsText(changes.count(step).affected))
                         .arg(changes.count(step).recorded);
        }
        // One arg call with all four labels replaces the markers in a single pass. Chained calls
        // would search labels already inserted, and those can contain a percent sign followed by a
        // digit.
        lines << QStringLiteral("Front POS labels: %1 → %2, %3 → %4")
                     .arg(QString::fromUtf8(h.labelsBefore[0]), QString::fromUtf8(h.labelsAfter[0]),
                          QString::fromUtf8(h.labelsBefore[1]),
                          QString::fromUtf8(h.labelsAfter[1]));
    }
    if (h.updatePrices) {
        const PriceCount prices = changes.prices();
        lines << QStringLiteral("Prices: %1 recomputed; %2 went up, %3 went down, %4 stayed")
                     .arg(rowsText(changes.count(ChangeStep::Prices).affected))
                     .arg(prices.up)
                     .arg(prices.down)
                     .arg(prices.same);
    }
    if (!reportPath.isEmpty())
        lines << QStringLiteral("Report: %1").arg(reportPath);
    return lines.join(QLatin1Char('\n'));
}

// Holds references only, so all four objects must outlive the run.
UpdateRun::UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
                     RunProgress& progress)
    : generation_(generation), database_(database), prompts_(prompts), progress_(progress) {}

// By the time a handler here runs, the transaction object in steps has been destroyed, so a
// failure to restore the labels is already in labelsRestoreFailure_. It is appended to the first
// error instead of hiding it.
void UpdateRun::execute(const RunRequest& request) {
    // A text left from an earlier run would otherwise be added to an unrelated failure of this
    // one.
    labelsRestoreFailure_.clear();
    try {
        steps(request);
    } catch (const Failure& failure) {
        // The bare throw keeps the exception's own type, so callers can still tell a declined run
        // from a failed one.
        if (labelsRestoreFailure_.isEmpty())
            throw;
        // The box of the original failure is carried over, so the longer message appears in the
        // same kind of window.
        throw Failure(failure.message() +
                          QStringLiteral("; varnelpos.ini could not be put back: ") +
                          labelsRestoreFailure_,
                      failure.box());
    } catch (const std::exception& failure) {
        if (labelsRestoreFailure_.isEmpty())
            throw;
        throw Failure(QString::fromLocal8Bit(failure.what()) +
                      QStringLiteral("; varnelpos.ini could not be put back: ") +
                      labelsRestoreFailure_);
    }
}

// Settings are stored before connecting, so they are kept even when the connection fails. The
// values come after it, which means a connection failure is reported ahead of a rate that cannot
// be converted.
void UpdateRun::steps(const RunRequest& request) {
    StoreRunSettings(request.iniPath, generation_.section, request.typed);
    connect(request);
    const RunValues values = runValues(request);
    ChangeSet changes(reportsFolder(request.iniPath));
    describe(changes, request, values);

    // From here on an exception unwinds through this object. It gets labelsRestoreFailure_ by
    // reference, to report back what its destructor could not throw.
    CommitOrUndo transaction(database_, toolFolder(request.iniPath), labelsRestoreFailure_);
    // Must precede the tax statements: once they have run, the tax master holds the new rate and
    // the comparison with the old one would fail.
    checkGuards(request, values);
    std::optional<LabelsChange> labels;
    if (request.typed.taxCheck) {
        runTaxStatements(values, changes);
        // Only planned here; varnelpos.ini is not written until the review has been accepted. The
        // header gets both versions now so that the review can show them.
        labels = planTaxLabels(request.checked.frontPosFile, values.oldRate, values.newRate);
        changes.header.labelsBefore = labels->before;
        changes.header.labelsAfter = labels->after;
        changes.header.labelsWritten = true;
    }
    progress_.setPosition(0);
    if (request.typed.priceCheck)
        repricePrices(request, values, changes);

    stop("reviewing");
    // The changes have already been made inside the open transaction, so the review shows actual
    // results. Declining throws, and unwinding discards them.
    if (request.review && !prompts_.review(changes))
        throw RunDeclined(QStringLiteral("The update was discarded: the database and the front POS "
                                         "labels are as they were."));
    // Written before the commit, while a failure can still undo the database work as well. Without
    // the tax update labels is empty and the file is left alone.
    if (labels)
        transaction.writeLabels({changes.header.when, generation_.title,
                                 request.checked.databaseFile, generation_.dbUser,
                                 generation_.sqlDialect, values.taxCode, values.oldRate,
                                 values.newRate, *labels});
    stop("labels written");
    // The report is written ahead of the commit, so a report that cannot be written stops the run
    // while it can still be undone. It moves to its final place only afterwards, so a report found
    // there belongs to a committed update.
    PendingReport report(changes, changes.header.reportPath);
    stop("report written");
    transaction.commit();
    report.moveIntoPlace();
    reportPath_ = report.finalPath();

    prompts_.info(completedMessage(changes, reportPath_));
    progress_.setPosition(0);
    database_.Disconnect();
}

// The password prompt is handed over as a callback, so the database layer decides when to ask.
void UpdateRun::connect(const RunRequest& request) {
    guarded(QStringLiteral("Database connection failed, with message : "), [&] {
        database_.OpenConnection(
            {request.checked.databaseFile, generation_.dbUser, generation_.sqlDialect},
            [this](const QString& database, const QString& user) {
                return prompts_.password(database, user);
            });
    });
}

// Uses the number the input checks already hold, or converts the raw text when they hold none.
RunValues UpdateRun::runValues(const RunRequest& request) const {
    RunValues values;
    // A rate the checks could not hold as a number is reported now, the old one first.
    values.oldRate = request.checked.oldRate ? *request.checked.oldRate
                                             : pricing::convertRate(request.checked.oldRateText);
    values.newRate = request.checked.newRate ? *request.checked.newRate
                                             : pricing::convertRate(request.checked.newRateText);
    values.factors = pricing::computeFactors(values.oldRate, values.newRate);
    values.taxCode = request.checked.taxCode.toUtf8();
    values.taxColumn = trimmedText(request.taxColumn).toUtf8();
    values.activeOnly = request.typed.itemCheck;
    values.priceStep = request.priceStep;
    return values;
}

// Needs an open connection, since the attached name, route and fingerprint are asked of the
// database.
void UpdateRun::describe(ChangeSet& changes, const RunRequest& request,
                         const RunValues& values) const {
    ChangeHeader& h = changes.header;
    h.when = QDateTime::currentDateTime();
    h.generation = generation_.title;
    h.databaseTyped = request.typed.dbPath;
    h.databaseOpened = database_.attachedName();
    h.route = database_.route();
    h.fingerprint = database_.fingerprint();
    h.taxCode = values.taxCode;
    h.taxColumn = values.taxColumn;
    h.oldRate = values.oldRate;
    h.newRate = values.newRate;
    h.updateTaxRate = request.typed.taxCheck;
    h.updatePrices = request.typed.priceCheck;
    h.activeOnly = request.typed.itemCheck;
    h.user = operatorName();
    h.frontPosFile = request.checked.frontPosFile;
    // Comes last because the path is derived from the header, which must be filled by then.
    h.reportPath = reportPathIn(reportsFolder(request.iniPath), h, generation_.fileTag);
}

// Returns quietly when the run may go on; otherwise throws RunRefused for a state that rules the
// change out, or RunDeclined when the operator answers no.
void UpdateRun::checkGuards(const RunRequest& request, const RunValues& values) {
    const QString code = QString::fromUtf8(values.taxCode);
    if (request.typed.taxCheck) {
        TaxMasterRow row = readTaxMaster(database_, values.taxCode);
        if (!row.found)
            throw RunRefused(
                QStringLiteral("Tax code %1 is not in the tax master (Mas_Tax); nothing was "
                               "changed. The codes there are: %2.")
                    .arg(code, row.codes.isEmpty() ? QStringLiteral("none")
                                                   : row.codes.join(QStringLiteral(", "))));
        // Compared as numbers, so a stored "7.00" matches an old rate of 7, while 7.5 matches no
        // whole rate.
        if (std::strtod(row.rate.constData(), nullptr) != values.oldRate)
            throw RunRefused(QStringLiteral("%1 is at %2 % in the database, not %3 %: this change "
                                            "may have been made already. Nothing was changed.")
                                 .arg(code, storedRate(row.rate))
                                 .arg(values.oldRate));
    }
    if (!request.typed.priceCheck)
        return;
    if (values.oldRate == values.newRate) {
        if (!prompts_.ask(QStringLiteral("Old Rate % and New Rate % are both %1 %: no tax would "
                                         "change, every tax-inclusive price would only be brought "
                                         "to the 0.05 step again. Go on anyway?")
                              .arg(values.oldRate)))
            throw RunDeclined(QString());
        // With equal rates, prices at the new rate are the normal case, so the question below
        // would only ask the same thing again.
        return;
    }
    if (values.taxColumn.isEmpty())
        return; // the database refuses the statements, as it always did
    const PriceRateCount count = countPricesAtRate(database_, generation_.pricesAtNewRate(values));
    // A single such row is enough to ask. A price of 107 at 7 % becomes 108 at 8 %; a second pass
    // would take 108 as including 7 % and raise it to about 109.
    if (count.atRate > 0 &&
        !prompts_.ask(QStringLiteral("%1 of the %2 tax-inclusive prices to recompute already carry "
                                     "the new rate of %3 %, as after a completed update: the old "
                                     "tax would be taken out of them a second time. Go on anyway?")
                          .arg(QLocale::c().toString(qulonglong(count.atRate)),
                               QLocale::c().toString(qulonglong(count.all)))
                          .arg(values.newRate)))
        throw RunDeclined(QString());
}

// Statements run in the order of the list, and the first failure ends the run under that
// statement's own prefix.
void UpdateRun::runTaxStatements(const RunValues& values, ChangeSet& changes) {
    for (const TaxStatement& statement : generation_.taxStatements(values)) {
        guarded(statement.failurePrefix, [&] {
            captureTaxStatement(database_, statement, changes);
            return 0;
        });
    }
}

// An empty selection is not an error: the run goes on with no prices recomputed.
void UpdateRun::repricePrices(const RunRequest&, const RunValues& values, ChangeSet& changes) {
    Selection& rows = database_.OpenSelection(Query::Temp, generation_.selection(values));
    if (rows.eof())
        return;
    progress_.setMaximum(rows.rowCount());
    RowWriter writer(database_, generation_, values, changes);
    try {
        while (!rows.eof()) {
            // The writer works on the current row, so it has to finish before next moves the
            // selection on.
            writer.write(rows);
            progress_.advance();
            rows.next();
        }
    } catch (...) {
        progress_.finish(); // the bar stays where the run stopped
        throw;
    }
    progress_.finish();
}

// Announces a named point of the run to onStop, if one is set. An exception thrown there leaves
// through steps like any other failure, so the hook can interrupt a run at exactly that point.
void UpdateRun::stop(const char* where) const {
    if (onStop)
        onStop(where);
}
