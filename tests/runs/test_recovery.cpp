// What a start finds after a run that did not end as it should, through the window's
// recovery on real databases: a marker another run still holds is left alone, a damaged
// marker is explained and moved aside, and a change report left unfinished is put in place
// or marked as not saved, as the database says.
#include "frontpos/markerowner.h"
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "runs/startup/partialreports.h"
#include "runs/startup/recovery.h"
#include "runs/update/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/common/testfiles.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <signal.h>

namespace {

const QList<QByteArray> varnel7Shop = shops::oneItem(Schema::Varnel7);

QStringList reportsIn(const BackOffice& office) {
    return QDir(QDir(office.appFolder).filePath("reports")).entryList(QDir::Files, QDir::Name);
}

// A run of the window's settings in a process of its own, stopped at `stop`: killed there, or
// halted ("stop"), alive and holding what it holds, until the test kills it.
void runUntil(QProcess& child, BackOffice& office, const char* stop, const char* how) {
    office.window->btnSave->click(); // the child reads the window's settings from Update.ini
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments({office.appFolder, "7", stop, how});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    QVERIFY(child.waitForStarted());
}

void waitForStop(QProcess& child, const char* stop) {
    QByteArray said;
    while (!said.contains(stop) && child.state() == QProcess::Running)
        if (child.waitForReadyRead(60000))
            said += child.readAll();
    QVERIFY2(said.contains(stop), said.constData());
}

void recover(BackOffice& office, ScriptedPrompts& startup) {
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
  private slots:
    void recoveryBesideALiveRunChangesNothing();
    void damagedMarker_data();
    void damagedMarker();
    void reportLeftUnfinished_data();
    void reportLeftUnfinished();
    void oneMarkerPerBackOffice();
};

void TestRecovery::recoveryBesideALiveRunChangesNothing() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    QProcess child;
    runUntil(child, office, "labels written", "stop");
    waitForStop(child, "labels written");
    const QByteArray labelsOfTheLiveRun = office.labels();
    QVERIFY(labelsOfTheLiveRun.contains("S - 0%"));
    const QByteArray marker = readFile(pendingLabelsMarker(office.appFolder, office.databaseFile));
    QVERIFY(!marker.isEmpty());

    // A second instance starts: its recovery leaves the live run's labels and marker alone.
    ScriptedPrompts startup;
    recover(office, startup);
    QCOMPARE(startup.messages(),
             QStringList{"info: Another update is in progress with the settings in " +
                         office.appFolder +
                         ": its front POS labels, its marker and its report were left alone."});
    QCOMPARE(office.labels(), labelsOfTheLiveRun);
    QCOMPARE(readFile(pendingLabelsMarker(office.appFolder, office.databaseFile)), marker);

    // Nor does it start a run of its own beside it.
    office.prompts.clear();
    office.execute();
    QCOMPARE(office.prompts.messages(),
             QStringList{"info: " + anotherRunInProgress(office.appFolder)});
    QCOMPARE(office.labels(), labelsOfTheLiveRun);

    // Once the first run is dead, its marker is nobody's: the next start mends it.
    child.kill();
    QVERIFY(child.waitForFinished(60000));
    ScriptedPrompts later;
    later.answerPassword(QStringLiteral("any"));
    recover(office, later);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    QCOMPARE(office.everything(), before);
}

void TestRecovery::damagedMarker_data() {
    QTest::addColumn<QString>("then"); // what clears it: "no", "yes", "saved run"
    QTest::addColumn<bool>("setAside");
    QTest::newRow("the operator answers No") << "no" << false;
    QTest::newRow("the operator confirms") << "yes" << true;
    QTest::newRow("a later saved run") << "saved run" << true;
}

void TestRecovery::damagedMarker() {
    QFETCH(QString, then);
    QFETCH(bool, setAside);
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString marker = pendingLabelsMarker(office.appFolder, office.databaseFile);
    writeFile(marker, "not a marker");

    ScriptedPrompts startup;
    startup.answerAsk(then == "yes");
    recover(office, startup);
    QCOMPARE(startup.shown().value(0).kind, QStringLiteral("ask"));
    const QString advice = startup.shown().value(0).text;
    QVERIFY2(advice.startsWith(marker + " is damaged and was not used."), qPrintable(advice));
    for (const char* check :
         {"\"TAXABLE AMOUNT 1\"", "\"TAX 1\"", "tax master (Mas_Tax)",
          "a later saved run of the same back office also moves it aside", "Move it aside now?"})
        QVERIFY2(advice.contains(check), check);
    QVERIFY(advice.contains(
        damagedMarkerPath(pendingLabelsMarker(office.appFolder, office.databaseFile))));
    QCOMPARE(office.labels(), BackOffice::defaultLabels);

    if (then == "saved run") {
        office.execute();
        QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    }
    QCOMPARE(QFile::exists(marker), !setAside);
    QCOMPARE(
        readFile(damagedMarkerPath(pendingLabelsMarker(office.appFolder, office.databaseFile))),
        setAside ? QByteArray("not a marker") : QByteArray());
    ScriptedPrompts next;
    if (!setAside)
        next.answerAsk(false);
    recover(office, next);
    QCOMPARE(next.shown().size(), setAside ? 0 : 1);
}

void TestRecovery::reportLeftUnfinished_data() {
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<bool>("saved");
    QTest::newRow("killed between the commit and the report's rename")
        << QByteArray("committed") << true;
    QTest::newRow("killed just before the commit") << QByteArray("report written") << false;
}

void TestRecovery::reportLeftUnfinished() {
    QFETCH(QByteArray, stop);
    QFETCH(bool, saved);
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    QProcess child;
    runUntil(child, office, stop.constData(), "kill");
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList left = reportsIn(office);
    QCOMPARE(left.size(), 2); // the report and the workbook written beside it
    QVERIFY2(left.first().endsWith(".csv.partial"), qPrintable(left.first()));
    const QString partial = QDir(office.appFolder).filePath("reports/" + left.first());
    const QString report = partial.chopped(8);
    const QString workbook = report.chopped(4) + ".xlsx";
    QCOMPARE(left.last(), QFileInfo(workbook).fileName() + ".partial");
    const QByteArray afterKill = office.everything();
    QCOMPARE(afterKill != before, saved);

    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    startup.answerPassword(QStringLiteral("any"));
    recover(office, startup);
    const QString told = startup.messages().join("\n");
    if (saved) {
        QCOMPARE(reportsIn(office),
                 (QStringList{QFileInfo(report).fileName(), QFileInfo(workbook).fileName()}));
        QVERIFY2(told.endsWith("was saved, but was interrupted before its change report was moved "
                               "into place. The report is now " +
                               report + "."),
                 qPrintable(told));
        QVERIFY(office.labels().contains("S - 0%"));
    } else {
        QCOMPARE(reportsIn(office), (QStringList{QFileInfo(notSavedReportPath(partial)).fileName(),
                                                 QFileInfo(workbook).fileName() + ".not-saved"}));
        QVERIFY2(told.endsWith("was interrupted before its commit: it saved nothing. Its "
                               "unfinished change report was renamed to " +
                               notSavedReportPath(partial) + "."),
                 qPrintable(told));
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    }
    QCOMPARE(office.everything(), afterKill);

    // Settled: the next start says nothing.
    ScriptedPrompts again;
    recover(office, again);
    QCOMPARE(again.shown().size(), 0);
}

void TestRecovery::oneMarkerPerBackOffice() {
    // A Varnel 8 run dies with its labels rewritten (its server out of reach at the next
    // start, say); then a Varnel 7 back office is updated with the same Update.ini.
    BackOffice eight(Schema::Varnel8, shops::mixed(Schema::Varnel8));
    eight.window->btnSave->click(); // the child reads the window's settings from Update.ini
    QProcess child;
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments({eight.appFolder, "8"});
    child.start();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(eight.labels().contains("S - 0%"));
    const QStringList markers = pendingLabelsMarkers(eight.appFolder);
    QCOMPARE(markers.size(), 1);
    const QByteArray eightMarker = readFile(markers.first());

    BackOffice seven(Schema::Varnel7, varnel7Shop);
    std::optional<RunRequest> request = seven.window->prepareRun();
    QVERIFY(request);
    request->iniPath = QDir(eight.appFolder).filePath("Update.ini");
    seven.prompts.answerPassword(QStringLiteral("any"));
    NoProgress progress;
    UpdateRun run(varnel7Generation(), seven.window->database(), seven.prompts, progress);
    run.execute(*request);
    QCOMPARE(seven.prompts.headlines(), QStringList{"info: Update Completed"});

    // The Varnel 8 marker is as its run left it, and the next start settles it.
    QCOMPARE(pendingLabelsMarkers(eight.appFolder), markers);
    QCOMPARE(readFile(markers.first()), eightMarker);
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    recover(eight, startup);
    QCOMPARE(startup.messages().last(),
             QStringLiteral("info: The database does not hold the update (SR is at 6 %): the "
                            "labels were put back as they were before it."));
    QCOMPARE(eight.labels(), BackOffice::defaultLabels);
    QVERIFY(seven.labels().contains("S - 0%"));
    QVERIFY(pendingLabelsMarkers(eight.appFolder).isEmpty());
}

QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
