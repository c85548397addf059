#include "app/startup.h"
#include "cli/startup.h"
#include "common/files.h"
#include "database/database.h"
#include "frontpos/pendinglabels.h"
#include "runs/startup/recovery.h"
#include "windows/frmMain.h"
#include "windows/prompts.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    // Before anything opens a file, a pipe or an event descriptor that would take their place.
    openClosedStandardDescriptors();
    // Any argument means the command line: no window, no display needed.
    if (argc > 1)
        return commandLineMain(argc, argv);

    startup::takeOverSignals();
    QApplication application(argc, argv);
    QtPrompts prompts;
    const QString settingsFolder = startup::settingsFolder();
    Tfrm_Main frm_Main(prompts, settingsFolder);
    prompts.setParent(&frm_Main);
    frm_Main.show();
    // A run that died between rewriting the front POS labels and its commit is mended first.
    QTimer::singleShot(0, &frm_Main, [&] {
        Database database;
        recoverInterruptedRun(settingsFolder, database, prompts);
    });
    return startup::finish(application.exec());
}
