// Undoing a run from its change report, through the window, on real databases: every row and
// the labels back byte for byte; with rows changed since, nothing changed and what changed
// listed, or on the operator's word the rest put back, rows that go together kept together;
// an undo undone; a report of another database refused; a report cut or changed after the run
// refused; a start after a partial undo's commit keeping the labels in step.
#include "changes/report.h"
#include "frontpos/pendinglabels.h"
#include "runs/recovery.h"
#include "tests/common/testfiles.h"
#include "tests/common/testsecret.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <QProcess>
#include <QThread>

#include <functional>

#include <signal.h>

// What is done to a report between the run and its undo.
using Tamper = std::function<QByteArray(QByteArray)>;
Q_DECLARE_METATYPE(Tamper)

namespace {

const QList<QByteArray> varnel7Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Stock VALUES ('ABC001', 'Milo 1kg', 'T', 'F', 'F', 'F', 'T', 7.00)",
    "INSERT INTO Mas_Stock VALUES ('EXC001', 'Sugar 1kg', 'T', 'F', 'F', 'F', 'T', 2.00)",
    "INSERT INTO Mas_Stock VALUES ('O''NEIL, \"X\"', 'Quoted', 'T', 'F', 'F', 'F', 'T', 1.00)",
    // A key in another code page than UTF-8: its bytes must come back as they were.
    "INSERT INTO Mas_Stock VALUES (x'436166e9', 'Latin-1', 'T', 'F', 'F', 'F', 'T', 1.00)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE, "
    "M_DISCPRICE2, M_Tax_Rate, M_Tax_Amt) VALUES ('ABC001', 1, 'T', 10.90, 9.50, 0, 6, 0.60)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
    "VALUES ('ABC001', 2, 'T', 9.55)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('EXC001', 1, 'F', 2.50, 6, 0.15)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
    "VALUES ('O''NEIL, \"X\"', 1, 'T', 3.33)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
    "VALUES (x'436166e9', 1, 'T', 4.44)",
};

QByteArray item(const QByteArray& id, const QByteArray& inclusive, const QByteArray& price,
                const QByteArray& sub1) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
           "M_ACTIVE, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost) VALUES (" +
           id + ", 'Item', 'T', 'F', 'F', 'F', 'T', " + inclusive + ", " + price + ", " + sub1 +
           ", 1)";
}

const QList<QByteArray> varnel8Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
    item("'A0001'", "'T'", "10.90", "9.54"),
    item("'A0002'", "NULL", "3.15", "NULL"),
    item("'EXC01'", "'F'", "2.00", "NULL"),
    item("'IT''S, \"Q\"'", "'T'", "1.11", "NULL"),
    item("x'436166e9'", "'T'", "4.44", "NULL"),
};

QString onlyReport(const BackOffice& office) {
    const QDir reports(QDir(office.appFolder).filePath("reports"));
    const QStringList names = reports.entryList({"*.csv"}, QDir::Files, QDir::Time);
    return names.isEmpty() ? QString() : reports.filePath(names.first()); // the newest
}

void undo(BackOffice& office, const QString& report) {
    office.prompts.answerFile(report);
    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(QStringLiteral("any"));
    office.window->btnUndo->click();
}

// The report with its digest line made again over what it now holds, as someone who edits it
// knowingly would: only the checks of its names are left to refuse it.
QByteArray resealed(QByteArray report) {
    report.truncate(report.lastIndexOf("SHA-256,"));
    return report + "SHA-256," +
           QCryptographicHash::hash(report, QCryptographicHash::Sha256).toHex() + "\r\n";
}

// Where the first row that starts so starts ("Prices,Mas_Stock_Price,").
const QByteArray kPriceRow = "Prices,Mas_Stock_Price,";

qsizetype rowOf(const QByteArray& report, const QByteArray& start) {
    return report.indexOf("\r\n" + start) + 2;
}

const QList<QByteArray>& shopOf(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Shop : varnel8Shop;
}

// What someone does in the back office after the run, committed.
void editSinceTheRun(const BackOffice& office, const QByteArrayList& statements) {
    Database database;
    const Secret any = secretOf("any");
    database.OpenConnection({office.databaseFile, "SYSDBA", 3},
                            [&any](const QString&, const QString&) { return &any; });
    for (const QByteArray& statement : statements)
        database.RunStatement(statement);
    database.commit();
    database.Disconnect();
}

// The table of an item's rows and its key column.
QByteArray itemTable(Schema schema) {
    return schema == Schema::Varnel7 ? "Mas_Stock_Price" : "Mas_Stock";
}
QByteArray itemKey(Schema schema) {
    return schema == Schema::Varnel7 ? "M_PLULINKID" : "M_STOCK_ID";
}
// The rows of one item (or of every other one) in its table.
QByteArray itemRows(const BackOffice& office, const QByteArray& item, bool others = false) {
    return rowsText(office.query("SELECT * FROM " + itemTable(office.schema) + " WHERE " +
                                 itemKey(office.schema) + (others ? " <> '" : " = '") + item +
                                 "' ORDER BY 1, 2"));
}
QByteArray rateRows(const BackOffice& office) {
    QByteArray text = rowsText(office.query("SELECT * FROM Mas_Tax"));
    if (office.schema == Schema::Varnel8)
        text += rowsText(office.query("SELECT * FROM Mas_Tax_Group"));
    return text;
}

// Whether the child has halted itself (SIGSTOP), waiting as long as it runs to get there.
bool halted(const QProcess& child) {
    const QString stat = QStringLiteral("/proc/%1/stat").arg(child.processId());
    for (;;) {
        const QByteArray fields = readFile(stat);
        const qsizetype state = fields.lastIndexOf(") ") + 2; // after the program's name
        if (fields.isEmpty() || state < 2 || state >= fields.size())
            return false;
        if (fields[state] == 'T')
            return true;
        QThread::msleep(1);
    }
}

const QByteArray kRetypedLabels = "[TAX]\r\nTAXABLE AMOUNT 1=S - 5%\r\nTAX 1=Tax - 5%\r\n";

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
  private slots:
    void undoGivesEverythingBack_data() { bothGenerations(); }
    void undoGivesEverythingBack();
    void rowsChangedSinceAreLeftAlone();
    void changedSinceTheRunChangesNothing_data();
    void changedSinceTheRunChangesNothing();
    void putBackTheRestKeepsItemsTogether_data();
    void putBackTheRestKeepsItemsTogether();
    void startAfterAPartialUndosCommit_data();
    void startAfterAPartialUndosCommit();
    void undoPutsBackExactDoubles();
    void reportOfAnotherDatabase();
    void tamperedReportsAreRefused_data();
    void tamperedReportsAreRefused();
};

void TestUndo::undoGivesEverythingBack() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = office.everything();
    office.execute();
    const QByteArray afterRun = office.everything();
    const QByteArray labelsAfterRun = office.labels();
    QVERIFY(afterRun != before);
    const QString runReport = onlyReport(office);
    QVERIFY(!runReport.isEmpty());

    // The report has the keys as they are stored, the Latin-1 one byte for byte.
    ReportReader reader(runReport);
    QSet<QByteArray> keys;
    RowChange row;
    while (reader.next(row))
        keys.insert(row.key.first().second);
    QVERIFY(keys.contains("Caf\xe9"));
    QVERIFY(keys.contains(schema == Schema::Varnel7 ? "O'NEIL, \"X\"" : "IT'S, \"Q\""));

    office.prompts.clear();
    undo(office, runReport);
    QVERIFY2(office.prompts.headlines() == QStringList{"info: Undo Completed"},
             qPrintable(office.prompts.messages().join('\n')));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);

    // Undoing the undo gives the run's result again.
    const QString undoReport = onlyReport(office);
    QVERIFY(undoReport.endsWith("_undo.csv"));
    const ChangeHeader undone = ReportReader(undoReport).header();
    QCOMPARE(undone.undoneReport, runReport);
    // The run took SR from 6 % to 0 %; its undo takes it from 0 % back to 6 %.
    QCOMPARE(undone.oldRate, 0);
    QCOMPARE(undone.newRate, 6);
    office.prompts.clear();
    undo(office, undoReport);
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Undo Completed"});
    QCOMPARE(office.everything(), afterRun);
    QCOMPARE(office.labels(), labelsAfterRun);
}

void TestUndo::rowsChangedSinceAreLeftAlone() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    office.execute();
    const QString report = onlyReport(office);

    // After the run: one price edited by hand, one item deleted, the labels retyped.
    Database database;
    const Secret any = secretOf("any");
    database.OpenConnection({office.databaseFile, "SYSDBA", 3},
                            [&any](const QString&, const QString&) { return &any; });
    database.RunStatement("UPDATE Mas_Stock_Price SET M_Price = 12 WHERE "
                          "M_PLULINKID = 'ABC001' AND M_LEVEL = 2");
    database.RunStatement("DELETE FROM Mas_Stock_Price WHERE M_PLULINKID = 'EXC001'");
    database.commit();
    database.Disconnect();
    const QByteArray edited = "[TAX]\r\nTAXABLE AMOUNT 1=S - 5%\r\nTAX 1=Tax - 5%\r\n";
    office.writeLabels(edited);

    office.prompts.clear();
    office.prompts.answerAsk(true); // put back the rest
    undo(office, report);
    const QString message = office.prompts.messages().join('\n');
    QVERIFY2(message.startsWith("info: Undo Completed"), qPrintable(message));
    QVERIFY2(message.contains("Left alone, changed since the run: 2 rows"), qPrintable(message));
    QVERIFY2(message.contains("Mas_Stock_Price ABC001/2: M_PRICE is 12.0000, the run left 9.0000"),
             qPrintable(message));
    QVERIFY2(message.contains("Mas_Stock_Price EXC001/1: the row is gone"), qPrintable(message));
    QVERIFY(message.contains("The front POS labels were left alone"));
    QCOMPARE(office.labels(), edited);

    // Everything else is back as it was, but for the other price level of the edited item,
    // which stays with it as the run left it.
    const QList<QByteArrayList> prices = office.query(
        "SELECT M_PLULINKID, M_LEVEL, M_PRICE, M_SUBTOTAL FROM Mas_Stock_Price ORDER BY 1, 2");
    QCOMPARE(rowsText(prices), QByteArray("ABC001 | 1 | 10.3000 | 10.3000\n"
                                          "ABC001 | 2 | 12.0000 | 9.0000\n"
                                          "Caf\xe9 | 1 | 4.4400 | <null>\n"
                                          "O'NEIL, \"X\" | 1 | 3.3300 | <null>\n"));
    QCOMPARE(office.query("SELECT M_RATE FROM Mas_Tax"), QList<QByteArrayList>{{"6.0000"}});
    Q_UNUSED(before);
}

void TestUndo::reportOfAnotherDatabase() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    office.execute();
    const QString report = onlyReport(office);

    // A second shop with the same schema and rows, but another database.
    BackOffice other(Schema::Varnel8, varnel8Shop);
    const QByteArray before = other.everything();
    other.prompts.clear();
    undo(other, report);
    const QStringList messages = other.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("info: " + report + " is the report of another database"),
             qPrintable(messages.first()));
    QCOMPARE(other.everything(), before);
    QCOMPARE(other.labels(), BackOffice::defaultLabels);
}

void TestUndo::undoPutsBackExactDoubles() {
    // A shelf price computed in double arithmetic, 10 x 1.06, is the double 10.600000000000001:
    // only its exact stored value puts it back (the literal 10.600000000000001 would store 10.6)
    // and finds it again when the undo is undone.
    BackOffice office(Schema::Varnel8,
                      {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
                       "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
                       item("'R0001'", "'T'", "1.06e0 * 10", "1.06e0 * 5")});
    const QByteArray before = office.everything();
    QVERIFY(before.contains("10.600000000000001"));
    office.execute();
    const QByteArray afterRun = office.everything();

    office.prompts.clear();
    undo(office, onlyReport(office));
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Undo Completed"});
    QCOMPARE(office.everything(), before);

    office.prompts.clear();
    undo(office, onlyReport(office));
    const QString message = office.prompts.messages().value(0);
    QVERIFY2(message.startsWith("info: Undo Completed") && !message.contains("Left alone"),
             qPrintable(message));
    QCOMPARE(office.everything(), afterRun);
}

void TestUndo::changedSinceTheRunChangesNothing_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArrayList>("edits"); // in the back office after the run
    QTest::addColumn<QByteArray>("labels");    // varnelpos.ini retyped after it; empty: not
    QTest::addColumn<bool>("asked");           // whether the rest may go back (answered No)
    QTest::addColumn<QStringList>("listed");   // lines of what is shown
    const QStringList rateChanged = {
        "The tax code's rate row (tax master or tax group) changed since the run: every other "
        "row and the front POS labels were worked out from its rate, so none of them goes back "
        "without it. The undo changed nothing."};
    QTest::newRow("Varnel 7, tax master description")
        << Schema::Varnel7 << QByteArrayList{"UPDATE Mas_Tax SET M_DESC = 'Standard'"}
        << QByteArray() << false
        << QStringList{"Changed since the run: 1 row",
                       "  Mas_Tax SR: M_DESC is Standard, the run left SR 0%"} +
               rateChanged;
    QTest::newRow("Varnel 8, tax master description")
        << Schema::Varnel8 << QByteArrayList{"UPDATE Mas_Tax SET M_DESC2 = 'Std'"} << QByteArray()
        << false
        << QStringList{"Changed since the run: 1 row",
                       "  Mas_Tax SR: M_DESC2 is Std, the run left Standard 0%"} +
               rateChanged;
    QTest::newRow("Varnel 8, tax group rate and labels")
        << Schema::Varnel8 << QByteArrayList{"UPDATE Mas_Tax_Group SET M_RATE = 5"}
        << kRetypedLabels << false
        << QStringList{"Changed since the run: 1 row and the front POS labels",
                       "  Mas_Tax_Group SR: M_RATE is 5.0000, the run left 0.0000",
                       "  varnelpos.ini: TAXABLE AMOUNT 1 reads \"S - 5%\", the run left "
                       "\"S - 0%\"; TAX 1 reads \"Tax - 5%\", the run left \"Tax - 0%\""} +
               rateChanged;
    QTest::newRow("Varnel 7, a price by hand, an item deleted")
        << Schema::Varnel7
        << QByteArrayList{"UPDATE Mas_Stock_Price SET M_Price = 12 WHERE M_PLULINKID = 'ABC001' "
                          "AND M_LEVEL = 2",
                          "DELETE FROM Mas_Stock_Price WHERE M_PLULINKID = 'EXC001'"}
        << QByteArray() << true
        << QStringList{"Changed since the run: 2 rows",
                       "  Mas_Stock_Price ABC001/2: M_PRICE is 12.0000, the run left 9.0000",
                       "  Mas_Stock_Price EXC001/1: the row is gone",
                       "Put back the rest? Rows that go together stay together: the rows of the "
                       "2 items changed since the run stay as they are now, everything else goes "
                       "back. No changes nothing."};
    QTest::newRow("Varnel 8, a price by hand")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'A0002'"}
        << QByteArray() << true
        << QStringList{"Changed since the run: 1 row",
                       "  Mas_Stock A0002: M_PRICE is 5, the run left 2.95"};
    QTest::newRow("Varnel 7, labels retyped")
        << Schema::Varnel7 << QByteArrayList{} << kRetypedLabels << true
        << QStringList{"Changed since the run: the front POS labels",
                       "Put back the rest? Rows that go together stay together: the front POS "
                       "labels stay as they are now, everything else goes back. No changes "
                       "nothing."};
}

// Anything changed since the run, a row or the labels: by default the undo changes nothing at
// all (no row, no label, no marker, no report) and shows what changed. A changed rate leaves
// nothing to put back, so it is not even asked.
void TestUndo::changedSinceTheRunChangesNothing() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, edits);
    QFETCH(QByteArray, labels);
    QFETCH(bool, asked);
    QFETCH(QStringList, listed);
    BackOffice office(schema, shopOf(schema));
    office.execute();
    const QString report = onlyReport(office);
    editSinceTheRun(office, edits);
    if (!labels.isEmpty())
        office.writeLabels(labels);
    const QByteArray edited = office.everything();
    const QByteArray labelsNow = office.labels();
    const QStringList reports = QDir(office.appFolder).entryList(QDir::AllEntries, QDir::Name);

    office.prompts.clear();
    if (asked)
        office.prompts.answerAsk(false);
    undo(office, report);
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QList<ScriptedPrompts::Shown>& shown = office.prompts.shown();
    const ScriptedPrompts::Shown& told = shown.last();
    QCOMPARE(told.kind, asked ? QStringLiteral("ask") : QStringLiteral("info"));
    const QStringList lines = told.text.split('\n');
    for (const QString& line : listed)
        QVERIFY2(lines.contains(line), qPrintable(told.text));
    QCOMPARE(office.everything(), edited);
    QCOMPARE(office.labels(), labelsNow);
    QVERIFY(!QFile::exists(pendingLabelsMarker(office.appFolder)));
    QCOMPARE(QDir(office.appFolder).entryList(QDir::AllEntries, QDir::Name), reports);
    QCOMPARE(QDir(QDir(office.appFolder).filePath("reports")).entryList({"*_undo*"}),
             QStringList());
}

void TestUndo::putBackTheRestKeepsItemsTogether_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArrayList>("edits");
    QTest::addColumn<QByteArray>("labels");  // varnelpos.ini retyped after it; empty: not
    QTest::addColumn<QByteArray>("item");    // the item left alone; empty: none
    QTest::addColumn<QStringList>("listed"); // lines of the end message
    QTest::newRow("Varnel 7, one price level by hand")
        << Schema::Varnel7
        << QByteArrayList{"UPDATE Mas_Stock_Price SET M_Price = 12 WHERE M_PLULINKID = 'ABC001' "
                          "AND M_LEVEL = 2"}
        << QByteArray() << QByteArray("ABC001")
        << QStringList{"Left alone, changed since the run: 1 rows",
                       "Left alone with them, as rows of the same items: 1 rows",
                       "  Mas_Stock_Price ABC001/1: goes with the other rows of ABC001, changed "
                       "since the run",
                       "  Mas_Stock_Price ABC001/2: M_PRICE is 12.0000, the run left 9.0000"};
    // The item's price row and the tax-inclusive flag the run set go together.
    QTest::newRow("Varnel 8, a price by hand")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'A0002'"}
        << QByteArray() << QByteArray("A0002")
        << QStringList{"Left alone, changed since the run: 1 rows",
                       "Left alone with them, as rows of the same items: 1 rows",
                       "  Mas_Stock A0002: goes with the other rows of A0002, changed since the "
                       "run",
                       "  Mas_Stock A0002: M_PRICE is 5, the run left 2.95"};
    QTest::newRow("Varnel 8, a tax-inclusive flag by hand")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Stock SET M_TAX_INCLUSIVE = 'F' WHERE M_STOCK_ID = 'A0002'"}
        << QByteArray() << QByteArray("A0002")
        << QStringList{"Left alone, changed since the run: 1 rows",
                       "  Mas_Stock A0002: M_TAX_INCLUSIVE is F, the run left T"};
    QTest::newRow("Varnel 7, labels retyped")
        << Schema::Varnel7 << QByteArrayList{} << kRetypedLabels << QByteArray()
        << QStringList{"The front POS labels were left alone: they no longer read what the run "
                       "wrote."};
}

// Told to put back the rest, the undo leaves a changed item whole (every row the run wrote for
// it) and changed labels as they are, and puts back everything else: the rate, the labels
// when they read what the run wrote, the other items.
void TestUndo::putBackTheRestKeepsItemsTogether() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, edits);
    QFETCH(QByteArray, labels);
    QFETCH(QByteArray, item);
    QFETCH(QStringList, listed);
    BackOffice office(schema, shopOf(schema));
    const QByteArray rateBefore = rateRows(office);
    const QByteArray othersBefore = itemRows(office, item, true);
    office.execute();
    const QString report = onlyReport(office);
    editSinceTheRun(office, edits);
    if (!labels.isEmpty())
        office.writeLabels(labels);
    const QByteArray itemEdited = itemRows(office, item);
    const QByteArray labelsEdited = office.labels();

    office.prompts.clear();
    office.prompts.answerAsk(true);
    undo(office, report);
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QString message = office.prompts.messages().join('\n');
    QVERIFY2(message.startsWith("info: Undo Completed"), qPrintable(message));
    for (const QString& line : listed)
        QVERIFY2(message.split('\n').contains(line), qPrintable(message));
    QCOMPARE(rateRows(office), rateBefore);
    QCOMPARE(itemRows(office, item, true), othersBefore);
    QCOMPARE(itemRows(office, item), itemEdited);
    QCOMPARE(office.labels(), labels.isEmpty() ? BackOffice::defaultLabels : labelsEdited);
    QVERIFY(!QFile::exists(pendingLabelsMarker(office.appFolder)));

    // The undo's report holds each row it put back once, and none of the item left alone.
    ReportReader undone(onlyReport(office));
    QSet<QByteArray> rows;
    RowChange row;
    while (undone.next(row)) {
        const QByteArray written = changeRecord(row);
        QVERIFY2(item.isEmpty() || row.key.first().second != item, written.constData());
        QVERIFY2(!rows.contains(written), written.constData());
        rows.insert(written);
    }
    QVERIFY(!rows.isEmpty());
}

void TestUndo::startAfterAPartialUndosCommit_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<bool>("saved");        // whether the partial undo gets as far as its commit
    QTest::addColumn<QByteArray>("labels"); // the labels it leaves
    QTest::addColumn<QByteArray>("rate");   // the tax master's rate it leaves
    QTest::newRow("Varnel 7, a price by hand")
        << Schema::Varnel7
        << QByteArray("UPDATE Mas_Stock_Price SET M_Price = 12 WHERE M_PLULINKID = 'ABC001' "
                      "AND M_LEVEL = 2")
        << true << BackOffice::defaultLabels << QByteArray("6.0000");
    QTest::newRow("Varnel 8, a price by hand")
        << Schema::Varnel8
        << QByteArray("UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'A0002'") << true
        << BackOffice::defaultLabels << QByteArray("6.0000");
    // The tax master row left alone: so are the labels, and no marker is written for a start
    // to misjudge from the rate.
    QTest::newRow("Varnel 8, the tax master row")
        << Schema::Varnel8 << QByteArray("UPDATE Mas_Tax SET M_DESC = 'Standard'") << false
        << QByteArray() << QByteArray("0.0000");
}

// A partial undo (the command line's --partial) that dies after its commit, before its label
// marker went: the next start finds the database at the rate the undo wrote, and keeps the
// labels the undo wrote, so that the two agree.
void TestUndo::startAfterAPartialUndosCommit() {
    QFETCH(Schema, schema);
    QFETCH(QByteArray, edit);
    QFETCH(bool, saved);
    QFETCH(QByteArray, labels);
    QFETCH(QByteArray, rate);
    BackOffice office(schema, shopOf(schema));
    office.execute();
    const QString report = onlyReport(office);
    const QByteArray labelsAfterRun = office.labels();
    editSinceTheRun(office, {edit});
    office.window->btnSave->click(); // the child reads the window's settings from Update.ini

    QProcess child;
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments({office.appFolder, schema == Schema::Varnel7 ? "7" : "8", "report written",
                        "stop", "--undo", report, "--partial"});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    QVERIFY(child.waitForStarted());
    // Whatever the test finds, the child does not outlive it, halted or not.
    const struct Reaper {
        QProcess& child;
        ~Reaper() {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        }
    } reaper{child};
    QByteArray said;
    while (!said.contains("report written") && child.state() == QProcess::Running)
        if (child.waitForReadyRead(60000))
            said += child.readAll();
    const QString marker = pendingLabelsMarker(office.appFolder);
    if (saved) {
        QVERIFY2(said.contains("report written"), said.constData());
        // Halted just before the commit: the labels and their marker are written.
        QCOMPARE(office.labels(), labels);
        const QByteArray markerWritten = readFile(marker);
        QVERIFY(!markerWritten.isEmpty());
        // Told to go on once it has halted itself (it says where just before).
        QVERIFY(halted(child));
        ::kill(static_cast<pid_t>(child.processId()), SIGCONT);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 4); // the undo ended as saved
        // As though it had died between the commit and the marker's removal.
        writeFile(marker, markerWritten);
    } else {
        QVERIFY2(!said.contains("report written"), said.constData());
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        said += child.readAll();
        QVERIFY2(said.contains("none of them goes back without it"), said.constData());
        QCOMPARE(office.labels(), labelsAfterRun);
        QVERIFY(!QFile::exists(marker));
    }

    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), saved ? labels : labelsAfterRun);
    QCOMPARE(office.query("SELECT M_RATE FROM Mas_Tax"), QList<QByteArrayList>{{rate}});
    QVERIFY(!QFile::exists(marker));
    if (saved)
        QVERIFY2(startup.messages().join('\n').contains(
                     "The database holds the update (SR is at 6 %): the labels were kept"),
                 qPrintable(startup.messages().join('\n')));
    else
        QCOMPARE(startup.shown().size(), 0);
}

void TestUndo::tamperedReportsAreRefused_data() {
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("refusal"); // part of the message; empty: asked, then answered
    QTest::addColumn<int>("answer");      // the answer to the question on an older report
    const auto replaceInRow = [](QByteArray start, QByteArray from, QByteArray to) {
        return Tamper([=](QByteArray report) {
            const qsizetype row = rowOf(report, start);
            const qsizetype at = report.indexOf(from, row);
            return resealed(report.replace(at, from.size(), to));
        });
    };
    const QString changed =
        QStringLiteral("this report is incomplete or was changed after the run");
    QTest::newRow("a table name carrying SQL")
        << replaceInRow(kPriceRow, ",Mas_Stock_Price,",
                        ",\"Mas_Stock SET M_DESC = 'PWNED' WHERE 1 = 1 OR Mas_Stock_Price\",")
        << "line 33: table \"Mas_Stock SET M_DESC = 'PWNED' WHERE 1 = 1 OR Mas_Stock_Price\" "
           "is not the one a Varnel 7 run writes in step \"Prices\""
        << -1;
    QTest::newRow("a foreign table")
        << replaceInRow(kPriceRow, ",Mas_Stock_Price,", ",Mas_Stock,")
        << "line 33: table \"Mas_Stock\" is not the one a Varnel 7 run writes in step \"Prices\""
        << -1;
    QTest::newRow("a column it never writes")
        << replaceInRow(kPriceRow, ",M_PRICE,", ",M_DESC,")
        << "line 33: column \"M_DESC\" is not one a Varnel 7 run writes in Mas_Stock_Price" << -1;
    QTest::newRow("a key column carrying SQL")
        << replaceInRow("Tax master,Mas_Tax,", ",M_TAX_CODE,", ",\"M_TAX_CODE = M_TAX_CODE OR 1\",")
        << "line 31: key \"M_TAX_CODE = M_TAX_CODE OR 1\" is not the key of Mas_Tax" << -1;
    QTest::newRow("CR LF in a label") << Tamper([](QByteArray report) {
        return resealed(report.replace("Label TAX 1,Tax - 6%,",
                                       "Label TAX 1,\"Tax - 6%\r\n[TAX]\r\nTAX 1=x\","));
    }) << "its line \"Label TAX 1\" holds a line break"
                                      << -1;
    QTest::newRow("cut at a line boundary")
        << Tamper([](QByteArray report) { return report.left(rowOf(report, kPriceRow)); })
        << changed << -1;
    QTest::newRow("a before value edited") << Tamper([](QByteArray report) {
        const qsizetype row = rowOf(report, kPriceRow);
        return report.replace(report.indexOf("10.9000", row), 7, "99.9000");
    }) << changed << -1;
    QTest::newRow("the digest edited") << Tamper([](QByteArray report) {
        const qsizetype at = report.lastIndexOf("SHA-256,") + 8;
        report[at] = report[at] == '0' ? '1' : '0';
        return report;
    }) << changed << -1;
    const Tamper older = [](QByteArray report) {
        report.truncate(report.lastIndexOf("SHA-256,"));
        return report.replace("Report format,2\r\n", "");
    };
    QTest::newRow("older report without digest, No") << older << QString() << 0;
    QTest::newRow("older report without digest, Yes") << older << QString() << 1;
}

void TestUndo::tamperedReportsAreRefused() {
    QFETCH(Tamper, tamper);
    QFETCH(QString, refusal);
    QFETCH(int, answer);

    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    office.execute();
    const QString report = onlyReport(office);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    QVERIFY(written.contains("\r\nSHA-256,"));
    const QByteArray tampered = tamper(written);
    QVERIFY(tampered != written);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(tampered);
    file.close();
    const QByteArray afterRun = office.everything();
    const QByteArray labelsAfterRun = office.labels();
    const QByteArray ini = office.updateIni();

    office.prompts.clear();
    if (answer >= 0)
        office.prompts.answerAsk(answer == 1);
    undo(office, report);
    const QString messages = office.prompts.messages().join('\n');
    QVERIFY(!office.prompts.unscriptedQuestion());
    if (answer == 1) {
        QVERIFY2(messages.startsWith("info: Undo Completed"), qPrintable(messages));
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
        return;
    }
    if (answer == 0) {
        QCOMPARE(office.prompts.shown().value(2).kind, QStringLiteral("ask"));
        QVERIFY2(office.prompts.shown().value(2).text.startsWith(
                     report + " was written before change reports carried a digest"),
                 qPrintable(office.prompts.shown().value(2).text));
        QVERIFY2(messages.isEmpty(), qPrintable(messages));
    } else {
        QVERIFY2(messages.contains(refusal), qPrintable(messages));
        QVERIFY2(messages.contains(report), qPrintable(messages));
        QVERIFY2(messages.contains("nothing was changed", Qt::CaseInsensitive),
                 qPrintable(messages));
    }
    QCOMPARE(office.everything(), afterRun);
    QCOMPARE(office.labels(), labelsAfterRun);
    QCOMPARE(office.updateIni(), ini);
}

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
