#pragma once

#include "runs/failureface.h" // ExitStatus

struct CommandLine;

// One file per command; each returns its exit status.

// Runs `updatetax run` / `updatetax undo`; messages go to standard error.
int runCommand(const CommandLine& line);
int undoCommand(const CommandLine& line);
// Runs `updatetax price-list REPORT FILE.pdf`: the printed list from a saved report.
int priceListCommand(const CommandLine& line);
