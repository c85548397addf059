/*
 * Thin process-level glue that forwards signal setup, settings lookup and the final exit decision
 * to other modules.
 */
#include "app/startup.h"

#include "common/interrupt.h"
#include "database/database.h"
#include "settings/settingsfolder.h"
#include "windows/prompts.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

void startup::takeOverSignals() {
    interrupt::install(interrupt::IdleExit::ThroughEventLoop);
    interrupt::setRunInterruptedHandler(&closeOpenPrompts);
}

QString startup::settingsFolder() {
    return toolSettingsFolder();
}

int startup::finish(int status) {
    if (detachWasAbandoned()) {
        // _exit does not flush stdio buffers, so pending output is written first.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
