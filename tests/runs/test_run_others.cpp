// Runs that are not alone with the database, both generations, through the window on real
// databases: a second desk starting the same change, a price edited in the back office while
// the run works, a row another program holds. Whatever the others do, nothing they committed
// is overwritten and the change is made once.
#include "database/database.h"
#include "tests/common/testsecret.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>

namespace {

// What a run (an "update" or an "undo") that another program stood in the way of tells,
// naming where.
QString conflictTold(const QString& where, const QString& run = QStringLiteral("update")) {
    return QStringLiteral("info: Another program changed the database during the %2 (%1), "
                          "or was still changing it after the %2 had waited 10 seconds for "
                          "it. Nothing was saved: the database and the front POS labels are as "
                          "they were. The %2 can be started again; it will start from what "
                          "the database holds then.")
        .arg(where, run);
}

QByteArray pricesOf(const BackOffice& office) {
    return rowsText(office.query(office.schema == Schema::Varnel7
                                     ? "SELECT M_PLULINKID, M_LEVEL, M_Price FROM "
                                       "Mas_Stock_Price ORDER BY 1, 2"
                                     : "SELECT M_STOCK_ID, M_Price FROM Mas_Stock ORDER BY 1"))
        .trimmed();
}

QByteArray rateOf(const BackOffice& office) {
    return rowsText(office.query("SELECT M_rate FROM Mas_Tax WHERE M_TAX_Code = 'SR'")).trimmed();
}

} // namespace

class TestRunOthers : public QObject {
    Q_OBJECT
  private slots:
    void secondDeskMakesTheChangeOnce_data();
    void secondDeskMakesTheChangeOnce();
    void priceEditedDuringTheRunIsKept_data();
    void priceEditedDuringTheRunIsKept();
    void heldRowIsWaitedForOnce();
};

void TestRunOthers::secondDeskMakesTheChangeOnce_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("overlapping"); // B starts while A is between its guards and writes
    QTest::addColumn<QByteArray>("prices");
    QTest::addColumn<QStringList>("secondTold");
    const QStringList refused = {"info: SR is at 0 % in the database, not 6 %: this change may "
                                 "have been made already. Nothing was changed."};
    QTest::newRow("Varnel 7, after the first committed")
        << Schema::Varnel7 << false << QByteArray("ABC001 | 1 | 10.0000") << refused;
    QTest::newRow("Varnel 8, after the first committed")
        << Schema::Varnel8 << false << QByteArray("A0001 | 10") << refused;
    QTest::newRow("Varnel 7, overlapping")
        << Schema::Varnel7 << true << QByteArray("ABC001 | 1 | 10.0000")
        << QStringList{conflictTold("table Mas_Tax, row M_TAX_CODE SR")};
    QTest::newRow("Varnel 8, overlapping")
        << Schema::Varnel8 << true << QByteArray("A0001 | 10")
        << QStringList{conflictTold("table Mas_Tax, row M_TAX_CODE SR")};
}

// Two desks, each with its own settings folder and front POS file, run 6 -> 0 on one database.
void TestRunOthers::secondDeskMakesTheChangeOnce() {
    QFETCH(Schema, schema);
    QFETCH(bool, overlapping);
    QFETCH(QByteArray, prices);
    QFETCH(QStringList, secondTold);
    BackOffice first(schema, shops::oneItem(schema));
    BackOffice second(schema, shops::oneItem(schema));
    second.window->edDBPath->setText(first.window->edDBPath->text());

    bool started = false;
    if (overlapping)
        first.onStatement = [&](const QByteArray& statement) {
            // The first desk's guards are through; its first write is on its way.
            if (!started && statement.startsWith("UPDATE Mas_Tax ")) {
                started = true;
                second.execute();
            }
        };
    first.execute();
    if (!overlapping)
        second.execute();
    QCOMPARE(first.prompts.headlines(), QStringList{"info: Update Completed"});
    QCOMPARE(second.prompts.messages(), secondTold);
    QCOMPARE(pricesOf(first), prices);
    QCOMPARE(rateOf(first), QByteArray("0.0000"));
    // Exactly one run saved, and the second desk's labels left as they were.
    QVERIFY(!first.newestReport().isEmpty());
    QCOMPARE(second.newestReport(), QString());
    QCOMPARE(second.labels(), BackOffice::defaultLabels);
}

void TestRunOthers::priceEditedDuringTheRunIsKept_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo"); // the undo of a run puts the price back meanwhile
    QTest::addColumn<bool>("rates");
    QTest::addColumn<QByteArray>("rowWrite"); // what only the run's row statement holds
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("row"); // the edited row's condition
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("edited");
    for (const bool undo : {false, true}) {
        const QByteArray name = undo ? ", undo" : "";
        QTest::newRow("Varnel 7" + name)
            << Schema::Varnel7 << undo << true << QByteArray("M_SubTotal")
            << QByteArray("Mas_Stock_Price") << QByteArray("M_PLULINKID = 'ABC001' AND M_LEVEL = 1")
            << (undo ? "table Mas_Stock_Price, row M_PLULINKID ABC001, M_LEVEL 1"
                     : "table Mas_Stock_Price, row M_LEVEL 1, M_PLULINKID ABC001")
            << QByteArray("ABC001 | 1 | 12.3400");
        QTest::newRow("Varnel 8, prices only" + name)
            << Schema::Varnel8 << undo << false << QByteArray("M_Price_BF_Tax")
            << QByteArray("Mas_Stock") << QByteArray("M_STOCK_ID = 'A0001'")
            << "table Mas_Stock, row M_STOCK_ID A0001" << QByteArray("A0001 | 12.34");
    }
}

// The back office saves a price after the run (or the undo) read it and before it writes it:
// the run fails instead of writing a price worked out from the old one, and saves nothing.
void TestRunOthers::priceEditedDuringTheRunIsKept() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(bool, rates);
    QFETCH(QByteArray, rowWrite);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, row);
    QFETCH(QString, where);
    QFETCH(QByteArray, edited);
    BackOffice office(schema, shops::oneItem(schema));
    office.window->chkUpdRate->setChecked(rates);
    QString report;
    if (undo) {
        office.execute();
        report = office.newestReport();
        QVERIFY(!report.isEmpty());
        office.prompts.clear();
    }
    const QByteArray rate = rateOf(office);
    const QByteArray labels = office.labels();
    const QStringList reports =
        QDir(QDir(office.appFolder).filePath("reports")).entryList(QDir::Files);
    bool done = false;
    // The undo's rows are read and written after its savepoint.
    office.onStatement = [&](const QByteArray& statement) {
        if (done || !statement.contains(undo ? QByteArray("SAVEPOINT UNDO_ROWS") : rowWrite))
            return;
        done = true;
        changeFixtureDatabase(office.databaseFile,
                              {"UPDATE " + table + " SET M_Price = 12.34 WHERE " + row});
    };
    const auto start = [&] {
        if (undo)
            office.undo(report);
        else
            office.execute();
    };
    start();
    QVERIFY(done);
    QCOMPARE(office.prompts.messages(), QStringList{conflictTold(where, undo ? "undo" : "update")});
    QCOMPARE(pricesOf(office), edited);
    QCOMPARE(rateOf(office), rate);
    QCOMPARE(office.labels(), labels);
    QCOMPARE(QDir(QDir(office.appFolder).filePath("reports")).entryList(QDir::Files), reports);

    // Started again, the run works from the price as it was edited: the update takes the
    // old tax out of it; the undo names it as changed since the run before it puts back
    // anything (unanswered here: nothing changes).
    office.onStatement = nullptr;
    office.prompts.clear();
    start();
    if (undo) {
        const ScriptedPrompts::Shown asked = office.prompts.shown().last();
        QCOMPARE(asked.kind, QStringLiteral("ask"));
        QVERIFY2(asked.text.startsWith("Changed since the run: 1 row\n  " + table) &&
                     asked.text.contains(": M_PRICE is 12.34"),
                 qPrintable(asked.text));
        QCOMPARE(pricesOf(office), edited);
    } else {
        QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
        QVERIFY(pricesOf(office) != edited);
    }
}

// A price row another program holds and does not let go of: the run waits for it once, as
// long as its lock wait, and fails with nothing saved; it does not wait again row by row.
void TestRunOthers::heldRowIsWaitedForOnce() {
    BackOffice office(Schema::Varnel7, shops::oneItem(Schema::Varnel7));
    const QByteArray before = pricesOf(office);
    Database backOffice;
    const Secret password = secretOf("any");
    backOffice.OpenConnection({office.databaseFile, "SYSDBA", 3},
                              [&password](const QString&, const QString&) { return &password; });
    Transaction holding = backOffice.begin();
    holding.RunStatement("UPDATE Mas_Stock_Price SET M_Price = 12 WHERE M_PLULINKID = 'ABC001'");

    QElapsedTimer waited;
    waited.start();
    office.execute();
    const qint64 elapsed = waited.elapsed();
    QCOMPARE(office.prompts.messages(),
             QStringList{conflictTold("table Mas_Stock_Price, row M_LEVEL 1, M_PLULINKID ABC001")});
    // One wait of 10 seconds; a second one, row by row, would take it past 20.
    QVERIFY2(elapsed >= 9000 && elapsed < 18000, qPrintable(QString::number(elapsed)));
    holding.rollback();
    QCOMPARE(pricesOf(office), before);
    QCOMPARE(rateOf(office), QByteArray("6.0000"));
}

QTEST_MAIN(TestRunOthers)
#include "test_run_others.moc"
