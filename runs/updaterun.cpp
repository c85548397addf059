#include "runs/updaterun.h"

#include "backup/backup.h"
#include "changes/changeset.h"
#include "changes/report.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "database/database.h"
#include "frontpos/pendinglabels.h"
#include "frontpos/taxlabels.h"
#include "generations/generation.h"
#include "runs/commitorundo.h"
#include "runs/prompts.h"
#include "runs/runcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <iterator>
#include <optional>
#include <vector>

#include <pwd.h>
#include <unistd.h>

RunProgress::~RunProgress() = default;

namespace {

// Runs one database step; its failure is reported in the information box after the
// step's prefix. A step cancelled by a signal to end the program is an interruption.
template <typename Step> auto guarded(const QString& prefix, Step step) {
    try {
        return step();
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw Failure(prefix + error.message(), Failure::Box::Info);
    }
}

QString toolFolder(const QString& iniPath) {
    return QFileInfo(iniPath).absolutePath();
}

QString rowsText(std::uint64_t rows) {
    return rows == 1 ? QStringLiteral("1 row")
                     : QStringLiteral("%1 rows").arg(QLocale::c().toString(qulonglong(rows)));
}

QString storedRate(const QByteArray& text) {
    return QString::number(std::strtod(text.constData(), nullptr), 'g', 15);
}

// Only a run that leaves today's rules says which it followed.
bool todaysPrices(const pricing::PriceRules& rules) {
    return rules == pricing::PriceRules();
}

} // namespace

QString operatorName() {
    if (const passwd* user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

QString reportsFolder(const QString& iniPath) {
    return QDir(toolFolder(iniPath)).filePath(QStringLiteral("reports"));
}

QString completedMessage(const ChangeSet& changes, const QString& reportPath) {
    const ChangeHeader& h = changes.header;
    QStringList lines{QStringLiteral("Update Completed"), QString()};
    if (h.updateTaxRate) {
        for (ChangeStep step : {ChangeStep::TaxMaster, ChangeStep::TaxGroup,
                                ChangeStep::TaxInclusive, ChangeStep::TaxAmount}) {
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

void connectForRun(Database& database, const PasswordSource& password,
                   const ConnectionParams& params, const QString& notFoundMessage) {
    try {
        database.OpenConnection(params, password);
    } catch (const DatabaseMissing& missing) {
        interrupt::throwIfRequested();
        // A file on a server: the input check could not look for it.
        if (!notFoundMessage.isEmpty())
            throw DatabaseNotFound(notFoundMessage);
        throw ConnectionFailed(QStringLiteral("Database connection failed, with message : ") +
                               missing.message());
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw ConnectionFailed(QStringLiteral("Database connection failed, with message : ") +
                               error.message());
    }
}

RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath) {
    static const QString columns[] = {QStringLiteral("M_TAX1"), QStringLiteral("M_TAX2"),
                                      QStringLiteral("M_TAX3"), QStringLiteral("M_TAX4")};
    RunRequest request;
    request.typed = typed;
    request.checked = checked;
    request.taxColumn = typed.taxIndex >= 0 && typed.taxIndex < int(std::size(columns))
                            ? columns[typed.taxIndex]
                            : QString();
    request.review = typed.review;
    request.iniPath = iniPath;
    return request;
}

UpdateRun::UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
                     RunProgress& progress)
    : generation_(generation), database_(database), prompts_(prompts), progress_(progress) {}

void UpdateRun::execute(const RunRequest& request) {
    labelsRestoreFailure_.clear();
    const auto withRestore = [this](const QString& message) {
        return labelsRestoreFailure_.isEmpty()
                   ? message
                   : message + QStringLiteral("; varnelpos.ini could not be put back: ") +
                         labelsRestoreFailure_;
    };
    try {
        steps(request);
    } catch (const std::exception& caught) {
        // Whatever a signal to end the program broke off, the operator is told that.
        if (interrupt::requested())
            throw Failure(withRestore(interrupt::Interrupted().message()), Failure::Box::Info);
        if (labelsRestoreFailure_.isEmpty())
            throw;
        const auto* failure = dynamic_cast<const Failure*>(&caught);
        throw Failure(
            withRestore(failure ? failure->message() : QString::fromLocal8Bit(caught.what())),
            failure ? failure->box() : Failure::Box::Error);
    }
}

void UpdateRun::steps(const RunRequest& request) {
    StoreRunSettings(request.iniPath, generation_.section, request.typed);
    // Until the commit, a signal to end the program cancels the run instead.
    std::optional<interrupt::RunScope> running;
    running.emplace([this] { database_.cancelOperation(); });
    connect(request);
    interrupt::throwIfRequested(); // a signal during the attach found nothing to cancel yet
    const RunValues values = runValues(request);
    ChangeSet changes(reportsFolder(request.iniPath));
    describe(changes, request, values);

    CommitOrUndo transaction(database_, toolFolder(request.iniPath), labelsRestoreFailure_);
    checkGuards(request, values);
    std::optional<LabelsChange> labels;
    if (request.typed.taxCheck) {
        runTaxStatements(values, changes);
        labels = planTaxLabels(request.checked.frontPosFile, values.oldRate, values.newRate);
        changes.header.labelsBefore = labels->before;
        changes.header.labelsAfter = labels->after;
        changes.header.labelsWritten = true;
    }
    progress_.setPosition(0);
    if (request.typed.priceCheck)
        repricePrices(request, values, changes);

    stop("reviewing");
    if (request.review && !prompts_.review(changes))
        throw RunDeclined(QStringLiteral("The update was discarded: the database and the front POS "
                                         "labels are as they were."));
    if (labels)
        transaction.writeLabels({changes.header.when, generation_.title,
                                 request.checked.databaseFile, generation_.dbUser,
                                 generation_.sqlDialect, values.taxCode, values.oldRate,
                                 values.newRate, *labels});
    stop("labels written");
    PendingReport report(changes, changes.header.reportPath);
    stop("report written");
    interrupt::throwIfRequested();
    transaction.commit();
    report.moveIntoPlace(); // before the signals end the program again: the report is whole
    running.reset();
    reportPath_ = report.finalPath();

    QString message = completedMessage(changes, reportPath_);
    if (!backupFile_.isEmpty())
        message += QStringLiteral("\nBackup taken before the update: %1").arg(backupFile_);
    prompts_.info(message);
    progress_.setPosition(0);
    database_.Disconnect();
}

void UpdateRun::connect(const RunRequest& request) {
    RunPassword password([this](const QString& database, const QString& user) {
        return prompts_.password(database, user);
    });
    connectForRun(database_, password.source(),
                  {request.checked.databaseFile, generation_.dbUser, generation_.sqlDialect},
                  generation_.checks.dbNotFoundMessage);
    backupFile_.clear();
    if (!request.typed.backup)
        return;
    // Before anything is written: the run starts only once Firebird says the backup is whole.
    BackupRequest backup;
    backup.route = database_.route();
    backup.location = parseDatabaseLocation(database_.attachedName());
    backup.databaseFile = request.checked.databaseFile;
    backup.user = generation_.dbUser;
    backup.password = password.password();
    backup.generation = generation_.fileTag;
    backup.frontPosFile = request.checked.frontPosFile;
    backup.folder = backupsFolderFor(request.iniPath);
    backup.keep = LoadKeepBackups(request.iniPath, generation_.section);
    QElapsedTimer sinceShown;
    const BackupResult result =
        guarded(QStringLiteral("Database backup failed, with message : "), [&] {
            return backupDatabase(backup, [&](int done, int total) {
                if (sinceShown.isValid() && sinceShown.elapsed() < 30 && done < total)
                    return;
                progress_.setMaximum(total);
                progress_.setPosition(done);
                progress_.finish();
                sinceShown.start();
            });
        });
    backupFile_ = result.backupFile;
    progress_.setPosition(0);
}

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
    values.prices = request.checked.prices;
    return values;
}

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
    h.prices = values.prices;
    h.updateTaxRate = request.typed.taxCheck;
    h.updatePrices = request.typed.priceCheck;
    h.activeOnly = request.typed.itemCheck;
    h.user = operatorName();
    h.frontPosFile = request.checked.frontPosFile;
    h.reportPath = reportPathIn(reportsFolder(request.iniPath), h, generation_.fileTag);
}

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
        if (!pricing::storedRateIs(row.rate, values.oldRate))
            throw RunRefused(QStringLiteral("%1 is at %2 % in the database, not %3 %: this change "
                                            "may have been made already. Nothing was changed.")
                                 .arg(code, storedRate(row.rate), values.oldRate.shown()));
    }
    if (!request.typed.priceCheck)
        return;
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
            throw RunDeclined(QString());
        return;
    }
    if (values.taxColumn.isEmpty())
        return; // the database refuses the statements, as it always did
    const PriceRateCount count = countPricesAtRate(database_, generation_.pricesAtNewRate(values));
    if (count.atRate > 0 &&
        !prompts_.ask(QStringLiteral("%1 of the %2 tax-inclusive prices to recompute already carry "
                                     "the new rate of %3 %, as after a completed update: the old "
                                     "tax would be taken out of them a second time. Go on anyway?")
                          .arg(QLocale::c().toString(qulonglong(count.atRate)),
                               QLocale::c().toString(qulonglong(count.all)),
                               values.newRate.shown())))
        throw RunDeclined(QString());
}

void UpdateRun::runTaxStatements(const RunValues& values, ChangeSet& changes) {
    for (const TaxStatement& statement : generation_.taxStatements(values)) {
        interrupt::throwIfRequested();
        guarded(statement.failurePrefix, [&] {
            captureTaxStatement(database_, statement, changes);
            return 0;
        });
    }
}

void UpdateRun::repricePrices(const RunRequest&, const RunValues& values, ChangeSet& changes) {
    const std::unique_ptr<Selection> open = database_.OpenSelection(generation_.selection(values));
    Selection& rows = *open;
    if (rows.eof())
        return;
    progress_.setMaximum(rows.rowCount());
    RowWriter writer(database_, generation_, values, changes);
    try {
        while (!rows.eof()) {
            interrupt::throwIfRequested();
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

void UpdateRun::stop(const char* where) const {
    if (onStop)
        onStop(where);
}
