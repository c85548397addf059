#pragma once

#include "cli/commandline.h"
#include "cli/terminalprompts.h"
#include "database/database.h"
#include "pricelist/shelflabels.h"
#include "runs/failureface.h"
#include "settings/validation.h"

#include <QString>

#include <atomic>

struct WindowSettings;

// What the commands share: the faces of a command over the terminal, and the few steps each
// takes the same way.

// The program's file name, as the help and the messages name it.
QString programName();
// Writes the whole text to the descriptor.
void toStream(int fd, const QString& text);

ValidationInput validationInput(const WindowSettings& typed);

// The order and levels of the price list and the label file, as asked.
PriceListOptions listOptionsOf(const CommandLine& line);

// The Update.ini of the command: the one named, else the one the window uses.
QString iniPathOf(const CommandLine& line);

// Runs a command's steps and tells what escaped them as the window's handler would, each
// message once; the exit status says which way it ended.
template <typename Steps> int guarded(Prompts& prompts, Steps steps) {
    try {
        return steps();
    } catch (const std::exception& caught) {
        const FailureFace face = failureFace(caught);
        tell(prompts, face);
        return face.exitStatus;
    }
}

struct Face {
    explicit Face(const CommandLine& line)
        : prompts({line.yes, line.passwordFile, line.backupUser, line.backupPasswordFile},
                  &progress) {}
    TerminalProgress progress;
    TerminalPrompts prompts;
    Database database;
};

// Set once the run (or the undo) starts: a signal before that found nothing to undo.
extern std::atomic<bool> runStarted;

// Tells the operator that the settings file named on the command line is not there.
bool settingsFileMissing(const CommandLine& line, Prompts& prompts);
