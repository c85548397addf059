#pragma once

#include "backup/pendingbackup.h"
#include "database/database.h"
#include "frontpos/taxlabels.h"
#include "pricelist/pendingpricefiles.h"
#include "runs/failureface.h"
#include "runs/runprogress.h"

#include <QString>

#include <functional>
#include <optional>

class ChangeSet;
class CommitOrUndo;
class PendingReport;
class Prompts;
struct ChangeHeader;
struct Generation;

// What a run works on, as its first step found it.
// How often a password the server refuses is asked for, the first time included.
inline constexpr int kPasswordTries = 3;

struct RunTarget {
    const Generation* generation = nullptr;
    QString databaseFile; // as the input checks found it
    // The input check's message for a database file that a server reports missing; when
    // empty, that is told as a failed connection.
    QString notFoundMessage;
};

// The road every run takes, an update or an undo, from its start to its end message: connect
// (cancelled by a signal to end the program until the commit), the guards, the backup, the
// writes inside one transaction, the review, the front POS labels (their marker first), the
// report written beside its place, the commit, the report into place, the end message,
// disconnect. A failure anywhere rolls the transaction back, puts the labels back and takes
// the backup away, so a failed run leaves everything as it found it; it escapes as an exception for
// the face to show. Only a failed commit puts nothing back: whether the database holds the run is
// not known, and the next start decides from the database, as after a crash. Saved or not, the run
// ends detached.
class RunFrame {
  public:
    RunFrame(Database& database, Prompts& prompts, RunProgress& progress);
    virtual ~RunFrame();
    RunFrame(const RunFrame&) = delete;
    RunFrame& operator=(const RunFrame&) = delete;

    // Where the run stands, told at each stop of its road ("reviewing", "marker written" between
    // the labels' marker and the labels, "labels written" just before the report, "report written"
    // before the commit, "committing" as it starts, "committed" just after it; for each staged
    // file, "report staged", "workbook staged", "price list staged", "label file staged" once
    // it is written under its pending name, and "report in place" and so on once it is moved
    // into place): for tests that stop a run there, and for the benchmark's timing of the report.
    std::function<void(const char* stop)> onStop;

    // The report of the last committed run.
    const QString& reportPath() const { return reportPath_; }

  protected:
    // Takes the road; iniPath names Update.ini, beside which the reports and the marker go.
    void run(const QString& iniPath, bool review);

    // The run's transaction: one snapshot of the database from just after the connection
    // to the commit, so that whatever another program commits meanwhile is a conflict that
    // fails the run, never a change overwritten. Only between connected() and the end.
    Transaction& transaction() { return *transaction_; }

    Database& database_;
    Prompts& prompts_;
    RunProgress& progress_;

  private:
    // The steps the runs differ in, in the order of the road.
    // Before the run can be interrupted: what it works on.
    virtual RunTarget prepare() = 0;
    // Connected, before anything is written.
    virtual void connected(RunPassword&) {}
    // The report's header: what runs, on what, by whom, where its report goes.
    virtual void describe(ChangeHeader& header) = 0;
    // Inside the transaction, before anything is written: the guards.
    virtual void check(ChangeSet&) {}
    // Once the guards let the run through, before its first write, the password still at
    // hand: the backup, when the run takes one. The frame takes it away again unless the
    // run is saved (see PendingBackup).
    virtual PendingBackup backUp(RunPassword& password);
    // Inside the transaction: the writes, each row recorded in `changes`. The rewrite of the
    // labels to make once the review has let the run through, if any.
    virtual std::optional<LabelsChange> change(ChangeSet& changes) = 0;
    // What the operator is told when they discard the run in its review.
    virtual QString discarded() const = 0;
    // The end message of a committed run, its report in place.
    virtual QString completed(const ChangeSet& changes) const = 0;
    // What the workbook names besides the report (the backup), and the printed list asked
    // for with the run; written before the commit like the report.
    virtual PriceFilesRequest priceFiles() const { return {}; }
    // Everything but the save: no review, no labels, rolled back instead of committed.
    virtual bool dryRun() const { return false; }
    // What the run is called in its messages: "update", "undo".
    virtual QString noun() const { return QStringLiteral("update"); }

    void road(const QString& iniPath, bool review, CommitOrUndo& labels);
    // After the commit: the report and the files into place; what could not be, told.
    QString finishFiles(const ChangeHeader& header, PendingReport& report,
                        PendingPriceFiles& written);
    void connect(const RunTarget& target, RunPassword& password);
    void stop(const char* where) const;
    // "workbook staged", "price list in place": a file's stop.
    void stop(const char* file, const char* state) const;

    Transaction* transaction_ = nullptr;
    QString reportPath_;
};

// Opens the run's connection with the password the source gives. Throws ConnectionFailed,
// or DatabaseNotFound with notFoundMessage when one is given and a server reports the file
// missing; an interruption comes through as itself.
void connectForRun(Database& database, const PasswordSource& password,
                   const ConnectionParams& params, const QString& notFoundMessage = {});

// The operator's system user name, for the report.
QString operatorName();
// The folder beside Update.ini where the reports go.
QString reportsFolder(const QString& iniPath);
