// The run's safety on tax day, both generations, through the window on real databases: the
// guards against a repeated or mistyped change, the review before saving, and the front POS
// labels kept in step with the database whatever happens to the run or the process.
#include "changes/changeset.h"
#include "changes/report.h"
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "runs/recovery.h"
#include "runs/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/common/testsecret.h"
#include "tests/runs/runfixture.h"
#include "tests/settings/filehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

const QList<QByteArray> varnel7Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax VALUES ('ZR', 'ZR 0%', 0, 'GST @ 0%')",
    "INSERT INTO Mas_Stock VALUES ('ABC001', 'Milo 1kg', 'T', 'F', 'F', 'F', 'T', 7.00)",
    "INSERT INTO Mas_Stock VALUES ('EXC001', 'Sugar 1kg', 'T', 'F', 'F', 'F', 'T', 2.00)",
    "INSERT INTO Mas_Stock VALUES ('OFF001', 'Old stock', 'T', 'F', 'F', 'F', 'F', 1.00)",
    "INSERT INTO Mas_Stock VALUES ('ZR0001', 'Rice 5kg', 'F', 'T', 'F', 'F', 'T', 10.00)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE, "
    "M_DISCPRICE2, M_Tax_Rate, M_Tax_Amt) VALUES ('ABC001', 1, 'T', 10.90, 9.50, 0, 6, 0.60)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('ABC001', 2, 'T', 9.55, 6, 0.54)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('EXC001', 1, 'F', 2.50, 6, 0.15)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('OFF001', 1, 'T', 5.30, 6, 0.30)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('ZR0001', 1, 'T', 21.00, 0, 0)",
};

QByteArray item(const QByteArray& id, const QByteArray& tax1, const QByteArray& active,
                const QByteArray& inclusive, const QByteArray& price, const QByteArray& sub1) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
           "M_ACTIVE, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost, M_Tax_Rate, M_Tax_Amt) "
           "VALUES ('" +
           id + "', 'Item', " + tax1 + ", 'F', 'F', 'F', " + active + ", " + inclusive + ", " +
           price + ", " + sub1 + ", 1, 6, 0.5)";
}

const QList<QByteArray> varnel8Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax VALUES ('ZR', 'ZR 0%', 'Zero 0%', 0, 'GST @ 0%')",
    "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
    "INSERT INTO Mas_Tax_Group VALUES ('ZR', 'Zero rated', 0)",
    item("A0001", "'T'", "'T'", "'T'", "10.90", "9.54"),
    item("A0002", "'T'", "'T'", "NULL", "3.15", "NULL"),
    item("EXC01", "'T'", "'T'", "'F'", "2.00", "NULL"),
    item("OFF01", "'T'", "'F'", "'T'", "5.30", "NULL"),
    item("ZR001", "'F'", "'T'", "'T'", "21.00", "NULL"),
};

// Every table the runs touch, each row keyed by its key, each field as stored.
struct Tables {
    QMap<QByteArray, QMap<QByteArray, QByteArrayList>> rows; // table -> key -> fields
    QMap<QByteArray, QByteArrayList> columns;                // table -> column names
};

struct TableShape {
    QByteArray table;
    QByteArrayList keys;
    QByteArrayList columns;
};

QList<TableShape> shapes(Schema schema) {
    if (schema == Schema::Varnel7)
        return {
            {"Mas_Tax", {"M_TAX_CODE"}, {"M_DESC", "M_RATE", "M_STATUS"}},
            {"Mas_Stock_Price",
             {"M_PLULINKID", "M_LEVEL"},
             {"M_TAX_INCLUSIVE", "M_TAX_RATE", "M_TAX_AMT", "M_SUBTOTAL", "M_PRICE", "M_PROFIT",
              "M_MARKUP", "M_MARKDOWN", "M_DISCAMT", "M_DISCPERC", "M_DISCAMT2", "M_DISCPERC2"}}};
    return {{"Mas_Tax", {"M_TAX_CODE"}, {"M_DESC", "M_DESC2", "M_RATE", "M_STATUS"}},
            {"Mas_Tax_Group", {"M_CODE"}, {"M_RATE"}},
            {"Mas_Stock",
             {"M_STOCK_ID"},
             {"M_TAX_INCLUSIVE", "M_TAX_RATE", "M_TAX_AMT", "M_PRICE_BF_TAX", "M_PRICE_AF_TAX",
              "M_PRICE", "M_MARK_UP", "M_MARK_DOWN", "M_P1_S1", "M_P1_S2", "M_P1_S3", "M_P1_S4",
              "M_P1_S5", "M_P1_S6", "M_P1_S7", "M_P1_S8", "M_P1_S9"}}};
}

Tables dump(const BackOffice& office, Schema schema) {
    Tables tables;
    for (const TableShape& shape : shapes(schema)) {
        tables.columns[shape.table] = shape.columns;
        for (const QByteArrayList& row : office.query(
                 "SELECT " + (shape.keys + shape.columns).join(", ") + " FROM " + shape.table)) {
            const QByteArray key = row.mid(0, shape.keys.size()).join('/');
            tables.rows[shape.table][key] = row.mid(shape.keys.size());
        }
    }
    return tables;
}

QByteArray dumpText(const Tables& tables) {
    QByteArray text;
    for (auto table = tables.rows.begin(); table != tables.rows.end(); ++table)
        for (auto row = table->begin(); row != table->end(); ++row)
            text += table.key() + " " + row.key() + ": " + row->join(" | ") + "\n";
    return text;
}

QByteArray shown(const StoredValue& value) {
    return value.null ? QByteArray("<null>") : value.text;
}

// The rows a change set recorded, checked against the database before and after: every row
// that changed is recorded once with the values it held and holds, and nothing else is.
void compareWithDatabase(const QList<RowChange>& recorded, const Tables& before,
                         const Tables& after) {
    QMap<QByteArray, QSet<QByteArray>> seen;
    for (const RowChange& row : recorded) {
        QByteArrayList keyParts;
        for (const auto& key : row.key)
            keyParts << key.second;
        const QByteArray key = keyParts.join('/');
        const QByteArrayList& columns = before.columns.value(row.table);
        QVERIFY2(after.rows.value(row.table).contains(key), row.table + " " + key);
        bool changed = false;
        for (const ColumnChange& column : row.columns) {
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
    for (auto table = after.rows.begin(); table != after.rows.end(); ++table)
        for (auto row = table->begin(); row != table->end(); ++row)
            if (before.rows[table.key()][row.key()] != *row)
                QVERIFY2(seen[table.key()].contains(row.key()),
                         "changed but not recorded: " + table.key() + " " + row.key());
}

QList<RowChange> rowsOf(const ChangeSet& changes) {
    QList<RowChange> rows;
    for (std::uint64_t i = 0; i < changes.size(); ++i)
        rows << changes.at(i);
    return rows;
}

QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const char* generationName(Schema schema) {
    return schema == Schema::Varnel7 ? "Varnel 7" : "Varnel 8";
}

} // namespace

class TestRunSafety : public QObject {
    Q_OBJECT
  private slots:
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
    void failedRestoreIsTold();
    void oneFrontPosFileForCheckAndRun();
    void killedBeforeCommit_data();
    void killedBeforeCommit();
    void committedButMarkerLeft();
    void commitFailsWithItsOutcomeUnknown_data();
    void commitFailsWithItsOutcomeUnknown();
    void backupBeforeTheRun();
};

namespace {
const QList<QByteArray>& shopOf(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Shop : varnel8Shop;
}
} // namespace

void TestRunSafety::secondRunIsRefused_data() {
    bothGenerations();
}

void TestRunSafety::secondRunIsRefused() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    const QByteArray afterFirst = dumpText(dump(office, schema));
    const QByteArray labels = office.labels();
    QVERIFY(labels.contains("S - 0%"));

    office.prompts.clear();
    office.execute();
    QCOMPARE(office.prompts.messages(),
             QStringList{"info: SR is at 0 % in the database, not 6 %: this change may have been "
                         "made already. Nothing was changed."});
    QCOMPARE(dumpText(dump(office, schema)), afterFirst);
    QCOMPARE(office.labels(), labels);
}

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
    BackOffice office(schema, shopOf(schema));
    office.window->chkUpdRate->setChecked(false); // prices only: no tax master guard
    office.execute();
    const QByteArray afterFirst = dumpText(dump(office, schema));

    office.prompts.clear();
    office.prompts.answerAsk(goOn);
    office.execute();
    const QList<ScriptedPrompts::Shown> asked = office.prompts.shown();
    QCOMPARE(asked.at(2).kind, QStringLiteral("ask"));
    QVERIFY2(asked.at(2).text.startsWith(count + " tax-inclusive prices to recompute already "
                                                 "carry the new rate of 0 %"),
             qPrintable(asked.at(2).text));
    QCOMPARE(office.prompts.headlines(),
             goOn ? QStringList{"info: Update Completed"} : QStringList{});
    if (!goOn)
        QCOMPARE(dumpText(dump(office, schema)), afterFirst);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

void TestRunSafety::unknownTaxCode_data() {
    bothGenerations();
}

void TestRunSafety::unknownTaxCode() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = dumpText(dump(office, schema));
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
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = dumpText(dump(office, schema));
    office.window->edNewRate->setText("6");
    office.prompts.answerAsk(false);
    office.execute();
    QCOMPARE(office.prompts.shown().at(2).kind, QStringLiteral("ask"));
    QVERIFY(office.prompts.shown().at(2).text.startsWith("Old Rate % and New Rate % are both 6 %"));
    QCOMPARE(office.prompts.messages(), QStringList{});
    QCOMPARE(dumpText(dump(office, schema)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

void TestRunSafety::discardLeavesEverything_data() {
    bothGenerations();
}

void TestRunSafety::discardLeavesEverything() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = dumpText(dump(office, schema));
    office.window->chkReview->setChecked(true);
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
    BackOffice plain(schema, shopOf(schema));
    plain.window->chkUpdActiveItem->setChecked(activeOnly);
    plain.execute();

    BackOffice office(schema, shopOf(schema));
    const Tables before = dump(office, schema);
    office.window->chkUpdActiveItem->setChecked(activeOnly);
    office.window->chkReview->setChecked(true);
    QList<RowChange> reviewed;
    QMap<ChangeStep, StepCount> counts;
    PriceCount prices;
    office.prompts.onReview = [&](const ChangeSet& changes) {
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
    const std::uint64_t repriced =
        schema == Schema::Varnel7 ? (activeOnly ? 2 : 3) : (activeOnly ? 2 : 3);
    QCOMPARE(counts[ChangeStep::Prices].affected, repriced);
    QCOMPARE(counts[ChangeStep::Prices].recorded, repriced);
    QCOMPARE(counts[ChangeStep::TaxMaster].affected, std::uint64_t(1));
    QCOMPARE(prices.down + prices.up + prices.same, repriced);
    QVERIFY(prices.down > 0);

    // The end message says what changed and where the report is; the report holds the same
    // rows, value for value.
    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith("info: Update Completed\n"));
    // The report, and its workbook beside it.
    const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
    QCOMPARE(reports.size(), 2);
    QCOMPARE(QString(reports.last()).replace(".xlsx", ".csv"), reports.first());
    const QString reportPath = QDir(office.appFolder).filePath("reports/" + reports.first());
    QVERIFY2(messages.first().contains("Report: " + reportPath), qPrintable(messages.first()));
    QVERIFY(messages.first().contains(
        QStringLiteral("Prices: %1 rows recomputed; %2 went up, %3 went down, %4 stayed")
            .arg(repriced)
            .arg(prices.up)
            .arg(prices.down)
            .arg(prices.same)));
    QStringList stepLines;
    for (const QString& line : messages.first().split('\n'))
        if (line.contains(" updated, ") && !line.startsWith("Prices"))
            stepLines << line;
    QCOMPARE(stepLines, steps);
    QVERIFY(reports.first().endsWith(schema == Schema::Varnel7 ? "_varnel7_SR_6-to-0.csv"
                                                               : "_varnel8_SR_6-to-0.csv"));
    ReportReader report(reportPath);
    QCOMPARE(report.header().generation, QString::fromLatin1(generationName(schema)));
    QCOMPARE(report.header().labelsBefore[0], QByteArray("S - 6%"));
    QCOMPARE(report.header().labelsAfter[1], QByteArray("Tax - 0%"));
    QCOMPARE(report.count(ChangeStep::Prices).affected, repriced);
    QList<RowChange> written;
    RowChange row;
    while (report.next(row))
        written << row;
    compareWithDatabase(written, before, after);
    QCOMPARE(written.size(), reviewed.size());
}

void TestRunSafety::failedRestoreIsTold() {
    // The report cannot be written and the labels cannot be put back: the system refuses to
    // let any file grow past a few bytes (the tests may run as the superuser).
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = dumpText(dump(office, Schema::Varnel7));
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    office.prompts.answerPassword(QStringLiteral("any"));
    NoProgress progress;
    UpdateRun run(varnel7Generation(), office.window->database(), office.prompts, progress);
    std::optional<FileSizeLimit> limit;
    run.onStop = [&](const char* stop) {
        if (QByteArray(stop) == "labels written")
            limit.emplace(10);
    };
    const QString message = failureOf([&] { run.execute(*request); });
    const bool active = limit && limit->active();
    limit.reset();
    if (!active)
        QSKIP("the file size limit cannot be set here");
    QVERIFY2(message.startsWith("The change report could not be written to "), qPrintable(message));
    QVERIFY2(message.endsWith("; varnelpos.ini could not be put back: the file could not be "
                              "replaced"),
             qPrintable(message));
    QCOMPARE(dumpText(dump(office, Schema::Varnel7)), before);
    // The rewritten labels stay on disk with their marker, for the next start to mend.
    QVERIFY(office.labels().contains("S - 0%"));
    QVERIFY(QFile::exists(pendingLabelsMarker(office.appFolder)));

    Database database;
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(!QFile::exists(pendingLabelsMarker(office.appFolder)));
    QCOMPARE(
        startup.messages().last(),
        QStringLiteral("info: The database does not hold the update (SR is at 6 %): the labels "
                       "were put back as they were before it."));
}

void TestRunSafety::oneFrontPosFileForCheckAndRun() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    const QString other = QDir(office.frontPosFolder).filePath("VarnelPos.ini");
    const QByteArray otherLabels = "[TAX]\r\nTAXABLE AMOUNT 1=S - 6%\r\nTAX 1=Other - 6%\r\n";
    writeFile(other, otherLabels);
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    QVERIFY(office.labels().contains("TAX 1=Tax - 0%"));
    QCOMPARE(readFile(other), otherLabels);

    // With only the other spelling there, the check finds it and the run rewrites it.
    QFile::remove(QDir(office.frontPosFolder).filePath("varnelpos.ini"));
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    QCOMPARE(request->checked.frontPosFile, other);
}

void TestRunSafety::killedBeforeCommit_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QByteArray>("rewritten"); // what the killed road wrote into the labels
    QTest::addColumn<QString>("rates");        // as the marker tells them at the next start
    QTest::newRow("Varnel 7") << Schema::Varnel7 << false << QByteArray("S - 0%") << "6 % to 0 %";
    QTest::newRow("Varnel 8") << Schema::Varnel8 << false << QByteArray("S - 0%") << "6 % to 0 %";
    // The undo of a run changes the rate back: its marker holds the run's rates the other way
    // round, so that the next start, finding the database still at the run's rate, puts back
    // the labels the run wrote.
    QTest::newRow("Varnel 7, undo")
        << Schema::Varnel7 << true << QByteArray("S - 6%") << "0 % to 6 %";
    QTest::newRow("Varnel 8, undo")
        << Schema::Varnel8 << true << QByteArray("S - 6%") << "0 % to 6 %";
}

void TestRunSafety::killedBeforeCommit() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, rates);
    BackOffice office(schema, shopOf(schema));
    QStringList arguments{office.appFolder, schema == Schema::Varnel7 ? "7" : "8"};
    if (undo) {
        office.execute();
        // The report, and its workbook beside it.
        const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports.first().endsWith(".csv"));
        arguments << "--undo" << QDir(office.appFolder).filePath("reports/" + reports.first());
    }
    const QByteArray before = dumpText(dump(office, schema));
    const QByteArray labelsBefore = office.labels();
    office.window->btnSave->click(); // the child reads the window's settings from Update.ini

    QProcess child;
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments(arguments);
    child.start();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(child.readAllStandardError().contains("labels written"), "killed at its stop");

    // What the death left: the database as before, the labels already rewritten.
    QCOMPARE(dumpText(dump(office, schema)), before);
    QVERIFY(office.labels().contains(rewritten));

    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labelsBefore);
    QCOMPARE(startup.messages().size(), 2);
    QVERIFY2(startup.messages().first().startsWith(
                 QStringLiteral("info: An update of %1 (%2, tax code SR, %3) was interrupted on ")
                     .arg(office.databaseFile, QString::fromLatin1(generationName(schema)), rates)),
             qPrintable(startup.messages().first()));
    QCOMPARE(dumpText(dump(office, schema)), before);

    // Nothing left to mend: a second start says nothing.
    ScriptedPrompts again;
    recoverInterruptedRun(office.appFolder, database, again);
    QCOMPARE(again.shown().size(), 0);
}

void TestRunSafety::committedButMarkerLeft() {
    // Dead after the commit, before the marker went: the database holds the run, so the
    // rewritten labels agree with it and stay.
    BackOffice office(Schema::Varnel8, varnel8Shop);
    office.execute();
    const QByteArray labels = office.labels();
    PendingLabels pending;
    pending.when = QDateTime::currentDateTime();
    pending.generation = "Varnel 8";
    pending.databaseFile = office.databaseFile;
    pending.dbUser = "SYSDBA";
    pending.taxCode = "SR";
    pending.oldRate = 6;
    pending.newRate = 0;
    pending.labels.path = QDir(office.frontPosFolder).filePath("varnelpos.ini");
    pending.labels.existed = true;
    pending.labels.original = BackOffice::defaultLabels;
    pending.labels.updated = labels;
    writePendingLabels(office.appFolder, pending);

    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labels);
    QCOMPARE(startup.messages().last(),
             QStringLiteral("info: The database holds the update (SR is at 0 %): the labels were "
                            "kept as they are."));
    QVERIFY(!QFile::exists(pendingLabelsMarker(office.appFolder)));
}

void TestRunSafety::commitFailsWithItsOutcomeUnknown_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("refusedRate"); // the commit fails once the tax master holds it
    QTest::addColumn<QString>("told");
    QTest::newRow("Varnel 7") << Schema::Varnel7 << false << 0
                              << "The update could not be committed";
    QTest::newRow("Varnel 8") << Schema::Varnel8 << false << 0
                              << "The update could not be committed";
    QTest::newRow("Varnel 8, undo")
        << Schema::Varnel8 << true << 6 << "The undo could not be committed";
}

void TestRunSafety::commitFailsWithItsOutcomeUnknown() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(int, refusedRate);
    QFETCH(QString, told);
    BackOffice office(schema, shopOf(schema));
    if (undo)
        office.execute();
    const QByteArray before = dumpText(dump(office, schema));
    const QByteArray labelsBefore = office.labels();
    const QStringList reportsBefore = files(QDir(office.appFolder).filePath("reports"));

    // The commit fails as when the connection is lost on its way: the client cannot tell
    // whether the database holds the run.
    {
        Database database;
        const Secret any = secretOf("any");
        database.OpenConnection({office.databaseFile, "SYSDBA", 3},
                                [&any](const QString&, const QString&) { return &any; });
        database.RunStatement("CREATE EXCEPTION COMMIT_LOST 'the connection was lost'");
        database.commit();
        database.RunStatement(
            "CREATE TRIGGER LOSE_COMMIT ON TRANSACTION COMMIT AS BEGIN IF "
            "(EXISTS (SELECT 1 FROM Mas_Tax WHERE M_TAX_CODE = 'SR' AND M_RATE = " +
            QByteArray::number(refusedRate) + ")) THEN EXCEPTION COMMIT_LOST; END");
        database.commit();
        database.Disconnect();
    }
    office.prompts.clear();
    if (undo) {
        office.prompts.answerFile(
            QDir(office.appFolder).filePath("reports/" + reportsBefore.value(0)));
        office.prompts.answerConfirm(true);
        office.prompts.answerPassword(QStringLiteral("any"));
        office.window->btnUndo->click();
    } else {
        office.execute();
    }

    // Nothing is put back: the labels, their marker and the report wait for the next start.
    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("info: " + told) &&
                 messages.first().contains("Whether the database holds it is not known") &&
                 messages.first().contains("the connection was lost"),
             qPrintable(messages.first()));
    QVERIFY(office.labels() != labelsBefore);
    QVERIFY(QFile::exists(pendingLabelsMarker(office.appFolder)));
    const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
    QCOMPARE(reports.size(), reportsBefore.size() + 1);
    QStringList partial = reports.filter(".partial");
    QCOMPARE(partial.size(), 1);
    QVERIFY2(messages.first().contains(partial.first()), qPrintable(messages.first()));
    QVERIFY(office.otherEngineAttaches());

    // The next start finds the database without the run and brings the labels back to it.
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labelsBefore);
    QVERIFY(!QFile::exists(pendingLabelsMarker(office.appFolder)));
    QCOMPARE(dumpText(dump(office, schema)), before);
}

void TestRunSafety::backupBeforeTheRun() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    const QByteArray before = dumpText(dump(office, Schema::Varnel8));
    office.window->chkBackup->setChecked(true);

    // A backups folder that cannot be made stops the run before anything is written.
    writeFile(QDir(office.appFolder).filePath("backups"), "in the way");
    office.execute();
    QCOMPARE(office.prompts.messages().size(), 1);
    QCOMPARE(office.prompts.messages().first(),
             "info: Cannot create the backup folder " + QDir(office.appFolder).filePath("backups"));
    QCOMPARE(dumpText(dump(office, Schema::Varnel8)), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);

    QFile::remove(QDir(office.appFolder).filePath("backups"));
    office.prompts.clear();
    office.execute();
    const QString message = office.prompts.messages().value(0);
    QVERIFY2(message.startsWith("info: Update Completed\n"), qPrintable(message));
    const QStringList backups = files(QDir(office.appFolder).filePath("backups"));
    QCOMPARE(backups.size(), 2); // the database's backup and the front POS file beside it
    QVERIFY2(message.contains("Backup taken before the update: " +
                              QDir(office.appFolder).filePath("backups/" + backups.first())),
             qPrintable(message));
}

QTEST_MAIN(TestRunSafety)
#include "test_run_safety.moc"
