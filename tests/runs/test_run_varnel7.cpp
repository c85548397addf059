// The Varnel 7 update run, end to end through its window on a real embedded database.
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// ABC001 at 10.60 is the worked example; OFF001 is inactive, EXC001 tax-exclusive.
const QList<QByteArray> shop = shops::workedExample(Schema::Varnel7);

// The tests read these columns by index: 3 is the tax rate, 4 the tax amount, 6 the price. The
// ORDER BY fixes the rows too, so with the shop above row 0 is ABC001, 1 EXC001, 2 OFF001 and 3
// ZR0001. A new column or item shifts the numbers used in options().
const QByteArray prices = "SELECT M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_TAX_RATE, M_TAX_AMT, "
                          "M_SUBTOTAL, M_PRICE, M_PROFIT, M_MARKUP, M_MARKDOWN, M_DISCAMT, "
                          "M_DISCPERC, M_DISCAMT2, M_DISCPERC2 FROM Mas_Stock_Price "
                          "ORDER BY M_PLULINKID, M_LEVEL";
// Index 2 is the rate. Sorting by code puts SR before ZR, so first() on the result is the tax
// under change.
const QByteArray taxes = "SELECT M_TAX_CODE, M_DESC, M_RATE, M_STATUS FROM Mas_Tax ORDER BY 1";

// Puts both tables the run updates into one text, so that failures() can compare the database
// before and after a run with a single QCOMPARE.
QByteArray snapshot(const BackOffice& office) {
    return rowsText(office.query(taxes)) + rowsText(office.query(prices));
}

// Compared character for character with what the run sends, including the two spaces before the
// last WHERE. The M_ACTIVE condition is there because the worked example ticks the active filter;
// without it the join ends in M_TAX1='T' and one space.
const QByteArray selectionText =
    "SELECT Mas_Stock_Price.M_PLULINKID, Mas_Stock_Price.M_Level, Mas_Stock_Price.M_Price, "
    "Mas_Stock_Price.M_DISCPRICE, Mas_Stock_Price.M_DISCPRICE2, Mas_Stock.M_UnitCost FROM "
    "Mas_Stock_Price INNER JOIN Mas_Stock ON Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID "
    "AND Mas_Stock.M_TAX1='T' AND Mas_Stock.M_ACTIVE = 'T'  WHERE Mas_Stock_Price.M_TAX_INCLUSIVE "
    "= 'T'";

// The row statement the run sent for one key.
QByteArray statementFor(const BackOffice& office, const QByteArray& key) {
    // The match is on the end of the statement, where a row statement names its key, so the tax
    // statements and the selection never match. The key goes in as given: one holding a quote
    // would have to be passed with the quote doubled, as it stands in the SQL.
    for (const QByteArray& statement : office.statements)
        if (statement.endsWith("AND M_PLULINKID = '" + key + "'"))
            return statement;
    // An empty result means that no row statement was sent for the key, which is how a test shows
    // that an item was left out.
    return {};
}

// Compared as a whole list, so a run that shows one more headline, before or after this one, fails
// the test.
const QStringList completed = {"info: Update Completed"};

} // namespace

// Each slot builds its own BackOffice, so no test sees the database, files or prompts of another.
// A slot ending in _data feeds the slot of the same name, which Qt Test calls once for each row.
class TestRunVarnel7 : public QObject {
    Q_OBJECT
  private slots:
    void workedExample();
    void options_data();
    void options();
    void activeFilterOffRepricesInactiveItems();
    void figures_data();
    void figures();
    void quotesInTaxCodeAndKey();
    void emptySelectionKeepsProgressMaximum();
    void failures_data();
    void failures();
    void thousandsOfRows();
    void noRunInsideARun();
};

void TestRunVarnel7::workedExample() {
    BackOffice office(Schema::Varnel7, shop);
    // With this ticked the inactive OFF001 drops out of the selection, which leaves ABC001 as the
    // only item to reprice.
    office.window->chkUpdActiveItem->setChecked(true);
    office.execute();

    // Asked once, at connect time, naming the database file and the generation's user.
    QCOMPARE(office.prompts.shown().at(1),
             (ScriptedPrompts::Shown{"password", office.databaseFile, "qordba"}));
    QCOMPARE(office.prompts.headlines(), completed);
    // The order is part of the check: tax master, tax amounts of the tax-exclusive prices,
    // selection, then one statement per selected row. For ABC001, 10.60 / 1.06 gives a net of 10,
    // and at rate 0 the price is the net. A profit of 3 is 30.00 % of 10 and 42.86 % of a cost of
    // 7.
    QCOMPARE(office.statements,
             QByteArrayList({
                 "UPDATE Mas_Tax set M_rate = 0, M_Desc = replace (M_Desc,  '6', '0'), M_Status = "
                 "overlay(m_status placing '0' from 7) WHERE M_Tax_Code = 'SR'",
                 "UPDATE Mas_Stock_Price SET M_Tax_Rate = 0, M_Tax_Amt = M_Price *0 WHERE "
                 "M_PLULINKID IN (SELECT M_PLULINKID FROM Mas_Stock  WHERE M_TAX1='T') AND "
                 "M_TAX_INCLUSIVE = 'F'",
                 selectionText,
                 "UPDATE Mas_Stock_Price SET M_Tax_Rate = 0, M_Tax_Amt = 0, M_SubTotal = 10, "
                 "M_Price = 10, M_Profit = 3, M_MarkUp = 42.86, M_MarkDown = 30.00, M_Discamt = "
                 "0.5, M_DISCPERC = 5.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00 WHERE M_LEVEL = "
                 "'1'AND M_PLULINKID = 'ABC001'",
             }));
    // The 6 of "GST @ 6%" is its seventh character, which is what the overlay from 7 replaces. ZR
    // stays as it was because the statement is bound to the code SR.
    QCOMPARE(rowsText(office.query(taxes)), QByteArray("SR | SR 0% | 0.0000 | GST @ 0%\n"
                                                       "ZR | ZR 0% | 0.0000 | GST @ 0%\n"));
    // Three rows show what the row statements must not touch. EXC001 gets only a new rate and
    // amount, from the second tax statement, and its other figures stay null. OFF001 keeps 6 and
    // 0.30, being inactive, and ZR0001 is not of the tax column.
    QCOMPARE(rowsText(office.query(prices)),
             QByteArray("ABC001 | 1 | T | 0.0000 | 0.0000 | 10.0000 | 10.0000 | 3.0000 | 42.86 | "
                        "30.00 | 0.5000 | 5.00 | 0.0000 | 0.00\n"
                        "EXC001 | 1 | F | 0.0000 | 0.0000 | <null> | 2.5000 | <null> | <null> | "
                        "<null> | <null> | <null> | <null> | <null>\n"
                        "OFF001 | 1 | T | 6.0000 | 0.3000 | <null> | 5.3000 | <null> | <null> | "
                        "<null> | <null> | <null> | <null> | <null>\n"
                        "ZR0001 | 1 | T | 0.0000 | 0.0000 | <null> | 21.0000 | <null> | <null> | "
                        "<null> | <null> | <null> | <null> | <null>\n"));
    // Starting from the default text and replacing just the two rates proves that the rest of the
    // labels file is kept byte for byte.
    QCOMPARE(office.labels(), QByteArray(BackOffice::defaultLabels)
                                  .replace("S - 6%", "S - 0%")
                                  .replace("Tax - 6%", "Tax - 0%"));
    // After a completed run the bar goes back to 0 but keeps its maximum, here the one row
    // selected.
    QCOMPARE(office.window->ProgressBar1->value(), 0);
    QCOMPARE(office.window->ProgressBar1->maximum(), 1);
    QVERIFY(!office.window->database().connected());
    QVERIFY(office.updateIni().contains("[VARNEL7]\r\nFRONTPOS=" + office.frontPosFolder.toUtf8() +
                                        "\r\nDB_PATH="));
    // Searches the whole text, so any key that ends in TAX would fail this as well.
    QVERIFY(!office.updateIni().contains("TAX="));
}

void TestRunVarnel7::options_data() {
    QTest::addColumn<bool>("updateRate");
    QTest::addColumn<bool>("updatePrices");
    // The rate alone sends the tax master and the tax amount statements. The prices alone send the
    // selection and the rows of ABC001 and OFF001, since the active filter is not ticked here.
    QTest::addColumn<int>("statementCount");
    QTest::newRow("neither") << false << false << 0;
    QTest::newRow("tax rate only") << true << false << 2;
    QTest::newRow("selling prices only") << false << true << 3; // selection and two rows
}

void TestRunVarnel7::options() {
    QFETCH(bool, updateRate);
    QFETCH(bool, updatePrices);
    QFETCH(int, statementCount);
    BackOffice office(Schema::Varnel7, shop);
    office.window->chkUpdRate->setChecked(updateRate);
    office.window->chkUpdSP->setChecked(updatePrices);
    // Read before the run, because with both options off the whole table must come back unchanged.
    const QList<QByteArrayList> before = office.query(prices);
    office.execute();

    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(office.statements.size(), statementCount);
    // The labels belong to the rate option: they differ from the default exactly when it is on,
    // whatever the price option says.
    QCOMPARE(office.labels() == BackOffice::defaultLabels, !updateRate);
    QCOMPARE(office.query(taxes).first().at(2), updateRate ? QByteArray("0.0000") : "6.0000");
    const QList<QByteArrayList> after = office.query(prices);
    // Row 1 is EXC001, whose amount of 0.15 is 6 % of 2.50. It follows the rate option, as the tax
    // amount statement sets it and not a row statement.
    QCOMPARE(after[1].at(4), updateRate ? QByteArray("0.0000") : "0.1500"); // tax-exclusive
    QCOMPARE(after[0].at(6), updatePrices ? QByteArray("10.0000") : "10.6000");
    QCOMPARE(after[2].at(6), updatePrices ? QByteArray("5.0000") : "5.3000"); // inactive too
    // The rate stored with a tax-inclusive price moves together with that price, so it follows the
    // price option and not the rate option.
    QCOMPARE(after[0].at(3), updatePrices ? QByteArray("0.0000") : "6.0000");
    QVERIFY(!office.window->database().connected());
    if (!updateRate && !updatePrices)
        QCOMPARE(after, before);
}

void TestRunVarnel7::activeFilterOffRepricesInactiveItems() {
    BackOffice office(Schema::Varnel7, shop);
    // With the rate option off no tax statement is sent, so the first statement is the selection
    // that the next check reads.
    office.window->chkUpdRate->setChecked(false);
    office.execute();
    QVERIFY(office.statements.first().contains("AND Mas_Stock.M_TAX1='T' WHERE"));
    QVERIFY(!statementFor(office, "OFF001").isEmpty());
    QVERIFY(statementFor(office, "ZR0001").isEmpty()); // not of the tax column
    QVERIFY(statementFor(office, "EXC001").isEmpty()); // tax-exclusive
    // ABC001 and OFF001 are the two rows selected.
    QCOMPARE(office.window->ProgressBar1->maximum(), 2);
}

void TestRunVarnel7::figures_data() {
    // The values are pieces of SQL text that figures() pastes into its INSERT, which is why a
    // missing price is the word NULL. The expected assignments are exact text too, with the tail
    // that subtracting doubles leaves: 10.8 - 10 prints as 0.800000000000001.
    QTest::addColumn<QByteArray>("oldRate");
    QTest::addColumn<QByteArray>("newRate");
    QTest::addColumn<QByteArray>("price");
    QTest::addColumn<QByteArray>("disc1");
    QTest::addColumn<QByteArray>("disc2");
    QTest::addColumn<QByteArray>("cost");
    QTest::addColumn<QByteArray>("assignments");
    // 10.60 / 1.06 = 10 net, and 10 * 1.08 = 10.8. Profit is taken on the net, 10 - 7 = 3, so the
    // new rate does not change it.
    QTest::newRow("new rate 8 on a net of 10")
        << QByteArray("6") << QByteArray("8") << QByteArray("10.60") << QByteArray("NULL")
        << QByteArray("NULL") << QByteArray("7")
        << QByteArray("M_Tax_Rate = 8, M_Tax_Amt = 0.800000000000001, M_SubTotal = 10, M_Price = "
                      "10.8, M_Profit = 3, M_MarkUp = 42.86, M_MarkDown = 30.00, M_Discamt = 0, "
                      "M_DISCPERC = 0.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // The discount price is set against the new net as it stands, without taking tax out of it: 10
    // - 9.54 = 0.46, or 4.60 %. A second discount price of -1 gives the same zeros as NULL. Cost 0
    // gives a markup of 100.00 and a markdown of 0.00 instead of a division.
    QTest::newRow("discount price 9.54 on a net of 10")
        << QByteArray("6") << QByteArray("0") << QByteArray("10.60") << QByteArray("9.54")
        << QByteArray("-1") << QByteArray("0")
        << QByteArray("M_Tax_Rate = 0, M_Tax_Amt = 0, M_SubTotal = 10, M_Price = 10, M_Profit = "
                      "10, M_MarkUp = 100.00, M_MarkDown = 0.00, M_Discamt = 0.460000000000001, "
                      "M_DISCPERC = 4.60, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // A loss keeps its sign in profit and markup, -2 / 12 = -16.67 %, but the markdown is 0.00 and
    // not -20.00.
    QTest::newRow("cost 12 on a net of 10")
        << QByteArray("6") << QByteArray("0") << QByteArray("10.60") << QByteArray("NULL")
        << QByteArray("NULL") << QByteArray("12")
        << QByteArray("M_Tax_Rate = 0, M_Tax_Amt = 0, M_SubTotal = 10, M_Price = 10, M_Profit = "
                      "-2, M_MarkUp = -16.67, M_MarkDown = 0.00, M_Discamt = 0, M_DISCPERC = "
                      "0.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // With a net of 0 the discount amount is still worked out, 0 - 9.5 = -9.5, while its
    // percentage is 0.00 as there is nothing to divide by. A null cost counts as 0.
    QTest::newRow("price 0 with a discount price")
        << QByteArray("6") << QByteArray("0") << QByteArray("0") << QByteArray("9.5")
        << QByteArray("NULL") << QByteArray("NULL")
        << QByteArray("M_Tax_Rate = 0, M_Tax_Amt = 0, M_SubTotal = 0, M_Price = 0, M_Profit = 0, "
                      "M_MarkUp = 100.00, M_MarkDown = 0.00, M_Discamt = -9.5, M_DISCPERC = 0.00, "
                      "M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // The sign is carried through: -5.30 / 1.06 = -5 net, and less the cost of 1 the profit is -6,
    // a markup of -600.00.
    QTest::newRow("negative price, null discounts")
        << QByteArray("6") << QByteArray("6") << QByteArray("-5.30") << QByteArray("NULL")
        << QByteArray("NULL") << QByteArray("1")
        << QByteArray(
               "M_Tax_Rate = 6, M_Tax_Amt = -0.300000000000001, M_SubTotal = -5, M_Price = -5.3, "
               "M_Profit = -6, M_MarkUp = -600.00, M_MarkDown = 0.00, M_Discamt = 0, "
               "M_DISCPERC = 0.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // The net is 10.67 / 1.06 = 10.066, brought to 10.05. Tax then goes on top, 10.05 * 1.06 =
    // 10.653, and that price is not brought to a step again. So a run with equal rates can still
    // change a price.
    QTest::newRow("equal rates bring the net to the step")
        << QByteArray("6") << QByteArray("6") << QByteArray("10.67") << QByteArray("NULL")
        << QByteArray("NULL") << QByteArray("0")
        << QByteArray("M_Tax_Rate = 6, M_Tax_Amt = 0.603, M_SubTotal = 10.05, M_Price = 10.653, "
                      "M_Profit = 10.05, M_MarkUp = 100.00, M_MarkDown = 0.00, M_Discamt = 0, "
                      "M_DISCPERC = 0.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
    // The leading zero does not matter: 06 counts as 6 and the net is 10. At 150 the tax, 15, is
    // larger than the net and the price is 25.
    QTest::newRow("rate 150, typed 06 as old rate")
        << QByteArray("06") << QByteArray("150") << QByteArray("10.60") << QByteArray("NULL")
        << QByteArray("NULL") << QByteArray("0")
        << QByteArray("M_Tax_Rate = 150, M_Tax_Amt = 15, M_SubTotal = 10, M_Price = 25, "
                      "M_Profit = 10, M_MarkUp = 100.00, M_MarkDown = 0.00, M_Discamt = 0, "
                      "M_DISCPERC = 0.00, M_Discamt2 = 0, M_DISCPERC2 = 0.00");
}

void TestRunVarnel7::figures() {
    QFETCH(QByteArray, oldRate);
    QFETCH(QByteArray, newRate);
    QFETCH(QByteArray, price);
    QFETCH(QByteArray, disc1);
    QFETCH(QByteArray, disc2);
    QFETCH(QByteArray, cost);
    QFETCH(QByteArray, assignments);
    // One item with one price at level 2, so that the level in the WHERE clause is seen to come
    // from the row. There is no tax master row, which the run does not need with the rate option
    // off.
    BackOffice office(
        Schema::Varnel7,
        {"INSERT INTO Mas_Stock VALUES ('K1', 'Item', 'T', 'F', 'F', 'F', 'T', " + cost + ")",
         "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, "
         "M_Price, M_DISCPRICE, M_DISCPRICE2) VALUES ('K1', 2, 'T', " +
             price + ", " + disc1 + ", " + disc2 + ")"});
    office.window->chkUpdRate->setChecked(false);
    office.window->edOldRate->setText(QString::fromLatin1(oldRate));
    office.window->edNewRate->setText(QString::fromLatin1(newRate));
    // Equal rates make the run ask before it goes on, so the answer has to be scripted before
    // execute(). toInt reads whole numbers only, which is what the rows above use.
    if (oldRate.toInt() == newRate.toInt())
        office.prompts.answerAsk(true); // prices only brought to the step again: go on
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    // The missing space between '2' and AND is part of the statement the run sends; SQL accepts it
    // because the closing quote ends the value.
    QCOMPARE(statementFor(office, "K1"), "UPDATE Mas_Stock_Price SET " + assignments +
                                             " WHERE M_LEVEL = '2'AND M_PLULINKID = 'K1'");
}

void TestRunVarnel7::quotesInTaxCodeAndKey() {
    BackOffice office(Schema::Varnel7,
                      {"INSERT INTO Mas_Tax VALUES ('S''R', 'S''R 6%', 6, 'GST @ 6%')",
                       "INSERT INTO Mas_Stock VALUES ('O''BRIEN', 'Tea', 'T', 'F', 'F', 'F', "
                       "'T', 1)",
                       "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, "
                       "M_Price) VALUES ('O''BRIEN', 1, 'T', 2.12)"});
    // The spaces around the code must be trimmed and the quote inside it doubled before it goes
    // into the SQL, or the WHERE clause would match no row or break the statement.
    office.window->edTaxCode->setText(" S'R ");
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QVERIFY(office.statements.first().endsWith("WHERE M_Tax_Code = 'S''R'"));
    // Row statements come last, and there is only one here. The key has its quote doubled just
    // like the tax code, although it comes from the database and not from the operator.
    QVERIFY(office.statements.last().endsWith("AND M_PLULINKID = 'O''BRIEN'"));
    QCOMPARE(rowsText(office.query(taxes)), QByteArray("S'R | S'R 0% | 0.0000 | GST @ 0%\n"));
    QCOMPARE(office.query("SELECT M_PRICE FROM Mas_Stock_Price"),
             QList<QByteArrayList>{{"2.0000"}});
}

void TestRunVarnel7::emptySelectionKeepsProgressMaximum() {
    BackOffice office(Schema::Varnel7, {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'x')"});
    // 57 is a number the run would not arrive at by itself. If it is still there afterwards, an
    // empty selection did not set a maximum of 0.
    office.window->ProgressBar1->setMaximum(57);
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(office.window->ProgressBar1->maximum(), 57);
    QCOMPARE(office.statements.size(), 3); // two tax statements and the selection
}

// One case per way a run can fail. Whatever fails, the database and varnelpos.ini are left
// exactly as they were, so the run can simply be repeated.
void TestRunVarnel7::failures_data() {
    // These run after the shop's own statements, so they can alter its rows and put triggers on
    // its tables.
    QTest::addColumn<QByteArrayList>("extra"); // fixture statements
    QTest::addColumn<QString>("change");       // what the operator or the system does
    QTest::addColumn<QString>("expected");     // the message shown, up to its prefix
    QTest::addColumn<bool>("settingsStored");
    QTest::addColumn<int>("progress"); // where the progress bar stays

    // The back office's own rule, as a trigger raising an exception every user may raise.
    const QByteArrayList refuse = {"CREATE EXCEPTION refused 'refused by the back office'",
                                   "GRANT USAGE ON EXCEPTION refused TO PUBLIC"};
    QTest::newRow("settings cannot be written")
        << QByteArrayList{} << "ini is a folder"
        << "error: Unable to write to %app/Update.ini." << false << 0;
    // The settings are written before the connection is opened, so they are stored although the
    // run gets no further.
    QTest::newRow("connection") << QByteArrayList{} << "corrupt database"
                                << "info: Database connection failed, with message : " << true << 0;
    // Refused by the input check now (a rate above 1000): nothing stored, nothing opened.
    QTest::newRow("rate beyond 32 bits") << QByteArrayList{} << "old rate 2147483648"
                                         << "info: Old rate must be 1000 or less" << false << 0;
    // Stops the first UPDATE of the run, before anything in the database has changed.
    QTest::newRow("tax master statement")
        << refuse + QByteArrayList{"CREATE TRIGGER tax_refuse FOR Mas_Tax BEFORE UPDATE AS "
                                   "BEGIN EXCEPTION refused; END"}
        << ""
        << "info: Tax Rate update failed, with message : " << true << 0;
    // The condition on 'F' lets the trigger fire only for the tax-exclusive EXC001. The tax master
    // statement has gone through by then, so the unchanged snapshot shows that it was rolled back.
    QTest::newRow("tax amount statement")
        << refuse + QByteArrayList{"CREATE TRIGGER amt_refuse FOR Mas_Stock_Price BEFORE UPDATE "
                                   "AS BEGIN IF (old.M_TAX_INCLUSIVE = 'F') THEN EXCEPTION "
                                   "refused; END"}
        << ""
        << "info: Stock Price update failed, with message : " << true << 0;
    QTest::newRow("front POS labels")
        << QByteArrayList{} << "read-only labels"
        << "error: Unable to write to %pos/varnelpos.ini." << true << 0;
    // Only the selection reads this column. The tax statements before it still work, and so does
    // the snapshot, which does not ask for it.
    QTest::newRow("price selection")
        << QByteArrayList{"ALTER TABLE Mas_Stock_Price DROP M_DISCPRICE2"} << ""
        << "error: Dynamic SQL Error" << true << 0;
    // ABC001 sorts out first and passes, then OFF001 is refused, hence a progress of 1. The change
    // already made to ABC001 must be undone with the rest.
    QTest::newRow("row statement")
        << refuse + QByteArrayList{"CREATE TRIGGER row_refuse FOR Mas_Stock_Price BEFORE UPDATE "
                                   "AS BEGIN IF (new.M_PLULINKID = 'OFF001') THEN EXCEPTION "
                                   "refused; END"}
        << ""
        << "info: Selling Price update failed, with message : " << true << 1;
    // The net is 0 and the cost -1, so the profit is 1 and its share of the net would be 1 / 0.
    // Unlike a price of 0 with no cost, which gives zeros, this ends the run at the second row.
    QTest::newRow("division by zero")
        << QByteArrayList{"UPDATE Mas_Stock SET M_UnitCost = -1 WHERE M_PLULINKID = 'OFF001'",
                          "UPDATE Mas_Stock_Price SET M_Price = 0 WHERE M_PLULINKID = 'OFF001'"}
        << ""
        << "error: Floating point division by zero." << true << 1;
}

void TestRunVarnel7::failures() {
    QFETCH(QByteArrayList, extra);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(bool, settingsStored);
    QFETCH(int, progress);

    BackOffice office(Schema::Varnel7, shop + extra);
    // Taken after the fixture's changes but before the database file is overwritten below, when it
    // can still be read.
    const QByteArray before = snapshot(office);
    const QString labelsPath = QDir(office.frontPosFolder).filePath("varnelpos.ini");
    // A folder in the place of the file makes opening it for writing fail.
    if (change == "ini is a folder")
        QVERIFY(QDir(office.appFolder).mkdir("Update.ini"));
    if (change == "corrupt database") {
        QFile file(office.databaseFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the whole file with one repeated byte, so it has no valid database header and
        // the connection is refused.
        file.write(QByteArray(8192, '\x5a'));
    }
    if (change == "old rate 2147483648")
        office.window->edOldRate->setText(" 2147483648 ");
    if (change == "read-only labels")
        QVERIFY(QFile::setPermissions(labelsPath, QFile::ReadOwner | QFile::ReadGroup));
    // A QProgressBar with no value set reports -1, while the cases that fail before the first row
    // expect 0.
    office.window->ProgressBar1->setValue(0);

    office.execute();

    // The folders are known only once the BackOffice exists, so the data rows carry placeholders
    // that are filled in here.
    expected.replace("%app", office.appFolder).replace("%pos", office.frontPosFolder);
    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(expected), qPrintable(messages.first()));
    // An expected text that ends in a full stop is the complete message, and so is the one from
    // the input check. All others are prefixes, and a prefix with nothing after it would hide the
    // cause from the operator.
    QVERIFY2(messages.first().size() > expected.size() || expected.endsWith('.') ||
                 change == "old rate 2147483648",
             "the database's own message follows the prefix");
    // Only the trigger cases start with CREATE EXCEPTION. For them the text raised in the trigger
    // has to reach the message.
    if (!extra.isEmpty() && extra.first().startsWith("CREATE EXCEPTION"))
        QVERIFY2(messages.first().contains("refused by the back office"),
                 qPrintable(messages.first()));
    // The row's own failure, as written alone, not the failure of the batch it went in.
    QVERIFY2(!messages.first().contains("At block"), qPrintable(messages.first()));
    // The overwritten file can no longer be queried, so there is nothing to compare in that case.
    if (change != "corrupt database")
        QCOMPARE(snapshot(office), before);
    // Makes the labels writable again after the read-only case; for the other cases it changes
    // nothing that matters.
    QFile::setPermissions(labelsPath, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    // Tells failures before the settings are written from those after. They stay stored even
    // though the database is rolled back.
    QCOMPARE(office.updateIni().contains("NEWRATE=0"), settingsStored);
    QCOMPARE(office.window->ProgressBar1->value(), progress);
    QVERIFY(office.window->btnExecute->isEnabled());

    // Once the cause is gone, the same run goes through from the start.
    if (change == "old rate 2147483648") {
        // The typed rate is the one cause that can be put right in the same window. The prompts
        // are cleared first so that the headlines hold the second run alone.
        office.window->edOldRate->setText("6");
        office.prompts.clear();
        office.execute();
        QCOMPARE(office.prompts.headlines(), completed);
        QCOMPARE(office.query(taxes).first().at(2), QByteArray("0.0000"));
    }
}

void TestRunVarnel7::thousandsOfRows() {
    QList<QByteArray> rows = {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')"};
    // One block creates all the rows inside the database, with keys P0 to P2999, instead of
    // sending 6000 separate inserts.
    rows << "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 3000) DO BEGIN "
            "INSERT INTO Mas_Stock VALUES ('P' || :i, 'Item', 'T', 'F', 'F', 'F', 'T', 1); "
            "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
            "VALUES ('P' || :i, 1, 'T', 2.12); i = i + 1; END END";
    BackOffice office(Schema::Varnel7, rows);
    // The bar is back at 0 when execute() returns, so its end position has to be read while the
    // completion message is up. Starting at -1 makes the test fail if that message never comes.
    int maximumAtEnd = -1;
    int positionAtEnd = -1;
    office.prompts.onInfo = [&](const QString&) {
        maximumAtEnd = office.window->ProgressBar1->maximum();
        positionAtEnd = office.window->ProgressBar1->value();
    };
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(maximumAtEnd, 3000);
    QCOMPARE(positionAtEnd, 3000);
    QCOMPARE(office.window->ProgressBar1->value(), 0);
    // 2.12 / 1.06 = 2 for every item, so a count of 3000 shows that no row was skipped, wherever
    // the batches are split.
    QCOMPARE(office.query("SELECT COUNT(*) FROM Mas_Stock_Price WHERE M_Price = 2 AND "
                          "M_SubTotal = 2"),
             QList<QByteArrayList>{{"3000"}});
}

void TestRunVarnel7::noRunInsideARun() {
    BackOffice office(Schema::Varnel7, shop);
    // The window has to be on screen first, or the later check that close() left it visible would
    // prove nothing.
    office.window->show();
    // A failing QVERIFY inside the callback returns from the callback only. This flag, set on its
    // last line, shows that the checks were reached and passed.
    bool checked = false;
    office.onStatement = [&](const QByteArray& statement) {
        // Picks the row statements. The tax amount statement starts the same way but goes on with
        // M_Tax_Amt = M_Price, so it does not match.
        if (!statement.startsWith("UPDATE Mas_Stock_Price SET M_Tax_Rate = 0, M_Tax_Amt = 0"))
            return;
        // Mid-run: the buttons and the close box do nothing.
        for (QPushButton* button :
             {office.window->btnExecute, office.window->btnSave, office.window->btnClose,
              office.window->btnBrowse, office.window->btnFrontBrowse})
            QVERIFY(!button->isEnabled());
        // click() does nothing on a disabled button, but close() goes to the window itself, which
        // has to refuse it while the run is on.
        office.window->btnExecute->click();
        office.window->close();
        QVERIFY(office.window->isVisible());
        checked = true;
    };
    office.execute();
    QVERIFY(checked);
    QCOMPARE(office.prompts.headlines(), completed);
    QVERIFY(!office.prompts.unscriptedQuestion()); // no second confirmation was asked
    // The buttons must come back after the run, or the window could be neither used again nor
    // closed.
    QVERIFY(office.window->btnExecute->isEnabled() && office.window->btnClose->isEnabled());
}

// Provides a main() with the QApplication that the window's widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestRunVarnel7)
#include "test_run_varnel7.moc"
