#include "app/frmMain.h"
#include "windows/prompts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QtPrompts prompts;
    Tfrm_Main frm_Main(prompts, QCoreApplication::applicationDirPath());
    prompts.setParent(&frm_Main);
    frm_Main.show();
    return application.exec();
}
