// Once its commit has returned, a run is saved whatever follows: a report that cannot be moved
// into place is told with where it is and finished by the next start, with the workbook and the
// printed list; a commit whose answer is lost keeps them beside its unfinished report; a death
// at any file's stop, before the commit or after it, leaves nothing the next start does not
// settle: every file in place when the run saved, marked not saved when it did not, and no
// pending file anywhere.
#include "generations/generation.h"
#include "runs/startup/recovery.h"
#include "runs/update/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/common/testsecret.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

const Generation& generationFor(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Generation() : varnel8Generation();
}

QString reportsOf(const BackOffice& office) {
    return QDir(office.appFolder).filePath("reports");
}

// The report's name with the ending every file of the run shares taken off ("…_6-to-0").
QString runName(const QStringList& names) {
    for (const QString& name : names)
        if (name.contains(".csv"))
            return name.left(name.indexOf(".csv"));
    return {};
}

// Starts the tool again: the check at start settles what the run left.
QStringList startAgain(const BackOffice& office) {
    ScriptedPrompts startup;
    // Asked for the labels' check and again for the report's.
    startup.answerPassword(QStringLiteral("any"));
    startup.answerPassword(QStringLiteral("any"));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    return startup.messages();
}

} // namespace

class TestRunSaved : public QObject {
    Q_OBJECT
  private slots:
    void reportNotMovedIntoPlace_data() { bothGenerations(); }
    void reportNotMovedIntoPlace();
    void commitAnswerLost_data() { bothGenerations(); }
    void commitAnswerLost();
    void killedAtAFileStop_data();
    void killedAtAFileStop();
};

void TestRunSaved::reportNotMovedIntoPlace() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    request->priceListPath = pdf;
    office.prompts.answerPassword(QStringLiteral("any"));
    NoProgress progress;
    UpdateRun run(generationFor(schema), office.window->database(), office.prompts, progress);
    QString blocker;
    run.onStop = [&](const char* stop) {
        if (QByteArray(stop) != "committed")
            return;
        // Something of the report's name is in its way: it cannot be moved there.
        const QString name = runName(files(reportsOf(office)));
        blocker = QDir(reportsOf(office)).filePath(name + ".csv");
        QVERIFY(QDir().mkpath(blocker));
    };
    run.execute(*request);

    const QString name = runName(files(reportsOf(office)));
    const QString partial = QDir(reportsOf(office)).filePath(name + ".csv.partial");
    const QStringList messages = office.prompts.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("info: Update Completed") &&
                 messages.first().endsWith(
                     "The update is saved, but its change report could not be moved into place: "
                     "it is " +
                     partial +
                     ". The next start finishes it, together with the workbook and the price "
                     "list."),
             qPrintable(messages.first()));
    QCOMPARE(office.query("SELECT M_RATE FROM Mas_Tax WHERE M_TAX_CODE = 'SR'"),
             QList<QByteArrayList>{{"0.0000"}});
    QCOMPARE(files(reportsOf(office)),
             (QStringList{name + ".csv.partial", name + ".csv.staged", name + ".xlsx.partial"}));
    QVERIFY(QFile::exists(pdf + ".partial"));

    QVERIFY(QDir(blocker).removeRecursively());
    const QStringList told = startAgain(office);
    QVERIFY2(told.size() == 1 && told.first().contains("was saved"), qPrintable(told.join('\n')));
    QCOMPARE(files(reportsOf(office)), (QStringList{name + ".csv", name + ".xlsx"}));
    QVERIFY(QFile::exists(pdf));
    QVERIFY(!QFile::exists(pdf + ".partial"));
}

void TestRunSaved::commitAnswerLost() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shops::mixed(schema));
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    // The commit fails as when the connection is lost on its way.
    changeFixtureDatabase(office.databaseFile,
                          {"CREATE EXCEPTION COMMIT_LOST 'the connection was lost'"});
    changeFixtureDatabase(office.databaseFile,
                          {"CREATE TRIGGER LOSE_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS "
                           "(SELECT 1 FROM Mas_Tax WHERE M_TAX_CODE = 'SR' AND M_RATE = 0)) THEN "
                           "EXCEPTION COMMIT_LOST; END"});
    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    request->priceListPath = pdf;
    office.prompts.answerPassword(QStringLiteral("any"));
    NoProgress progress;
    UpdateRun run(generationFor(schema), office.window->database(), office.prompts, progress);
    const QString message = failureOf([&] { run.execute(*request); });
    QVERIFY2(message.contains("Whether the database holds it is not known"), qPrintable(message));

    // The workbook and the printed list wait beside the unfinished report.
    const QString name = runName(files(reportsOf(office)));
    QCOMPARE(files(reportsOf(office)),
             (QStringList{name + ".csv.partial", name + ".csv.staged", name + ".xlsx.partial"}));
    QVERIFY(QFile::exists(pdf + ".partial"));

    // The next start finds the run not saved: every file of it is marked so.
    startAgain(office);
    QCOMPARE(files(reportsOf(office)),
             (QStringList{name + ".csv.not-saved", name + ".xlsx.not-saved"}));
    QVERIFY(QFile::exists(pdf + ".not-saved"));
    QVERIFY(!QFile::exists(pdf + ".partial"));
}

void TestRunSaved::killedAtAFileStop_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("listPending"); // the printed list under its pending name when killed
    const struct {
        const char* stop;
        bool saved;
        bool listPending;
    } stops[] = {
        {"report staged", false, false},    {"workbook staged", false, false},
        {"price list staged", false, true}, {"label file staged", false, true},
        {"committed", true, true},          {"report in place", true, true},
        {"workbook in place", true, true},  {"price list in place", true, false},
    };
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8})
        for (const auto& row : stops)
            QTest::addRow("%s, %s", generationName(schema), row.stop)
                << schema << QByteArray(row.stop) << row.saved << row.listPending;
}

void TestRunSaved::killedAtAFileStop() {
    QFETCH(Schema, schema);
    QFETCH(QByteArray, stop);
    QFETCH(bool, saved);
    QFETCH(bool, listPending);
    BackOffice office(schema, shops::mixed(schema));
    office.window->btnSave->click(); // the child reads the window's settings from Update.ini
    const QByteArray before = office.everything();
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    const QString labels = QDir(office.dir.path()).filePath("labels.csv");
    QProcess child;
    child.setProgram(QStringLiteral(UPDATETAX_RUN_UNTIL_KILLED));
    child.setArguments({office.appFolder, schema == Schema::Varnel7 ? "7" : "8", stop,
                        "--price-list", pdf, "--labels", labels});
    child.start();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QByteArray said = child.readAllStandardError();
    QVERIFY2(said.contains(stop), said.constData());
    QCOMPARE(QFile::exists(pdf + ".partial"), listPending);

    const QStringList told = startAgain(office);
    const QString name = runName(files(reportsOf(office)));
    const QStringList left = files(reportsOf(office)) + files(office.dir.path());
    QVERIFY2(left.filter(".partial").isEmpty() && left.filter(".staged").isEmpty(),
             qPrintable(left.join('\n')));
    if (saved) {
        QVERIFY2(told.last().contains("was saved"), qPrintable(told.join('\n')));
        QCOMPARE(files(reportsOf(office)), (QStringList{name + ".csv", name + ".xlsx"}));
        QVERIFY(QFile::exists(pdf));
        QVERIFY(QFile::exists(labels));
    } else {
        QVERIFY2(told.join('\n').contains("saved nothing"), qPrintable(told.join('\n')));
        QVERIFY(files(reportsOf(office)).filter(QRegularExpression("\\.(csv|xlsx)$")).isEmpty());
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFile::exists(labels));
        QCOMPARE(office.everything(), before);
    }
}

QTEST_MAIN(TestRunSaved)
#include "test_run_saved.moc"
