// The review of a run's changes as the operator meets it: what it counts, what the table
// shows and in which order, and which keys save or discard.
#include "tests/gui/reviewfixture.h"
#include "windows/prompts.h"
#include "windows/reviewmodel.h"
#include "windows/reviewwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The texts of one column of the table, top to bottom, as shown.
QStringList column(const QTableView* table, int column) {
    // Goes through the view's own model, so the rows come in the order shown after a sort. A null
    // value reads as an empty text.
    QStringList texts;
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Clicks the middle of a heading as a mouse would, so that a test sorts the way the operator does.
// The window must be shown first, or the headings have no settled places.
void clickHeading(QTableView* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    // sectionViewportPosition allows for scrolling: a heading that starts at 100 and is 80 wide is
    // clicked at 140.
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    // A header is a scroll area, so its viewport is the widget that takes mouse events.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

} // namespace

// The tests build a change set with changeSet(), open a ReviewWindow on it and read its widgets
// back. The change set is declared before the window because the window is given a reference to
// it. Most tests wait until the window is exposed, since visibility and mouse positions mean
// nothing before; those about keys wait until it is active, since the focus needs that.
class TestReview : public QObject {
    Q_OBJECT

  private slots:
    void countsAndLabels_data();
    void countsAndLabels();
    void tableShowsPricesAlike();
    void amountsLineUpInTheirColumns();
    void sortsByClickedHeading_data();
    void sortsByClickedHeading();
    void selectionFollowsItsRowWhenSorted();
    void undoListsRowsLeftAlone();
    void answers_data();
    void answers();
    void qtPromptsAnswerFromTheWindow();
    void keyboardReachesTheButtons_data();
    void keyboardReachesTheButtons();
};

void TestReview::countsAndLabels_data() {
    QTest::addColumn<QString>("generation");
    QTest::addColumn<int>("taxMaster");
    QTest::addColumn<int>("taxGroup");
    QTest::addColumn<int>("taxInclusive");
    QTest::addColumn<int>("taxAmounts");
    QTest::addColumn<bool>("withPrices");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("labels"); // empty: the labels are not shown

    // The texts on either side of the arrows are the labelsBefore and labelsAfter that changeSet()
    // puts into the header.
    const QString labels = "Front POS labels (varnelpos.ini):\n"
                           "TAXABLE AMOUNT 1: S - 6% \u2192 S - 0%\n"
                           "TAX 1: Tax - 6% \u2192 Tax - 0%";
    // The six rows of kVarnel7Prices make these counts: B, a and A go down, the UTF-8 key stays at
    // 9.5, the Latin-1 key goes from 9 up to 9.5, and C, whose new price is null, counts as down.
    // That gives 1 up, 4 down and 1 unchanged.
    QTest::newRow("Varnel 7, both options")
        << "Varnel 7" << 1 << 0 << 0 << 2 << true
        << "Tax master rows: 1\n"
           "Tax-exclusive tax amounts: 2\n"
           "Repriced rows: 6 (price up: 1, down: 4, unchanged: 1)"
        << labels;
    // The count of 0 is still listed: with the tax rate option on, a step that changed nothing
    // keeps its line. The tax group and tax-inclusive lines appear for Varnel 8 and not for Varnel
    // 7.
    QTest::newRow("Varnel 8, both options")
        << "Varnel 8" << 1 << 1 << 3 << 0 << true
        << "Tax master rows: 1\n"
           "Tax group rows: 1\n"
           "Tax-inclusive flags: 3\n"
           "Tax-exclusive tax amounts: 0\n"
           "Repriced rows: 6 (price up: 1, down: 4, unchanged: 1)"
        << labels;
    // The fixture really adds each of the 1,234,567 rows, so this row is also the slow one. The
    // count is shown with commas between the thousands.
    QTest::newRow("Varnel 7, tax rate only, thousands")
        << "Varnel 7" << 1 << 0 << 0 << 1234567 << false
        << "Tax master rows: 1\n"
           "Tax-exclusive tax amounts: 1,234,567"
        << labels;
    // Without tax master rows changeSet() leaves updateTaxRate false, so the tax lines and the
    // labels drop out and the repriced rows stand alone.
    QTest::newRow("Varnel 8, prices only")
        << "Varnel 8" << 0 << 0 << 0 << 0 << true
        << "Repriced rows: 6 (price up: 1, down: 4, unchanged: 1)" << QString();
}

void TestReview::countsAndLabels() {
    QFETCH(QString, generation);
    QFETCH(int, taxMaster);
    QFETCH(int, taxGroup);
    QFETCH(int, taxInclusive);
    QFETCH(int, taxAmounts);
    QFETCH(bool, withPrices);
    QFETCH(QString, counts);
    QFETCH(QString, labels);

    QTemporaryDir dir;
    QList<Price> prices = withPrices ? kVarnel7Prices : QList<Price>();
    // Level 0 makes priceRow() key the row by item in Mas_Stock, the form for Varnel 8. The loop
    // changes this test's own copy, not the shared list.
    if (generation == QLatin1String("Varnel 8"))
        for (Price& price : prices)
            price.level = 0;
    const auto changes =
        changeSet(dir.path(), generation, {taxMaster, taxGroup, taxInclusive, taxAmounts}, prices);
    // The path is set although the window must not show it, so that the check of lblReport below
    // has something to catch.
    changes->header.reportPath = dir.filePath("reports/2026-12-15_221502_varnel7_SR_6-to-0.csv");
    ReviewWindow window(*changes);
    // A child of a window not yet shown reports isVisible() as false, so the visibility checks
    // below need this first.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Review the update"));
    // Put together from the header: the generation, the tax code, the tax column and the two
    // rates.
    QCOMPARE(window.lblHeading->text(), generation + ", tax code SR (M_TAX1): 6 % to 0 %");
    QCOMPARE(window.lblCounts->text(), counts);
    QCOMPARE(window.lblLabels->isVisible(), !labels.isEmpty());
    if (!labels.isEmpty())
        QCOMPARE(window.lblLabels->text(), labels);
    QCOMPARE(window.tblPrices->isVisible(), withPrices);
    // The report does not exist yet: the review names no file.
    QCOMPARE(window.lblReport->text(), QStringLiteral("A report will be written when you apply."));
    QVERIFY(window.lblReport->isVisible());
    QVERIFY(window.lblLocked->isVisible());
    QVERIFY(window.lblLocked->text().contains(
        "the database stays locked for other users' changes to these rows"));
    // Nothing was skipped in this change set, so the second table stays hidden;
    // undoListsRowsLeftAlone covers the other case.
    QVERIFY(!window.tblSkipped->isVisible());
    QCOMPARE(window.tblPrices->accessibleName(), QStringLiteral("Repriced rows"));
    QCOMPARE(window.btnApply->accessibleName(), QStringLiteral("Apply"));
    QCOMPARE(window.btnDiscard->accessibleName(), QStringLiteral("Discard"));
}

void TestReview::tableShowsPricesAlike() {
    QTemporaryDir dir;
    // Both change sets live until the test ends, so each gets a folder of its own.
    const auto varnel7 = changeSet(dir.path() + "/7", "Varnel 7", {1, 0, 0, 1}, kVarnel7Prices);
    ReviewWindow window(*varnel7);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTableView* table = window.tblPrices;
    QCOMPARE(table->model()->headerData(ReviewModel::Key, Qt::Horizontal).toString(), "PLU");
    QVERIFY(!table->isColumnHidden(ReviewModel::Level));
    // In the order the run wrote them; the CHAR key's padding is not shown; a key that is not
    // UTF-8 shows one character per byte.
    QCOMPARE(column(table, ReviewModel::Key),
             QStringList({"B", "a", "A", "\u00E9t\u00E9", "C", "\u00E9t\u00E9"}));
    QCOMPARE(column(table, ReviewModel::Level), QStringList({"1", "1", "2", "1", "3", "1"}));
    // Two decimals, as on Varnel 8 below; the stored text in the tooltip.
    QCOMPARE(column(table, ReviewModel::OldPrice),
             QStringList({"10.60", "10.00", "106.00", "9.50", "12.00", "9.00"}));
    // C's new price is null and shows as an empty cell, not as 0.00.
    QCOMPARE(column(table, ReviewModel::NewPrice),
             QStringList({"10.00", "9.50", "100.00", "9.50", "", "9.50"}));
    QCOMPARE(column(table, ReviewModel::OldTax),
             QStringList({"0.60", "0.57", "6.00", "0.54", "0.68", "0.51"}));
    QCOMPARE(column(table, ReviewModel::NewTax),
             QStringList({"0.00", "0.00", "0.00", "0.00", "", "0.00"}));
    // The tooltip keeps all the digits the database gave, so the rounding for display hides
    // nothing from the operator.
    QCOMPARE(table->model()->index(0, ReviewModel::OldPrice).data(Qt::ToolTipRole).toString(),
             QStringLiteral("10.6000"));

    // Varnel 8 keys its rows by the item alone; its DOUBLE prices show with the same decimals
    // as Varnel 7's NUMERIC ones, more only where the value has them.
    const Price item{"ITEM1", 0, "10.9", "3.8", "0.6169811320754", "0"};
    const auto varnel8 = changeSet(dir.path() + "/8", "Varnel 8", {}, {item});
    ReviewWindow window8(*varnel8);
    window8.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window8));
    QCOMPARE(window8.tblPrices->model()->headerData(ReviewModel::Key, Qt::Horizontal).toString(),
             "Item");
    QVERIFY(window8.tblPrices->isColumnHidden(ReviewModel::Level));
    // 0.6169811320754 rounds to 0.6170 at four decimals, and the closing zero stays.
    QCOMPARE(column(window8.tblPrices, ReviewModel::OldTax), QStringList({"0.6170"}));
    // 3.8 is filled up to two decimals, as is the 0 of the new tax below: 3.80 and 0.00.
    QCOMPARE(column(window8.tblPrices, ReviewModel::NewPrice), QStringList({"3.80"}));
    QCOMPARE(column(window8.tblPrices, ReviewModel::NewTax), QStringList({"0.00"}));
    QCOMPARE(
        window8.tblPrices->model()->index(0, ReviewModel::OldTax).data(Qt::ToolTipRole).toString(),
        QStringLiteral("0.6169811320754"));
}

// Each amount column shows every row with the decimals the most precise of its rows needs,
// right-aligned, so that the points line up; each column on its own.
void TestReview::amountsLineUpInTheirColumns() {
    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 8", {},
                                   {{"A", 0, "10.9", "10.725", "0.6169811320754", "0"},
                                    {"B", 0, "3.8", "3.8", "0.2", "0.25"},
                                    {"C", 0, "1234.5", "1164.6", "69.87", "0"}});
    ReviewWindow window(*changes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTableView* table = window.tblPrices;
    // No old price needs more than one decimal, so the column keeps the least, two: 3.8 shows as
    // 3.80.
    QCOMPARE(column(table, ReviewModel::OldPrice), QStringList({"10.90", "3.80", "1234.50"}));
    // 10.725 needs three decimals, so its neighbours get three as well: 3.8 becomes 3.800 and
    // 1164.6 becomes 1164.600.
    QCOMPARE(column(table, ReviewModel::NewPrice), QStringList({"10.725", "3.800", "1164.600"}));
    // The long value of the first row shows with four decimals, and 69.87 follows it as 69.8700.
    QCOMPARE(column(table, ReviewModel::OldTax), QStringList({"0.6170", "0.2000", "69.8700"}));
    // 0.25 needs two, so this column stays at two although the one beside it has four.
    QCOMPARE(column(table, ReviewModel::NewTax), QStringList({"0.00", "0.25", "0.00"}));
    for (int amount :
         {ReviewModel::OldPrice, ReviewModel::NewPrice, ReviewModel::OldTax, ReviewModel::NewTax})
        QCOMPARE(table->model()->index(1, amount).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    // Sorted, the rows keep their column's decimals.
    const_cast<QTableView*>(table)->sortByColumn(ReviewModel::NewPrice, Qt::AscendingOrder);
    // The order is by number: as texts, "10.725" would come before "3.800".
    QCOMPARE(column(table, ReviewModel::NewPrice), QStringList({"3.800", "10.725", "1164.600"}));
}

// The keys expected are those of kVarnel7Prices. Its two accented keys differ in bytes but show
// the same text, so a row of this table cannot tell which of the two comes first.
void TestReview::sortsByClickedHeading_data() {
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("keys"); // the key column, top to bottom

    // Nulls first; 9.5 before 10 before 100; equal prices in the order written.
    QTest::newRow("new price, ascending")
        << int(ReviewModel::NewPrice) << 1
        << QStringList({"C", "a", "\u00E9t\u00E9", "\u00E9t\u00E9", "B", "A"});
    // Not the ascending order turned round: the three rows at 9.5 stay in the order written, a
    // first, while the null moves to the end.
    QTest::newRow("new price, descending")
        << int(ReviewModel::NewPrice) << 2
        << QStringList({"A", "B", "a", "\u00E9t\u00E9", "\u00E9t\u00E9", "C"});
    // By value the rows run 9.0, 9.5, 10, 10.6, 12, 106. As texts, "106.0000" would come before
    // "12.0000" and both before "9.0000".
    QTest::newRow("old price, ascending")
        << int(ReviewModel::OldPrice) << 1
        << QStringList({"\u00E9t\u00E9", "\u00E9t\u00E9", "a", "B", "C", "A"});
    // The sort goes round in three steps, ascending, descending and none, so the operator can
    // always get back to the run's own order.
    QTest::newRow("third click: order written")
        << int(ReviewModel::OldPrice) << 3
        << QStringList({"B", "a", "A", "\u00E9t\u00E9", "C", "\u00E9t\u00E9"});
    // Keys by their bytes: capitals before small letters, UTF-8 (0xC3) before Latin-1 (0xE9).
    QTest::newRow("key, ascending")
        << int(ReviewModel::Key) << 1
        << QStringList({"A", "B", "C", "a", "\u00E9t\u00E9", "\u00E9t\u00E9"});
    // Four rows share level 1 and keep the order written; A with 2 and C with 3 follow.
    QTest::newRow("level, ascending")
        << int(ReviewModel::Level) << 1
        << QStringList({"B", "a", "\u00E9t\u00E9", "\u00E9t\u00E9", "A", "C"});
    // From 6.00 for A through 0.68, 0.60, 0.57 and 0.54 down to 0.51.
    QTest::newRow("old tax amount, descending")
        << int(ReviewModel::OldTax) << 2
        << QStringList({"A", "C", "B", "a", "\u00E9t\u00E9", "\u00E9t\u00E9"});
}

void TestReview::sortsByClickedHeading() {
    QFETCH(int, heading);
    QFETCH(int, clicks);
    QFETCH(QStringList, keys);

    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 7", {}, kVarnel7Prices);
    ReviewWindow window(*changes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The clicks go to the same heading, one after another, so their number decides the direction.
    for (int i = 0; i < clicks; ++i)
        clickHeading(window.tblPrices, heading);
    QCOMPARE(column(window.tblPrices, ReviewModel::Key), keys);
    // The rows move whole: each key keeps its own prices.
    const QStringList oldPrices = column(window.tblPrices, ReviewModel::OldPrice);
    const QStringList shownKeys = column(window.tblPrices, ReviewModel::Key);
    // A and C are looked up because each appears once; indexOf would find just the first of the
    // two accented keys.
    QCOMPARE(oldPrices.at(shownKeys.indexOf("A")), QStringLiteral("106.00"));
    QCOMPARE(oldPrices.at(shownKeys.indexOf("C")), QStringLiteral("12.00"));
}

void TestReview::selectionFollowsItsRowWhenSorted() {
    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 7", {}, kVarnel7Prices);
    ReviewWindow window(*changes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.tblPrices;
    // Row 2 is counted in the order written, before any click.
    table->setCurrentIndex(table->model()->index(2, ReviewModel::NewPrice)); // "A", 100.00
    clickHeading(table, ReviewModel::NewPrice);
    // 100.00 is the highest new price, so ascending puts A on the last of the six rows; the
    // current index has to move there with it, or the operator would be looking at another row.
    QCOMPARE(table->currentIndex().row(), 5);
    QCOMPARE(table->currentIndex().siblingAtColumn(ReviewModel::Key).data().toString(), "A");
    // selectedRows() lists a row only when all its columns are selected, so this also proves that
    // the selection covers whole rows.
    QCOMPARE(table->selectionModel()->selectedRows(ReviewModel::Key).value(0).data().toString(),
             "A");
    clickHeading(table, ReviewModel::NewPrice);
    // Descending brings the same row to the top.
    QCOMPARE(table->currentIndex().row(), 0);
    QCOMPARE(table->currentIndex().siblingAtColumn(ReviewModel::Key).data().toString(), "A");
}

void TestReview::undoListsRowsLeftAlone() {
    QTemporaryDir dir;
    // The first two rows, B and a, are the ones the undo does reprice.
    const auto changes = changeSet(dir.path(), "Varnel 7", {1, 0, 0, 0}, kVarnel7Prices.mid(0, 2));
    // Has to be set before the window is made, as do the rates and the skipped rows below; the
    // heading expected depends on it.
    changes->header.kind = "undo";
    // An undo's header carries the rates the way it goes: the run's new rate back to its old.
    changes->header.oldRate = 0;
    // With the rates swapped the heading reads "0 % back to 6 %".
    changes->header.newRate = 6;
    // A full path goes in, and the heading is expected to show the file name alone.
    changes->header.undoneReport = dir.filePath("reports/2026-12-15_221502_varnel7_SR_6-to-0.csv");
    // The key is padded like a CHAR column's value and has to show as "ITEM9", without its blanks.
    changes->addSkipped(priceRow({"ITEM9               ", 2, "10.0000", "9.0000", "0", "0"}),
                        "M_Price is 12.0000, the run left 9.0000");
    // A skipped row of another table, with no column changes and no level: the list must take it
    // and leave the level blank.
    changes->addSkipped(row(ChangeStep::TaxMaster, "Mas_Tax", {{"M_Tax_Code", "ZR"}}, {}),
                        "row deleted");
    ReviewWindow window(*changes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Review the update"));
    QCOMPARE(window.lblHeading->text(),
             "Undo of the run in 2026-12-15_221502_varnel7_SR_6-to-0.csv\n"
             "Varnel 7, tax code SR (M_TAX1): 0 % back to 6 %");
    QVERIFY(window.lblSkipped->isVisible());
    // The count covers both tables, one price row and one tax master row.
    QCOMPARE(window.lblSkipped->text(), "Rows changed since the run, left alone: 2");
    QVERIFY(window.tblSkipped->isVisible());
    QCOMPARE(window.tblSkipped->accessibleName(), QStringLiteral("Rows left alone"));
    QCOMPARE(column(window.tblSkipped, SkippedRowsModel::Table),
             QStringList({"Mas_Stock_Price", "Mas_Tax"}));
    QCOMPARE(column(window.tblSkipped, SkippedRowsModel::Key), QStringList({"ITEM9", "ZR"}));
    QCOMPARE(column(window.tblSkipped, SkippedRowsModel::Level), QStringList({"2", ""}));
    QCOMPARE(column(window.tblSkipped, SkippedRowsModel::Why),
             QStringList({"M_Price is 12.0000, the run left 9.0000", "row deleted"}));
    // The skipped ITEM9 is a price row too, but it must not turn up among the repriced ones.
    QCOMPARE(column(window.tblPrices, ReviewModel::Key), QStringList({"B", "a"}));
}

void TestReview::answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Apply clicked") << "apply" << int(QDialog::Accepted);
    QTest::newRow("Discard clicked") << "discard" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    QTest::newRow("Enter on the focused Apply") << "enter on apply" << int(QDialog::Accepted);
    QTest::newRow("Space on the focused Apply") << "space on apply" << int(QDialog::Accepted);
    // The texts in "how" are taken apart in answers(): the last word names the button and the
    // first one the key.
    QTest::newRow("Enter on the focused Discard") << "enter on discard" << int(QDialog::Rejected);
}

void TestReview::answers() {
    QFETCH(QString, how);
    QFETCH(int, result);

    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 7", {1, 0, 0, 1}, kVarnel7Prices);
    ReviewWindow window(*changes);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // QDialog presses its default button on Enter wherever the focus is, and an autoDefault button
    // becomes the default when the focus reaches it. With either set, Enter in the table could
    // save the changes.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));

    // Enter in the table, where the focus starts, presses nothing.
    QCOMPARE(QApplication::focusWidget(), window.tblPrices);
    QTest::keyClick(window.tblPrices, Qt::Key_Return);
    // The keypad's Enter has a key code of its own, so it is tried apart from Return.
    QTest::keyClick(window.tblPrices, Qt::Key_Enter, Qt::KeypadModifier);
    // Still open, so neither key has accepted or rejected the review.
    QVERIFY(window.isVisible());

    if (how == "apply") {
        window.btnApply->click();
    } else if (how == "discard") {
        window.btnDiscard->click();
    } else if (how == "escape") {
        QTest::keyClick(window.tblPrices, Qt::Key_Escape);
    } else if (how == "close") {
        // QDialog treats closing as a rejection, so the close box discards.
        window.close();
    } else {
        QPushButton* button = how.endsWith("apply") ? window.btnApply : window.btnDiscard;
        button->setFocus();
        QTest::keyClick(button, how.startsWith("enter") ? Qt::Key_Return : Qt::Key_Space);
    }
    // Rejected is 0, which is also the result of a dialog nobody has answered; that the window is
    // gone tells a real discard from no answer.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), result);
}

void TestReview::qtPromptsAnswerFromTheWindow() {
    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 8", {1, 1, 0, 0}, {});
    QtPrompts prompts;
    for (const char* button : {"btnApply", "btnDiscard"}) {
        QString title;
        // Queued before review() is called, because that call returns only when the window is
        // answered. The locals captured live until then.
        QTimer::singleShot(0, [&title, button] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            title = modal->windowTitle();
            modal->findChild<QPushButton*>(button)->click();
        });
        // Apply alone must give true. qstrcmp compares the names' characters, where == would
        // compare two pointers.
        QCOMPARE(prompts.review(*changes, {}), qstrcmp(button, "btnApply") == 0);
        QCOMPARE(title, QStringLiteral("Review the update"));
    }
}

void TestReview::keyboardReachesTheButtons_data() {
    QTest::addColumn<QString>("keys"); // typed from the table, where the focus starts
    QTest::addColumn<QString>("focused");
    // Accepted is 1 and Rejected 0, so -1 cannot be mistaken for an answer. Rows that close the
    // window leave "focused" empty, as it is not looked at then.
    QTest::addColumn<int>("result"); // -1: still open
    QTest::newRow("Tab reaches Apply") << "tab"
                                       << "btnApply" << -1;
    QTest::newRow("Tab, Tab reaches Discard") << "tab tab"
                                              << "btnDiscard" << -1;
    // Shift+Tab must lead out of the buttons the way Tab led in, so the operator can return to the
    // rows without the mouse.
    QTest::newRow("Shift+Tab from Apply: back to the table") << "tab backtab"
                                                             << "tblPrices" << -1;
    QTest::newRow("Tab, Enter applies") << "tab enter"
                                        << "" << int(QDialog::Accepted);
    QTest::newRow("Tab, Tab, Enter discards") << "tab tab enter"
                                              << "" << int(QDialog::Rejected);
    QTest::newRow("Alt+A applies") << "alt+a"
                                   << "" << int(QDialog::Accepted);
    QTest::newRow("Alt+D discards") << "alt+d"
                                    << "" << int(QDialog::Rejected);
    // The order is table, Apply, Discard, Price list: the extra button comes after the two that
    // answer.
    QTest::newRow("Tab, Tab, Tab reaches Price list") << "tab tab tab"
                                                      << "btnPriceList" << -1;
}

void TestReview::keyboardReachesTheButtons() {
    QFETCH(QString, keys);
    QFETCH(QString, focused);
    QFETCH(int, result);

    QTemporaryDir dir;
    const auto changes = changeSet(dir.path(), "Varnel 7", {1, 0, 0, 1}, kVarnel7Prices);
    ReviewWindow window(*changes, nullptr, [] {}); // "Price list..." shown, after the two
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.tblPrices);
    for (const QString& key : keys.split(QLatin1Char(' '))) {
        // Read anew for each key, as the key before may have moved the focus: in "tab tab enter"
        // the Enter goes to Discard, not to the table.
        QWidget* target = QApplication::focusWidget();
        if (key == "tab")
            QTest::keyClick(target, Qt::Key_Tab);
        else if (key == "backtab")
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (key == "enter")
            QTest::keyClick(target, Qt::Key_Return);
        else // through the window, as the platform delivers it: shortcuts are looked up there
            QTest::keyClick(window.windowHandle(), key.back() == 'a' ? Qt::Key_A : Qt::Key_D,
                            Qt::AltModifier);
    }
    // For a window that stays open the focus is checked; for one that closes, its result.
    if (result < 0) {
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    } else {
        // A mnemonic presses its button as a click the eye can see, a moment later.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(window.result(), result);
    }
    // Checked again after the keys, because the focus passing over a button is what could have
    // made it the default.
    QVERIFY(!window.btnApply->isDefault());
}

QTEST_MAIN(TestReview)
#include "test_review.moc"
