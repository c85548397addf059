// Both update runs on a back office that a Firebird server holds, named in the database
// field as the client names it (host/port:path, inet://host:port/path): the private server
// scripts/test.sh starts (UPDATETAX_SERVER names its folder). Skipped without it.
#include "tests/common/testserver.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QList<QByteArray> v7Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Stock VALUES ('ABC001', 'Milo 1kg', 'T', 'F', 'F', 'F', 'T', 7.00)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE, "
    "M_DISCPRICE2, M_Tax_Rate, M_Tax_Amt) VALUES ('ABC001', 1, 'T', 10.60, 9.50, 0, 6, 0.60)",
};
const QList<QByteArray> v8Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
    "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, M_ACTIVE, "
    "M_TAX_INCLUSIVE, M_Price, M_Unit_Cost, M_Tax_Rate, M_Tax_Amt) VALUES ('A0001', 'Item', "
    "'T', 'F', 'F', 'F', 'T', 'T', 10.60, 7, 6, 0.6)",
};

const QByteArray v7Prices = "SELECT t.M_RATE, p.M_PRICE FROM Mas_Tax t, Mas_Stock_Price p";
const QByteArray v8Prices = "SELECT t.M_RATE, s.M_PRICE FROM Mas_Tax t, Mas_Stock s";

} // namespace

class TestRunServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void runOnTheServer_data();
    void runOnTheServer();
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
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("rows"); // after the run

    const QString classic = QStringLiteral("127.0.0.1/%1:%2");
    const QString url = QStringLiteral("inet://127.0.0.1:%1/%2");
    const QString completed = QStringLiteral("Update Completed");
    const QString refused = QStringLiteral(
        "Database connection failed, with message : Your user name and password are not "
        "defined. Ask your database administrator to set up a Firebird login.");
    QTest::newRow("Varnel 8, host/port:path")
        << 8 << classic << true << false << completed << QByteArray("0.0000 | 10\n");
    QTest::newRow("Varnel 8, inet URL")
        << 8 << url << true << false << completed << QByteArray("0.0000 | 10\n");
    QTest::newRow("Varnel 7, host/port:folder")
        << 7 << classic << true << false << completed << QByteArray("0.0000 | 10.0000\n");
    QTest::newRow("Varnel 7, inet URL")
        << 7 << url << true << false << completed << QByteArray("0.0000 | 10.0000\n");
    QTest::newRow("Varnel 8, wrong password")
        << 8 << classic << false << false << refused << QByteArray("6.0000 | 10.6\n");
    QTest::newRow("Varnel 7, wrong password")
        << 7 << classic << false << false << refused << QByteArray("6.0000 | 10.6000\n");
    // The input check could not look: the server's answer gives its message.
    QTest::newRow("Varnel 8, missing file")
        << 8 << classic << true << true
        << QStringLiteral("Back Office Database not found in mention path")
        << QByteArray("6.0000 | 10.6\n");
    QTest::newRow("Varnel 7, missing folder")
        << 7 << url << true << true << QStringLiteral("VarnApp.gdb not found in mention path")
        << QByteArray("6.0000 | 10.6000\n");
}

void TestRunServer::runOnTheServer() {
    QFETCH(int, generation);
    QFETCH(QString, form);
    QFETCH(bool, rightPassword);
    QFETCH(bool, missing);
    QFETCH(QString, message);
    QFETCH(QByteArray, rows);
    const bool v7 = generation == 7;
    BackOffice office(v7 ? Schema::Varnel7 : Schema::Varnel8, v7 ? v7Shop : v8Shop);
    // The server, running as its own account, reaches the database's folder.
    QVERIFY(QFile::setPermissions(office.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
    const QString folder = QFileInfo(office.databaseFile).path();
    QVERIFY(TestServer::giveToServer(folder) && TestServer::giveToServer(office.databaseFile));

    QString named = v7 ? folder : office.databaseFile;
    if (missing)
        named = v7 ? folder + "/moved" : folder + "/MOVED.FDB";
    const QString field = form.arg(QString::fromLatin1(server_.port), named);
    office.window->edDBPath->setText(field);
    const QByteArray labels = office.labels();

    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(
        QString::fromUtf8(rightPassword ? server_.password : "not-" + server_.password));
    office.window->btnExecute->click();

    // The login prompt names the server, and the file as the server will look for it.
    const QString file = v7 ? field + "/VarnApp.gdb" : field;
    QCOMPARE(office.prompts.shown().at(1),
             (ScriptedPrompts::Shown{"password", file, v7 ? "qordba" : "SYSDBA"}));
    // The end of a saved run goes on with what changed; a failure is its whole message.
    QCOMPARE(message == "Update Completed" ? office.prompts.headlines() : office.prompts.messages(),
             QStringList{"info: " + message});
    QCOMPARE(rowsText(office.query(v7 ? v7Prices : v8Prices)), rows);
    if (message != "Update Completed")
        QCOMPARE(office.labels(), labels);
    else
        QVERIFY(office.labels().contains("S - 0%"));
    QVERIFY(!office.window->database().connected());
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
    BackOffice office(v7 ? Schema::Varnel7 : Schema::Varnel8, v7 ? v7Shop : v8Shop);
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
