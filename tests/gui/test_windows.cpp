// The selection window and the two update windows as the operator meets them.
#include "common/text.h"
#include "generations/generation.h"
#include "tests/common/scriptedprompts.h"
#include "tests/common/testfiles.h"
#include "windows/frmMain.h"
#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"
#include "windows/prompts.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Closes whatever modal window is shown once the event loop runs, after letting the test
// look at it.
void closeModalSoon(std::function<void(QWidget*)> look = {}) {
    // A zero timer fires only once an event loop runs, here the loop of the modal window itself.
    // So it has to be armed before the call that opens the window, since that call does not return
    // until the window is closed. The callback is captured by value because closeModalSoon() has
    // returned long before the timer fires.
    QTimer::singleShot(0, [look] {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal window up, this records a failure and leaves the lambda, so neither the
        // callback nor close() is reached through a null pointer.
        QVERIFY(modal);
        if (look)
            look(modal);
        // A failed check inside the callback returns from the callback alone. The window is
        // therefore still closed here, and the test blocked in the opening call can go on.
        modal->close();
    });
}

} // namespace

// Each slot builds its own windows, folder and prompts as locals, and the class has no fields, so
// the tests do not depend on one another's order. QTest pairs a slot with the one of the same name
// ending in "_data", which runs first and supplies the rows. Most tests drive a window through
// ScriptedPrompts, which answers the questions and records what was shown; the last two use the
// real QtPrompts and look at the modal window through closeModalSoon().
class TestWindows : public QObject {
    Q_OBJECT

  private slots:
    void titleAndErrorText_data();
    void titleAndErrorText();
    void nextCreatesEachWindowOnceAndKeepsTypedValues();
    void escapeAndEnterDoNothing();
    void closeOfSelectionWindowHidesIt();
    void defaultsWithoutUpdateIni();
    void enablingRuleFollowsLoadedAndClickedState_data();
    void enablingRuleFollowsLoadedAndClickedState();
    void saveSettingWritesTheKeysInOrder();
    void saveSettingReportsRefusedWrite();
    void backupBoxShowsAndSavesBackup();
    void executeAnsweredNoDoesNothing();
    void executeConfirmsBeforeChecking();
    void tabOrder();
    void folderPickersFillOnlyWhenChosen();
    void databaseFilePickerStartsAtRoot();
    void closeButtonClosesWithoutMessage();
    void accessibleNames_data();
    void accessibleNames();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterOnNextOpensTheWindow();
    void focusBackOnExecute_data();
    void focusBackOnExecute();
    void pickersOpenAtTheFieldsFolder_data();
    void pickersOpenAtTheFieldsFolder();
    void messageBoxesShowTheirWholeTitle_data();
    void messageBoxesShowTheirWholeTitle();
    void passwordPromptNamesTheServer_data();
    void passwordPromptNamesTheServer();
};

// Each row holds two independent cases, a program name with its title and a raw message with the
// text shown. The title is the part before the first dot, with a capital first and small letters
// after it: "UPDATETAX.EXE" gives "Updatetax".
void TestWindows::titleAndErrorText_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain name") << "updatetax"
                                << "Updatetax"
                                << "Unable to write to x"
                                << "Unable to write to x.";
    QTest::newRow("capitals and extension") << "UPDATETAX.EXE"
                                            << "Updatetax"
                                            << "'99' is not a valid integer value"
                                            << "'99' is not a valid integer value.";
    QTest::newRow("first dot ends the title") << "Update.tax.exe"
                                              << "Update"
                                              << "ends with a stop."
                                              << "ends with a stop.";
    // "!" comes before "." in character order, and a message ending in it gets no stop. Together
    // with the next row this fixes the rule as a comparison with ".", not as a test for
    // punctuation.
    QTest::newRow("last character before the stop") << "u"
                                                    << "U"
                                                    << "Invalid floating point operation!"
                                                    << "Invalid floating point operation!";
    // "5" comes after "." in character order, so "code 335544345" gains a stop, just as a message
    // ending in a letter does.
    QTest::newRow("digit sorts after the stop") << "U"
                                                << "U"
                                                << "code 335544345"
                                                << "code 335544345.";
}

void TestWindows::titleAndErrorText() {
    QFETCH(QString, input);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(programTitle(input), title);
    QCOMPARE(errorBoxText(message), shown);
}

// Opens Varnel 7, then Varnel 8, then Varnel 7 again from one selection window. Text typed in the
// first visit has to be there in the third, which holds only if the window is kept after closing
// and not built anew.
void TestWindows::nextCreatesEachWindowOnceAndKeepsTypedValues() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    QVERIFY(main.rbtnVarnel7->isChecked());
    QVERIFY(!main.rbtnVarnel8->isChecked());

    // Runs while btnNextClick() below is still blocked: it checks which window came up and leaves
    // a text in it for the third visit to find.
    closeModalSoon([](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("frm_Varnel7"));
        modal->findChild<QLineEdit*>("edTaxCode")->setText("ZR typed");
    });
    main.btnNextClick();
    // Kept so that the later visit can be compared by address; an equal text alone could also come
    // from a new window that reloaded its values.
    Tfrm_Varnel7* first = main.frm_Varnel7;
    QVERIFY(first);
    QVERIFY(!main.frm_Varnel8);

    // Ticking one radio button has to clear the other, as the choice decides which window "Next"
    // opens.
    main.rbtnVarnel8->setChecked(true);
    QVERIFY(!main.rbtnVarnel7->isChecked());
    closeModalSoon(
        [](QWidget* modal) { QCOMPARE(modal->objectName(), QStringLiteral("frm_Varnel8")); });
    main.btnNextClick();
    QVERIFY(main.frm_Varnel8);

    main.rbtnVarnel7->setChecked(true);
    closeModalSoon([](QWidget* modal) {
        QCOMPARE(modal->findChild<QLineEdit*>("edTaxCode")->text(), QStringLiteral("ZR typed"));
    });
    main.btnNextClick();
    QCOMPARE(main.frm_Varnel7, first);
    // Both update windows are children of the selection window, so a second Varnel 7 window
    // created on the third visit would raise this count to 3.
    QCOMPARE(main.findChildren<UpdateWindow*>().size(), 2);
    // Opening and closing the windows must not save anything: the typed tax code lives in the
    // window alone until "Save Setting" is pressed.
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
    QVERIFY(prompts.shown().isEmpty());
}

// Escape would normally reject a dialog and Enter would press its default button. Both keys are
// tried on the selection window or an update window, and neither may close it or start anything.
void TestWindows::escapeAndEnterDoNothing() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(main.isVisible());

    Tfrm_Varnel8 window(prompts, dir.path());
    window.show();
    // The window has to be on screen before a field is given the focus and sent keys.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edTaxCode->setFocus();
    QTest::keyClick(window.edTaxCode, Qt::Key_Return);
    QTest::keyClick(window.edTaxCode, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(prompts.shown().isEmpty()); // Enter pressed no button: no confirmation
    // Qt lets a dialog's Enter key click a button marked default or auto-default, even when the
    // focus is in a field. Clearing both flags on every button is what keeps Enter harmless, so a
    // button added later must clear them too.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
}

// Closing is checked by visibility: the object is a local of the test and still exists after the
// click, so it can be asked.
void TestWindows::closeOfSelectionWindowHidesIt() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    main.btnClose->click();
    QVERIFY(!main.isVisible());
}

// With an empty folder there is no Update.ini to read, so every value checked here is a built-in
// default. The two generations differ in their paths, labels and size.
void TestWindows::defaultsWithoutUpdateIni() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 v7(prompts, dir.path());
    // The folder is passed in without a trailing slash and AppPath gains one, so a file name can
    // be appended to it directly.
    QCOMPARE(v7.AppPath, dir.path() + "/");
    QCOMPARE(v7.IniPath, dir.path() + "/Update.ini");
    QCOMPARE(v7.PriceStep, 0.05);
    QCOMPARE(v7.edFrontPOS->text(), QStringLiteral("C:\\QorDev\\fpos"));
    QCOMPARE(v7.edDBPath->text(), QStringLiteral("C:\\QorDev\\Office\\Db"));
    QCOMPARE(v7.edTaxCode->text(), QStringLiteral("SR"));
    QCOMPARE(v7.edOldRate->text(), QStringLiteral("6"));
    QCOMPARE(v7.edNewRate->text(), QStringLiteral("0"));
    QCOMPARE(v7.cbTax->currentText(), QStringLiteral("M_TAX1"));
    QVERIFY(!v7.chkUpdRate->isChecked() && !v7.chkUpdSP->isChecked());
    // The item box is disabled because the price box is unticked; the two states belong together
    // and are tested further with enablingRuleFollowsLoadedAndClickedState().
    QVERIFY(!v7.chkUpdActiveItem->isChecked() && !v7.chkUpdActiveItem->isEnabled());
    QCOMPARE(v7.ProgressBar1->maximum(), 100);
    QCOMPARE(v7.windowTitle(), QStringLiteral("Update Tax Rate and Selling Price"));
    QCOMPARE(v7.Label1->text(), QStringLiteral("Varnel 7"));
    QCOMPARE(v7.Label2->text(), QStringLiteral("Back office DB path"));

    Tfrm_Varnel8 v8(prompts, dir.path());
    QCOMPARE(v8.edFrontPOS->text(), QStringLiteral("C:\\QorDev\\VarnelV8\\FrontPos"));
    QCOMPARE(v8.edDBPath->text(),
             QStringLiteral("C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB"));
    QCOMPARE(v8.Label1->text(), QStringLiteral("Varnel 8"));
    QCOMPARE(v8.Label2->text(), QStringLiteral("Back office DB"));
    // Neither window has been shown yet, so these are the sizes the constructors set, not ones a
    // window manager has adjusted.
    QCOMPARE(v8.size(), QSize(654, 373));
    QCOMPARE(v7.size(), QSize(651, 371));
    QVERIFY(prompts.shown().isEmpty());
}

// In each row itemEnabled equals spChecked, whatever ITEMCHECK says: the price box alone decides
// whether the item box can be used.
void TestWindows::enablingRuleFollowsLoadedAndClickedState_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("spChecked");
    QTest::addColumn<bool>("itemChecked");
    QTest::addColumn<bool>("itemEnabled");
    QTest::newRow("price check 1, item check 0")
        << QByteArray("PRICECHECK=1\r\nITEMCHECK=0\r\n") << true << false << true;
    QTest::newRow("price check 1, item check 1")
        << QByteArray("PRICECHECK=1\r\nITEMCHECK=1\r\n") << true << true << true;
    // A saved ITEMCHECK=1 is still shown ticked while the box is disabled. Loading must not clear
    // it, or the next save would lose the operator's choice.
    QTest::newRow("price check 0, item check 1")
        << QByteArray("PRICECHECK=0\r\nITEMCHECK=1\r\n") << false << true << false;
    // A missing PRICECHECK counts as 0, so the result is the same as in the row above.
    QTest::newRow("price check absent, item check 1")
        << QByteArray("ITEMCHECK=1\r\n") << false << true << false;
}

void TestWindows::enablingRuleFollowsLoadedAndClickedState() {
    QFETCH(QByteArray, section);
    QFETCH(bool, spChecked);
    QFETCH(bool, itemChecked);
    QFETCH(bool, itemEnabled);
    QTemporaryDir dir;
    // The file has to exist before the window is built, as the settings are read in the
    // constructor.
    writeFile(dir.filePath("Update.ini"), "[VARNEL7]\r\n" + section);
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    QCOMPARE(window.chkUpdSP->isChecked(), spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), itemEnabled);

    // Clicking the box flips the rule; the item box keeps its check mark either way.
    window.show();
    // The click is aimed near the left edge, at the box itself. QTest would otherwise click the
    // widget's centre, and a check box ignores clicks beyond its indicator and text.
    QTest::mouseClick(window.chkUpdSP, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(window.chkUpdSP->isChecked(), !spChecked);
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), !spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
    // The second click brings the first state back. For "price check 1, item check 0" the item box
    // goes from enabled to disabled to enabled, and stays unticked throughout.
    QTest::mouseClick(window.chkUpdSP, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
}

// Saves an otherwise untouched window and compares the file byte for byte: the section name, the
// order of the keys, the line ends and the 0 or 1 of each box. A new, renamed or moved key has to
// be entered here as well.
void TestWindows::saveSettingWritesTheKeysInOrder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    // The blanks show that a field is written exactly as typed: the file gets "OLDRATE= 6 ", and
    // nothing is trimmed or checked on saving.
    window.edOldRate->setText(" 6 ");
    window.btnSave->click();
    QCOMPARE(prompts.messages(), QStringList{"info: Setting Saved"});
    QCOMPARE(readFile(dir.filePath("Update.ini")),
             QByteArray("[VARNEL8]\r\n"
                        "FRONTPOS=C:\\QorDev\\VarnelV8\\FrontPos\r\n"
                        "DB_PATH=C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB\r\n"
                        "TAXCODE=SR\r\n"
                        "OLDRATE= 6 \r\n"
                        "NEWRATE=0\r\n"
                        "TAX=0\r\n"
                        "TAXCHECK=0\r\n"
                        "PRICECHECK=0\r\n"
                        "ITEMCHECK=0\r\n"
                        "REVIEW=1\r\n"
                        "BACKUP=1\r\n"));

    // A window created afterwards reads back what was saved; blanks around a value are
    // dropped on reading, as the platform's profile functions do.
    Tfrm_Varnel8 again(prompts, dir.path());
    QCOMPARE(again.edOldRate->text(), QStringLiteral("6"));
}

// Follows the backup box from the file to the window and back: BACKUP=0 opens unticked, one click
// ticks it, and saving writes BACKUP=1.
void TestWindows::backupBoxShowsAndSavesBackup() {
    QTemporaryDir dir;
    writeFile(dir.filePath("Update.ini"), "[VARNEL8]\r\nBACKUP=0\r\nKEEPBACKUPS=2\r\n");
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    QCOMPARE(window.chkBackup->text(), QStringLiteral("Back up the database before the update"));
    QVERIFY(!window.chkBackup->isChecked());

    window.show();
    QTest::mouseClick(window.chkBackup, Qt::LeftButton, {}, QPoint(5, 8));
    QVERIFY(window.chkBackup->isChecked());
    window.btnSave->click();
    const QByteArray saved = readFile(dir.filePath("Update.ini"));
    // BACKUP is changed where it stands and KEEPBACKUPS, which the operator added by hand or not,
    // keeps its value and place. Only the start is compared because the save also writes the
    // window's other keys; on a failure the whole file is printed.
    QVERIFY2(saved.startsWith("[VARNEL8]\r\nBACKUP=1\r\nKEEPBACKUPS=2\r\n"), saved.constData());

    // A window with no BACKUP key backs up.
    QTemporaryDir fresh;
    Tfrm_Varnel7 v7(prompts, fresh.path());
    QVERIFY(v7.chkBackup->isChecked());
}

// The window must still open with a folder in the way of its file; only the save fails. The single
// message is the error, so "Setting Saved" may not appear beside it.
void TestWindows::saveSettingReportsRefusedWrite() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Update.ini")); // a folder where the file should be
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.btnSave->click();
    QCOMPARE(prompts.messages(),
             QStringList{"error: Unable to write to " + dir.path() + "/Update.ini."});
}

// Answering No has to end the run before any check, write or connection.
void TestWindows::executeAnsweredNoDoesNothing() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.answerConfirm(false);
    Tfrm_Varnel7 window(prompts, dir.path());
    // An empty tax code would bring up a message if the checks ran. That the confirmation is the
    // one prompt recorded shows they did not.
    window.edTaxCode->clear();
    window.btnExecute->click();
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().kind, QStringLiteral("confirm"));
    // The question on its first line; what the run would do below it.
    QCOMPARE(prompts.shown().first().text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Are you sure you want to proceed the update ?"));
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
    QVERIFY(!window.database().connected());
}

// Fixes the order of a run: the question comes first, and the fields are checked after a Yes. The
// check that fails is the tax code, so nothing is saved or opened.
void TestWindows::executeConfirmsBeforeChecking() {
    QTemporaryDir dir;
    // Both folders and the files in them are there so that the paths give no complaint of their
    // own and the tax code is the value that is refused. The database can be plain text because
    // the run stops before opening it.
    QDir(dir.path()).mkpath("db");
    QDir(dir.path()).mkpath("pos");
    writeFile(dir.filePath("db/VarnApp.gdb"), "not opened");
    writeFile(dir.filePath("pos/varnelpos.ini"), "[TAX]\r\n");
    ScriptedPrompts prompts;
    prompts.answerConfirm(true);
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edDBPath->setText(dir.filePath("db"));
    window.edFrontPOS->setText(dir.filePath("pos"));
    // Blanks alone count as no tax code.
    window.edTaxCode->setText("  ");
    window.btnExecute->click();
    QCOMPARE(prompts.shown().first().kind, QStringLiteral("confirm"));
    // messages() leaves the confirmation out: shown() begins with one, yet this list holds just
    // the information box.
    QCOMPARE(prompts.messages(), QStringList{"info: Please input valid Tax Code"});
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
}

// Tab skips disabled widgets, so the full order can be walked only with each field enabled. A
// second pass covers a mode in which some are not.
void TestWindows::tabOrder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    // Every field enabled: the prices recomputed by the shelf rule.
    window.chkUpdSP->setChecked(true);
    window.cbPriceMode->setCurrentIndex(1);
    window.show();
    // QApplication::focusWidget() gives null while no window of the program is active, and the key
    // clicks below go to that widget.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The Prices group right after "Only update active items"; the rest in the original order.
    const QList<QWidget*> expected = {
        window.edDBPath,       window.chkUpdRate,  window.edTaxCode,  window.edOldRate,
        window.edNewRate,      window.cbTax,       window.chkUpdSP,   window.chkUpdActiveItem,
        window.cbPriceMode,    window.cbPriceStep, window.cbRounding, window.cbPriceEnding,
        window.chkReview,      window.chkBackup,   window.btnBrowse,  window.edFrontPOS,
        window.btnFrontBrowse, window.btnExecute,  window.btnClose,   window.btnSave,
        window.btnUndo};
    // Where the Tab key leaves the focus: an editable list hands it to its line edit.
    const auto focused = [] {
        // Climbs from the focused widget to the nearest one with a name, so an unnamed inner line
        // edit counts as its combo box. With no focus at all the result is null and the comparison
        // fails.
        QWidget* widget = QApplication::focusWidget();
        while (widget && widget->objectName().isEmpty())
            widget = widget->parentWidget();
        return widget;
    };
    window.edDBPath->setFocus();
    // The first entry already has the focus, so the walk starts at index 1: twenty presses for
    // twenty-one widgets. A mismatch stops the test at the first wrong step.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), expected[i]);
    }
    // Under "Keep shelf prices" Tab passes Step, Direction and Ending by.
    window.cbPriceMode->setCurrentIndex(2);
    window.cbPriceMode->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focused(), window.chkReview);
}

// The prompt answers with an optional: no value stands for a cancelled picker and must leave the
// field as it was, while a chosen folder replaces the text.
void TestWindows::folderPickersFillOnlyWhenChosen() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edFrontPOS->setText("C:\\QorDev\\fpos");
    prompts.answerFolder(std::nullopt);
    window.btnFrontBrowse->click();
    QCOMPARE(window.edFrontPOS->text(), QStringLiteral("C:\\QorDev\\fpos"));
    // The scripted answer is set again before each click, so that every press shows its own result
    // in the field.
    prompts.answerFolder(QStringLiteral("/srv/pos"));
    window.btnFrontBrowse->click();
    QCOMPARE(window.edFrontPOS->text(), QStringLiteral("/srv/pos"));
    prompts.answerFolder(QStringLiteral("/srv/office"));
    window.btnBrowse->click();
    QCOMPARE(window.edDBPath->text(), QStringLiteral("/srv/office"));
    for (const auto& shown : prompts.shown()) {
        QCOMPARE(shown.kind, QStringLiteral("pickFolder"));
        QCOMPARE(shown.text, QStringLiteral("Choose a directory"));
    }
    // Three clicks, three prompts: this also makes sure the loop above had something to check.
    QCOMPARE(prompts.shown().size(), 3);
}

// The picker starts at the root here because the field names a folder that does not exist;
// pickersOpenAtTheFieldsFolder() covers the case where it does.
void TestWindows::databaseFilePickerStartsAtRoot() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    window.edDBPath->setText("/somewhere/else/POS.FDB");
    prompts.answerFile(std::nullopt);
    window.btnBrowse->click();
    QCOMPARE(window.edDBPath->text(), QStringLiteral("/somewhere/else/POS.FDB"));
    prompts.answerFile(QStringLiteral("/QorDev/VarnelV8/BackEnd/Db/POS_PLMR.FDB"));
    // The cancelled first pick left the field unchanged, so this second picker starts from the
    // same missing folder and also opens at the root.
    window.btnBrowse->click();
    QCOMPARE(window.edDBPath->text(), QStringLiteral("/QorDev/VarnelV8/BackEnd/Db/POS_PLMR.FDB"));
    // Checked before the loop, which would pass without a single comparison if nothing had been
    // shown.
    QCOMPARE(prompts.shown().size(), 2);
    for (const auto& shown : prompts.shown())
        QCOMPARE(shown,
                 (ScriptedPrompts::Shown{"pickFile", QDir::rootPath(), "FDB files (*.FDB)"}));
}

// "Close" must neither ask nor report anything, even though the window was never saved.
void TestWindows::closeButtonClosesWithoutMessage() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.show();
    window.btnClose->click();
    QVERIFY(!window.isVisible());
    QVERIFY(prompts.shown().isEmpty());
}

void TestWindows::accessibleNames_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("name");
    // The same widgets are listed for both generations, so each name is tested twice. The
    // generation is part of the row's title, as QTest needs to tell the rows apart.
    for (const int generation : {7, 8}) {
        const auto row = [generation](const char* widget, const QString& name) {
            QTest::addRow("Varnel %d, %s", generation, widget) << generation << widget << name;
        };
        row("edFrontPOS", "Front POS path");
        // The one name that differs: Varnel 7 takes a folder here and Varnel 8 a database file,
        // and the wording follows the visible label.
        row("edDBPath", generation == 7 ? "Back office DB path" : "Back office DB");
        row("edTaxCode", "Tax Code");
        row("cbTax", "Tax column");
        row("edOldRate", "Old Rate %");
        row("edNewRate", "New Rate %");
        row("btnFrontBrowse", "Browse front POS folder");
        row("btnBrowse", "Browse database");
        row("ProgressBar1", "Update progress");
        row("btnExecute", "Execute");
    }
}

// Finds the widget by its object name and asks Qt's accessibility interface for its name, which
// tests what is announced and not merely which property was set.
void TestWindows::accessibleNames() {
    QFETCH(int, generation);
    QFETCH(QString, widget);
    QFETCH(QString, name);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<UpdateWindow> window;
    if (generation == 7)
        window = std::make_unique<Tfrm_Varnel7>(prompts, dir.path());
    else
        window = std::make_unique<Tfrm_Varnel8>(prompts, dir.path());
    window->show();
    QWidget* found = window->findChild<QWidget*>(widget);
    QVERIFY(found);
    // What a screen reader is told: a list is named by the label that points to it (its own
    // name is its selected entry), anything else by its name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(found);
    QVERIFY(accessible);
    if (accessible->role() == QAccessible::ComboBox) {
        const auto labels = accessible->relations(QAccessible::Label);
        // Exactly one label may point to the list. This is checked before first() is called, which
        // must not be used on an empty list.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    } else {
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
}

// Return and the keypad's Enter are different key codes in Qt, so both are tried. The codes are
// cast because the column holds plain integers.
void TestWindows::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("visible");
    const QStringList saved{"info: Setting Saved"};
    QTest::newRow("Save Setting, Return") << "btnSave" << int(Qt::Key_Return) << saved << true;
    QTest::newRow("Save Setting, Enter") << "btnSave" << int(Qt::Key_Enter) << saved << true;
    // The one row in which the window is gone afterwards: "Close" shows no prompt and hides it.
    QTest::newRow("Close, Return") << "btnClose" << int(Qt::Key_Return) << QStringList() << false;
    QTest::newRow("Execute, Enter")
        << "btnExecute" << int(Qt::Key_Enter)
        << QStringList{"confirm: Are you sure you want to proceed the update ?"} << true;
}

void TestWindows::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QStringList, shown);
    QFETCH(bool, visible);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // The Execute row is answered No, so it ends at the question and the window stays open.
    prompts.answerConfirm(false);
    Tfrm_Varnel7 window(prompts, dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* pressed = window.findChild<QPushButton*>(button);
    pressed->setFocus();
    QCOMPARE(QApplication::focusWidget(), pressed);
    // The keypad modifier goes with Key_Enter, as it would on a real keyboard; Key_Return comes
    // without one.
    QTest::keyClick(pressed, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QStringList seen;
    for (const auto& s : prompts.shown())
        seen << s.kind + ": " + s.text.section(QLatin1Char('\n'), 0, 0); // the question's line
    QCOMPARE(seen, shown);
    QCOMPARE(window.isVisible(), visible);
    // Pressed, not made the default: Enter in a field still presses nothing.
    prompts.clear();
    // After "Close" the window is hidden and its fields can take no focus, so this part is left
    // out for that row.
    if (visible) {
        window.edTaxCode->setFocus();
        QTest::keyClick(window.edTaxCode, Qt::Key_Return);
        QVERIFY(prompts.shown().isEmpty());
    }
}

// Return on "Next" has to open the same window as a click. The name is recorded while keyClick()
// is blocked by the modal window, so it is filled by the time of the comparison.
void TestWindows::enterOnNextOpensTheWindow() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    main.btnNext->setFocus();
    QString opened;
    closeModalSoon([&opened](QWidget* modal) { opened = modal->objectName(); });
    QTest::keyClick(main.btnNext, Qt::Key_Return);
    QCOMPARE(opened, QStringLiteral("frm_Varnel7"));
}

// Three ways a run can end early, each later than the one before: at the question, at the checks
// and at the login.
void TestWindows::focusBackOnExecute_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("taxCode");
    QTest::addColumn<QStringList>("messages");
    // The list is empty although a question was asked, as messages() does not include
    // confirmations.
    QTest::newRow("answered No") << false << "SR" << QStringList();
    QTest::newRow("a failed check")
        << true << " " << QStringList{"info: Please input valid Tax Code"};
    // The run disables "Execute" while it connects, which sends the focus on to a field.
    QTest::newRow("a cancelled login")
        << true << "SR"
        << QStringList{"info: Database connection failed, with message : Login cancelled"};
}

// Whichever way the run ends, the focus has to be back on "Execute", so that the operator can
// press the key again without searching for the button.
void TestWindows::focusBackOnExecute() {
    QFETCH(bool, confirm);
    QFETCH(QString, taxCode);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("pos");
    // The paths and the front POS file must exist for the third row to get past the checks and
    // reach the login.
    writeFile(dir.filePath("POS_PLMR.FDB"), "not opened: the login is cancelled first");
    writeFile(dir.filePath("pos/VarnelPos.ini"), "[TAX]\r\n");
    ScriptedPrompts prompts;
    prompts.answerConfirm(confirm);
    // No value means the password prompt was cancelled. It is scripted for each row, though the
    // first two end before it is asked.
    prompts.answerPassword(std::nullopt);
    Tfrm_Varnel8 window(prompts, dir.path());
    window.edDBPath->setText(dir.filePath("POS_PLMR.FDB"));
    window.edFrontPOS->setText(dir.filePath("pos"));
    window.edTaxCode->setText(taxCode);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.btnExecute->setFocus();
    QTest::keyClick(window.btnExecute, Qt::Key_Return);
    QCOMPARE(prompts.messages(), messages);
    QCOMPARE(QApplication::focusWidget(), window.btnExecute);
}

// A picker opens at the field's folder if that exists. If not, the two kinds differ: the folder
// picker gets no start at all, the file picker gets the root.
void TestWindows::pickersOpenAtTheFieldsFolder_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("field"); // relative to the test's folder unless it starts "!"
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start"); // relative to the test's folder; "/" the root; "" none
    QTest::newRow("front POS folder that exists") << 7 << "pos"
                                                  << "btnFrontBrowse"
                                                  << "pickFolder"
                                                  << "pos";
    // Blanks around a typed path are ignored when the start folder is worked out.
    QTest::newRow("front POS folder typed with blanks") << 8 << " pos "
                                                        << "btnFrontBrowse"
                                                        << "pickFolder"
                                                        << "pos";
    QTest::newRow("database folder that exists") << 7 << "office"
                                                 << "btnBrowse"
                                                 << "pickFolder"
                                                 << "office";
    QTest::newRow("folder that does not exist") << 7 << "!C:\\QorDev\\fpos"
                                                << "btnFrontBrowse"
                                                << "pickFolder"
                                                << "";
    QTest::newRow("database file in a folder that exists") << 8 << "office/POS_PLMR.FDB"
                                                           << "btnBrowse"
                                                           << "pickFile"
                                                           << "office";
    // The folder decides, not the file: a wrong file name still opens the picker where the
    // operator was looking.
    QTest::newRow("missing database file in a folder that exists") << 8 << "office/OTHER.FDB"
                                                                   << "btnBrowse"
                                                                   << "pickFile"
                                                                   << "office";
    QTest::newRow("database file in a folder that does not exist")
        << 8 << "!/no/such/folder/POS.FDB"
        << "btnBrowse"
        << "pickFile"
        << "/";
    // A path on a server names no folder of this machine, so the picker falls back to the root.
    QTest::newRow("database on a server") << 8 << "!127.0.0.1/3051:/srv/POS.FDB"
                                          << "btnBrowse"
                                          << "pickFile"
                                          << "/";
}

void TestWindows::pickersOpenAtTheFieldsFolder() {
    QFETCH(int, generation);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("pos");
    QDir(dir.path()).mkpath("office");
    writeFile(dir.filePath("office/POS_PLMR.FDB"), "database");
    ScriptedPrompts prompts;
    // Both pickers are scripted as cancelled, so one setup serves every row and the field keeps
    // its text.
    prompts.answerFolder(std::nullopt);
    prompts.answerFile(std::nullopt);
    std::unique_ptr<UpdateWindow> window;
    if (generation == 7)
        window = std::make_unique<Tfrm_Varnel7>(prompts, dir.path());
    else
        window = std::make_unique<Tfrm_Varnel8>(prompts, dir.path());
    QLineEdit* edit = button == "btnBrowse" ? window->edDBPath : window->edFrontPOS;
    // Turns the row's text into what is typed: "!" is cut off and the rest used as it stands, "
    // pos " becomes the full path with a blank on each side, and anything else is placed under the
    // test's folder.
    edit->setText(field.startsWith('!')   ? field.mid(1)
                  : field.startsWith(' ') ? " " + dir.filePath(field.trimmed()) + " "
                                          : dir.filePath(field));
    window->findChild<QPushButton*>(button)->click();
    QCOMPARE(prompts.shown().size(), 1);
    const ScriptedPrompts::Shown& shown = prompts.shown().first();
    QCOMPARE(shown.kind, kind);
    // An empty start stays an empty string and "/" becomes the platform's own root, which is not
    // "/" everywhere; other values are folders under the test's folder.
    const QString expected = start.isEmpty() || start == "/"
                                 ? (start == "/" ? QDir::rootPath() : QString())
                                 : dir.filePath(start);
    // The record keeps the start folder in different places: a folder picker has its caption in
    // text and the start in detail, a file picker has the start in text and its filter in detail.
    QCOMPARE(kind == "pickFolder" ? shown.detail : shown.text, expected);
}

void TestWindows::messageBoxesShowTheirWholeTitle_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("information") << "info";
    QTest::newRow("error") << "error";
    QTest::newRow("question") << "ask";
}

// The messages are as short as possible, so the box cannot be wide enough merely because of its
// text; the width has to come from the title.
void TestWindows::messageBoxesShowTheirWholeTitle() {
    QFETCH(QString, kind);
    QtPrompts prompts;
    int width = 0;
    int needed = 0;
    closeModalSoon([&](QWidget* modal) {
        // The title bar's text, and room for the window's icon and its frame's buttons
        // (three squares as high as the title bar), whatever the message's length.
        const int titleBar = modal->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // For example, a title 200 pixels wide under a title bar 24 high needs 200 + 3 * 24 = 272
        // pixels.
        needed = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                     .horizontalAdvance(modal->windowTitle()) +
                 3 * titleBar;
        width = modal->width();
    });
    if (kind == "info")
        prompts.info("OK");
    else if (kind == "error")
        prompts.error("OK");
    else
        prompts.ask("OK?");
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

// The three forms a database can be given in, with the server and the path the login window should
// show apart.
void TestWindows::passwordPromptNamesTheServer_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::newRow("server and port") << "127.0.0.1/3051:/srv/db/POS_PLMR.FDB"
                                     << "127.0.0.1/3051"
                                     << "/srv/db/POS_PLMR.FDB";
    // The first slash after the host ends it and the second begins the path, so the path shown
    // keeps one leading slash.
    QTest::newRow("URL") << "inet://db1//srv/db/VarnApp.gdb"
                         << "db1"
                         << "/srv/db/VarnApp.gdb";
    // An empty server here means that the window has no server label at all, not that it has a
    // blank one.
    QTest::newRow("file of this machine")
        << "/srv/db/POS_PLMR.FDB" << QString() << "/srv/db/POS_PLMR.FDB";
}

void TestWindows::passwordPromptNamesTheServer() {
    QFETCH(QString, database);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QtPrompts prompts;
    // The marker stays if no server label is found, which tells a missing label from an empty one.
    QString serverShown = "<none>";
    QString pathShown;
    closeModalSoon([&](QWidget* modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Database Login"));
        if (auto* label = modal->findChild<QLabel*>("server"))
            serverShown = label->text();
        // Unlike the server label, this one is expected for every row and is used without a check
        // for null.
        pathShown = modal->findChild<QLabel*>("database")->text();
    });
    // Closing the window counts as a cancelled login: no password comes back. The labels are read
    // during this call, before it returns.
    QVERIFY(!prompts.password(database, "SYSDBA"));
    QCOMPARE(serverShown, server.isEmpty() ? QStringLiteral("<none>") : server);
    QCOMPARE(pathShown, path);
}

// Supplies main(), which creates the application object the windows need and runs the slots. The
// .moc file is included below it because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
