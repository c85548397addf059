#pragma once

#include <QString>

// What the program sets up before its first window and does after its last, shared by the
// executable and the programs that test it as a whole.
namespace startup {

// SIGINT and SIGTERM handled by the program (see common/interrupt.h); a signal during a run
// closes the dialogs the run has open. First thing in main, before any thread starts.
void takeOverSignals();

// Where Update.ini lives (settings/settingsfolder.h): beside the executable, or in the
// user's configuration folder when the tool is installed where it cannot write.
QString settingsFolder();

// The program's exit status once its event loop has ended. When a connection to a damaged
// database had to be given up, the process ends here: the engine would wait for it for
// ever while the program shuts down.
int finish(int status);

} // namespace startup
