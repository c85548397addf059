// The selection window and the two update windows as the operator meets them.
#include "app/frmMain.h"
#include "backoffice/generation.h"
#include "common/text.h"
#include "tests/common/scriptedprompts.h"
#include "tests/common/testfiles.h"
#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Closes whatever modal window is shown once the event loop runs, after letting the test
// look at it.
void closeModalSoon(std::function<void(QWidget*)> look = {}) {
    QTimer::singleShot(0, [look] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        if (look)
            look(modal);
        modal->close();
    });
}

} // namespace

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
};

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
    QTest::newRow("last character before the stop") << "u"
                                                    << "U"
                                                    << "Invalid floating point operation!"
                                                    << "Invalid floating point operation!";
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

void TestWindows::nextCreatesEachWindowOnceAndKeepsTypedValues() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    QVERIFY(main.rbtnVarnel7->isChecked());
    QVERIFY(!main.rbtnVarnel8->isChecked());

    closeModalSoon([](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("frm_Varnel7"));
        modal->findChild<QLineEdit*>("edTaxCode")->setText("ZR typed");
    });
    main.btnNextClick();
    Tfrm_Varnel7* first = main.frm_Varnel7;
    QVERIFY(first);
    QVERIFY(!main.frm_Varnel8);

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
    QCOMPARE(main.findChildren<UpdateWindow*>().size(), 2);
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
    QVERIFY(prompts.shown().isEmpty());
}

void TestWindows::escapeAndEnterDoNothing() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(main.isVisible());

    Tfrm_Varnel8 window(prompts, dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edTaxCode->setFocus();
    QTest::keyClick(window.edTaxCode, Qt::Key_Return);
    QTest::keyClick(window.edTaxCode, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(prompts.shown().isEmpty()); // Enter pressed no button: no confirmation
    for (QPushButton* button : window.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
}

void TestWindows::closeOfSelectionWindowHidesIt() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, dir.path());
    main.show();
    main.btnClose->click();
    QVERIFY(!main.isVisible());
}

void TestWindows::defaultsWithoutUpdateIni() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 v7(prompts, dir.path());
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
    QCOMPARE(v8.size(), QSize(654, 373));
    QCOMPARE(v7.size(), QSize(651, 371));
    QVERIFY(prompts.shown().isEmpty());
}

void TestWindows::enablingRuleFollowsLoadedAndClickedState_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("spChecked");
    QTest::addColumn<bool>("itemChecked");
    QTest::addColumn<bool>("itemEnabled");
    QTest::newRow("price check 1, item check 0")
        << QByteArray("PRICECHECK=1\r\nITEMCHECK=0\r\n") << true << false << true;
    QTest::newRow("price check 1, item check 1")
        << QByteArray("PRICECHECK=1\r\nITEMCHECK=1\r\n") << true << true << true;
    QTest::newRow("price check 0, item check 1")
        << QByteArray("PRICECHECK=0\r\nITEMCHECK=1\r\n") << false << true << false;
    QTest::newRow("price check absent, item check 1")
        << QByteArray("ITEMCHECK=1\r\n") << false << true << false;
}

void TestWindows::enablingRuleFollowsLoadedAndClickedState() {
    QFETCH(QByteArray, section);
    QFETCH(bool, spChecked);
    QFETCH(bool, itemChecked);
    QFETCH(bool, itemEnabled);
    QTemporaryDir dir;
    writeFile(dir.filePath("Update.ini"), "[VARNEL7]\r\n" + section);
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    QCOMPARE(window.chkUpdSP->isChecked(), spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), itemEnabled);

    // Clicking the box flips the rule; the item box keeps its check mark either way.
    window.show();
    QTest::mouseClick(window.chkUpdSP, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(window.chkUpdSP->isChecked(), !spChecked);
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), !spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
    QTest::mouseClick(window.chkUpdSP, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(window.chkUpdActiveItem->isEnabled(), spChecked);
    QCOMPARE(window.chkUpdActiveItem->isChecked(), itemChecked);
}

void TestWindows::saveSettingWritesTheKeysInOrder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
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
    QVERIFY2(saved.startsWith("[VARNEL8]\r\nBACKUP=1\r\nKEEPBACKUPS=2\r\n"), saved.constData());

    // A window with no BACKUP key backs up.
    QTemporaryDir fresh;
    Tfrm_Varnel7 v7(prompts, fresh.path());
    QVERIFY(v7.chkBackup->isChecked());
}

void TestWindows::saveSettingReportsRefusedWrite() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Update.ini")); // a folder where the file should be
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.btnSave->click();
    QCOMPARE(prompts.messages(),
             QStringList{"error: Unable to write to " + dir.path() + "/Update.ini."});
}

void TestWindows::executeAnsweredNoDoesNothing() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.answerConfirm(false);
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edTaxCode->clear();
    window.btnExecute->click();
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.shown().first().kind, QStringLiteral("confirm"));
    QCOMPARE(prompts.shown().first().text,
             QStringLiteral("Are you sure you want to proceed the update ?"));
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
    QVERIFY(!window.database().connected());
}

void TestWindows::executeConfirmsBeforeChecking() {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("db");
    QDir(dir.path()).mkpath("pos");
    writeFile(dir.filePath("db/VarnApp.gdb"), "not opened");
    writeFile(dir.filePath("pos/varnelpos.ini"), "[TAX]\r\n");
    ScriptedPrompts prompts;
    prompts.answerConfirm(true);
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edDBPath->setText(dir.filePath("db"));
    window.edFrontPOS->setText(dir.filePath("pos"));
    window.edTaxCode->setText("  ");
    window.btnExecute->click();
    QCOMPARE(prompts.shown().first().kind, QStringLiteral("confirm"));
    QCOMPARE(prompts.messages(), QStringList{"info: Please input valid Tax Code"});
    QVERIFY(!QFile::exists(dir.filePath("Update.ini")));
}

void TestWindows::tabOrder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    const QList<QWidget*> expected = {
        window.edDBPath,       window.chkUpdRate, window.edTaxCode, window.edOldRate,
        window.edNewRate,      window.cbTax,      window.chkUpdSP,  window.chkUpdActiveItem,
        window.chkReview,      window.chkBackup,  window.btnBrowse, window.edFrontPOS,
        window.btnFrontBrowse, window.btnExecute, window.btnClose,  window.btnSave,
        window.btnUndo};
    // The next widget the tab key can reach, skipping containers that take no focus.
    auto nextTabStop = [](QWidget* widget) {
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    for (int i = 1; i < expected.size(); ++i)
        QCOMPARE(nextTabStop(expected[i - 1]), expected[i]);
}

void TestWindows::folderPickersFillOnlyWhenChosen() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edFrontPOS->setText("C:\\QorDev\\fpos");
    prompts.answerFolder(std::nullopt);
    window.btnFrontBrowse->click();
    QCOMPARE(window.edFrontPOS->text(), QStringLiteral("C:\\QorDev\\fpos"));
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
    QCOMPARE(prompts.shown().size(), 3);
}

void TestWindows::databaseFilePickerStartsAtRoot() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    window.edDBPath->setText("/somewhere/else/POS.FDB");
    prompts.answerFile(std::nullopt);
    window.btnBrowse->click();
    QCOMPARE(window.edDBPath->text(), QStringLiteral("/somewhere/else/POS.FDB"));
    prompts.answerFile(QStringLiteral("/QorDev/VarnelV8/BackEnd/Db/POS_PLMR.FDB"));
    window.btnBrowse->click();
    QCOMPARE(window.edDBPath->text(), QStringLiteral("/QorDev/VarnelV8/BackEnd/Db/POS_PLMR.FDB"));
    QCOMPARE(prompts.shown().size(), 2);
    for (const auto& shown : prompts.shown())
        QCOMPARE(shown,
                 (ScriptedPrompts::Shown{"pickFile", QDir::rootPath(), "FDB files (*.FDB)"}));
}

void TestWindows::closeButtonClosesWithoutMessage() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.show();
    window.btnClose->click();
    QVERIFY(!window.isVisible());
    QVERIFY(prompts.shown().isEmpty());
}

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
