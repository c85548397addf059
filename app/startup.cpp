#include "app/startup.h"

#include "backoffice/attachmentcontrol.h"
#include "common/interrupt.h"
#include "settings/settingsfolder.h"
#include "windows/prompts.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

#include <unistd.h>

void startup::takeOverSignals() {
    interrupt::install(interrupt::IdleExit::ThroughEventLoop);
    interrupt::setRunInterruptedHandler(&closeOpenPrompts);
}

QString startup::settingsFolder() {
    // The configuration folder is named after the program: ~/.config/updatetax.
    QCoreApplication::setApplicationName(QStringLiteral("updatetax"));
    return ::settingsFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

int startup::finish(int status) {
    if (detachWasAbandoned()) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
