// Undoing a run whose rows or labels changed since, through the window, on real databases: by
// default nothing changes and what changed is shown; on the operator's word the rest goes
// back, a changed item keeping all its rows and a changed rate keeping everything; and a start
// after such an undo's commit keeps the labels in step with the database.
#include "changes/report.h"
#include "frontpos/pendinglabels.h"
#include "runs/startup/recovery.h"
#include "tests/common/testfiles.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <signal.h>

namespace {

const QList<QByteArray>& shopOf(Schema schema) {
    static const QList<QByteArray> varnel7 = shops::awkwardKeys(Schema::Varnel7);
    static const QList<QByteArray> varnel8 = shops::awkwardKeys(Schema::Varnel8);
    return schema == Schema::Varnel7 ? varnel7 : varnel8;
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

class TestUndoPartial : public QObject {
    Q_OBJECT
  private slots:
    void changedSinceTheRunChangesNothing_data();
    void changedSinceTheRunChangesNothing();
    void putBackTheRestKeepsItemsTogether_data();
    void putBackTheRestKeepsItemsTogether();
    void startAfterAPartialUndosCommit_data();
    void startAfterAPartialUndosCommit();
};

void TestUndoPartial::changedSinceTheRunChangesNothing_data() {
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
void TestUndoPartial::changedSinceTheRunChangesNothing() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, edits);
    QFETCH(QByteArray, labels);
    QFETCH(bool, asked);
    QFETCH(QStringList, listed);
    BackOffice office(schema, shopOf(schema));
    office.execute();
    const QString report = office.newestReport();
    changeFixtureDatabase(office.databaseFile, edits);
    if (!labels.isEmpty())
        office.writeLabels(labels);
    const QByteArray edited = office.everything();
    const QByteArray labelsNow = office.labels();
    const QStringList reports = QDir(office.appFolder).entryList(QDir::AllEntries, QDir::Name);

    office.prompts.clear();
    if (asked)
        office.prompts.answerAsk(false);
    office.undo(report);
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QList<ScriptedPrompts::Shown>& shown = office.prompts.shown();
    const ScriptedPrompts::Shown& told = shown.last();
    QCOMPARE(told.kind, asked ? QStringLiteral("ask") : QStringLiteral("info"));
    const QStringList lines = told.text.split('\n');
    for (const QString& line : listed)
        QVERIFY2(lines.contains(line), qPrintable(told.text));
    QCOMPARE(office.everything(), edited);
    QCOMPARE(office.labels(), labelsNow);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    QCOMPARE(QDir(office.appFolder).entryList(QDir::AllEntries, QDir::Name), reports);
    QCOMPARE(QDir(QDir(office.appFolder).filePath("reports")).entryList({"*_undo*"}),
             QStringList());
}

void TestUndoPartial::putBackTheRestKeepsItemsTogether_data() {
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
        << QStringList{"Left alone, changed since the run: 1 row",
                       "Left alone with them, as rows of the same items: 1 row",
                       "  Mas_Stock_Price ABC001/1: goes with the other rows of ABC001, changed "
                       "since the run",
                       "  Mas_Stock_Price ABC001/2: M_PRICE is 12.0000, the run left 9.0000"};
    // The item's price row and the tax-inclusive flag the run set go together.
    QTest::newRow("Varnel 8, a price by hand")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Stock SET M_Price = 5 WHERE M_STOCK_ID = 'A0002'"}
        << QByteArray() << QByteArray("A0002")
        << QStringList{"Left alone, changed since the run: 1 row",
                       "Left alone with them, as rows of the same items: 1 row",
                       "  Mas_Stock A0002: goes with the other rows of A0002, changed since the "
                       "run",
                       "  Mas_Stock A0002: M_PRICE is 5, the run left 2.95"};
    QTest::newRow("Varnel 8, a tax-inclusive flag by hand")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Stock SET M_TAX_INCLUSIVE = 'F' WHERE M_STOCK_ID = 'A0002'"}
        << QByteArray() << QByteArray("A0002")
        << QStringList{"Left alone, changed since the run: 1 row",
                       "  Mas_Stock A0002: M_TAX_INCLUSIVE is F, the run left T"};
    QTest::newRow("Varnel 7, labels retyped")
        << Schema::Varnel7 << QByteArrayList{} << kRetypedLabels << QByteArray()
        << QStringList{"The front POS labels were left alone: they no longer read what the run "
                       "wrote."};
}

// Told to put back the rest, the undo leaves a changed item whole (every row the run wrote for
// it) and changed labels as they are, and puts back everything else: the rate, the labels
// when they read what the run wrote, the other items.
void TestUndoPartial::putBackTheRestKeepsItemsTogether() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, edits);
    QFETCH(QByteArray, labels);
    QFETCH(QByteArray, item);
    QFETCH(QStringList, listed);
    BackOffice office(schema, shopOf(schema));
    const QByteArray rateBefore = rateRows(office);
    const QByteArray othersBefore = itemRows(office, item, true);
    office.execute();
    const QString report = office.newestReport();
    changeFixtureDatabase(office.databaseFile, edits);
    if (!labels.isEmpty())
        office.writeLabels(labels);
    const QByteArray itemEdited = itemRows(office, item);
    const QByteArray labelsEdited = office.labels();

    office.prompts.clear();
    office.prompts.answerAsk(true);
    office.undo(report);
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QString message = office.prompts.messages().join('\n');
    QVERIFY2(message.startsWith("info: Undo Completed"), qPrintable(message));
    for (const QString& line : listed)
        QVERIFY2(message.split('\n').contains(line), qPrintable(message));
    QCOMPARE(rateRows(office), rateBefore);
    QCOMPARE(itemRows(office, item, true), othersBefore);
    QCOMPARE(itemRows(office, item), itemEdited);
    QCOMPARE(office.labels(), labels.isEmpty() ? BackOffice::defaultLabels : labelsEdited);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());

    // The undo's report holds each row it put back once, and none of the item left alone.
    ReportReader undone(office.newestReport());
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

void TestUndoPartial::startAfterAPartialUndosCommit_data() {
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
void TestUndoPartial::startAfterAPartialUndosCommit() {
    QFETCH(Schema, schema);
    QFETCH(QByteArray, edit);
    QFETCH(bool, saved);
    QFETCH(QByteArray, labels);
    QFETCH(QByteArray, rate);
    BackOffice office(schema, shopOf(schema));
    office.execute();
    const QString report = office.newestReport();
    const QByteArray labelsAfterRun = office.labels();
    changeFixtureDatabase(office.databaseFile, {edit});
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
    const QString marker = pendingLabelsMarker(office.appFolder, office.databaseFile);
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

QTEST_MAIN(TestUndoPartial)
#include "test_undo_partial.moc"
