#include "app/frmMain.h"
#include "app/startup.h"
#include "backoffice/database.h"
#include "backoffice/pendinglabels.h"
#include "windows/prompts.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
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
