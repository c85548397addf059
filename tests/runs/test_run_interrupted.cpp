// A run that does not end as it should, both generations, through the window on real
// databases: killed before its commit, dead after it with the marker left, a commit whose
// outcome is unknown, labels that could not be put back. Whatever happened, the next start
// brings the front POS labels into agreement with what the database holds.
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "runs/startup/recovery.h"
#include "runs/update/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/common/signalledchild.h"
#include "tests/common/testsecret.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <signal.h>

class TestRunInterrupted : public QObject {
    Q_OBJECT
  private slots:
    void failedRestoreIsTold();
    void killedBeforeCommit_data();
    void killedBeforeCommit();
    void committedButMarkerLeft();
    void commitFailsWithItsOutcomeUnknown_data();
    void commitFailsWithItsOutcomeUnknown();
    void signalWhileTheCommitIsAwaited_data();
    void signalWhileTheCommitIsAwaited();
};

void TestRunInterrupted::failedRestoreIsTold() {
    // The report cannot be written and the labels cannot be put back: the system refuses to
    // let any file grow past a few bytes (the tests may run as the superuser).
    BackOffice office(Schema::Varnel7, shops::mixed(Schema::Varnel7));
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
    QVERIFY(!pendingLabelsMarkers(office.appFolder).isEmpty());

    Database database;
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    QCOMPARE(
        startup.messages().last(),
        QStringLiteral("info: The database does not hold the update (SR is at 6 %): the labels "
                       "were put back as they were before it."));
}

void TestRunInterrupted::killedBeforeCommit_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QByteArray>("stop");      // where the child dies
    QTest::addColumn<QByteArray>("rewritten"); // what the killed road wrote into the labels
    QTest::addColumn<QString>("rates");        // as the marker tells them at the next start
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const QByteArray name = generationName(schema);
        QTest::newRow(name) << schema << false << QByteArray("labels written")
                            << QByteArray("S - 0%") << "6 % to 0 %";
        // The undo of a run changes the rate back: its marker holds the run's rates the other
        // way round, so that the next start, finding the database still at the run's rate,
        // puts back the labels the run wrote.
        QTest::newRow(name + ", undo") << schema << true << QByteArray("labels written")
                                       << QByteArray("S - 6%") << "0 % to 6 %";
        // Dead once the marker is on disk: the labels must not have been touched yet, or a
        // death just before the marker would leave them rewritten with nothing to put them back.
        QTest::newRow(name + ", dead between the marker and the labels")
            << schema << false << QByteArray("marker written") << QByteArray() << QString();
        QTest::newRow(name + ", undo, dead between the marker and the labels")
            << schema << true << QByteArray("marker written") << QByteArray() << QString();
    }
}

void TestRunInterrupted::killedBeforeCommit() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(QByteArray, stop);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, rates);
    BackOffice office(schema, shops::mixed(schema));
    QStringList arguments{office.appFolder, schema == Schema::Varnel7 ? "7" : "8",
                          QString::fromLatin1(stop)};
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
    QVERIFY2(child.readAllStandardError().contains(stop), "killed at its stop");

    // What the death left: the database as before, the marker, the labels rewritten or not.
    QCOMPARE(dumpText(dump(office, schema)), before);
    QVERIFY(!pendingLabelsMarkers(office.appFolder).isEmpty());
    if (rewritten.isEmpty())
        QCOMPARE(office.labels(), labelsBefore);
    else
        QVERIFY(office.labels().contains(rewritten));
    const QByteArray labelsLeft = office.labels();

    // A start that cannot reach the database leaves the labels and their marker for the next.
    Database database;
    if (!rewritten.isEmpty()) {
        const QString moved = office.databaseFile + QStringLiteral(".away");
        QVERIFY(QFile::rename(office.databaseFile, moved));
        ScriptedPrompts unreachable;
        unreachable.answerPassword(QStringLiteral("any"));
        recoverInterruptedRun(office.appFolder, database, unreachable);
        QVERIFY(QFile::rename(moved, office.databaseFile));
        QVERIFY2(
            unreachable.messages().last().startsWith("info: The database could not be checked: ") &&
                unreachable.messages().last().endsWith(
                    "The labels were left as they are; the check runs again at the next "
                    "start."),
            qPrintable(unreachable.messages().join('\n')));
        QCOMPARE(office.labels(), labelsLeft);
        QVERIFY(!pendingLabelsMarkers(office.appFolder).isEmpty());
    }

    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any"));
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labelsBefore);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    if (rewritten.isEmpty()) {
        // The labels were never rewritten: the marker goes without a word.
        QCOMPARE(startup.shown().size(), 0);
    } else {
        QCOMPARE(startup.messages().size(), 2);
        QVERIFY2(
            startup.messages().first().startsWith(
                QStringLiteral("info: An update of %1 (%2, tax code SR, %3) was interrupted on ")
                    .arg(office.databaseFile, QString::fromLatin1(generationName(schema)), rates)),
            qPrintable(startup.messages().first()));
    }
    QCOMPARE(dumpText(dump(office, schema)), before);

    // Nothing left to mend: a second start says nothing.
    ScriptedPrompts again;
    recoverInterruptedRun(office.appFolder, database, again);
    QCOMPARE(again.shown().size(), 0);
}

void TestRunInterrupted::committedButMarkerLeft() {
    // Dead after the commit, before the marker went: the database holds the run, so the
    // rewritten labels agree with it and stay.
    BackOffice office(Schema::Varnel8, shops::mixed(Schema::Varnel8));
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
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
}

void TestRunInterrupted::commitFailsWithItsOutcomeUnknown_data() {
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

void TestRunInterrupted::commitFailsWithItsOutcomeUnknown() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    QFETCH(int, refusedRate);
    QFETCH(QString, told);
    BackOffice office(schema, shops::mixed(schema));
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
        Transaction tr = database.begin();
        tr.RunStatement("CREATE EXCEPTION COMMIT_LOST 'the connection was lost'");
        tr.commit();
        tr = database.begin();
        tr.RunStatement("CREATE TRIGGER LOSE_COMMIT ON TRANSACTION COMMIT AS BEGIN IF "
                        "(EXISTS (SELECT 1 FROM Mas_Tax WHERE M_TAX_CODE = 'SR' AND M_RATE = " +
                        QByteArray::number(refusedRate) + ")) THEN EXCEPTION COMMIT_LOST; END");
        tr.commit();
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
    QVERIFY(!pendingLabelsMarkers(office.appFolder).isEmpty());
    // The change reports; the workbook waits beside the unfinished one, settled with it.
    const QStringList all = files(QDir(office.appFolder).filePath("reports"));
    const QStringList reports = all.filter(".csv");
    QCOMPARE(reports.size(), reportsBefore.filter(".csv").size() + 1);
    QStringList partial = reports.filter(".partial");
    QCOMPARE(partial.size(), 1);
    QVERIFY(all.contains(QString(partial.first()).replace(".csv.partial", ".xlsx.partial")));
    QVERIFY2(messages.first().contains(partial.first()), qPrintable(messages.first()));
    QVERIFY(office.otherEngineAttaches());

    // The next start finds the database without the run and brings the labels back to it.
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any")); // for the labels
    startup.answerPassword(QStringLiteral("any")); // for the report
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labelsBefore);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    QCOMPARE(dumpText(dump(office, schema)), before);
}

void TestRunInterrupted::signalWhileTheCommitIsAwaited_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("undo");
    QTest::newRow("Varnel 7") << Schema::Varnel7 << false;
    QTest::newRow("Varnel 8") << Schema::Varnel8 << false;
    QTest::newRow("Varnel 8, undo") << Schema::Varnel8 << true;
}

// The commit waits for a row another connection of the child holds (a trigger at commit
// writes it), as a commit waits for a server whose answer does not come. A signal then
// cancels nothing and passes for no interruption that put everything back: the run ends as a
// commit whose answer was lost, status 3, and the next start settles it from the database.
void TestRunInterrupted::signalWhileTheCommitIsAwaited() {
    QFETCH(Schema, schema);
    QFETCH(bool, undo);
    BackOffice office(schema, shops::mixed(schema));
    QStringList arguments{office.appFolder, schema == Schema::Varnel7 ? "7" : "8", "committing",
                          "gate"};
    if (undo) {
        office.execute();
        arguments << "--undo" << office.newestReport();
    }
    const QByteArray before = dumpText(dump(office, schema));
    const QByteArray labelsBefore = office.labels();
    const QStringList reportsBefore = files(QDir(office.appFolder).filePath("reports"));
    office.window->btnSave->click(); // the child reads the window's settings from Update.ini
    // Only the run's own commit (it alone sees the rate it writes) goes through the gate.
    for (const QByteArray& statement :
         {QByteArray("CREATE TABLE COMMIT_GATE (N INTEGER)"),
          QByteArray("INSERT INTO COMMIT_GATE VALUES (0)"),
          QByteArray("GRANT ALL ON COMMIT_GATE TO PUBLIC"),
          "CREATE TRIGGER THROUGH_THE_GATE ON TRANSACTION COMMIT AS BEGIN IF (EXISTS (SELECT 1 "
          "FROM Mas_Tax WHERE M_TAX_CODE = 'SR' AND M_RATE = " +
              QByteArray(undo ? "6" : "0") + ")) THEN UPDATE COMMIT_GATE SET N = N + 1; END"})
        changeFixtureDatabase(office.databaseFile, {statement});

    QProcess child;
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments(arguments);
    child.setReadChannel(QProcess::StandardError);
    withoutLeakCheckAtExit(child);
    child.start();
    QByteArray err;
    while (!err.contains("committing\n") && child.state() != QProcess::NotRunning)
        if (child.waitForReadyRead(60000))
            err += child.readAllStandardError();
    QVERIFY2(err.contains("committing\n"), err.constData());
    // The commit waits at the gate for as long as the lock wait lasts, far longer than this.
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    QVERIFY(child.waitForFinished(60000));
    err += child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 3);

    // Nothing was put back: the labels, their marker and the report wait for the next start.
    const QStringList partial =
        files(QDir(office.appFolder).filePath("reports")).filter(".csv.partial");
    QCOMPARE(partial.size(), 1);
    const QString what = undo ? "undo" : "update";
    const QString told =
        QStringLiteral("committing\nThe %1 was being committed when a request to end the "
                       "program came; the program ended without waiting for the commit's "
                       "answer. Whether the database holds it is not known, so nothing was put "
                       "back. The front POS labels, their marker and the report %2 stay for the "
                       "next start, which checks the database and brings the labels into "
                       "agreement with it.\n")
            .arg(what, QDir(office.appFolder).filePath("reports/" + partial.first()));
    QCOMPARE(QString::fromUtf8(err), told);
    QVERIFY(office.labels() != labelsBefore);
    QCOMPARE(pendingLabelsMarkers(office.appFolder).size(), 1);

    // The commit died with the program: the next start finds the database without the run
    // and brings the labels back to it; the report is kept as one not saved.
    ScriptedPrompts startup;
    startup.answerPassword(QStringLiteral("any")); // for the labels
    startup.answerPassword(QStringLiteral("any")); // for the report
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), labelsBefore);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    QCOMPARE(dumpText(dump(office, schema)), before);
    const QStringList reports = files(QDir(office.appFolder).filePath("reports"));
    // The workbook shares the report's fate.
    QString notSaved = partial.first();
    notSaved.chop(QByteArray(".csv.partial").size());
    QStringList expected = QStringList(reportsBefore)
                           << notSaved + ".csv.not-saved" << notSaved + ".xlsx.not-saved";
    expected.sort();
    QCOMPARE(reports, expected);
    const QStringList messages = startup.messages();
    const QString run = QStringLiteral("info: An update of %1 (%2, tax code SR, %3) ")
                            .arg(office.databaseFile, QString::fromLatin1(generationName(schema)),
                                 undo ? "0 % to 6 %" : "6 % to 0 %");
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages[0].startsWith(run + "was interrupted on "), qPrintable(messages[0]));
    QCOMPARE(messages[1], QStringLiteral("info: The database does not hold the update (SR is at "
                                         "%1 %): the labels were put back as they were before it.")
                              .arg(undo ? "0" : "6"));
    QVERIFY2(messages[2].startsWith(run + "begun on ") &&
                 messages[2].endsWith(
                     "was interrupted before its commit: it saved nothing. Its unfinished change "
                     "report was renamed to " +
                     QDir(office.appFolder).filePath("reports/" + notSaved + ".csv.not-saved.")),
             qPrintable(messages[2]));
}

QTEST_MAIN(TestRunInterrupted)
#include "test_run_interrupted.moc"
