#pragma once

// What a run writes before its commit besides its database work: the change report, the
// items' names read for the workbook, the workbook and the printed price list. The phase runs
// the full run with the price list asked for (the time between its labels and its commit is
// the run's own writing of these files), then writes each of them again on its own from the
// run's report, timed one at a time with how far each raised the process's resident set.
// Runs in a child process of its own with a GUI application (the list paints text, offscreen).
namespace bench {

// Whether the command line is that of a files child (checked before any application object
// exists: the child needs a GUI application, the parent only a core one).
bool isFilesChild(int argc, char* argv[]);
int filesChildMain(int argc, char* argv[]);

} // namespace bench
