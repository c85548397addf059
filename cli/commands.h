#pragma once

struct CommandLine;

// How a command ends, for scripts.
enum ExitStatus {
    kSaved = 0,
    kInputRefused = 1, // an input check failed: nothing was written
    kDeclined = 2,     // refused by a guard, or No at a question or in the review
    kRunFailed = 3,    // the run failed and was rolled back
    kLoginFailed = 4,  // login cancelled or refused: the database could not be opened
    kUsage = 64,       // the command line was wrong
};

// The command line's main: help, version, or a run or an undo as the window does them, over
// the terminal. Creates the core application object itself; no window, no display needed.
int commandLineMain(int argc, char* argv[]);

// Runs `updatetax run` / `updatetax undo`; messages go to standard error.
int runCommand(const CommandLine& line);
int undoCommand(const CommandLine& line);
// Runs `updatetax price-list REPORT FILE.pdf`: the printed list from a saved report.
int priceListCommand(const CommandLine& line);
