#pragma once

#include "settings/settings.h"
#include "settings/validation.h"

#include <QString>

class Database;
class Prompts;
struct Generation;

// What the run moves while it works: the window's progress bar and its event loop.
class RunProgress {
  public:
    virtual ~RunProgress();
    virtual void setPosition(int position) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void step() = 0;
    // Lets pending window messages be handled, so the window repaints between rows.
    virtual void handlePendingEvents() = 0;
};

// What the window hands the run when "Execute" has been confirmed and the checks passed.
struct RunRequest {
    WindowSettings typed; // the window's texts as typed, and its options
    QString taxColumn;    // the selected entry of cbTax, "" when none
    CheckedPaths paths;   // where the input checks found the two files
    QString iniPath;
    double priceStep = 0.05;
};

// One update run, the same for both generations. The database work is one transaction:
// committed before "Update Completed", rolled back on any failure, and the front POS
// labels put back as they were, so a failed run leaves everything as it found it and can
// simply be run again. Failures escape as exceptions for the window's guard to show.
class UpdateRun {
  public:
    UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
              RunProgress& progress);

    void execute(const RunRequest& request);

  private:
    const Generation& generation_;
    Database& database_;
    Prompts& prompts_;
    RunProgress& progress_;
};
