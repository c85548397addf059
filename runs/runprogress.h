#pragma once

// What a run moves while it works: the window's progress bar and its event loop, the
// terminal's progress line.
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
