#pragma once

#include "common/failure.h"
#include "database/database.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QString>

#include <functional>

class ChangeSet;
class Prompts;
struct Generation;
struct RunValues;

// What the run moves while it works: the window's progress bar and its event loop.
class RunProgress {
  public:
    virtual ~RunProgress();
    virtual void setPosition(int position) = 0;
    virtual void setMaximum(int maximum) = 0;
    // One more row done. The implementation repaints and lets pending window messages be
    // handled on time (every few tens of milliseconds), not after every row.
    virtual void advance() = 0;
    // The last row is done: show the final position now.
    virtual void finish() = 0;
};

// What the window (or the command line) hands the run once "Execute" has been confirmed and
// the checks passed.
struct RunRequest {
    WindowSettings typed; // the texts as typed (for Update.ini), and the options
    CheckedInput checked; // what the input checks established
    QString taxColumn;    // "M_TAX1".."M_TAX4", "" when none is selected
    bool review = true;   // show the review before saving
    QString iniPath;
};

// A run refused by one of its guards (told to the operator) or declined by the operator at
// one of its questions or in the review (nothing more to tell). Nothing was written.
class RunRefused : public Failure {
  public:
    explicit RunRefused(const QString& message) : Failure(message, Box::Info) {}
};
class RunDeclined : public Failure {
  public:
    explicit RunDeclined(const QString& message) : Failure(message, Box::Info) {}
};

// The run's connection step failed: the login was cancelled or refused, or the database could
// not be opened. Told like any failing database step ("Database connection failed, with
// message : ..."); its own type lets the command line give it its own exit status.
class ConnectionFailed : public Failure {
  public:
    explicit ConnectionFailed(const QString& message) : Failure(message, Box::Info) {}
};

// The database file is not there, as the server holding it reported: the input check the
// run could not make before it connected, told with the check's own message.
class DatabaseNotFound : public Failure {
  public:
    explicit DatabaseNotFound(const QString& message) : Failure(message, Box::Info) {}
};

// Opens the run's connection with the password the source gives. Throws ConnectionFailed,
// or DatabaseNotFound with notFoundMessage when one is given and a server reports the file
// missing; an interruption comes through as itself.
void connectForRun(Database& database, const PasswordSource& password,
                   const ConnectionParams& params, const QString& notFoundMessage = {});

// The request of a run of the settings as typed, once the checks found `checked`: what the
// window builds from its controls and the command line from Update.ini.
RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath);

// One update run, the same for both generations, on one road: connect, guards, statements
// inside one transaction capturing what each changed, review, labels, report, commit. A
// failure anywhere rolls the transaction back and puts the labels back, so a failed run
// leaves everything as it found it. Failures escape as exceptions for the caller to show.
class UpdateRun {
  public:
    UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
              RunProgress& progress);

    void execute(const RunRequest& request);

    // Where the run stands, told at each stop of its road ("labels written" just before
    // the report, "report written" just before the commit): for tests that stop a run
    // there, and for the benchmark's timing of the report.
    std::function<void(const char* stop)> onStop;

    // The report of the last committed run.
    const QString& reportPath() const { return reportPath_; }

  private:
    void steps(const RunRequest& request);
    void connect(const RunRequest& request);
    RunValues runValues(const RunRequest& request) const;
    void describe(ChangeSet& changes, const RunRequest& request, const RunValues& values) const;
    void checkGuards(const RunRequest& request, const RunValues& values);
    void runTaxStatements(const RunValues& values, ChangeSet& changes);
    void repricePrices(const RunRequest& request, const RunValues& values, ChangeSet& changes);
    void stop(const char* where) const;

    const Generation& generation_;
    Database& database_;
    Prompts& prompts_;
    RunProgress& progress_;
    QString reportPath_;
    QString backupFile_;
    QString labelsRestoreFailure_;
};

// The operator's system user name, for the report.
QString operatorName();
// The folder beside Update.ini where the reports go.
QString reportsFolder(const QString& iniPath);
// The end message: "Update Completed", then what changed.
QString completedMessage(const ChangeSet& changes, const QString& reportPath);
