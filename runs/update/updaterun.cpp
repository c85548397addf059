/*
 * Carries out one update through the steps it overrides from RunFrame: they store the settings,
 * work out the run's values, run the guards, take the backup, then run the tax statements, plan
 * the labels and reprice. The request pointer set in execute and values_ set in describe are
 * shared by the steps, so both must be in place before check and change. A database failure in a
 * tax statement comes out as StepFailed with that statement's prefix, except for conflicts and
 * interruptions.
 */
#include "runs/update/updaterun.h"

#include "changes/changeset.h"
#include "changes/report.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "database/database.h"
#include "frontpos/taxlabels.h"
#include "generations/generation.h"
#include "generations/statements.h"
#include "runs/rows/rowwriter.h"
#include "runs/rows/taxcapture.h"
#include "runs/update/backupstep.h"
#include "runs/update/columnsguard.h"
#include "runs/update/completedmessage.h"
#include "runs/update/guards.h"

#include <optional>

namespace {

// Runs one database step; its failure is reported in the information box after the
// step's prefix. A step cancelled by a signal to end the program is an interruption.
template <typename Step> auto guarded(const QString& prefix, Step step) {
    // Handlers are tried in order, so the conflict's stands first and lets it through unwrapped,
    // without the prefix.
    try {
        return step();
    } catch (const DatabaseConflict&) {
        throw; // told as another program's, whatever the step
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw StepFailed(prefix + error.message());
    }
}

// The status text is rewritten only where it holds the old rate; one left alone is told in
// the review.
void readStatusText(Transaction& transaction, RunValues& values, ChangeHeader& header) {
    const std::unique_ptr<Selection> open =
        transaction.OpenSelection(statements::taxMasterStatus(values.taxCode), Reading::Quiet);
    Selection& row = *open;
    // With no row or a null status there is nothing to rewrite or to report, so the flag and the
    // header keep what they had.
    if (row.eof() || row.isNull("M_STATUS"))
        return;
    const QByteArray status = row.text("M_STATUS");
    values.statusHoldsOldRate = statements::statusHoldsRate(status, values.oldRate);
    if (!values.statusHoldsOldRate)
        header.statusLeft = status;
}

} // namespace

UpdateRun::UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
                     RunProgress& progress)
    : RunFrame(database, prompts, progress), generation_(generation) {}

void UpdateRun::execute(const RunRequest& request) {
    // Kept by address, not copied: the request must live until run returns, since the overridden
    // steps read it through this pointer.
    request_ = &request;
    run(request.iniPath, request.review);
}

RunTarget UpdateRun::prepare() {
    StoreRunSettings(request_->iniPath, generation_.section, request_->typed);
    if (request_->keepPriceRule)
        StorePriceRule(request_->iniPath, generation_.section, request_->typed);
    return {&generation_, request_->checked.databaseFile,
            notFoundMessage(generation_.checks.dbNotFoundMessage, request_->checked.databaseFile)};
}

// The database's size as the engine tells it: through a server the file cannot be looked at
// here, yet the backup still needs as much room in the backups folder. Only when a backup is
// asked for.
std::int64_t UpdateRun::databaseBytes() {
    // -1 stands for no size, when none is needed or the query gives no row; backUp passes it on as
    // it is.
    if (!request_->typed.backup || request_->dryRun)
        return -1;
    // The cast makes the product 64 bits wide: 200000 pages of 16384 bytes are 3276800000 bytes,
    // more than a 32-bit integer holds.
    const std::unique_ptr<Selection> rows = transaction().OpenSelection(
        "SELECT CAST(MON$PAGE_SIZE AS BIGINT) * MON$PAGES AS BYTES FROM MON$DATABASE",
        Reading::Quiet);
    return rows->eof() ? -1 : rows->text("BYTES").toLongLong();
}

PendingBackup UpdateRun::backUp(RunPassword& password) {
    PendingBackup backup = backUpBeforeUpdate(*request_, generation_, database_, prompts_,
                                              progress_, password, databaseBytes());
    // Remembered for priceFiles and for the end message, which leaves out its backup line when
    // this is empty.
    backupFile_ = backup.file();
    return backup;
}

void UpdateRun::check(ChangeSet&) {
    // The guards come first because they lock the tax rows and can turn the run away; the column
    // check then uses the same transaction. Both need values_ from describe.
    checkUpdateGuards(*request_, values_, generation_, transaction(), prompts_, progress_);
    checkColumnsHold(transaction(), generation_, values_, request_->typed.taxCheck);
}

RunValues UpdateRun::runValues() const {
    const RunRequest& request = *request_;
    RunValues values;
    // A rate the checks could not hold as a number is reported now, the old one first.
    values.oldRate = request.checked.oldRate ? *request.checked.oldRate
                                             : pricing::convertRate(request.checked.oldRateText);
    values.newRate = request.checked.newRate ? *request.checked.newRate
                                             : pricing::convertRate(request.checked.newRateText);
    // Needs both rates, so it comes after them. statusHoldsOldRate is not set here; readStatusText
    // fills it once the status has been read.
    values.factors = pricing::computeFactors(values.oldRate, values.newRate);
    values.taxCode = request.checked.taxCode.toUtf8();
    values.taxColumn = trimmedText(request.taxColumn).toUtf8();
    values.activeOnly = request.typed.itemCheck;
    values.prices = request.checked.prices;
    return values;
}

void UpdateRun::describe(ChangeHeader& h) {
    const RunRequest& request = *request_;
    // Set first: the header below copies from values_, and the later steps work from it.
    values_ = runValues();
    h.when = QDateTime::currentDateTime();
    h.generation = generation_.title;
    h.databaseTyped = request.typed.dbPath;
    h.databaseOpened = database_.attachedName();
    h.route = database_.route();
    h.fingerprint = database_.fingerprint();
    h.taxCode = values_.taxCode;
    h.taxColumn = values_.taxColumn;
    h.oldRate = values_.oldRate;
    h.newRate = values_.newRate;
    h.prices = values_.prices;
    h.updateTaxRate = request.typed.taxCheck;
    h.updatePrices = request.typed.priceCheck;
    h.activeOnly = request.typed.itemCheck;
    h.user = operatorName();
    h.frontPosFile = request.checked.frontPosFile;
    h.dryRun = request.dryRun;
    // Comes last because reportPathIn is given the header and so sees it filled in.
    h.reportPath = reportPathIn(reportsFolder(request.iniPath), h, generation_.fileTag);
}

std::optional<LabelsChange> UpdateRun::change(ChangeSet& changes) {
    std::optional<LabelsChange> labels;
    if (request_->typed.taxCheck) {
        progress_.setPhase(phases::taxRates(), 0);
        runTaxStatements(changes);
        // Planned after the tax statements, so a statement that fails ends the run before this
        // point. When the rate is not updated, the caller gets an empty optional.
        labels = planTaxLabels(request_->checked.frontPosFile, values_.oldRate, values_.newRate);
        changes.header.labelsBefore = labels->before;
        changes.header.labelsAfter = labels->after;
        changes.header.labelsWritten = true;
    }
    if (request_->typed.priceCheck)
        repricePrices(changes);
    return labels;
}

QString UpdateRun::discarded() const {
    return QStringLiteral("The update was discarded: the database and the front POS labels are "
                          "as they were.");
}

PriceFilesRequest UpdateRun::priceFiles() const {
    return {backupFile_, request_->priceListPath, request_->labelsPath, request_->priceListOptions};
}

QString UpdateRun::completed(const ChangeSet& changes) const {
    QString message = completedMessage(changes, reportPath());
    // The title set by completedMessage is swapped for the dry run's wording; the counts below it
    // stay.
    if (request_->dryRun)
        message.replace(QStringLiteral("Update Completed"),
                        QStringLiteral("Dry run completed, not saved: the database and the front "
                                       "POS labels are as they were"));
    if (!backupFile_.isEmpty())
        message += QStringLiteral("\nBackup taken before the update: %1").arg(backupFile_);
    return message;
}

void UpdateRun::runTaxStatements(ChangeSet& changes) {
    // The status is read before the first statement runs, while it is still the stored one, and a
    // failure here is told under the first statement's prefix. The list must therefore not be
    // empty.
    guarded(generation_.taxStatements(values_).front().failurePrefix, [&] {
        readStatusText(transaction(), values_, changes.header);
        return 0;
    });
    // Built again rather than reused, so that the statements are made from values_ with the status
    // flag that was just read.
    for (const TaxStatement& statement : generation_.taxStatements(values_)) {
        interrupt::throwIfRequested();
        guarded(statement.failurePrefix, [&] {
            // The tax master's rate tested again as the statement writes it: the guards read
            // it locked, and nothing but another program can have moved it since.
            const bool master = request_->typed.taxCheck && statement.step == ChangeStep::TaxMaster;
            captureTaxStatement(transaction(), statement, changes,
                                master ? std::optional(values_.oldRate) : std::nullopt);
            return 0;
        });
    }
}

void UpdateRun::repricePrices(ChangeSet& changes) {
    const std::unique_ptr<Selection> open =
        transaction().OpenSelection(generation_.selection(values_));
    Selection& rows = *open;
    if (rows.eof())
        return;
    progress_.setPhase(phases::repricing(), rows.rowCount());
    RowWriter writer(transaction(), generation_, values_, changes, [this] { progress_.advance(); });
    try {
        while (!rows.eof()) {
            interrupt::throwIfRequested();
            writer.write(rows);
            rows.next();
        }
        // Reached only when the last row has been written; an error or an interruption skips it
        // and goes on to the caller.
        writer.finish();
    } catch (...) {
        progress_.finish(); // the bar stays where the run stopped
        throw;
    }
    progress_.finish();
}
