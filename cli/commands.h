#pragma once

#include "runs/failureface.h" // ExitStatus

struct CommandLine;

// The command line's main: help, version, or a run or an undo as the window does them, over
// the terminal. Creates the core application object itself; no window, no display needed.
int commandLineMain(int argc, char* argv[]);

// Runs `updatetax run` / `updatetax undo`; messages go to standard error.
int runCommand(const CommandLine& line);
int undoCommand(const CommandLine& line);
