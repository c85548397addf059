#include "runs/runframe.h"

#include "backup/backup.h"
#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "changes/report.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "common/toolfiles.h"
#include "frontpos/markerowner.h"
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "pricelist/itemnames.h"
#include "runs/commitorundo.h"
#include "runs/endmessage.h"
#include "runs/prompts.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

QString toolFolder(const QString& iniPath) {
    return QFileInfo(iniPath).absolutePath();
}

// The commit's answer did not come (`failure` says why, or the program was asked to end while it
// waited): what the operator is told, and what waits for the next start.
QString commitFailed(const ChangeHeader& header, const QString& failure, const QString& report,
                     bool labelsWritten, bool interrupted = false) {
    const QString what =
        header.kind == QLatin1String("undo") ? QStringLiteral("undo") : QStringLiteral("update");
    QString message =
        interrupted ? QStringLiteral("The %1 was being committed when a request to end the "
                                     "program came; the program ended without waiting for the "
                                     "commit's answer. ")
                          .arg(what)
                    : QStringLiteral("The %1 could not be committed: %2. ").arg(what, failure);
    message += QStringLiteral("Whether the database holds it is not known, so nothing was put "
                              "back. ");
    if (labelsWritten)
        return message + QStringLiteral("The front POS labels, their marker and the report %1 "
                                        "stay for the next start, which checks the database and "
                                        "brings the labels into agreement with it.")
                             .arg(report);
    return message + QStringLiteral("The report %1 stays; check the database before running "
                                    "again.")
                         .arg(report);
}

// Another program stood in the run's way: what, where, and that nothing was saved. The engine
// tells a row changed since the run began and a row held past the wait the same way.
QString conflictMessage(const DatabaseConflict& conflict, const QString& run) {
    QString where;
    if (!conflict.table().isEmpty())
        where = conflict.key().isEmpty()
                    ? QStringLiteral(" (table %1)").arg(conflict.table())
                    : QStringLiteral(" (table %1, row %2)").arg(conflict.table(), conflict.key());
    return QStringLiteral("Another program changed the database during the %1%2, or was still "
                          "changing it after the %1 had waited %3 seconds for it. Nothing was "
                          "saved: the database and the front POS labels are as they were. The "
                          "%1 can be started again; it will start from what the database holds "
                          "then.")
        .arg(run, where)
        .arg(kLockTimeoutSeconds);
}

QString labelsChangedMeanwhile(const ChangeHeader& header, const LabelsChangedMeanwhile& changed) {
    const QString what =
        header.kind == QLatin1String("undo") ? QStringLiteral("undo") : QStringLiteral("update");
    const auto shown = [](const std::optional<QByteArray>& value) {
        return value ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(*value))
                     : QStringLiteral("nothing");
    };
    return QStringLiteral("The front POS labels were changed while the %1 ran: \"%2\" in %3 "
                          "reads %4, not %5 as the %1 read it. Nothing was saved: the database "
                          "and the front POS labels are as they were. Start the %1 again to work "
                          "from the labels as they are now.")
        .arg(what, QString::fromUtf8(changed.key), changed.path, shown(changed.now),
             shown(changed.planned));
}

// What the operator is told of a run's failure: another program in the way as the run's own
// conflict, and whatever a signal to end the program broke off as the interruption, except a
// commit whose outcome is unknown, which is told as that.
std::exception_ptr toldFailure(const std::exception_ptr& caught, const QString& run) {
    try {
        std::rethrow_exception(caught);
    } catch (const OutcomeUnknown&) {
        return caught;
    } catch (const DatabaseConflict& conflict) {
        if (!interrupt::requested())
            return std::make_exception_ptr(ChangedDuringRun(conflictMessage(conflict, run)));
    } catch (...) {
        if (!interrupt::requested())
            return caught;
    }
    return std::make_exception_ptr(interrupt::Interrupted());
}

} // namespace

QString operatorName() {
    if (const passwd* user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

QString reportsFolder(const QString& iniPath) {
    return toolfiles::reportsFolderOf(toolFolder(iniPath));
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
    } catch (const DatabaseInUse& inUse) {
        interrupt::throwIfRequested();
        throw ConnectionFailed(
            QStringLiteral("Database connection failed, with message : ") + inUse.message() +
            QStringLiteral("\nThe database is in use by another program, such as the back "
                           "office: close the back office and start again; nothing was "
                           "changed."));
    } catch (const LoginRefused& refused) {
        interrupt::throwIfRequested();
        throw PasswordRefused(QStringLiteral("Database connection failed, with message : ") +
                              refused.message());
    } catch (const DatabaseError& error) {
        interrupt::throwIfRequested();
        throw ConnectionFailed(QStringLiteral("Database connection failed, with message : ") +
                               error.message());
    }
}

RunFrame::RunFrame(Database& database, Prompts& prompts, RunProgress& progress)
    : database_(database), prompts_(prompts), progress_(progress) {}

RunFrame::~RunFrame() = default;

void RunFrame::run(const QString& iniPath, bool review) {
    CommitOrUndo labels(toolFolder(iniPath));
    try {
        road(iniPath, review, labels);
    } catch (...) {
        const std::exception_ptr failure = toldFailure(std::current_exception(), noun());
        // Nothing saved: the labels as they were (the transaction rolled itself back).
        const QString notPutBack = labels.putBack();
        progress_.setPhase(QString(), 0); // over: the bar stays where it stopped, saying no more
        // Saved or not, the run lets go of the database, so that the back office (or another
        // run) can open it while the window stays open.
        try {
            database_.Disconnect();
        } catch (const std::exception&) {
            // The run's own failure is the one to tell.
        }
        if (notPutBack.isEmpty())
            std::rethrow_exception(failure);
        // The labels that could not be put back are told after the failure itself.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& told) {
            std::throw_with_nested(LabelsNotPutBack(failureMessage(told), notPutBack));
        }
    }
}

void RunFrame::road(const QString& iniPath, bool review, CommitOrUndo& labels) {
    // The marker beside Update.ini is this run's until it ends: a start beside it leaves it be.
    const MarkerOwner markerOwner = holdRunMarker(toolFolder(iniPath));
    const RunTarget target = prepare();
    // Until the commit, a signal to end the program cancels the run instead.
    std::optional<interrupt::RunScope> running;
    running.emplace([this] { database_.cancelOperation(); });
    // Asked once, for the connection and the backup; wiped once the backup is taken.
    std::optional<RunPassword> password;
    password.emplace([this](const QString& database, const QString& user) {
        return prompts_.password(database, user);
    });
    connect(target, *password);
    // From here on the run sees the database as it is now, and rolls back unless committed.
    Transaction transaction = database_.begin({Isolation::Snapshot});
    transaction_ = &transaction;
    struct Forget {
        Transaction*& held;
        ~Forget() { held = nullptr; }
    } forget{transaction_};

    ChangeSet changes(reportsFolder(iniPath));
    ChangeHeader& header = changes.header;
    describe(header);
    check(changes);
    PendingBackup backup = backUp(*password);
    password.reset();
    interrupt::throwIfRequested();
    const std::optional<LabelsChange> newLabels = change(changes);

    stop("reviewing");
    // The shelf prices with their items' names, read once inside the transaction: the list
    // the review prints is the one the files and the end message print.
    std::optional<PriceList> prices;
    const auto priceRows = [&]() -> PriceList& {
        if (!prices) {
            prices = priceListOf(changes, {});
            nameItems(transaction, itemKeyColumn(changes), *prices);
        }
        return *prices;
    };
    // Pressed inside the review's own loop: what fails is told there, and the review stays.
    const auto savePriceList = [&] {
        try {
            saveReviewedPriceList(prompts_, priceRows(), header.reportPath,
                                  priceFiles().listOptions);
        } catch (const std::exception& failure) {
            prompts_.error(errorBoxText(failureMessage(failure)));
        }
    };
    const bool dry = dryRun();
    if (review && !dry) {
        // The review names the items whose price moved most.
        for (const PriceRow& row : priceRows().rows)
            changes.itemNames.insert(row.code, row.name);
        if (!prompts_.review(changes, savePriceList))
            throw RunDeclined(discarded());
    }
    if (newLabels && !dry) {
        progress_.setPhase(phases::labels(), 0);
        try {
            labels.writeLabels({header.when, target.generation->title, target.databaseFile,
                                target.generation->dbUser, target.generation->sqlDialect,
                                header.taxCode, header.oldRate, header.newRate, *newLabels},
                               [this] { stop("marker written"); });
        } catch (const LabelsChangedMeanwhile& changed) {
            throw Failure(labelsChangedMeanwhile(header, changed));
        }
    }
    stop("labels written");
    progress_.setPhase(phases::report(), 0);
    PendingReport report(changes, header.reportPath);
    stop("report staged");
    const PriceFilesRequest files = priceFiles();
    PendingPriceFiles written(changes, priceRows(), header.reportPath, files,
                              [this](const char* file) { stop(file, " staged"); });
    stop("report written");
    interrupt::throwIfRequested();
    CommitOutcome outcome;
    if (dry) {
        try {
            transaction.rollback(); // everything but the save
            outcome.committed = true;
        } catch (const std::exception& failure) {
            outcome.failure = failureMessage(failure);
        }
    } else {
        // A signal from here until the commit returns ends the program as an answer that was
        // lost: the files stay for the next start.
        const interrupt::CommitInDoubt inDoubt(
            kRunFailed,
            commitFailed(header, {}, report.pendingPath(), labels.labelsWritten(), true));
        stop("committing");
        outcome = labels.commit(transaction);
    }
    if (!outcome.committed) {
        report.keepPending();
        written.keepPending(); // they share the report's fate, settled at the next start
        backup.keep();         // the database may hold the run: its backup is the one before it
        throw OutcomeUnknown(
            commitFailed(header, outcome.failure, report.pendingPath(), labels.labelsWritten()));
    }
    stop("committed");
    backup.saved(); // only now does it count among the backups kept
    setAsideDamagedMarkersOf(toolFolder(iniPath), target.databaseFile);
    // Saved: from here on nothing can fail the run, only be told with where things are.
    const QString unfinished = finishFiles(header, report, written);
    running.reset();

    progress_.setPhase(QString(), 0); // the bar stays full under the end message
    // The files as they were written (a dry run's say so in their names), not as asked.
    QString ended = completed(changes);
    QStringList paths{reportPath_, files.backupPath};
    for (const auto& [what, path] :
         {std::pair{QStringLiteral("Price list"), written.priceListPath()},
          std::pair{QStringLiteral("Label file"), written.labelsPath()}})
        if (!path.isEmpty()) {
            ended += QStringLiteral("\n%1: %2").arg(what, path);
            paths << path;
        }
    if (const QString check = checkText(checkPrices(changes), header); !check.isEmpty())
        ended += QStringLiteral("\n\n") + check;
    if (!unfinished.isEmpty())
        ended += QStringLiteral("\n\n") + unfinished;
    showEndMessage(prompts_, ended, reportPath_, paths, prices->rows.empty() ? nullptr : &*prices,
                   files.listOptions);
    progress_.setPosition(0);
    database_.Disconnect();
}

QString RunFrame::finishFiles(const ChangeHeader& header, PendingReport& report,
                              PendingPriceFiles& written) {
    const QString what =
        header.kind == QLatin1String("undo") ? QStringLiteral("undo") : QStringLiteral("update");
    // Before the signals end the program again: the report is whole.
    try {
        report.moveIntoPlace();
    } catch (const Failure&) {
        report.keepPending();
        written.keepPending();
        reportPath_ = report.pendingPath();
        return QStringLiteral("The %1 is saved, but its change report could not be moved into "
                              "place: it is %2. The next start finishes it, together with the "
                              "workbook and the price list.")
            .arg(what, report.pendingPath());
    }
    reportPath_ = report.finalPath();
    stop("report in place");
    try {
        written.moveIntoPlace([this](const char* file) { stop(file, " in place"); });
    } catch (const Failure& failure) {
        written.keepPending();
        return QStringLiteral("The %1 is saved and its change report is %2. %3: rename it by "
                              "hand.")
            .arg(what, reportPath_, failure.message());
    }
    return {};
}

PendingBackup RunFrame::backUp(RunPassword&) {
    return {};
}

void RunFrame::connect(const RunTarget& target, RunPassword& password) {
    const ConnectionParams params{target.databaseFile, target.generation->dbUser,
                                  target.generation->sqlDialect};
    for (int tries = 1;; ++tries) {
        try {
            connectForRun(database_, password.source(), params, target.notFoundMessage);
            break;
        } catch (const PasswordRefused& refused) {
            // A slip of the fingers deserves another go; a password file would only give the
            // same password again.
            const bool again = prompts_.asksPasswordAgain();
            if (!again || tries == kPasswordTries)
                throw PasswordRefused(
                    refused.message() + QChar(u'\n') +
                    (again ? QStringLiteral("The password of %1 was refused %2 times: nothing "
                                            "was changed. Find the right password and start "
                                            "again.")
                                 .arg(params.user)
                                 .arg(kPasswordTries)
                           : QStringLiteral("The password of %1 was refused: nothing was "
                                            "changed. Put the right password in the password "
                                            "file and start again.")
                                 .arg(params.user)));
            prompts_.info(refused.message() + QChar(u'\n') +
                          QStringLiteral("The password of %1 was refused: type it again (try "
                                         "%2 of %3).")
                              .arg(params.user)
                              .arg(tries + 1)
                              .arg(kPasswordTries));
            password.forget();
        }
    }
    interrupt::throwIfRequested(); // a signal during the attach found nothing to cancel yet
    connected(password);
    interrupt::throwIfRequested();
}

void RunFrame::stop(const char* where) const {
    if (onStop)
        onStop(where);
}

void RunFrame::stop(const char* file, const char* state) const {
    if (onStop)
        onStop((QByteArray(file) + state).constData());
}
