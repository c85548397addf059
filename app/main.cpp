#include "app/frmMain.h"
#include "app/startup.h"
#include "windows/prompts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    startup::takeOverSignals();
    QApplication application(argc, argv);
    QtPrompts prompts;
    Tfrm_Main frm_Main(prompts, startup::settingsFolder());
    prompts.setParent(&frm_Main);
    frm_Main.show();
    return startup::finish(application.exec());
}
