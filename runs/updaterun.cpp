/*
 * Runs one update from the request to the closing message. execute keeps the request and hands
 * over to run; the steps here store the settings, set the run's values, check the tax code and the
 * prices, take a backup, run the tax statements, plan the labels and reprice the rows. They share
 * request_ from execute, values_ from describe and backupFile_ from backUp. check and change work
 * from values_, so describe has to come before them. A step ends the run by throwing, and the free
 * functions word the questions, refusals and end message.
 */
#include "runs/updaterun.h"

#include "changes/changeset.h"
#include "changes/report.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "database/database.h"
#include "frontpos/taxlabels.h"
#include "generations/generation.h"
#include "runs/prompts.h"
#include "runs/recovery.h"
#include "runs/runcapture.h"

#include <QElapsedTimer>
#include <QLocale>

#include <iterator>
#include <optional>

namespace {

// Runs one database step; its failure is reported in the information box after the
// step's prefix. A step cancelled by a signal to end the program is an interruption.
template <typename Step> auto guarded(const QString& prefix, Step step) {
    try {
        return step();
    } catch (const DatabaseError& error) {
        // Comes before the wrapping: once a signal has asked for the end, the cancelled statement
        // must not be told as a failed step.
        interrupt::throwIfRequested();
        throw StepFailed(prefix + error.message());
    }
}

QString rowsText(std::uint64_t rows) {
    // One row alone takes the singular, so 0 gives "0 rows". The C locale writes the digits alike
    // whatever language the desk is set to.
    return rows == 1 ? QStringLiteral("1 row")
                     : QStringLiteral("%1 rows").arg(QLocale::c().toString(qulonglong(rows)));
}

QString storedRate(const QByteArray& text) {
    return QString::number(std::strtod(text.constData(), nullptr), 'g', 15);
}

// The run's login may not back up, and the operator gave none that may.
QString withoutBackupQuestion(const QString& database, const QString& user,
                              const QString& refusal) {
    // Firebird's first line says it; the rest is gbak's "Exiting before completion".
    return QStringLiteral("No backup was taken: Firebird lets only SYSDBA or the database's owner "
                          "back up %1, and %2 is neither (%3). Go on with the update without a "
                          "backup?")
        .arg(database, user, refusal.section(QLatin1Char('\n'), 0, 0));
}

// Words the end of a run whose login may not back up, when the operator gives no other login and
// also says no to going on without a backup.
QString backupNotAllowed(const QString& database, const QString& user) {
    return QStringLiteral("The update did not start; nothing was changed. Firebird lets only "
                          "SYSDBA or the database's owner back up %1, and %2 is neither. Give the "
                          "login of one of them for the backup, or turn off \"Back up the "
                          "database before the update\" (BACKUP=0 in Update.ini) to update "
                          "without a backup.")
        .arg(database, user);
}

// Only a run that leaves today's rules says which it followed.
bool todaysPrices(const pricing::PriceRules& rules) {
    // The default-constructed rules are the yardstick, so a change to their defaults also changes
    // which runs get a price rules line.
    return rules == pricing::PriceRules();
}

} // namespace

QString completedMessage(const ChangeSet& changes, const QString& reportPath) {
    const ChangeHeader& h = changes.header;
    QStringList lines{QStringLiteral("Update Completed"), QString()};
    if (h.updateTaxRate) {
        for (ChangeStep step : {ChangeStep::TaxMaster, ChangeStep::TaxGroup,
                                ChangeStep::TaxInclusive, ChangeStep::TaxAmount}) {
            // These two steps are left out when nothing was counted for them and the generation is
            // known not to keep tax groups. If no generation bears the title, the line stays with
            // its zeros.
            if (step == ChangeStep::TaxGroup || step == ChangeStep::TaxInclusive) {
                const Generation* generation = generationTitled(h.generation);
                if (changes.count(step).affected == 0 && changes.count(step).recorded == 0 &&
                    generation && !generation->keepsTaxGroups)
                    continue;
            }
            lines << QStringLiteral("%1: %2 updated, %3 changed")
                         .arg(stepName(step), rowsText(changes.count(step).affected))
                         .arg(changes.count(step).recorded);
        }
        lines << QStringLiteral("Front POS labels: %1 → %2, %3 → %4")
                     .arg(QString::fromUtf8(h.labelsBefore[0]), QString::fromUtf8(h.labelsAfter[0]),
                          QString::fromUtf8(h.labelsBefore[1]),
                          QString::fromUtf8(h.labelsAfter[1]));
    }
    if (h.updatePrices) {
        if (!todaysPrices(h.prices))
            lines << QStringLiteral("Price rules: %1").arg(pricing::describeRules(h.prices));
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

RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath) {
    static const QString columns[] = {QStringLiteral("M_TAX1"), QStringLiteral("M_TAX2"),
                                      QStringLiteral("M_TAX3"), QStringLiteral("M_TAX4")};
    RunRequest request;
    request.typed = typed;
    request.checked = checked;
    // The index picks the column: 0 gives M_TAX1 and 3 gives M_TAX4, while -1 or 4 gives an empty
    // name. The size is cast to int so that the comparison stays signed.
    request.taxColumn = typed.taxIndex >= 0 && typed.taxIndex < int(std::size(columns))
                            ? columns[typed.taxIndex]
                            : QString();
    request.review = typed.review;
    request.iniPath = iniPath;
    return request;
}

UpdateRun::UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
                     RunProgress& progress)
    : RunFrame(database, prompts, progress), generation_(generation) {}

void UpdateRun::execute(const RunRequest& request) {
    // Only the address is kept, so the caller's request has to outlive run.
    request_ = &request;
    run(request.iniPath, request.review);
}

RunTarget UpdateRun::prepare() {
    StoreRunSettings(request_->iniPath, generation_.section, request_->typed);
    return {&generation_, request_->checked.databaseFile, generation_.checks.dbNotFoundMessage};
}

PendingBackup UpdateRun::backUp(RunPassword& password) {
    const RunRequest& request = *request_;
    // Cleared first, so the early returns below leave no path behind and the end message then has
    // no backup line.
    backupFile_.clear();
    if (!request.typed.backup || request.dryRun)
        return {};
    // The guards have let the run through and nothing is written yet: the run goes on only
    // once Firebird says the backup is whole.
    BackupRequest backup;
    // Route and location come from the open connection, not from the typed path, so the backup is
    // of the database the run is attached to.
    backup.route = database_.route();
    backup.location = parseDatabaseLocation(database_.attachedName());
    backup.databaseFile = request.checked.databaseFile;
    backup.user = generation_.dbUser;
    backup.password = password.password();
    backup.generation = generation_.fileTag;
    backup.frontPosFile = request.checked.frontPosFile;
    backup.folder = backupsFolderFor(request.iniPath);
    backup.keep = LoadKeepBackups(request.iniPath, generation_.section);
    // Declared outside the handler because backup.password points into it from the second attempt
    // until the PendingBackup is built at the end.
    std::optional<Prompts::BackupLogin> login;
    BackupResult result;
    // At most two attempts: first with the run's own login, then, if that one may not back up,
    // with the login the operator gives. Other failures leave takeBackup as exceptions and end the
    // method.
    try {
        result = takeBackup(backup);
    } catch (const BackupNotPermitted& refused) {
        // A program that has been told to stop should not open a question; the same holds after
        // the login prompt.
        interrupt::throwIfRequested();
        // A server lets only SYSDBA and the database's owner back up: the operator may know
        // such a login, or choose to go on without a backup.
        login = prompts_.backupLogin(request.checked.databaseFile, QStringLiteral("SYSDBA"));
        // No login leaves two ways: agreeing goes on with an empty PendingBackup, declining throws
        // BackupNotAllowed.
        if (!login) {
            interrupt::throwIfRequested();
            if (!prompts_.ask(withoutBackupQuestion(request.checked.databaseFile,
                                                    generation_.dbUser, refused.message())))
                throw BackupNotAllowed(
                    backupNotAllowed(request.checked.databaseFile, generation_.dbUser));
            return {};
        }
        backup.user = login->user;
        backup.password = &login->password;
        try {
            result = takeBackup(backup);
        } catch (const BackupNotPermitted& again) {
            // The login the operator gave is refused as well: this ends the run as a failed step,
            // without asking again.
            throw StepFailed(QStringLiteral("Database backup failed, with message : ") +
                             again.message());
        }
    }
    backupFile_ = result.backupFile;
    return PendingBackup(backup, result);
}

BackupResult UpdateRun::takeBackup(const BackupRequest& backup) {
    QElapsedTimer sinceShown;
    // Slows the bar's redrawing: the first call shows at once, later ones within 30 ms of the last
    // one shown are dropped, but the final one gets through. After a shown 40 of 100, 41 of 100
    // coming 10 ms later is skipped, while 100 of 100 at 12 ms is shown.
    const auto shown = [&](int done, int total) {
        if (sinceShown.isValid() && sinceShown.elapsed() < 30 && done < total)
            return;
        progress_.setMaximum(total);
        progress_.setPosition(done);
        progress_.finish();
        sinceShown.start();
    };
    BackupResult result;
    // BackupNotPermitted is caught ahead of DatabaseError so that it reaches backUp as it is,
    // which can then ask for another login.
    try {
        result = backupDatabase(backup, shown);
    } catch (const BackupNotPermitted&) {
        throw; // another login may
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw StepFailed(QStringLiteral("Database backup failed, with message : ") +
                         error.message());
    }
    progress_.setPosition(0);
    return result;
}

RunValues UpdateRun::runValues() const {
    const RunRequest& request = *request_;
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
    values.prices = request.checked.prices;
    return values;
}

void UpdateRun::describe(ChangeHeader& h) {
    const RunRequest& request = *request_;
    // The values are worked out here once and kept; check, the tax statements and the repricing
    // use them afterwards.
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
    // Left to the end because reportPathIn is handed the header, which by now holds the rates, tax
    // code and dry run flag.
    h.reportPath = reportPathIn(reportsFolder(request.iniPath), h, generation_.fileTag);
}

std::optional<LabelsChange> UpdateRun::change(ChangeSet& changes) {
    std::optional<LabelsChange> labels;
    if (request_->typed.taxCheck) {
        runTaxStatements(changes);
        // The plan follows the tax statements, so a failing statement ends the run before it. The
        // texts before and after also go into the header for completedMessage.
        labels = planTaxLabels(request_->checked.frontPosFile, values_.oldRate, values_.newRate);
        changes.header.labelsBefore = labels->before;
        changes.header.labelsAfter = labels->after;
        changes.header.labelsWritten = true;
    }
    progress_.setPosition(0);
    if (request_->typed.priceCheck)
        repricePrices(changes);
    return labels;
}

QString UpdateRun::discarded() const {
    return QStringLiteral("The update was discarded: the database and the front POS labels are "
                          "as they were.");
}

PriceFilesRequest UpdateRun::priceFiles() const {
    return {backupFile_, request_->priceListPath};
}

QString UpdateRun::completed(const ChangeSet& changes) const {
    QString message = completedMessage(changes, reportPath());
    // The wording replaces the title that completedMessage puts on its first line, so the two
    // texts have to match exactly.
    if (request_->dryRun)
        message.replace(QStringLiteral("Update Completed"),
                        QStringLiteral("Dry run completed, not saved: the database and the front "
                                       "POS labels are as they were"));
    if (!backupFile_.isEmpty())
        message += QStringLiteral("\nBackup taken before the update: %1").arg(backupFile_);
    return message;
}

// Goes from refusals that need no answer to questions for the operator. The tax code and its rate
// are checked only when the rate is to change, the price questions come only when prices are;
// returning without an exception lets the run go on.
void UpdateRun::check(ChangeSet&) {
    const RunRequest& request = *request_;
    const RunValues& values = values_;
    const QString code = QString::fromUtf8(values.taxCode);
    if (request.typed.taxCheck) {
        TaxMasterRow row = readTaxMaster(database_, values.taxCode);
        if (!row.found)
            throw RunRefused(
                QStringLiteral("Tax code %1 is not in the tax master (Mas_Tax); nothing was "
                               "changed. The codes there are: %2.")
                    .arg(code, row.codes.isEmpty() ? QStringLiteral("none")
                                                   : row.codes.join(QStringLiteral(", "))));
        // Say 7 is typed as the old rate and 10 as the new: a stored 7 goes on, 10 throws
        // AlreadyInDatabase and 8 throws RunRefused.
        if (!pricing::storedRateIs(row.rate, values.oldRate)) {
            const QString message =
                QStringLiteral("%1 is at %2 % in the database, not %3 %: this change may have "
                               "been made already. Nothing was changed.")
                    .arg(code, storedRate(row.rate), values.oldRate.shown());
            if (pricing::storedRateIs(row.rate, values.newRate))
                throw AlreadyInDatabase(message);
            throw RunRefused(message);
        }
    }
    if (!request.typed.priceCheck)
        return;
    // Equal rates get a question of their own and return: the count below could not tell a price
    // already updated from one still to do.
    if (values.oldRate == values.newRate) {
        const QString prices =
            values.prices.mode == pricing::PriceMode::Keep
                ? QStringLiteral("every tax-inclusive price would only be written back as it is")
                : QStringLiteral("every tax-inclusive price would only be brought to the %1 step "
                                 "again")
                      .arg(pricing::stepText(values.prices.step));
        if (!prompts_.ask(QStringLiteral("Old Rate % and New Rate % are both %1 %: no tax would "
                                         "change, %2. Go on anyway?")
                              .arg(values.oldRate.shown(), prices)))
            throw Declined();
        return;
    }
    if (values.taxColumn.isEmpty())
        return; // the database refuses the statements, as it always did
    // One price at the new rate is enough to ask; the question gives both counts so that the
    // operator can judge how far an earlier run may have gone.
    const PriceRateCount count = countPricesAtRate(database_, generation_.pricesAtNewRate(values));
    if (count.atRate > 0 &&
        !prompts_.ask(QStringLiteral("%1 of the %2 tax-inclusive prices to recompute already carry "
                                     "the new rate of %3 %, as after a completed update: the old "
                                     "tax would be taken out of them a second time. Go on anyway?")
                          .arg(QLocale::c().toString(qulonglong(count.atRate)),
                               QLocale::c().toString(qulonglong(count.all)),
                               values.newRate.shown())))
        throw Declined();
}

void UpdateRun::runTaxStatements(ChangeSet& changes) {
    // The statements run in the order the generation gives them. An interruption is looked for
    // before each one, and a database failure is told under that statement's own prefix.
    for (const TaxStatement& statement : generation_.taxStatements(values_)) {
        interrupt::throwIfRequested();
        guarded(statement.failurePrefix, [&] {
            captureTaxStatement(database_, statement, changes);
            return 0;
        });
    }
}

void UpdateRun::repricePrices(ChangeSet& changes) {
    const std::unique_ptr<Selection> open = database_.OpenSelection(generation_.selection(values_));
    Selection& rows = *open;
    if (rows.eof())
        return;
    progress_.setMaximum(rows.rowCount());
    RowWriter writer(database_, generation_, values_, changes, [this] { progress_.advance(); });
    try {
        while (!rows.eof()) {
            interrupt::throwIfRequested();
            writer.write(rows);
            rows.next();
        }
        // Called after the last row; on an exception it is skipped, and the error goes on to the
        // caller once the bar is finished.
        writer.finish();
    } catch (...) {
        progress_.finish(); // the bar stays where the run stopped
        throw;
    }
    progress_.finish();
}
