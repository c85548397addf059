#pragma once

#include <QString>

// What a run moves while it works: the window's progress bar and its event loop, the
// terminal's progress line.
class RunProgress {
  public:
    virtual ~RunProgress();
    // A new phase of the run and what it counts, shown at once. A phase that counts
    // (maximum > 0) starts at 0, and "%1" and "%2" in its text show the position and the
    // maximum ("Repricing %1 of %2 rows…"); one that counts nothing changes only the text, the
    // bar staying where the last phase left it. So during a run the bar never starts over
    // without saying what it does now. An empty text: the run is over, the bar idle.
    virtual void setPhase(const QString& text, int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // The phase learns how much it counts only once it has started (the backup's size).
    virtual void setMaximum(int maximum) = 0;
    // One more row done. The implementation repaints and lets pending window messages be
    // handled on time (every few tens of milliseconds), not after every row.
    virtual void advance() = 0;
    // The last row is done: show the final position now.
    virtual void finish() = 0;
};

// The text of a phase at a position: the counts with thousands separators.
QString phaseText(const QString& text, int position, int maximum);

// The phases of the runs, as the window and the terminal show them.
namespace phases {
QString backup();          // "Backing up the database…"
QString checking();        // "Checking…"
QString taxRates();        // "Updating tax rates…"
QString repricing();       // "Repricing %1 of %2 rows…"
QString labels();          // "Writing the labels…"
QString report();          // "Writing the report…"
QString checkingReport();  // "Checking the report…"
QString puttingBack();     // "Putting back %1 of %2 rows…"
QString puttingBackRest(); // "Putting back the rest, %1 of %2 rows…"
} // namespace phases
