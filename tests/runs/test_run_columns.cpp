// The columns a run writes are checked against what they can hold before anything is written:
// a back office whose rate columns are whole-number columns takes 6 -> 8 but refuses 6 -> 8.1,
// which it would store as 8; a description the new rate lengthens past its column is refused.
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"

#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

// The column made again with another type at its place, so that rows laid by position
// still land in it.
QList<QByteArray> retyped(const QByteArray& table, const QByteArray& column, const QByteArray& type,
                          int position) {
    return {"ALTER TABLE " + table + " DROP " + column,
            "ALTER TABLE " + table + " ADD " + column + " " + type,
            "ALTER TABLE " + table + " ALTER COLUMN " + column + " POSITION " +
                QByteArray::number(position)};
}

// The back office with every rate column a run writes holding whole numbers only.
QList<QByteArray> wholeNumberRates(Schema schema) {
    if (schema == Schema::Varnel7)
        return retyped("Mas_Tax", "M_rate", "INTEGER", 3) +
               retyped("Mas_Stock_Price", "M_Tax_Rate", "SMALLINT", 7);
    return retyped("Mas_Tax", "M_rate", "INTEGER", 4) +
           retyped("Mas_Tax_Group", "M_rate", "INTEGER", 3) +
           retyped("Mas_Stock", "M_Tax_Rate", "NUMERIC(9,0)", 20);
}

} // namespace

class TestRunColumns : public QObject {
    Q_OBJECT
  private slots:
    void whatTheColumnsHold_data();
    void whatTheColumnsHold();
};

void TestRunColumns::whatTheColumnsHold_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QList<QByteArray>>("columns");
    QTest::addColumn<QString>("newRate");
    QTest::addColumn<QString>("refusal");   // empty: the run goes through
    QTest::addColumn<QByteArray>("stored"); // the tax master's rate after a run that went through

    const QString wholeRate = "info: The new rate 8.1 % cannot be stored as it is: Mas_Tax.M_RATE "
                              "(INTEGER) holds whole numbers only, so the database would round "
                              "it. Nothing was changed.";
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const QByteArray name = generationName(schema);
        QTest::newRow(name + ", whole-number rates: 8.1 refused")
            << schema << wholeNumberRates(schema) << "8.1" << wholeRate << QByteArray();
        QTest::newRow(name + ", whole-number rates: 8 goes through")
            << schema << wholeNumberRates(schema) << "8" << QString() << QByteArray("8");
    }
    // Only the price rows' column is whole: the tax master would hold the rate, they would not.
    QTest::newRow("Varnel 7, whole-number price rows: 8.15 refused")
        << Schema::Varnel7 << retyped("Mas_Stock_Price", "M_Tax_Rate", "NUMERIC(9,1)", 7) << "8.15"
        << "info: The new rate 8.15 % cannot be stored as it is: Mas_Stock_Price.M_TAX_RATE "
           "(NUMERIC(9,1)) holds one decimal at most, so the database would round it. Nothing "
           "was changed."
        << QByteArray();
    QTest::newRow("Varnel 8, short description: 6 to 10 refused")
        << Schema::Varnel8 << retyped("Mas_Tax", "M_Desc", "VARCHAR(5)", 2) << "10"
        << "info: With the new rate, the description of SR in Mas_Tax.M_DESC would read \"SR "
           "10%\", 6 characters, but the column (VARCHAR(5)) holds 5 at most. Shorten the "
           "description first. Nothing was changed."
        << QByteArray();
    QTest::newRow("Varnel 8, short description: 6 to 8 goes through")
        << Schema::Varnel8 << retyped("Mas_Tax", "M_Desc", "VARCHAR(5)", 2) << "8" << QString()
        << QByteArray("8.0000");
}

void TestRunColumns::whatTheColumnsHold() {
    QFETCH(Schema, schema);
    QFETCH(QList<QByteArray>, columns);
    QFETCH(QString, newRate);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, stored);

    BackOffice office(schema, columns + shops::mixed(schema));
    const QByteArray before = office.everything();
    office.window->edNewRate->setText(newRate);
    office.execute();
    if (refusal.isEmpty()) {
        QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
        QCOMPARE(office.query("SELECT M_RATE FROM Mas_Tax WHERE M_TAX_CODE = 'SR'"),
                 QList<QByteArrayList>{{stored}});
        return;
    }
    QCOMPARE(office.prompts.messages(), QStringList{refusal});
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(files(QDir(office.appFolder).filePath("reports")), QStringList{});
}

QTEST_MAIN(TestRunColumns)
#include "test_run_columns.moc"
