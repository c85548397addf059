#pragma once

// The full run through the update window, offscreen: the window of the generation filled in
// as the operator would, its progress bar shown, "Execute" pressed and answered by a
// scripted operator (Yes, a password; the review off). Runs in a child process of its own
// with a widget application, so that its peak memory is its own.
namespace bench {

// Whether the command line is that of a window child (checked before any application
// object exists: the child needs a widget application, the parent only a core one).
bool isWindowChild(int argc, char* argv[]);
int windowChildMain(int argc, char* argv[]);

} // namespace bench
