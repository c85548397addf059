// The run's safety on tax day, both generations, through the window on real databases: the
// guards against a repeated or mistyped change, the review before saving, the backup. What
// happens when the run or the process dies on its way is in test_run_interrupted.cpp.
#include "changes/changeset.h"
#include "changes/report.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"
#include "tests/settings/filehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QtTest>

namespace {

// A null becomes the text <null>, which keeps it apart from an empty value. compareWithDatabase
// compares the result with the cells of the dumps.
QByteArray shown(const StoredValue& value) {
    return value.null ? QByteArray("<null>") : value.text;
}

// The rows a change set recorded, checked against the database before and after: every row
// that changed is recorded once with the values it held and holds, and nothing else is.
void compareWithDatabase(const QList<RowChange>& recorded, const Tables& before,
                         const Tables& after) {
    // The keys recorded so far, by table. The first loop goes from the records to the database and
    // fills this; the second goes from the database back to the records and looks rows up here.
    QMap<QByteArray, QSet<QByteArray>> seen;
    for (const RowChange& row : recorded) {
        QByteArrayList keyParts;
        for (const auto& key : row.key)
            keyParts << key.second;
        // The parts joined with a slash must give the same text as the row keys in the dumps,
        // since every lookup below uses it.
        const QByteArray key = keyParts.join('/');
        const QByteArrayList& columns = before.columns.value(row.table);
        // Checked before the cells are read: for an unknown key the row would come back empty, and
        // taking a cell from it with at() would abort the whole test program.
        QVERIFY2(after.rows.value(row.table).contains(key), row.table + " " + key);
        bool changed = false;
        for (const ColumnChange& column : row.columns) {
            // The position comes from the earlier dump's column list and serves for the rows of
            // both dumps, so both must list their columns in the same order.
            const int at = columns.indexOf(column.column);
            QVERIFY2(at >= 0, column.column);
            QCOMPARE(shown(column.before), before.rows[row.table][key].at(at));
            QCOMPARE(shown(column.after), after.rows[row.table][key].at(at));
            changed = changed || column.before != column.after;
        }
        // A tax statement's rows that it left as they were are no change; a repriced row is
        // recorded even when its price stayed (the review counts those).
        QVERIFY2(changed || row.step == ChangeStep::Prices,
                 "recorded but unchanged: " + row.table + " " + key);
        seen[row.table].insert(key);
    }
    // The other direction: a row whose cells differ between the dumps must have been recorded. A
    // row the earlier dump does not have compares as an empty list, so it counts as changed too.
    for (auto table = after.rows.begin(); table != after.rows.end(); ++table)
        for (auto row = table->begin(); row != table->end(); ++row)
            if (before.rows[table.key()][row.key()] != *row)
                QVERIFY2(seen[table.key()].contains(row.key()),
                         "changed but not recorded: " + table.key() + " " + row.key());
}

// Copies the rows into a list of their own, so that a test can still go through them after the
// review callback has returned.
QList<RowChange> rowsOf(const ChangeSet& changes) {
    QList<RowChange> rows;
    for (std::uint64_t i = 0; i < changes.size(); ++i)
        rows << changes.at(i);
    return rows;
}

} // namespace

// Each test builds its own shop, drives the window with scripted answers and compares a text dump
// of the tables and the labels with those taken earlier. A refused or discarded run must leave
// both exactly as they were. The answers have to be given before execute(), because the prompts
// come up while it runs.
class TestRunSafety : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls the function ending in _data first and then runs the test of the same name
    // once for each row it added.
    void secondRunIsRefused_data();
    void secondRunIsRefused();
    void pricesAlreadyAtTheNewRateAsk_data();
    void pricesAlreadyAtTheNewRateAsk();
    void unknownTaxCode_data();
    void unknownTaxCode();
    void equalRatesAsk_data();
    void equalRatesAsk();
    void discardLeavesEverything_data();
    void discardLeavesEverything();
    void reviewAndReportHoldWhatChanged_data();
    void reviewAndReportHoldWhatChanged();
    // This test and the next have no data function: they run once, on Varnel 8.
    void oneFrontPosFileForCheckAndRun();
    void backupBeforeTheRun();
};

void TestRunSafety::secondRunIsRefused_data() {
    bothGenerations();
}

// The first run takes SR from 6 % to 0 %. The window keeps its fields, so the second run again
// claims an old rate of 6 % while the tax master holds 0 %, and the guard stops it.
void TestRunSafety::secondRunIsRefused() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    office.execute();
    // Only the first line of the message is compared here; the step counts and the report path
    // that follow it do not matter to this test.
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    // The state to keep is the one after the first run, not the shop as it was built.
    const QByteArray afterFirst = dumpText(dump(office, schema));
    const QByteArray labels = office.labels();
    // Makes sure that the first run did rewrite the labels; otherwise finding them unchanged at
    // the end would prove nothing.
    QVERIFY(labels.contains("S - 0%"));

    // Drops the first run's message, so that the refusal must be the only one in the list.
    office.prompts.clear();
    office.execute();
    QCOMPARE(office.prompts.messages(),
             QStringList{"info: SR is at 0 % in the database, not 6 %: this change may have been "
                         "made already. Nothing was changed."});
    QCOMPARE(dumpText(dump(office, schema)), afterFirst);
    QCOMPARE(office.labels(), labels);
}

// The count column is the start of the question: how many of the prices to be recomputed already
// carry the new rate. After a complete first run that is all of them.
void TestRunSafety::pricesAlreadyAtTheNewRateAsk_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("count");
    QTest::newRow("Varnel 7, No") << Schema::Varnel7 << false << "3 of the 3";
    QTest::newRow("Varnel 7, Yes") << Schema::Varnel7 << true << "3 of the 3";
    QTest::newRow("Varnel 8, No") << Schema::Varnel8 << false << "2 of the 2";
}

void TestRunSafety::pricesAlreadyAtTheNewRateAsk() {
    QFETCH(Schema, schema);
    QFETCH(bool, goOn);
    QFETCH(QString, count);
    BackOffice office(schema, shops::mixed(schema));
    office.window->chkUpdRate->setChecked(false); // prices only: no tax master guard
    office.execute();
    const QByteArray afterFirst = dumpText(dump(office, schema));

    office.prompts.clear();
    office.prompts.answerAsk(goOn);
    office.execute();
    const QList<ScriptedPrompts::Shown> asked = office.prompts.shown();
    // Two other prompts come before the guard's question, so it is the third one shown. They are
    // not messages, and a run that ends on a No leaves the list of headlines empty.
    QCOMPARE(asked.at(2).kind, QStringLiteral("ask"));
    QVERIFY2(asked.at(2).text.startsWith(count + " tax-inclusive prices to recompute already "
                                                 "carry the new rate of 0 %"),
             qPrintable(asked.at(2).text));
    QCOMPARE(office.prompts.headlines(),
             goOn ? QStringList{"info: Update Completed"} : QStringList{});
    // After a Yes the second run goes on and writes, so the dump is held against the earlier one
    // only after a No.
    if (!goOn)
        QCOMPARE(dumpText(dump(office, schema)), afterFirst);
    // Without the rate update neither run touches the labels, whatever the answer was.
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

void TestRunSafety::unknownTaxCode_data() {
    bothGenerations();
}

void TestRunSafety::unknownTaxCode() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    const QByteArray before = dumpText(dump(office, schema));
    // SRX begins with the existing code SR, so a comparison of the first letters alone would let
    // it through.
    office.window->edTaxCode->setText("SRX");
    office.execute();
    QCOMPARE(office.prompts.messages(),
             QStringList{"info: Tax code SRX is not in the tax master (Mas_Tax); nothing was "
                         "changed. The codes there are: SR, ZR."});
    QCOMPARE(dumpText(dump(office, schema)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(office.updateIni().contains("TAXCODE=SRX")); // stored before connecting, as ever
}

void TestRunSafety::equalRatesAsk_data() {
    bothGenerations();
}

void TestRunSafety::equalRatesAsk() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    const QByteArray before = dumpText(dump(office, schema));
    // The old rate stays at 6, so both rates are now equal and the guard asks before going on.
    office.window->edNewRate->setText("6");
    office.prompts.answerAsk(false);
    office.execute();
    QCOMPARE(office.prompts.shown().at(2).kind, QStringLiteral("ask"));
    QVERIFY(office.prompts.shown().at(2).text.startsWith("Old Rate % and New Rate % are both 6 %"));
    // A No ends the run quietly: no end message, and below, no change in the tables or the labels.
    QCOMPARE(office.prompts.messages(), QStringList{});
    QCOMPARE(dumpText(dump(office, schema)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

void TestRunSafety::discardLeavesEverything_data() {
    bothGenerations();
}

void TestRunSafety::discardLeavesEverything() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    const QByteArray before = dumpText(dump(office, schema));
    office.window->chkReview->setChecked(true);
    // Stays 0 if the review never opens, so the check after the run also proves that the callback
    // was called and had prices to show.
    std::uint64_t repriced = 0;
    office.prompts.onReview = [&](const ChangeSet& changes) {
        repriced = changes.count(ChangeStep::Prices).affected;
        // Waiting on the operator, the labels are still as they were.
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    };
    office.prompts.answerReview(false);
    office.execute();
    QVERIFY(repriced > 0);
    QCOMPARE(office.prompts.messages(),
             QStringList{"info: The update was discarded: the database and the front POS labels "
                         "are as they were."});
    QCOMPARE(dumpText(dump(office, schema)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    // A discarded run leaves no report, and no stray file in either folder: just the settings and
    // the front POS file.
    QCOMPARE(files(QDir(office.appFolder).filePath("reports")), QStringList{});
    QCOMPARE(files(office.appFolder), QStringList{"Update.ini"});
    QCOMPARE(files(office.frontPosFolder), QStringList{"varnelpos.ini"});
    // The window, still open, has let go of the database.
    QVERIFY(office.otherEngineAttaches());
}

void TestRunSafety::reviewAndReportHoldWhatChanged_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("activeOnly");
    // The end message's line for each tax step. Varnel 7 keeps no tax groups and sets no
    // tax-inclusive flags; Varnel 8's flag statement also matches the two items already
    // flagged, which it leaves as they were.
    QTest::addColumn<QStringList>("steps");
    const QStringList varnel7 = {"Tax master: 1 row updated, 1 changed",
                                 "Tax amounts: 1 row updated, 1 changed"};
    const QStringList varnel8 = {
        "Tax master: 1 row updated, 1 changed", "Tax group: 1 row updated, 1 changed",
        "Tax inclusive: 3 rows updated, 1 changed", "Tax amounts: 1 row updated, 1 changed"};
    // Limiting the run to active items leaves the expected tax lines the same; it shows in the
    // number of repriced rows, 2 instead of 3.
    QTest::newRow("Varnel 7") << Schema::Varnel7 << false << varnel7;
    QTest::newRow("Varnel 7, active only") << Schema::Varnel7 << true << varnel7;
    QTest::newRow("Varnel 8") << Schema::Varnel8 << false << varnel8;
    QTest::newRow("Varnel 8, active only") << Schema::Varnel8 << true << varnel8;
}

void TestRunSafety::reviewAndReportHoldWhatChanged() {
    QFETCH(Schema, schema);
    QFETCH(bool, activeOnly);
    QFETCH(QStringList, steps);

    // The same change once without the review, for the rows it gives.
    BackOffice plain(schema, shops::mixed(schema));
    // Both shops must run with the same setting, or their dumps could not be equal at the end.
    plain.window->chkUpdActiveItem->setChecked(activeOnly);
    plain.execute();

    BackOffice office(schema, shops::mixed(schema));
    const Tables before = dump(office, schema);
    office.window->chkUpdActiveItem->setChecked(activeOnly);
    office.window->chkReview->setChecked(true);
    QList<RowChange> reviewed;
    QMap<ChangeStep, StepCount> counts;
    PriceCount prices;
    office.prompts.onReview = [&](const ChangeSet& changes) {
        // Rows, counts and price totals are all taken out here, while the change set is at hand,
        // and checked once the run is over.
        reviewed = rowsOf(changes);
        for (int i = 0; i < kChangeStepCount; ++i)
            counts[ChangeStep(i)] = changes.count(ChangeStep(i));
        prices = changes.prices();
    };
    office.prompts.answerReview(true);
    office.execute();
    const Tables after = dump(office, schema);

    // Apply gives what a run without the review gives.
    QCOMPARE(dumpText(after), dumpText(dump(plain, schema)));
    QCOMPARE(office.labels(), plain.labels());
    compareWithDatabase(reviewed, before, after);
    // Varnel 8 has 3 here where the prices-only test above counts 2, because this run's flag step
    // makes one more item tax-inclusive.
    const std::uint64_t repriced =
        schema == Schema::Varnel7 ? (activeOnly ? 2 : 3) : (activeOnly ? 2 : 3);
    QCOMPARE(counts[ChangeStep::Prices].affected, repriced);
    QCOMPARE(counts[ChangeStep::Prices].recorded, repriced);
    // QCOMPARE needs the same type on both sides, hence the conversion.
    QCOMPARE(counts[ChangeStep::TaxMaster].affected, std::uint64_t(1));
    // Each repriced row falls under exactly one of down, up and same, so the three add up to the
    // whole.
    QCOMPARE(prices.down + prices.up + prices.same, repriced);
    // Going from 6 % to 0 % must lower some prices: a shelf price of 10.60 with 6 % in it becomes
    // 10.00.
    QVERIFY(prices.down > 0);

    // The end message says what changed and where the report is; the report holds the same
    // rows, value for value.
    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith("info: Update Completed\n"));
    // The report, and its workbook beside it.
    const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
    QCOMPARE(reports.size(), 2);
    // The .csv sorts before the .xlsx. With its ending replaced the workbook must have the
    // report's name, which shows that the two belong to one run.
    QCOMPARE(QString(reports.last()).replace(".xlsx", ".csv"), reports.first());
    const QString reportPath = QDir(office.appFolder).filePath("reports/" + reports.first());
    QVERIFY2(messages.first().contains("Report: " + reportPath), qPrintable(messages.first()));
    // The figures come from the review, so this also checks that the end message and the review
    // agree.
    QVERIFY(messages.first().contains(
        QStringLiteral("Prices: %1 rows recomputed; %2 went up, %3 went down, %4 stayed")
            .arg(repriced)
            .arg(prices.up)
            .arg(prices.down)
            .arg(prices.same)));
    // Collects the tax steps' lines and leaves out the price line. The comparison covers number
    // and order, so an additional line for a step that Varnel 7 does not have would fail.
    QStringList stepLines;
    for (const QString& line : messages.first().split('\n'))
        if (line.contains(" updated, ") && !line.startsWith("Prices"))
            stepLines << line;
    QCOMPARE(stepLines, steps);
    // Only the end of the name is fixed: generation, tax code and the two rates.
    QVERIFY(reports.first().endsWith(schema == Schema::Varnel7 ? "_varnel7_SR_6-to-0.csv"
                                                               : "_varnel8_SR_6-to-0.csv"));
    ReportReader report(reportPath);
    QCOMPARE(report.header().generation, QString::fromLatin1(generationName(schema)));
    // Index 0 is the taxable amount label and index 1 the tax label, each without the key before
    // its equals sign.
    QCOMPARE(report.header().labelsBefore[0], QByteArray("S - 6%"));
    QCOMPARE(report.header().labelsAfter[1], QByteArray("Tax - 0%"));
    QCOMPARE(report.count(ChangeStep::Prices).affected, repriced);
    QList<RowChange> written;
    RowChange row;
    // next() fills the same row each time and returns false at the end, so each one is copied into
    // the list.
    while (report.next(row))
        written << row;
    compareWithDatabase(written, before, after);
    // Together with the comparison above, an equal number shows that no row was lost between the
    // review and the file.
    QCOMPARE(written.size(), reviewed.size());
}

// The two names differ only in upper and lower case, so the test needs a file system that keeps
// them as two files.
void TestRunSafety::oneFrontPosFileForCheckAndRun() {
    BackOffice office(Schema::Varnel8, shops::mixed(Schema::Varnel8));
    const QString other = QDir(office.frontPosFolder).filePath("VarnelPos.ini");
    const QByteArray otherLabels = "[TAX]\r\nTAXABLE AMOUNT 1=S - 6%\r\nTAX 1=Other - 6%\r\n";
    writeFile(other, otherLabels);
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    QVERIFY(office.labels().contains("TAX 1=Tax - 0%"));
    // The second file must come through byte for byte, even though its labels also carry the old
    // rate.
    QCOMPARE(readFile(other), otherLabels);

    // With only the other spelling there, the check finds it and the run rewrites it.
    QFile::remove(QDir(office.frontPosFolder).filePath("varnelpos.ini"));
    // Only the check is made here: the request it returns names the file that the run would
    // rewrite.
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    QCOMPARE(request->checked.frontPosFile, other);
}

void TestRunSafety::backupBeforeTheRun() {
    BackOffice office(Schema::Varnel8, shops::mixed(Schema::Varnel8));
    const QByteArray before = dumpText(dump(office, Schema::Varnel8));
    office.window->chkBackup->setChecked(true);

    // A backups folder that cannot be made stops the run before anything is written.
    writeFile(QDir(office.appFolder).filePath("backups"), "in the way");
    office.execute();
    QCOMPARE(office.prompts.messages().size(), 1);
    QCOMPARE(office.prompts.messages().first(),
             "info: Cannot create the backup folder " + QDir(office.appFolder).filePath("backups"));
    // The folder is tried before the first write, so a failed backup leaves the tables and labels
    // untouched.
    QCOMPARE(dumpText(dump(office, Schema::Varnel8)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);

    // With the file out of the way the folder can be made, and the same window runs again to the
    // end.
    QFile::remove(QDir(office.appFolder).filePath("backups"));
    office.prompts.clear();
    office.execute();
    // value(0) gives an empty text when there is no message, so the next check fails with a report
    // instead of aborting.
    const QString message = office.prompts.messages().value(0);
    QVERIFY2(message.startsWith("info: Update Completed\n"), qPrintable(message));
    const QStringList backups = files(QDir(office.appFolder).filePath("backups"));
    QCOMPARE(backups.size(), 2); // the database's backup and the front POS file beside it
    // The message must name the first file in the list, the database's backup, with its full path.
    QVERIFY2(message.contains("Backup taken before the update: " +
                              QDir(office.appFolder).filePath("backups/" + backups.first())),
             qPrintable(message));
}

// Supplies main() and the application object that the window needs. As the class is declared in a
// .cpp file, its generated meta-object code has to be included after it.
QTEST_MAIN(TestRunSafety)
#include "test_run_safety.moc"
