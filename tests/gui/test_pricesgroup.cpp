// The update window's "Prices" group: where it stands, what it offers and what the operator
// reaches by the keyboard and a screen reader; loaded from and saved to Update.ini; checked
// before a run, after the nine checks.
#include "tests/common/scriptedprompts.h"
#include "tests/common/testfiles.h"
#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

std::unique_ptr<UpdateWindow> windowOf(int generation, ScriptedPrompts& prompts,
                                       const QString& folder) {
    if (generation == 7)
        return std::make_unique<Tfrm_Varnel7>(prompts, folder);
    return std::make_unique<Tfrm_Varnel8>(prompts, folder);
}

} // namespace

class TestPricesGroup : public QObject {
    Q_OBJECT
  private slots:
    void generations_data();
    void offersTodaysRulesFirst();
    void standsWhereNothingElseIs_data() { generations_data(); }
    void standsWhereNothingElseIs();
    void enabledWithThePriceOption();
    void reachedByItsMnemonics_data();
    void reachedByItsMnemonics();
    void loadedAndSaved();
    void checkedAfterTheNineChecks();
    void confirmationSaysTheRules();
};

void TestPricesGroup::generations_data() {
    QTest::addColumn<int>("generation");
    QTest::newRow("Varnel 7") << 7;
    QTest::newRow("Varnel 8") << 8;
}

void TestPricesGroup::offersTodaysRulesFirst() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    QCOMPARE(window.grpPrices->title(), QStringLiteral("Prices"));
    QCOMPARE(items(window.cbPriceMode),
             QStringList({"Net price, then new tax on top", "Shelf price", "Keep shelf prices"}));
    QCOMPARE(items(window.cbPriceStep), QStringList({"0.01", "0.05", "0.10", "0.50", "1.00"}));
    QVERIFY(window.cbPriceStep->isEditable());
    QVERIFY(!window.cbPriceMode->isEditable() && !window.cbRounding->isEditable());
    QCOMPARE(items(window.cbRounding), QStringList({"To the nearest", "Down", "Up"}));
    QCOMPARE(window.cbPriceMode->currentIndex(), 0);
    QCOMPARE(window.cbPriceStep->currentText(), QStringLiteral("0.05"));
    QCOMPARE(window.cbRounding->currentIndex(), 0);
    QCOMPARE(window.cbPriceMode->accessibleName(), QStringLiteral("Round"));
    QCOMPARE(window.cbPriceStep->accessibleName(), QStringLiteral("Step"));
    QCOMPARE(window.cbRounding->accessibleName(), QStringLiteral("Direction"));
}

// Every control the window had keeps its place and the window its size: the group overlaps
// none of them.
void TestPricesGroup::standsWhereNothingElseIs() {
    QFETCH(int, generation);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    const auto window = windowOf(generation, prompts, dir.path());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget* frame = window->grpPrices->parentWidget();
    QVERIFY(frame->rect().contains(window->grpPrices->geometry()));
    for (QWidget* other : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == window->grpPrices || !other->isVisible())
            continue;
        QVERIFY2(!other->geometry().intersects(window->grpPrices->geometry()),
                 qPrintable(other->objectName() + QLatin1Char(' ') +
                            (qobject_cast<QAbstractButton*>(other)
                                 ? qobject_cast<QAbstractButton*>(other)->text()
                                 : QString())));
    }
}

void TestPricesGroup::enabledWithThePriceOption() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    QVERIFY(!window.grpPrices->isEnabled());
    window.chkUpdSP->setChecked(true);
    QVERIFY(window.grpPrices->isEnabled());
    window.cbRounding->setCurrentIndex(2);
    window.chkUpdSP->setChecked(false);
    QVERIFY(!window.grpPrices->isEnabled());
    QCOMPARE(window.cbRounding->currentIndex(), 2); // left as it was

    // PRICECHECK=1 opens the window with the group enabled.
    writeFile(QDir(dir.path()).filePath("Update.ini"), "[VARNEL8]\r\nPRICECHECK=1\r\n");
    Tfrm_Varnel8 again(prompts, dir.path());
    QVERIFY(again.grpPrices->isEnabled());
}

void TestPricesGroup::reachedByItsMnemonics_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("Alt+R: Round") << int(Qt::Key_R) << "cbPriceMode";
    QTest::newRow("Alt+T: Step") << int(Qt::Key_T) << "cbPriceStep";
    QTest::newRow("Alt+D: Direction") << int(Qt::Key_D) << "cbRounding";
}

void TestPricesGroup::reachedByItsMnemonics() {
    QFETCH(int, key);
    QFETCH(QString, field);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.chkUpdSP->setChecked(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.edTaxCode->setFocus();
    QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
    QWidget* focused = QApplication::focusWidget();
    // An editable list hands its focus to its line edit.
    while (focused && focused->objectName().isEmpty())
        focused = focused->parentWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), field);
}

void TestPricesGroup::loadedAndSaved() {
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath("Update.ini");
    writeFile(ini, "[VARNEL7]\r\nPRICEMODE=keep\r\nPRICESTEP=0.25\r\nROUNDING=Up\r\n");
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    QCOMPARE(window.cbPriceMode->currentText(), QStringLiteral("Keep shelf prices"));
    QCOMPARE(window.cbPriceStep->currentText(), QStringLiteral("0.25"));
    QCOMPARE(window.cbRounding->currentText(), QStringLiteral("Up"));

    window.cbPriceMode->setCurrentIndex(1);
    window.cbPriceStep->setCurrentText(QStringLiteral("1.00"));
    window.btnSave->click();
    QCOMPARE(prompts.messages(), QStringList{"info: Setting Saved"});
    const QByteArray saved = readFile(ini);
    QVERIFY2(saved.contains("PRICEMODE=SHELF\r\n") && saved.contains("PRICESTEP=1.00\r\n") &&
                 saved.contains("ROUNDING=UP\r\n"),
             saved.constData());

    // A value the lists do not hold shows nothing selected, and the check names it.
    writeFile(ini, "[VARNEL7]\r\nPRICECHECK=1\r\nROUNDING=SIDEWAYS\r\n");
    Tfrm_Varnel7 odd(prompts, dir.path());
    QCOMPARE(odd.cbRounding->currentIndex(), -1);
}

void TestPricesGroup::checkedAfterTheNineChecks() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    window.edTaxCode->setText(QStringLiteral(" "));
    window.chkUpdSP->setChecked(true);
    window.cbPriceStep->setCurrentText(QStringLiteral("0,05"));
    window.cbRounding->setCurrentIndex(-1);
    prompts.answerConfirm(true);
    window.btnExecute->click();
    const QStringList messages = prompts.messages();
    QVERIFY2(messages.size() >= 3, qPrintable(messages.join('\n')));
    QVERIFY(messages.contains("info: Please input valid Tax Code"));
    QCOMPARE(messages.mid(messages.size() - 2),
             QStringList({"info: Step must be an amount from 0.01 to 100 with at most two "
                          "decimals, such as 0.01, 0.05, 0.10, 0.50 or 1.00, not \"0,05\"",
                          "info: Direction must be To the nearest, Down or Up, not \"\""}));
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("Update.ini"))); // nothing written

    // Without the price option the group is not looked at.
    prompts.clear();
    window.chkUpdSP->setChecked(false);
    prompts.answerConfirm(true);
    window.btnExecute->click();
    QVERIFY(!prompts.messages().join('\n').contains("Step must be"));
}

void TestPricesGroup::confirmationSaysTheRules() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    window.chkUpdSP->setChecked(true);
    window.cbPriceMode->setCurrentIndex(1);
    window.cbRounding->setCurrentIndex(1);
    prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(prompts.shown().value(0).text,
             QStringLiteral("Are you sure you want to proceed the update ?\n"
                            "Prices: shelf price to the 0.05 step, down"));
    // Today's rules ask as the window always asked.
    prompts.clear();
    window.cbPriceMode->setCurrentIndex(0);
    window.cbRounding->setCurrentIndex(0);
    prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(prompts.shown().value(0).text,
             QStringLiteral("Are you sure you want to proceed the update ?"));
}

QTEST_MAIN(TestPricesGroup)
#include "test_pricesgroup.moc"
