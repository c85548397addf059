// updatetax-testdriver: the tool's windows in a process of their own, for the tests that
// send it signals or let it meet a broken database. It starts as the tool does, opens the
// update window of the generation from the selection window and presses "Execute"; the
// operator is scripted (Yes, a password, Apply). Every message is printed on stdout as it is
// shown, and so are the points a test waits for:
//   "connecting"  the password was asked: the run is about to attach
//   "running"     the progress bar moved: the price rows are being written
//   "ended"       the click on "Execute" returned
//   "box"         the message box of "--then box" is open
//
//   updatetax-testdriver 7|8 APPFOLDER [--then idle|box|close] [--login-prompt]
//     idle   stays open after the run (the default)
//     box    then opens a message box and waits for it to be closed
//     close  then presses "Close" in the update window and "Close" in the selection window
//     --login-prompt  the password is asked in the tool's own login prompt, left open
#include "app/startup.h"
#include "tests/common/scriptedprompts.h"
#include "windows/frmMain.h"
#include "windows/prompts.h"
#include "windows/updatewindow.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The scripted operator, saying aloud what they see.
class EchoPrompts : public ScriptedPrompts {
  public:
    void info(const QString& text) override {
        say(QStringLiteral("info: ") + text);
        ScriptedPrompts::info(text);
    }
    void error(const QString& text) override {
        say(QStringLiteral("error: ") + text);
        ScriptedPrompts::error(text);
    }
    std::optional<Secret> password(const QString& database, const QString& user) override {
        say(QStringLiteral("connecting"));
        if (loginPrompt)
            return loginPrompt->password(database, user);
        return ScriptedPrompts::password(database, user);
    }

    Prompts* loginPrompt = nullptr;
};

} // namespace

int main(int argc, char* argv[]) {
    startup::takeOverSignals();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3 || (arguments[1] != "7" && arguments[1] != "8")) {
        std::fprintf(stderr, "usage: updatetax-testdriver 7|8 APPFOLDER [--then idle|box|close] "
                             "[--login-prompt]\n");
        return 2;
    }
    const int thenAt = arguments.indexOf(QStringLiteral("--then"));
    const QString then = thenAt > 0 && thenAt + 1 < arguments.size() ? arguments[thenAt + 1]
                                                                     : QStringLiteral("idle");

    EchoPrompts prompts;
    for (int i = 0; i < 3; ++i) {
        prompts.answerConfirm(true);
        prompts.answerPassword(QStringLiteral("masterkey"));
        prompts.answerReview(true);
    }
    QtPrompts boxes;
    if (arguments.contains(QStringLiteral("--login-prompt")))
        prompts.loginPrompt = &boxes;

    Tfrm_Main main(prompts, arguments[2]);
    main.show();
    (arguments[1] == "7" ? main.rbtnVarnel7 : main.rbtnVarnel8)->setChecked(true);
    UpdateWindow* window = main.checkedWindow();
    // The bar moves on time, not row by row: the first move says the rows are being written.
    bool running = false;
    QObject::connect(window->ProgressBar1, &QProgressBar::valueChanged, window, [&](int value) {
        if (value > 0 && !running) {
            running = true;
            say(QStringLiteral("running"));
        }
    });

    QTimer::singleShot(0, window, [&] {
        // Inside the window's own modal loop, as when the operator clicks.
        QTimer::singleShot(0, window, [&] {
            window->btnExecute->click();
            say(QStringLiteral("ended"));
            if (then == QLatin1String("box")) {
                QTimer::singleShot(0, [] { say(QStringLiteral("box")); });
                boxes.info(QStringLiteral("A box to close"));
            } else if (then == QLatin1String("close")) {
                window->btnClose->click();
                main.btnClose->click();
            }
        });
        main.btnNextClick();
    });
    return startup::finish(application.exec());
}
