// Both update runs on a back office that a Firebird server holds, named in the database
// field as the client names it (host/port:path, inet://host:port/path): the private server
// scripts/test.sh starts (UPDATETAX_SERVER names its folder). Skipped without it. The link to
// the server may also fail while the run commits.
#include "common/relay.h"
#include "database/database.h"
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "runs/failureface.h"
#include "runs/startup/recovery.h"
#include "runs/update/updaterun.h"
#include "tests/common/noprogress.h"
#include "tests/common/testsecret.h"
#include "tests/common/testserver.h"
#include "tests/fixtures/shops.h"
#include "tests/runs/runfixture.h"
#include "tests/runs/runtables.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray v7Prices = "SELECT t.M_RATE, p.M_PRICE FROM Mas_Tax t, Mas_Stock_Price p";
const QByteArray v8Prices = "SELECT t.M_RATE, s.M_PRICE FROM Mas_Tax t, Mas_Stock s";

// The back office's folder and file, given to the server's account.
bool giveToServer(const BackOffice& office) {
    // The server, running as its own account, reaches the database's folder.
    return QFile::setPermissions(office.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ExeGroup |
                                                        QFile::ExeOther) &&
           TestServer::giveToServer(QFileInfo(office.databaseFile).path()) &&
           TestServer::giveToServer(office.databaseFile);
}

// The first field of a selection's first row, read through the server.
QByteArray serverValue(const QString& database, const QByteArray& password,
                       const QByteArray& selection) {
    Database db;
    const Secret secret = secretOf(password);
    db.OpenConnection({database, QStringLiteral("SYSDBA"), 3},
                      [&secret](const QString&, const QString&) { return &secret; });
    Transaction tr = db.begin();
    std::unique_ptr<Selection> rows = tr.OpenSelection(selection);
    const QByteArray value = rows->eof() ? QByteArray() : rows->text("FOUND");
    rows.reset();
    tr.rollback();
    db.Disconnect();
    return value;
}

} // namespace

class TestRunServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void runOnTheServer_data();
    void runOnTheServer();
    void commitAnswerLost_data();
    void commitAnswerLost();
    void backupLoginWhereTheRunsMayNotBackUp_data();
    void backupLoginWhereTheRunsMayNotBackUp();

  private:
    TestServer server_;
};

void TestRunServer::initTestCase() {
    QString why;
    if (!server_.load(&why))
        QSKIP(qPrintable(why));
}

void TestRunServer::runOnTheServer_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("form"); // %1 the server's port, %2 the path the window names
    QTest::addColumn<int>("wrong");    // passwords typed wrong before the right one (3: never)
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QStringList>("messages"); // "<db>": the database as the window names it
    QTest::addColumn<QByteArray>("rows");      // after the run

    const QString classic = QStringLiteral("127.0.0.1/%1:%2");
    const QString url = QStringLiteral("inet://127.0.0.1:%1/%2");
    const QStringList completed{QStringLiteral("Update Completed")};
    const QString refused = QStringLiteral(
        "Database connection failed, with message : Your user name and password are not "
        "defined. Ask your database administrator to set up a Firebird login.\n");
    const auto again = [&](const char* user, int next) {
        return refused + QStringLiteral("The password of %1 was refused: type it again (try %2 "
                                        "of 3).")
                             .arg(QLatin1String(user))
                             .arg(next);
    };
    const auto refusedThrice = [&](const char* user) {
        return QStringList{again(user, 2), again(user, 3),
                           refused + QStringLiteral("The password of %1 was refused 3 times: "
                                                    "nothing was changed. Find the right "
                                                    "password and start again.")
                                         .arg(QLatin1String(user))};
    };
    QTest::newRow("Varnel 8, host/port:path")
        << 8 << classic << 0 << false << completed << QByteArray("0.0000 | 10\n");
    QTest::newRow("Varnel 8, inet URL")
        << 8 << url << 0 << false << completed << QByteArray("0.0000 | 10\n");
    QTest::newRow("Varnel 7, host/port:folder")
        << 7 << classic << 0 << false << completed << QByteArray("0.0000 | 10.0000\n");
    QTest::newRow("Varnel 7, inet URL")
        << 7 << url << 0 << false << completed << QByteArray("0.0000 | 10.0000\n");
    QTest::newRow("Varnel 8, wrong password three times")
        << 8 << classic << 3 << false << refusedThrice("SYSDBA") << QByteArray("6.0000 | 10.6\n");
    QTest::newRow("Varnel 7, wrong password three times")
        << 7 << classic << 3 << false << refusedThrice("qordba")
        << QByteArray("6.0000 | 10.6000\n");
    QTest::newRow("Varnel 8, wrong password, then the right one")
        << 8 << classic << 1 << false << QStringList{again("SYSDBA", 2), "Update Completed"}
        << QByteArray("0.0000 | 10\n");
    QTest::newRow("Varnel 7, wrong password twice, then the right one")
        << 7 << url << 2 << false
        << QStringList{again("qordba", 2), again("qordba", 3), "Update Completed"}
        << QByteArray("0.0000 | 10.0000\n");
    // The input check could not look: the server's answer gives its message.
    QTest::newRow("Varnel 8, missing file")
        << 8 << classic << 0 << true
        << QStringList{"Back Office Database not found in mention path\nLooked for: <db>"}
        << QByteArray("6.0000 | 10.6\n");
    QTest::newRow("Varnel 7, missing folder")
        << 7 << url << 0 << true
        << QStringList{"VarnApp.gdb not found in mention path\nLooked for: <db>"}
        << QByteArray("6.0000 | 10.6000\n");
}

void TestRunServer::runOnTheServer() {
    QFETCH(int, generation);
    QFETCH(QString, form);
    QFETCH(int, wrong);
    QFETCH(bool, missing);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, rows);
    const bool v7 = generation == 7;
    BackOffice office(v7 ? Schema::Varnel7 : Schema::Varnel8,
                      shops::oneItem(v7 ? Schema::Varnel7 : Schema::Varnel8));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();

    QString named = v7 ? folder : office.databaseFile;
    if (missing)
        named = v7 ? folder + "/moved" : folder + "/MOVED.FDB";
    const QString field = form.arg(QString::fromLatin1(server_.port), named);
    office.window->edDBPath->setText(field);
    const QByteArray labels = office.labels();

    office.prompts.answerConfirm(true);
    for (int typed = 0; typed < 3; ++typed)
        office.prompts.answerPassword(
            QString::fromUtf8(typed < wrong ? "not-" + server_.password : server_.password));
    office.window->btnExecute->click();

    // The login prompt names the server, and the file as the server will look for it.
    const QString file = v7 ? field + "/VarnApp.gdb" : field;
    QCOMPARE(office.prompts.shown().at(1),
             (ScriptedPrompts::Shown{"password", file, v7 ? "qordba" : "SYSDBA"}));
    // The end of a saved run goes on with what changed; a failure is its whole message.
    const bool saved = messages.constLast() == QLatin1String("Update Completed");
    QStringList expected;
    for (const QString& message : messages)
        expected << "info: " + QString(message).replace(QStringLiteral("<db>"), file);
    QStringList shown = office.prompts.messages();
    if (saved && !shown.isEmpty())
        shown.last() = shown.last().section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(shown, expected);
    QCOMPARE(rowsText(office.query(v7 ? v7Prices : v8Prices)), rows);
    if (!saved)
        QCOMPARE(office.labels(), labels);
    else
        QVERIFY(office.labels().contains("S - 0%"));
    QVERIFY(!office.window->database().connected());
}

void TestRunServer::commitAnswerLost_data() {
    QTest::addColumn<int>("generation");
    // Whether the commit's request reaches the server before the link fails: the server then
    // commits or not, as it may, and only its answer is lost.
    QTest::addColumn<bool>("requestArrives");
    QTest::newRow("Varnel 8, link lost before the commit") << 8 << false;
    QTest::newRow("Varnel 8, answer to the commit lost") << 8 << true;
    QTest::newRow("Varnel 7, answer to the commit lost") << 7 << true;
}

// The link to the server fails at the commit: the client cannot tell whether the database
// holds the run, so the run puts nothing back. The labels stay as written, with their marker
// and the unfinished report, and the next start brings both into agreement with what the
// database holds.
void TestRunServer::commitAnswerLost() {
    QFETCH(int, generation);
    QFETCH(bool, requestArrives);
    const bool v7 = generation == 7;
    const Generation& run7or8 = v7 ? varnel7Generation() : varnel8Generation();
    BackOffice office(v7 ? Schema::Varnel7 : Schema::Varnel8,
                      shops::oneItem(v7 ? Schema::Varnel7 : Schema::Varnel8));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();
    const QString named = v7 ? folder : office.databaseFile;
    Relay relay(static_cast<std::uint16_t>(server_.port.toUInt()), std::chrono::microseconds(0));
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(named));
    const QString direct = QString::fromLatin1(server_.address()) + ':' + office.databaseFile;
    const QByteArray labelsBefore = office.labels();

    std::optional<RunRequest> request = office.window->prepareRun();
    QVERIFY(request);
    office.prompts.answerPassword(QString::fromUtf8(server_.password));
    NoProgress progress;
    UpdateRun run(run7or8, office.window->database(), office.prompts, progress);
    run.onStop = [&](const char* stop) {
        if (qstrcmp(stop, "report written") != 0)
            return;
        if (requestArrives)
            relay.cutAfterNextRequest();
        else
            relay.cut();
    };
    QString message;
    try {
        run.execute(*request);
    } catch (const OutcomeUnknown& unknown) {
        message = unknown.message();
    }
    QVERIFY2(message.startsWith("The update could not be committed") &&
                 message.contains("Whether the database holds it is not known"),
             qPrintable(message));

    // Nothing was put back: the labels as written, their marker, the unfinished report.
    const QByteArray labelsWritten = office.labels();
    QVERIFY(labelsWritten.contains("S - 0%"));
    QVERIFY(!pendingLabelsMarkers(office.appFolder).isEmpty());
    const QString reports = QDir(office.appFolder).filePath("reports");
    const QStringList partial = files(reports).filter(".csv.partial");
    QCOMPARE(partial.size(), 1);
    QVERIFY2(message.contains(partial.first()), qPrintable(message));

    // The server lets go of the broken attachment, having committed its work or not.
    const QByteArray others = "SELECT COUNT(*) AS FOUND FROM MON$ATTACHMENTS WHERE "
                              "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                              "MON$REMOTE_PROTOCOL IS NOT NULL";
    QTRY_COMPARE_WITH_TIMEOUT(serverValue(direct, server_.password, others), QByteArray("0"),
                              60000);
    const bool held = serverValue(direct, server_.password,
                                  "SELECT M_RATE AS FOUND FROM Mas_Tax WHERE M_TAX_CODE = "
                                  "'SR'") == "0.0000";
    if (!requestArrives)
        QVERIFY(!held); // the commit never reached the server

    // The next start, through the same link, finds what the database holds.
    ScriptedPrompts startup;
    for (int login = 0; login < 3; ++login)
        startup.answerPassword(QString::fromUtf8(server_.password));
    Database database;
    recoverInterruptedRun(office.appFolder, database, startup);
    QCOMPARE(office.labels(), held ? labelsWritten : labelsBefore);
    QVERIFY(pendingLabelsMarkers(office.appFolder).isEmpty());
    const QString report = partial.first().chopped(QStringLiteral(".partial").size());
    QCOMPARE(files(reports).filter(".csv"),
             QStringList{held ? report : report + QStringLiteral(".not-saved")});
    // Told in order: the labels' check, what it found, the report's fate.
    const QStringList told = startup.messages();
    QCOMPARE(told.size(), 3);
    QVERIFY2(told[1].startsWith(held ? "info: The database holds the update"
                                     : "info: The database does not hold the update"),
             qPrintable(told[1]));
    QVERIFY2(told[2].contains(held ? "was saved" : "it saved nothing"), qPrintable(told[2]));
}

void TestRunServer::backupLoginWhereTheRunsMayNotBackUp_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("form");       // as in runOnTheServer
    QTest::addColumn<QString>("backupUser"); // typed in the backup's login; "" cancels it
    QTest::addColumn<bool>("rightPassword"); // of that login
    QTest::addColumn<bool>("goOn");          // without a backup, when asked
    QTest::addColumn<QString>("told");       // the start of the one message
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("backedUp");

    const QString classic = QStringLiteral("127.0.0.1/%1:%2");
    const QString url = QStringLiteral("inet://127.0.0.1:%1/%2");
    const QString completed = QStringLiteral("Update Completed");
    // SYSDBA owns the database; the Varnel 7 login qordba may work in it, not back it up.
    QTest::newRow("Varnel 8, inet URL: its own login backs up")
        << 8 << url << QString() << true << false << completed << true << true;
    QTest::newRow("Varnel 7: backed up as SYSDBA")
        << 7 << classic << "SYSDBA" << true << false << completed << true << true;
    QTest::newRow("Varnel 7, inet URL: backed up as SYSDBA")
        << 7 << url << "SYSDBA" << true << false << completed << true << true;
    QTest::newRow("Varnel 7: no login, and not without a backup")
        << 7 << classic << QString() << true << false
        << "The update did not start; nothing was changed. Firebird lets only SYSDBA or the "
           "database's owner back up"
        << false << false;
    QTest::newRow("Varnel 7: no login, on without a backup")
        << 7 << classic << QString() << true << true << completed << true << false;
    QTest::newRow("Varnel 7: the backup's login refused too")
        << 7 << classic << "SYSDBA" << false << false
        << "Database backup failed, with message : Your user name and password are not defined"
        << false << false;
}

void TestRunServer::backupLoginWhereTheRunsMayNotBackUp() {
    QFETCH(int, generation);
    QFETCH(QString, form);
    QFETCH(QString, backupUser);
    QFETCH(bool, rightPassword);
    QFETCH(bool, goOn);
    QFETCH(QString, told);
    QFETCH(bool, saved);
    QFETCH(bool, backedUp);
    const bool v7 = generation == 7;
    BackOffice office(v7 ? Schema::Varnel7 : Schema::Varnel8,
                      shops::oneItem(v7 ? Schema::Varnel7 : Schema::Varnel8));
    QVERIFY(QFile::setPermissions(office.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
    const QString folder = QFileInfo(office.databaseFile).path();
    QVERIFY(TestServer::giveToServer(folder) && TestServer::giveToServer(office.databaseFile));
    const QString field =
        form.arg(QString::fromLatin1(server_.port), v7 ? folder : office.databaseFile);
    office.window->edDBPath->setText(field);
    office.window->chkBackup->setChecked(true);
    const QByteArray before = office.everything();
    const QByteArray labels = office.labels();

    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(QString::fromUtf8(server_.password));
    const bool refusedToTheRun = v7;
    if (refusedToTheRun) {
        if (backupUser.isEmpty())
            office.prompts.answerBackupLogin(std::nullopt);
        else
            office.prompts.answerBackupLogin(std::make_pair(
                backupUser,
                QString::fromUtf8(rightPassword ? server_.password : "not-" + server_.password)));
        if (backupUser.isEmpty())
            office.prompts.answerAsk(goOn);
    }
    office.window->btnExecute->click();

    const QString file = v7 ? field + "/VarnApp.gdb" : field;
    QStringList asked;
    for (const ScriptedPrompts::Shown& shown : office.prompts.shown()) {
        if (shown.kind == "backupLogin")
            asked << shown.text + " / " + shown.detail;
        else if (shown.kind == "ask")
            asked << "ask: " + shown.text;
    }
    // Asked for a login that may back up, proposing SYSDBA; going on without a backup is
    // asked only when none is given.
    if (refusedToTheRun) {
        QCOMPARE(asked.value(0), file + " / SYSDBA");
        QCOMPARE(asked.size(), backupUser.isEmpty() ? 2 : 1);
        if (backupUser.isEmpty())
            QVERIFY2(asked.value(1).startsWith("ask: No backup was taken: Firebird lets only "
                                               "SYSDBA or the database's owner back up " +
                                               file + ", and qordba is neither (") &&
                         asked.value(1).contains("You must be either SYSDBA or owner of the "
                                                 "database") &&
                         asked.value(1).endsWith("Go on with the update without a backup?"),
                     qPrintable(asked.value(1)));
    } else {
        QCOMPARE(asked, QStringList());
    }
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QStringList messages = office.prompts.messages();
    QVERIFY2(messages.size() == 1 && messages.first().startsWith("info: " + told),
             qPrintable(messages.join('\n')));
    const QStringList backups =
        QDir(QDir(office.appFolder).filePath("backups")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(backups.size(), backedUp ? 2 : 0);
    QCOMPARE(messages.first().contains("Backup taken before the update: "), backedUp);
    if (saved) {
        QVERIFY(office.everything() != before);
        QVERIFY(office.labels().contains("S - 0%"));
    } else {
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), labels);
    }
    QVERIFY(!office.window->database().connected());
}

QTEST_MAIN(TestRunServer)
#include "test_run_server.moc"
