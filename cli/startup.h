#pragma once

// The command line's main: help, version, or a run or an undo as the window does them, over
// the terminal. Creates the core application object itself; no window, no display needed.
int commandLineMain(int argc, char* argv[]);
