// A count reads alike wherever the operator meets it: thousands separated, one row singular.
// The wording on its own, then the end messages of a run and of its undo on real back offices
// of one item and of more than a thousand.
#include "changes/reviewtext.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QtTest>

class TestCountWording : public QObject {
    Q_OBJECT
  private slots:
    void wording_data();
    void wording();
    void runAndUndoMessages_data();
    void runAndUndoMessages();
};

void TestCountWording::wording_data() {
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("more");
    QTest::newRow("none") << 0ULL << "0"
                          << "0 rows"
                          << "0 more rows";
    QTest::newRow("one") << 1ULL << "1"
                         << "1 row"
                         << "1 more row";
    QTest::newRow("two") << 2ULL << "2"
                         << "2 rows"
                         << "2 more rows";
    QTest::newRow("just under a thousand") << 999ULL << "999"
                                           << "999 rows"
                                           << "999 more rows";
    QTest::newRow("a thousand") << 1000ULL << "1,000"
                                << "1,000 rows"
                                << "1,000 more rows";
    QTest::newRow("millions") << 1234567ULL << "1,234,567"
                              << "1,234,567 rows"
                              << "1,234,567 more rows";
}

void TestCountWording::wording() {
    QFETCH(qulonglong, count);
    QFETCH(QString, plain);
    QFETCH(QString, rows);
    QFETCH(QString, more);
    QCOMPARE(countText(count), plain);
    QCOMPARE(rowsText(count), rows);
    QCOMPARE(moreRowsText(count), more);
}

void TestCountWording::runAndUndoMessages_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("run");  // the end message's lines that count
    QTest::addColumn<QStringList>("undo"); // the undo's

    // Varnel 7 keeps a price row per item and level, Varnel 8 the price in the item: either
    // way one repriced row per item here, and the tax-exclusive item's tax amount.
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const QString name = schema == Schema::Varnel7 ? "Varnel 7" : "Varnel 8";
        QTest::newRow(qPrintable(name + ", one item"))
            << schema << 1
            << QStringList{"Tax master: 1 row updated, 1 changed",
                           "Tax amounts: 1 row updated, 1 changed",
                           "Prices: 1 row recomputed; 0 went up, 1 went down, 0 stayed"}
            << QStringList{"Tax master: 1 row put back", "Tax amounts: 1 row put back",
                           "Prices: 1 row put back"};
        QTest::newRow(qPrintable(name + ", 1,203 items"))
            << schema << 1203
            << QStringList{"Tax master: 1 row updated, 1 changed",
                           "Tax amounts: 1 row updated, 1 changed",
                           "Prices: 1,203 rows recomputed; 0 went up, 1,203 went down, 0 stayed"}
            << QStringList{"Tax master: 1 row put back", "Tax amounts: 1 row put back",
                           "Prices: 1,203 rows put back"};
    }
}

void TestCountWording::runAndUndoMessages() {
    QFETCH(Schema, schema);
    QFETCH(int, items);
    QFETCH(QStringList, run);
    QFETCH(QStringList, undo);
    BackOffice office(schema, shops::manyItems(schema, items));
    // The lines of the end message that count rows, in their order.
    const auto counted = [&office](const QStringList& expected) {
        QStringList lines;
        const QString message = office.prompts.messages().value(0);
        for (const QString& line : message.split(QLatin1Char('\n')))
            for (const QString& start : expected)
                if (line.startsWith(start.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':')))
                    lines << line;
        return lines;
    };
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    QCOMPARE(counted(run), run);

    const QString report = office.newestReport();
    office.prompts.clear();
    office.undo(report);
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Undo Completed"});
    QCOMPARE(counted(undo), undo);
}

QTEST_MAIN(TestCountWording)
#include "test_countwording.moc"
