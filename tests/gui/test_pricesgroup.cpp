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

// Exercises the price rule fields of both generations' windows without an operator:
// ScriptedPrompts answers the questions and keeps the boxes shown, and a temporary folder holds
// the Update.ini a window loads and saves. A test sets the widgets directly or writes the file
// before it makes the window, then presses Save or Execute and compares the widgets, the file or
// the recorded messages. The helpers at the top read a list's items and pick lines out of the
// first box shown, so a test that runs twice has to clear the prompts in between.
QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Hands the window back as its base class, so that one test body can read the group's widgets on
// either generation. Any number other than 7 gives the Varnel 8 window. The window is built on the
// caller's prompts, which the tests declare first so that they outlive it.
std::unique_ptr<UpdateWindow> windowOf(int generation, ScriptedPrompts& prompts,
                                       const QString& folder) {
    if (generation == 7)
        return std::make_unique<Tfrm_Varnel7>(prompts, folder);
    return std::make_unique<Tfrm_Varnel8>(prompts, folder);
}

// The first box shown: its question's line, and its line naming the price rule ("" for none).
QString questionOf(const ScriptedPrompts& prompts) {
    // value(0) gives a default entry when no box was shown, so a missing question fails the
    // comparison instead of reading past the list's end.
    return prompts.shown().value(0).text.section(QLatin1Char('\n'), 0, 0);
}

// Takes the first line that starts with "Prices: ", wherever it stands in the box. The null string
// returned without one is what confirmationSaysTheRules expects for today's rules.
QString rulesLineOf(const ScriptedPrompts& prompts) {
    const QStringList lines = prompts.shown().value(0).text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("Prices: ")))
            return line;
    return {};
}

} // namespace

class TestPricesGroup : public QObject {
    Q_OBJECT
  private slots:
    // Feeds the two tests that run on both generations, through their own _data slots. Qt Test
    // does not run a slot whose name ends in _data as a test, so this one may stand without a
    // partner.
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
    void fieldsEnabledWhereTheyAct_data();
    void fieldsEnabledWhereTheyAct();
    void listsShowTheirItemsWhole_data() { generations_data(); }
    void listsShowTheirItemsWhole();
    void endingLoadedSavedAndLeftOutWhereItDoesNotAct();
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
    // The other tests choose by position, so the order counts: 0 is the net rule, 1 the shelf
    // rule, 2 keep. In the rounding list 0 is to the nearest, 1 down and 2 up.
    QCOMPARE(items(window.cbPriceMode),
             QStringList({"Net price, then new tax on top", "Shelf price", "Keep shelf prices"}));
    QCOMPARE(items(window.cbPriceStep), QStringList({"0.01", "0.05", "0.10", "0.50", "1.00"}));
    // The step may be typed, such as the 0.25 loaded in loadedAndSaved; the mode and the direction
    // come from their lists alone.
    QVERIFY(window.cbPriceStep->isEditable());
    QVERIFY(!window.cbPriceMode->isEditable() && !window.cbRounding->isEditable());
    QCOMPARE(items(window.cbRounding), QStringList({"To the nearest", "Down", "Up"}));
    QCOMPARE(window.cbPriceMode->currentIndex(), 0);
    // The default step is the second item, not the first. The folder holds no Update.ini, so these
    // are the window's own defaults.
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
    // isVisible() is false for every child until the window is shown; without this the loop below
    // would skip them all and pass having compared nothing.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget* frame = window->grpPrices->parentWidget();
    QVERIFY(frame->rect().contains(window->grpPrices->geometry()));
    // geometry() is relative to the parent, so only direct children of the same frame have
    // rectangles that can be compared.
    for (QWidget* other : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == window->grpPrices || !other->isVisible())
            continue;
        // On a failure the message gives the other widget's object name and, for a button or check
        // box, its text.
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
    // A choice other than the default, so that a reset on disabling would show.
    window.cbRounding->setCurrentIndex(2);
    window.chkUpdSP->setChecked(false);
    QVERIFY(!window.grpPrices->isEnabled());
    QCOMPARE(window.cbRounding->currentIndex(), 2); // left as it was

    // PRICECHECK=1 opens the window with the group enabled.
    writeFile(QDir(dir.path()).filePath("Update.ini"), "[VARNEL8]\r\nPRICECHECK=1\r\n");
    // The first window was made before the file was written, so loading it takes a new one.
    Tfrm_Varnel8 again(prompts, dir.path());
    QVERIFY(again.grpPrices->isEnabled());
}

void TestPricesGroup::reachedByItsMnemonics_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("Alt+R: Round") << int(Qt::Key_R) << "cbPriceMode";
    QTest::newRow("Alt+T: Step") << int(Qt::Key_T) << "cbPriceStep";
    QTest::newRow("Alt+D: Direction") << int(Qt::Key_D) << "cbRounding";
    // Ending is enabled under the shelf rule only, which is why the test chooses that rule before
    // it presses the key.
    QTest::newRow("Alt+E: Ending") << int(Qt::Key_E) << "cbPriceEnding";
}

void TestPricesGroup::reachedByItsMnemonics() {
    QFETCH(int, key);
    QFETCH(QString, field);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    // A disabled field cannot take the focus, so the group has to be enabled first.
    window.chkUpdSP->setChecked(true);
    window.cbPriceMode->setCurrentIndex(1); // the shelf rule: every field acts
    window.show();
    // Waits for an active window, not just an exposed one: shortcuts and the focus work only
    // there.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus starts outside the group, so finding it in the field proves that the mnemonic
    // moved it.
    window.edTaxCode->setFocus();
    QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
    QWidget* focused = QApplication::focusWidget();
    // An editable list hands its focus to its line edit.
    while (focused && focused->objectName().isEmpty())
        focused = focused->parentWidget();
    // The climb ends in null when nothing has the focus or no ancestor has a name.
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), field);
}

void TestPricesGroup::loadedAndSaved() {
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath("Update.ini");
    // The words are in mixed case on purpose: "keep" and "Up" must load as well as the capitals
    // that a save writes. 0.25 is not among the listed steps and still has to show.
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
    // The direction was not touched after loading, so ROUNDING=UP shows "Up" from the file written
    // back in capitals.
    const QByteArray saved = readFile(ini);
    QVERIFY2(saved.contains("PRICEMODE=SHELF\r\n") && saved.contains("PRICESTEP=1.00\r\n") &&
                 saved.contains("ROUNDING=UP\r\n"),
             saved.constData());

    // A value the lists do not hold shows nothing selected, and the check names it.
    writeFile(ini, "[VARNEL7]\r\nPRICECHECK=1\r\nROUNDING=SIDEWAYS\r\n");
    Tfrm_Varnel7 odd(prompts, dir.path());
    // No selection, rather than the first item: falling back to "To the nearest" would hide the
    // odd value from the operator.
    QCOMPARE(odd.cbRounding->currentIndex(), -1);
}

void TestPricesGroup::checkedAfterTheNineChecks() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    // A blank tax code fails one of the nine checks, so their messages and the group's come from
    // the same run.
    window.edTaxCode->setText(QStringLiteral(" "));
    window.chkUpdSP->setChecked(true);
    // A comma is not taken as the decimal point. Below, the direction loses its selection and so
    // its text, which is why its message ends in an empty pair of quotes.
    window.cbPriceStep->setCurrentText(QStringLiteral("0,05"));
    window.cbRounding->setCurrentIndex(-1);
    // Yes lets the run past the question and on to the checks.
    prompts.answerConfirm(true);
    window.btnExecute->click();
    const QStringList messages = prompts.messages();
    // The tax code's message and the group's two make three; other checks may add theirs, so the
    // number is a lower bound.
    QVERIFY2(messages.size() >= 3, qPrintable(messages.join('\n')));
    QVERIFY(messages.contains("info: Please input valid Tax Code"));
    // The last two messages are the group's, the step before the direction, which puts both after
    // the nine checks.
    QCOMPARE(messages.mid(messages.size() - 2),
             QStringList({"info: Step must be an amount from 0.01 to 100 with at most two "
                          "decimals, such as 0.01, 0.05, 0.10, 0.50 or 1.00, not \"0,05\"",
                          "info: Direction must be To the nearest, Down or Up, not \"\""}));
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("Update.ini"))); // nothing written

    // Without the price option the group is not looked at.
    prompts.clear();
    // Both fields still hold their wrong values, so the silence about the step comes from the
    // option being off.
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
    // No ends the run at the question; the text of that box is all this test needs.
    prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(questionOf(prompts), QStringLiteral("Are you sure you want to proceed the update ?"));
    // The step was left at its default, so the line reads 0.05 together with the chosen shelf rule
    // and direction.
    QCOMPARE(rulesLineOf(prompts), QStringLiteral("Prices: shelf price to the 0.05 step, down"));
    // Today's rules go without saying.
    prompts.clear();
    window.cbPriceMode->setCurrentIndex(0);
    window.cbRounding->setCurrentIndex(0);
    prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(questionOf(prompts), QStringLiteral("Are you sure you want to proceed the update ?"));
    // Net, 0.05 and to the nearest together give no line. One departure is enough to bring it
    // back: a step of 0.10 does so in the test of the ending.
    QCOMPARE(rulesLineOf(prompts), QString());
}

void TestPricesGroup::fieldsEnabledWhereTheyAct_data() {
    QTest::addColumn<bool>("prices"); // "Remove old tax from selling price..." checked
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("enabled"); // of Round, Step, Direction, Ending: 1 or 0

    // Read digit by digit: Round, Step and Direction are on and Ending is off, as an ending
    // belongs to the shelf rule.
    QTest::newRow("net") << true << 0 << "1110";
    QTest::newRow("shelf") << true << 1 << "1111";
    // With the shelf prices kept there is nothing to round, but Round itself stays on so that the
    // operator can choose another rule.
    QTest::newRow("keep") << true << 2 << "1000";
    // The unchecked option disables the whole group box, and its children with it, even under the
    // shelf rule that would enable all four.
    QTest::newRow("prices not recomputed, shelf") << false << 1 << "0000";
}

void TestPricesGroup::fieldsEnabledWhereTheyAct() {
    QFETCH(bool, prices);
    QFETCH(int, mode);
    QFETCH(QString, enabled);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    Tfrm_Varnel8 window(prompts, dir.path());
    // From every other mode, so that the change of mode itself sets the fields.
    for (int from = 0; from < 3; ++from) {
        // Choosing the index a list already has signals no change, so a start from the same mode
        // would prove nothing. For mode 1 the starts are 0 and 2.
        if (from == mode)
            continue;
        // The option starts the opposite way too, so its own change is part of each pass.
        window.chkUpdSP->setChecked(!prices);
        window.cbPriceMode->setCurrentIndex(from);
        window.chkUpdSP->setChecked(prices);
        window.cbPriceMode->setCurrentIndex(mode);
        QString shown;
        for (QComboBox* box :
             {window.cbPriceMode, window.cbPriceStep, window.cbRounding, window.cbPriceEnding}) {
            shown += box->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            // A field's label goes grey with it.
            const auto labels = window.grpPrices->findChildren<QLabel*>();
            // Labels are matched to fields by their buddy, the widget their mnemonic leads to.
            for (QLabel* label : labels)
                if (label->buddy() == box)
                    QCOMPARE(label->isEnabled(), box->isEnabled());
        }
        QCOMPARE(shown, enabled);
    }
    // Loaded from Update.ini the same: KEEP opens with Step, Direction and Ending disabled.
    writeFile(QDir(dir.path()).filePath("Update.ini"),
              "[VARNEL8]\r\nPRICECHECK=1\r\nPRICEMODE=KEEP\r\n");
    // Here the constructor alone sets the fields, with no later change of mode to put them right.
    Tfrm_Varnel8 kept(prompts, dir.path());
    QVERIFY(kept.cbPriceMode->isEnabled() && !kept.cbPriceStep->isEnabled() &&
            !kept.cbRounding->isEnabled() && !kept.cbPriceEnding->isEnabled());
}

// The closed list shows the whole of whichever item is chosen, in its own font.
void TestPricesGroup::listsShowTheirItemsWhole() {
    QFETCH(int, generation);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    const auto window = windowOf(generation, prompts, dir.path());
    window->chkUpdSP->setChecked(true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (QComboBox* box :
         {window->cbPriceMode, window->cbRounding, window->cbPriceStep, window->cbPriceEnding}) {
        // A list reaching past the group's edge would be cut off there, however wide its own text
        // field is.
        QVERIFY(window->grpPrices->rect().contains(box->geometry()));
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            // The option is filled by hand because QComboBox keeps its own initStyleOption
            // protected.
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.currentText = box->currentText();
            // The text gets less than the list's width, since the frame and the arrow take their
            // share; the style says how much is left.
            const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxEditField, box);
            // Measured for each item in turn, so the longest one decides whether the list is wide
            // enough.
            const int needed = box->fontMetrics().horizontalAdvance(box->itemText(i));
            QVERIFY2(needed <= text.width(), qPrintable(QStringLiteral("%1: %2 > %3")
                                                            .arg(box->itemText(i))
                                                            .arg(needed)
                                                            .arg(text.width())));
        }
    }
}

void TestPricesGroup::endingLoadedSavedAndLeftOutWhereItDoesNotAct() {
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath("Update.ini");
    writeFile(ini, "[VARNEL7]\r\nPRICECHECK=1\r\nPRICEMODE=SHELF\r\nPRICEENDING=0.95\r\n");
    ScriptedPrompts prompts;
    Tfrm_Varnel7 window(prompts, dir.path());
    QCOMPARE(window.cbPriceEnding->currentText(), QStringLiteral("0.95"));
    QVERIFY(window.cbPriceEnding->isEnabled());

    // The net rule: the field keeps its text, greyed, and neither the save nor the
    // confirmation carries it.
    window.cbPriceMode->setCurrentIndex(0);
    // With the default 0.05 the net rule would have no line in the confirmation; 0.10 brings one,
    // so that the missing ending can be seen.
    window.cbPriceStep->setCurrentText(QStringLiteral("0.10"));
    window.btnSave->click();
    QCOMPARE(window.cbPriceEnding->currentText(), QStringLiteral("0.95"));
    // The key stays in the file with an empty value, although the field still shows 0.95.
    QVERIFY2(readFile(ini).contains("PRICEENDING=\r\n"), readFile(ini).constData());
    prompts.clear();
    prompts.answerConfirm(false);
    window.btnExecute->click();
    QCOMPARE(rulesLineOf(prompts),
             QStringLiteral("Prices: net price to the 0.10 step, to the nearest"));

    // Back to the shelf rule: saved again, and the confirmation names it.
    window.cbPriceMode->setCurrentIndex(1);
    window.cbPriceEnding->setCurrentText(QStringLiteral("0.99"));
    window.btnSave->click();
    QVERIFY2(readFile(ini).contains("PRICEENDING=0.99\r\n"), readFile(ini).constData());
    prompts.clear();
    prompts.answerConfirm(false);
    window.btnExecute->click();
    // The ending takes the step's place in the sentence, and the 0.10 set earlier comes back as
    // the step for prices under 1.00, which an ending of 0.99 does not govern.
    QCOMPARE(rulesLineOf(prompts),
             QStringLiteral("Prices: shelf price ending in 0.99, to the nearest (under 1.00: "
                            "to the 0.10 step)"));

    // A wrong ending is named after the nine checks.
    window.cbPriceEnding->setCurrentText(QStringLiteral("0,99"));
    prompts.clear();
    prompts.answerConfirm(true);
    window.btnExecute->click();
    // Step and direction are valid here, so the ending's message is the last one after those of
    // the nine checks.
    QCOMPARE(prompts.messages().last(),
             QStringLiteral("info: Ending must be empty or an amount from 0.00 to 0.99 with at "
                            "most two decimals, such as 0.99, 0.95 or 0.90, not \"0,99\""));
}

QTEST_MAIN(TestPricesGroup)
#include "test_pricesgroup.moc"
