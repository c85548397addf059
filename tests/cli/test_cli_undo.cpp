// Undoing a run from the command line when rows changed since the run: without --partial the
// changes are listed and nothing is changed (status 2), --yes or not; with --partial the rest
// goes back, a changed item keeping all its rows, and a changed tax master row keeping
// everything.
#include "tests/cli/toolfixture.h"

#include "changes/report.h"

#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

// The rows of one item in its table, or of every other item.
QByteArray itemRows(const BackOffice& office, const QByteArray& item, bool others = false) {
    const bool varnel7 = office.schema == Schema::Varnel7;
    return rowsText(office.query(QByteArray("SELECT * FROM ") +
                                 (varnel7 ? "Mas_Stock_Price" : "Mas_Stock") + " WHERE " +
                                 (varnel7 ? "M_PLULINKID" : "M_STOCK_ID") +
                                 (others ? " <> '" : " = '") + item + "' ORDER BY 1, 2"));
}

QByteArray rateRows(const BackOffice& office) {
    QByteArray text = rowsText(office.query("SELECT * FROM Mas_Tax ORDER BY 1"));
    if (office.schema == Schema::Varnel8)
        text += rowsText(office.query("SELECT * FROM Mas_Tax_Group"));
    return text;
}

} // namespace

class TestCliUndo : public QObject {
    Q_OBJECT
  private slots:
    void rowsChangedSinceTheRun_data();
    void rowsChangedSinceTheRun();
    void partialIsAnUndoOption();
    void lastTakesTheNewestSavedRun_data() { bothGenerations(); }
    void lastTakesTheNewestSavedRun();
};

void TestCliUndo::rowsChangedSinceTheRun_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArray>("edit");     // in the back office after the run
    QTest::addColumn<QStringList>("options"); // besides --yes and --no-review
    QTest::addColumn<int>("status");          // 0: the rest put back
    QTest::addColumn<QByteArray>("item");     // the item left alone when the rest goes back
    QTest::addColumn<QByteArrayList>("told"); // lines on standard error
    const QByteArray a0002 = "UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'A0002'";
    const QByteArray a0002Changed = "  Mas_Stock A0002: M_PRICE is 5, the run left 2.95";
    QTest::newRow("Varnel 8, a price by hand, --yes")
        << Schema::Varnel8 << a0002 << QStringList() << 2 << QByteArray()
        << QByteArrayList{"Changed since the run: 1 row", a0002Changed,
                          "The undo puts back everything or nothing, so it changed nothing. To "
                          "put back the rest, leaving the changed rows and the rows that go with "
                          "them as they are now, undo with --partial."};
    QTest::newRow("Varnel 8, a price by hand, --partial")
        << Schema::Varnel8 << a0002 << QStringList{"--partial"} << 0 << QByteArray("A0002")
        << QByteArrayList{"Undo Completed", "Left alone, changed since the run: 1 row",
                          "Left alone with them, as rows of the same items: 1 row", a0002Changed};
    QTest::newRow("Varnel 7, a price level by hand, --partial")
        << Schema::Varnel7
        << QByteArray("UPDATE Mas_Stock_Price SET M_Price = 12 WHERE M_PLULINKID = 'ABC001' AND "
                      "M_LEVEL = 1")
        << QStringList{"--partial"} << 0 << QByteArray("ABC001")
        << QByteArrayList{"Undo Completed",
                          "  Mas_Stock_Price ABC001/1: M_PRICE is 12.0000, the run left 10.3000",
                          "  Mas_Stock_Price ABC001/2: goes with the other rows of ABC001, "
                          "changed since the run"};
    QTest::newRow("Varnel 7, the tax master row, --partial")
        << Schema::Varnel7
        << QByteArray("UPDATE Mas_Tax SET M_STATUS = 'GST zero' WHERE M_TAX_CODE = 'SR'")
        << QStringList{"--partial"} << 2 << QByteArray()
        << QByteArrayList{"  Mas_Tax SR: M_STATUS is GST zero, the run left GST @ 0%",
                          "The tax code's rate row (tax master or tax group) changed since the "
                          "run: every other row and the front POS labels were worked out from "
                          "its rate, so none of them goes back without it. The undo changed "
                          "nothing."};
}

void TestCliUndo::rowsChangedSinceTheRun() {
    QFETCH(Schema, schema);
    QFETCH(QByteArray, edit);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, item);
    QFETCH(QByteArrayList, told);
    BackOffice office(schema, shopOf(schema));
    const QByteArray rateBefore = rateRows(office);
    const QByteArray othersBefore = itemRows(office, item, true);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    const QString report = QString::fromUtf8(run.out.trimmed());
    changeFixtureDatabase(office.databaseFile, {edit});
    const QByteArray edited = office.everything();
    const QByteArray itemEdited = itemRows(office, item);
    const QByteArray labelsAfterRun = office.labels();

    const Ended undo = runTool(QStringList{"undo", report, "--settings", ini, "--yes",
                                           "--no-review", "--password-file", password} +
                               options);
    QVERIFY2(undo.status == status, statusText(undo));
    const QByteArrayList lines = undo.err.split('\n');
    for (const QByteArray& line : told)
        QVERIFY2(lines.contains(line), undo.err.constData());
    QStringList undoReports;
    for (const QString& path : reportsOf(office))
        if (path.endsWith("_undo.csv"))
            undoReports << path;
    if (status != 0) {
        QCOMPARE(undo.out, QByteArray());
        QCOMPARE(office.everything(), edited);
        QCOMPARE(office.labels(), labelsAfterRun);
        QCOMPARE(undoReports, QStringList());
        return;
    }
    QCOMPARE(undoReports.size(), 1);
    QCOMPARE(undo.out.trimmed(), undoReports.first().toUtf8());
    QCOMPARE(rateRows(office), rateBefore);
    QCOMPARE(itemRows(office, item, true), othersBefore);
    QCOMPARE(itemRows(office, item), itemEdited);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

// --partial belongs to undo: a run refuses it as it refuses any option it does not know.
void TestCliUndo::partialIsAnUndoOption() {
    const Ended ended = runTool({"run", "--generation", "7", "--partial"});
    QCOMPARE(ended.status, 64);
    QVERIFY2(ended.err.startsWith("updatetax: unknown option --partial\n"), ended.err.constData());
}

// Reports of every kind beside the settings, the newest last: a run undone, its undo, a run
// still in force, then a dry run. --last takes the run in force, lists nothing else, and a
// second --last meets that run undone and is refused as a report named would be.
void TestCliUndo::lastTakesTheNewestSavedRun() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray original = office.everything();
    office.execute(); // 6 -> 0
    const QString undone = office.newestReport();
    office.undo(undone);
    QCOMPARE(office.everything(), original);
    office.window->edNewRate->setText(QStringLiteral("8.1"));
    office.prompts.clear();
    office.execute(); // 6 -> 8.1, in force
    const QString inForce = reportsOf(office).filter(QStringLiteral("6-to-8.1.csv")).value(0);
    QVERIFY2(!inForce.isEmpty(), qPrintable(reportsOf(office).join('\n')));
    const QByteArray afterRun = office.everything();
    // The day after: a dry run of the next change, 8.1 -> 9, from the saved settings.
    office.window->edOldRate->setText(QStringLiteral("8.1"));
    office.window->edNewRate->setText(QStringLiteral("9"));
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                           "--yes", "--password-file", password, "--dry-run"});
    QVERIFY2(ended.status == 0, statusText(ended));
    QCOMPARE(reportsOf(office).size(), 4);

    // The other generation has no saved run: said, nothing changed, status 1.
    const QString other = schema == Schema::Varnel7 ? QStringLiteral("8") : QStringLiteral("7");
    ended = runTool({"undo", "--last", "--generation", other, "--settings", ini, "--yes",
                     "--password-file", password});
    QCOMPARE(ended.status, 1);
    QVERIFY2(
        ended.err.startsWith("There is no saved run of Varnel " + other.toUtf8() + " to undo in "),
        ended.err.constData());
    QCOMPARE(office.everything(), afterRun);

    // The settings now say 8.1 -> 9; the undo takes its rates from the report.
    ended = runTool({"undo", "--last", "--generation", generationArgument(schema), "--settings",
                     ini, "--yes", "--no-review", "--password-file", password});
    QVERIFY2(ended.status == 0, statusText(ended));
    QCOMPARE(office.everything(), original);
    const QString undoReport = QString::fromUtf8(ended.out.trimmed());
    QCOMPARE(ReportReader(undoReport).header().undoneReport, inForce);

    // Again: the newest saved run is the same one, undone already: refused, nothing changed.
    ended = runTool({"undo", "--last", "--generation", generationArgument(schema), "--settings",
                     ini, "--yes", "--no-review", "--password-file", password});
    QCOMPARE(ended.status, 2);
    QVERIFY2(ended.err.contains("Changed since the run"), ended.err.constData());
    QCOMPARE(office.everything(), original);

    // Without --generation, or with a report besides, the command line is wrong.
    QCOMPARE(runTool({"undo", "--last", "--settings", ini}).status, 64);
    QCOMPARE(runTool({"undo", "--last", "--generation", "8", inForce, "--settings", ini}).status,
             64);
}

QTEST_MAIN(TestCliUndo)
#include "test_cli_undo.moc"
