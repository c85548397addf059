// The command line on a back office a Firebird server holds, with a real password check: the
// private server scripts/test.sh starts (UPDATETAX_SERVER names its folder). A wrong password
// is refused with status 4, a file the server does not have fails the input check (status 1).
// Skipped without the server.
#include "tests/cli/toolfixture.h"
#include "tests/common/testserver.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

class TestCliServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void login_data();
    void login();

  private:
    TestServer server_;
};

void TestCliServer::initTestCase() {
    QString why;
    if (!server_.load(&why))
        QSKIP(qPrintable(why));
}

void TestCliServer::login_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("messages");
    const QByteArray refused =
        "Database connection failed, with message : Your user name and password are not "
        "defined. Ask your database administrator to set up a Firebird login.\n";
    QTest::newRow("Varnel 8, saved")
        << Schema::Varnel8 << true << false << 0 << QByteArray("Update Completed\n");
    QTest::newRow("Varnel 7, saved")
        << Schema::Varnel7 << true << false << 0 << QByteArray("Update Completed\n");
    QTest::newRow("Varnel 8, wrong password") << Schema::Varnel8 << false << false << 4 << refused;
    QTest::newRow("Varnel 7, wrong password") << Schema::Varnel7 << false << false << 4 << refused;
    QTest::newRow("Varnel 8, no such file on the server")
        << Schema::Varnel8 << true << true << 1
        << QByteArray("Back Office Database not found in mention path\n");
}

void TestCliServer::login() {
    QFETCH(Schema, schema);
    QFETCH(bool, rightPassword);
    QFETCH(bool, missing);
    QFETCH(int, status);
    QFETCH(QByteArray, messages);
    const bool v7 = schema == Schema::Varnel7;
    BackOffice office(schema, shopOf(schema));
    // The server, running as its own account, reaches the database's folder.
    QVERIFY(QFile::setPermissions(office.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
    const QString folder = QFileInfo(office.databaseFile).path();
    QVERIFY(TestServer::giveToServer(folder) && TestServer::giveToServer(office.databaseFile));
    QString named = v7 ? folder : office.databaseFile;
    if (missing)
        named = folder + "/MOVED.FDB";
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2").arg(QString::fromLatin1(server_.port), named));
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    const Ended ended =
        runTool({"run", "--generation", generationArgument(schema), "--settings", ini, "--yes",
                 "--password-file",
                 writePassword(office, (rightPassword ? "" : "not-") + server_.password + "\n")});
    QVERIFY2(ended.status == status, statusText(ended));
    if (status == 0) {
        QVERIFY2(ended.err.startsWith(messages), ended.err.constData());
        QVERIFY(office.everything() != before);
        QVERIFY(office.labels().contains("S - 0%"));
    } else {
        QCOMPARE(ended.err, messages);
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    }
}

QTEST_MAIN(TestCliServer)
#include "test_cli_server.moc"
