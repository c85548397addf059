// The Varnel 8 update run, end to end through its window on a real embedded database.
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// Runs the whole Varnel 8 update by setting the window's controls and calling execute(), then
// checks what it leaves behind: messages, SQL statements, table rows, label text, saved settings
// and progress. Each test builds its own BackOffice from a schema and a list of INSERT statements,
// so no test depends on another's rows. Controls and scripted answers must be set before
// execute(), and the results are read after it. The data-driven tests take their cases from the
// matching _data method, and the constants and helpers below supply the shared rows, queries and
// expected text.
const QList<QByteArray> taxRows = shops::taxes(Schema::Varnel8);
// A0001 at 10.60 is the worked example; OFF01 is inactive, EXC01 tax-exclusive.
const QList<QByteArray> shop = shops::workedExample(Schema::Varnel8);

// The column order is the order of the fields in the rows workedExample() expects, so a column
// added or moved here changes that text too. Sub-prices 3 to 8 are left out;
// nineDistinctSubPrices() covers them.
const QByteArray stock = "SELECT M_STOCK_ID, M_TAX_INCLUSIVE, M_TAX_RATE, M_TAX_AMT, "
                         "M_PRICE_BF_TAX, M_PRICE_AF_TAX, M_PRICE, M_MARK_UP, M_MARK_DOWN, "
                         "M_P1_S1, M_P1_S2, M_P1_S9 FROM Mas_Stock ORDER BY M_STOCK_ID";
const QByteArray taxes = "SELECT M_TAX_CODE, M_DESC, M_DESC2, M_RATE, M_STATUS FROM Mas_Tax "
                         "ORDER BY 1";
const QByteArray groups = "SELECT M_CODE, M_RATE FROM Mas_Tax_Group ORDER BY 1";

// Joins the tax, group and stock rows into one text, so that failures() can compare the state
// before and after a run. The group table is read with SELECT * because one failure case drops its
// M_rate column, and a query naming that column would then fail itself.
QByteArray snapshot(const BackOffice& office) {
    return rowsText(office.query(taxes)) +
           rowsText(office.query("SELECT * FROM Mas_Tax_Group ORDER BY 1")) +
           rowsText(office.query(stock));
}

// Finds the first recorded statement that ends with this item's WHERE clause. The key must be
// given as it stands in the SQL, with quotes already doubled (IT''1 for IT'1), and the match is
// sensitive to case and spacing.
QByteArray statementFor(const BackOffice& office, const QByteArray& key) {
    for (const QByteArray& statement : office.statements)
        if (statement.endsWith("WHERE M_Stock_ID = '" + key + "'"))
            return statement;
    // An empty result makes the caller's comparison fail when the item was never written.
    return {};
}

const QStringList completed = {"info: Update Completed"};

} // namespace

// A slot named with _data fills the table for the slot of the same name, which QtTest then runs
// once per row; the column names there must match the QFETCH names.
class TestRunVarnel8 : public QObject {
    Q_OBJECT
  private slots:
    void workedExample();
    void nullFlag_data();
    void nullFlag();
    void figures_data();
    void figures();
    void nineDistinctSubPrices();
    void oldRateOneRewritesEveryOne();
    void failures_data();
    void failures();
};

void TestRunVarnel8::workedExample() {
    BackOffice office(Schema::Varnel8, shop);
    // Restricts the item selection to M_ACTIVE = 'T', which is why OFF01 keeps its price of 5.3
    // and its rate of 6 below. The flag and tax amount statements carry no such condition.
    office.window->chkUpdActiveItem->setChecked(true);
    office.execute();

    // Asked once, at connect time, naming the database file and the generation's user.
    QCOMPARE(office.prompts.shown().at(1),
             (ScriptedPrompts::Shown{"password", office.databaseFile, "SYSDBA"}));
    QCOMPARE(office.prompts.headlines(), completed);
    // The whole list is compared, so an extra statement, another order or a changed space fails
    // the test. The order matters to the result as well: the inclusive flag is filled in before
    // the SELECT that picks items by that flag.
    QCOMPARE(office.statements,
             QByteArrayList({
                 "UPDATE Mas_Tax set M_rate = 0, M_Desc = replace (M_Desc,  '6', '0'), M_Desc2 = "
                 "replace (M_Desc2,  '6', '0'), M_Status = overlay(m_status placing '0' from 7) "
                 "WHERE M_TAX_Code = 'SR'",
                 "UPDATE Mas_Tax_Group set M_rate = 0 WHERE M_Code = 'SR'",
                 "UPDATE Mas_Stock SET M_TAX_INCLUSIVE = 'T' WHERE M_TAX1='T' AND "
                 "coalesce(M_TAX_INCLUSIVE, 'T') = 'T'",
                 "UPDATE Mas_Stock SET M_Tax_Rate = 0, M_Tax_Amt = M_Price *0 WHERE M_TAX1='T' "
                 "AND M_TAX_INCLUSIVE = 'F'",
                 "SELECT M_STOCK_ID, M_Tax_Amt, M_Tax_Rate, M_Price, M_Unit_Cost, M_P1_S1, "
                 "M_P1_S2, M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, M_P1_S7, M_P1_S8, M_P1_S9 FROM "
                 "Mas_Stock WHERE M_TAX1='T' AND M_ACTIVE = 'T'  AND M_TAX_INCLUSIVE = 'T'",
                 "UPDATE Mas_Stock SET M_Tax_Rate = 0, M_Tax_Amt = 0, M_Price_BF_Tax = 10, "
                 "M_Price_AF_Tax = 10, M_Price = 10, M_Mark_Up = 42.86, M_Mark_Down = 30.00, "
                 "M_P1_S1 = 9, M_P1_S2 = 0, M_P1_S3 = 0, M_P1_S4 = 0, M_P1_S5 = 0, M_P1_S6 = 0, "
                 "M_P1_S7 = 0, M_P1_S8 = 0, M_P1_S9 = 0 WHERE M_Stock_ID = 'A0001'",
             }));
    // The digit is replaced in both descriptions, while in the status only position 7 is
    // overwritten: in "GST @ 6%" that is the 6.
    QCOMPARE(rowsText(office.query(taxes)),
             QByteArray("SR | SR 0% | Standard 0% | 0.0000 | GST @ 0%\n"
                        "ZR | ZR 0% | Zero 0% | 0.0000 | GST @ 0%\n"));
    QCOMPARE(rowsText(office.query(groups)), QByteArray("SR | 0.0000\nZR | 0.0000\n"));
    // A0001 goes from 10.60 to 10.60 / 1.06 = 10, and its first sub-price becomes 9. EXC01 is
    // tax-exclusive, so only its rate and tax amount change (2 * 0 = 0) and its price stays 2.
    // Columns that no statement touches stay null.
    QCOMPARE(rowsText(office.query(stock)),
             QByteArray("A0001 | T | 0.0000 | 0 | 10 | 10 | 10 | 42.86 | 30.00 | 9 | 0 | 0\n"
                        "EXC01 | F | 0.0000 | 0 | <null> | <null> | 2 | <null> | <null> | <null> "
                        "| <null> | <null>\n"
                        "OFF01 | T | 6.0000 | 0.5 | <null> | <null> | 5.3 | <null> | <null> | "
                        "<null> | <null> | <null>\n"
                        "ZR001 | T | 6.0000 | 0.5 | <null> | <null> | 21 | <null> | <null> | "
                        "<null> | <null> | <null>\n"));
    QCOMPARE(office.labels(), QByteArray(BackOffice::defaultLabels)
                                  .replace("S - 6%", "S - 0%")
                                  .replace("Tax - 6%", "Tax - 0%"));
    QVERIFY(office.updateIni().contains("[VARNEL8]\r\nFRONTPOS="));
    // A completed run puts the bar back to 0, whereas a run that fails on an item leaves it where
    // it stopped, as failures() checks.
    QCOMPARE(office.window->ProgressBar1->value(), 0);
    QVERIFY(!office.window->database().connected());
}

// A null inclusive flag counts as 'T' only in the flag statement, through its coalesce. With the
// rate option on, the flag becomes 'T', the item is then selected and 5.30 / 1.06 gives 5. With it
// off the flag stays null, which equals neither 'T' nor 'F', so the item is passed over.
void TestRunVarnel8::nullFlag_data() {
    QTest::addColumn<bool>("updateRate");
    QTest::addColumn<QByteArray>("flagAfter");
    QTest::addColumn<QByteArray>("priceAfter");
    QTest::newRow("both options: marked inclusive, then repriced")
        << true << QByteArray("T") << QByteArray("5");
    QTest::newRow("prices only: left alone") << false << QByteArray("<null>") << QByteArray("5.3");
}

void TestRunVarnel8::nullFlag() {
    QFETCH(bool, updateRate);
    QFETCH(QByteArray, flagAfter);
    QFETCH(QByteArray, priceAfter);
    BackOffice office(Schema::Varnel8,
                      taxRows + QList<QByteArray>{shops::varnel8Item("NUL01", "TFFF", true, "NULL",
                                                                     "5.30", "NULL")});
    office.window->chkUpdRate->setChecked(updateRate);
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    // The shop holds this one stock item, so the query needs no WHERE. The tax amount of 0.5 is
    // the item's starting value and survives when the item is skipped.
    QCOMPARE(office.query("SELECT M_TAX_INCLUSIVE, M_PRICE, M_TAX_AMT FROM Mas_Stock"),
             (QList<QByteArrayList>{{flagAfter, priceAfter, updateRate ? "0" : "0.5"}}));
}

// Each row gives the rates, price, two sub-prices and cost, and the exact assignments the item's
// UPDATE must hold. The other seven sub-prices are expected to be written as 0.
void TestRunVarnel8::figures_data() {
    QTest::addColumn<QByteArray>("oldRate");
    QTest::addColumn<QByteArray>("newRate");
    QTest::addColumn<QByteArray>("price");
    QTest::addColumn<QByteArray>("sub1");
    QTest::addColumn<QByteArray>("sub2");
    QTest::addColumn<QByteArray>("cost");
    QTest::addColumn<QByteArray>("assignments");
    const QByteArray zeros = "M_P1_S3 = 0, M_P1_S4 = 0, M_P1_S5 = 0, M_P1_S6 = 0, M_P1_S7 = 0, "
                             "M_P1_S8 = 0, M_P1_S9 = 0";
    // The tax is the price less the net, worked out in doubles: 10 * 1.06 is 10.600000000000001,
    // which leaves 0.600000000000001 although the price itself prints as 10.6. Null and negative
    // sub-prices are both written as 0, and a cost of 0 gives a mark-up of 100.00 and a mark-down
    // of 0.00.
    QTest::newRow("new rate 6 on a net of 10; sub-prices null and negative")
        << QByteArray("6") << QByteArray("6") << QByteArray("10.60") << QByteArray("NULL")
        << QByteArray("-3") << QByteArray("0")
        << "M_Tax_Rate = 6, M_Tax_Amt = 0.600000000000001, M_Price_BF_Tax = 10, M_Price_AF_Tax = "
           "10.6, M_Price = 10.6, M_Mark_Up = 100.00, M_Mark_Down = 0.00, M_P1_S1 = 0, M_P1_S2 = "
           "0, " +
               zeros;
    // 0.02 / 1.06 is about 0.019, which rounds to 0 on the 0.05 step. With a cost of 12 above the
    // net of 10, the mark-up is (10 - 12) / 12 = -16.67 %, while the mark-down is held at 0.00
    // instead of going negative.
    QTest::newRow("positive sub-price the step brings to 0")
        << QByteArray("6") << QByteArray("0") << QByteArray("10.60") << QByteArray("0.02")
        << QByteArray("0") << QByteArray("12")
        << "M_Tax_Rate = 0, M_Tax_Amt = 0, M_Price_BF_Tax = 10, M_Price_AF_Tax = 10, M_Price = "
           "10, M_Mark_Up = -16.67, M_Mark_Down = 0.00, M_P1_S1 = 0, M_P1_S2 = 0, " +
               zeros;
    // With an old rate of 0 there is no tax to take out, yet the amounts still move to the nearest
    // 0.05: 10.03 becomes 10.05 and 4.99 becomes 5. The mark-up compares the cost with the rounded
    // net, hence 0.00.
    QTest::newRow("cost equal to the net; old rate 0 keeps the price on the step")
        << QByteArray("0") << QByteArray("0") << QByteArray("10.03") << QByteArray("4.99")
        << QByteArray("NULL") << QByteArray("10.05")
        << "M_Tax_Rate = 0, M_Tax_Amt = 0, M_Price_BF_Tax = 10.05, M_Price_AF_Tax = 10.05, "
           "M_Price = 10.05, M_Mark_Up = 0.00, M_Mark_Down = 0.00, M_P1_S1 = 5, M_P1_S2 = 0, " +
               zeros;
    // A rate above 100 is worked like the others: net 10, tax 15, price 25, and the sub-price goes
    // 9.54 to 9 to 22.5. The mark-up (10 - 7) / 7 and the mark-down (10 - 7) / 10 come from the
    // net, not from the price of 25.
    QTest::newRow("rate 150")
        << QByteArray("6") << QByteArray("150") << QByteArray("10.60") << QByteArray("9.54")
        << QByteArray("NULL") << QByteArray("7")
        << "M_Tax_Rate = 150, M_Tax_Amt = 15, M_Price_BF_Tax = 10, M_Price_AF_Tax = 25, M_Price "
           "= 25, M_Mark_Up = 42.86, M_Mark_Down = 30.00, M_P1_S1 = 22.5, M_P1_S2 = 0, " +
               zeros;
}

void TestRunVarnel8::figures() {
    QFETCH(QByteArray, oldRate);
    QFETCH(QByteArray, newRate);
    QFETCH(QByteArray, price);
    QFETCH(QByteArray, sub1);
    QFETCH(QByteArray, sub2);
    QFETCH(QByteArray, cost);
    QFETCH(QByteArray, assignments);
    BackOffice office(Schema::Varnel8,
                      taxRows + QList<QByteArray>{shops::varnel8Item("IT'1", "FFTF", true, "'T'",
                                                                     price, sub1, sub2, cost)});
    // The list counts from 0, so index 2 is the third tax column, the one the item's flags "FFTF"
    // switch on.
    office.window->cbTax->setCurrentIndex(2);
    office.window->chkUpdRate->setChecked(false);
    office.window->edOldRate->setText(QString::fromLatin1(oldRate));
    office.window->edNewRate->setText(QString::fromLatin1(newRate));
    // Equal rates bring up a question that must have a scripted answer. The comparison needs
    // whole-number rates in the table: toInt() gives 0 for text such as "8.1".
    if (oldRate.toInt() == newRate.toInt())
        office.prompts.answerAsk(true); // prices only brought to the step again: go on
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(statementFor(office, "IT''1"),
             "UPDATE Mas_Stock SET " + assignments + " WHERE M_Stock_ID = 'IT''1'");
    // The rate column shows four decimals, so a whole-number rate of 6 reads back as 6.0000.
    QCOMPARE(office.query("SELECT M_TAX_RATE FROM Mas_Stock"),
             QList<QByteArrayList>{{newRate + ".0000"}});
}

// Each sub-price is read from its own column and written to its own column.
void TestRunVarnel8::nineDistinctSubPrices() {
    // Each sub-price is a different multiple of 1.06, so taking out 6 % leaves exactly 1 to 9. Two
    // columns swapped on reading or writing would show up as digits out of order.
    BackOffice office(
        Schema::Varnel8,
        taxRows + QList<QByteArray>{"INSERT INTO Mas_Stock (M_STOCK_ID, M_TAX1, M_ACTIVE, "
                                    "M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_P1_S2, M_P1_S3, M_P1_S4, "
                                    "M_P1_S5, M_P1_S6, M_P1_S7, M_P1_S8, M_P1_S9, M_Unit_Cost) "
                                    "VALUES ('SUB09', 'T', 'T', 'T', 10.60, 1.06, 2.12, 3.18, "
                                    "4.24, 5.30, 6.36, 7.42, 8.48, 9.54, 1)"});
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(office.query("SELECT M_P1_S1, M_P1_S2, M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, "
                          "M_P1_S7, M_P1_S8, M_P1_S9 FROM Mas_Stock"),
             (QList<QByteArrayList>{{"1", "2", "3", "4", "5", "6", "7", "8", "9"}}));
}

// The old rate is replaced as text, not as a number: every 1 in the descriptions and labels turns
// into 0, so "(10)" becomes "(00)" and "Tax - 10%" becomes "Tax - 00%". The shop has no group or
// stock rows, and a run that finds none there still completes.
void TestRunVarnel8::oldRateOneRewritesEveryOne() {
    BackOffice office(Schema::Varnel8,
                      {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 1% (10)', 'One 1', 1, 'GST @ 1%')"});
    office.window->edOldRate->setText("1");
    office.writeLabels("[TAX]\nTAXABLE AMOUNT 1=S - 1%\nTAX 1=Tax - 10%\n");
    office.execute();
    QCOMPARE(office.prompts.headlines(), completed);
    QCOMPARE(rowsText(office.query(taxes)),
             QByteArray("SR | SR 0% (00) | One 0 | 0.0000 | GST @ 0%\n"));
    QCOMPARE(office.labels(), QByteArray("[TAX]\nTAXABLE AMOUNT 1=S - 0%\nTAX 1=Tax - 00%\n"));
}

// Each row breaks the run at a different step. The expected text is the start of the single
// message shown, and the progress is 0 when the failure comes before the items are written and 1
// when it comes at item OFF01.
void TestRunVarnel8::failures_data() {
    QTest::addColumn<QByteArrayList>("extra");
    QTest::addColumn<int>("taxIndex");
    QTest::addColumn<bool>("updateRate");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("progress");
    // These must stay first in a row's list: failures() recognises the rows with a refusing
    // trigger by their first statement.
    const QByteArrayList refuse = {"CREATE EXCEPTION refused 'refused by the back office'",
                                   "GRANT USAGE ON EXCEPTION refused TO PUBLIC"};
    // The tax master has already been updated when this statement fails, so the row also shows
    // that earlier work is taken back.
    QTest::newRow("tax group statement: column missing")
        << QByteArrayList{"ALTER TABLE Mas_Tax_Group DROP M_rate"} << 0 << true
        << "info: Tax Group update failed, with message : " << 0;
    QTest::newRow("flag statement: no tax column selected")
        << QByteArrayList{} << -1 << true
        << "info: Tax Inclusive update failed, with message : " << 0;
    // With the rate option off the flag statement is not run, so the missing tax column first
    // shows in the SELECT, and the message has a different start.
    QTest::newRow("selection: no tax column selected")
        << QByteArrayList{} << -1 << false << "error: Dynamic SQL Error" << 0;
    // The trigger refuses only tax-exclusive rows. The flag statement does not touch those, so the
    // run gets as far as the tax amount statement before it fails.
    QTest::newRow("tax amount statement")
        << refuse + QByteArrayList{"CREATE TRIGGER amt_refuse FOR Mas_Stock BEFORE UPDATE AS "
                                   "BEGIN IF (old.M_TAX_INCLUSIVE = 'F') THEN EXCEPTION refused; "
                                   "END"}
        << 0 << true << "info: Stock Price update failed, with message : " << 0;
    QTest::newRow("item beyond the fixed-point range")
        << QByteArrayList{"UPDATE Mas_Stock SET M_Price = 1e30 WHERE M_STOCK_ID = 'OFF01'"} << 0
        << true << "error: Invalid floating point operation." << 1;
    QTest::newRow("item priced 1e15, named")
        << QByteArrayList{"UPDATE Mas_Stock SET M_Price = 1e15 WHERE M_STOCK_ID = 'OFF01'"} << 0
        << true
        << "error: Invalid floating point operation. The new prices of item OFF01 could not be "
           "worked out from its price of 1e+15: correct the item's prices in the back "
           "office, then run the update again."
        << 1;
    // Nothing in some back offices makes the item code unique; the database takes codes that
    // differ only by trailing blanks as one.
    QTest::newRow("two items whose codes differ by a trailing blank, named")
        << QByteArrayList{"EXECUTE BLOCK AS DECLARE c CHAR(63); BEGIN "
                          "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE "
                          "RDB$RELATION_NAME = 'MAS_STOCK' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                          "INTO c; EXECUTE STATEMENT 'ALTER TABLE Mas_Stock DROP CONSTRAINT ' || "
                          "TRIM(c); END",
                          // metadata: commits the key's drop before the rows that need it
                          "GRANT SELECT ON Mas_Stock TO PUBLIC",
                          "INSERT INTO Mas_Stock SELECT * FROM Mas_Stock WHERE M_STOCK_ID = "
                          "'OFF01'",
                          "UPDATE Mas_Stock SET M_STOCK_ID = 'OFF01 ' WHERE M_STOCK_ID = 'OFF01' "
                          "ROWS 1"}
        << 0 << true
        << "info: Selling Price update failed, with message : multiple rows in singleton "
           "select. Mas_Stock holds more than one row for M_STOCK_ID OFF01 (keys that differ "
           "only by trailing blanks are one key to the database): make the key unique in the "
           "back office, then run the update again."
        << 1;
    // M_Price_BF_Tax is still null in OFF01 when the flag statement updates it, so the trigger
    // lets that pass and refuses only the item's own UPDATE, which sets the column.
    QTest::newRow("item statement")
        << refuse + QByteArrayList{"CREATE TRIGGER item_refuse FOR Mas_Stock BEFORE UPDATE AS "
                                   "BEGIN IF (new.M_STOCK_ID = 'OFF01' AND new.M_Price_BF_Tax IS "
                                   "NOT NULL) THEN EXCEPTION refused; END"}
        << 0 << true << "info: Selling Price update failed, with message : " << 1;
}

void TestRunVarnel8::failures() {
    QFETCH(QByteArrayList, extra);
    QFETCH(int, taxIndex);
    QFETCH(bool, updateRate);
    QFETCH(QString, expected);
    QFETCH(int, progress);
    BackOffice office(Schema::Varnel8, shop + extra);
    // Taken after the extra statements have run, so the altered schema and prices are part of the
    // state that must come back.
    const QByteArray before = snapshot(office);
    office.window->cbTax->setCurrentIndex(taxIndex);
    office.window->chkUpdRate->setChecked(updateRate);
    office.execute();

    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(expected), qPrintable(messages.first()));
    // An expected text without a final full stop is only a prefix, and the database's own
    // explanation must follow it. One that ends in a full stop may be the whole message.
    QVERIFY(messages.first().size() > expected.size() || expected.endsWith('.'));
    if (!extra.isEmpty() && extra.first().startsWith("CREATE EXCEPTION"))
        QVERIFY2(messages.first().contains("refused by the back office"),
                 qPrintable(messages.first()));
    // The row's own failure, as written alone, not the failure of the batch it went in.
    QVERIFY2(!messages.first().contains("At block"), qPrintable(messages.first()));
    // A failure at any step must leave no trace in the three tables, even when earlier statements
    // or items had already succeeded, and the labels must be untouched too.
    QCOMPARE(snapshot(office), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(office.window->ProgressBar1->value(), progress);
    // The new rate is in the settings even though the run failed.
    QVERIFY(office.updateIni().contains("NEWRATE=0"));
}

QTEST_MAIN(TestRunVarnel8)
#include "test_run_varnel8.moc"
