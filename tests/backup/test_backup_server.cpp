// The backup before a run through a running Firebird server: the private server scripts/test.sh
// starts (UPDATETAX_SERVER names its folder). Skipped without it.

#include "backup/backup.h"
#include "common/failure.h"
#include "firebird/firebird.h"
#include "tests/backup/backuptesthelpers.h"
#include "tests/common/testsecret.h"
#include "tests/common/testserver.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using backuptest::kFrontPos;

} // namespace

// Backs up one fixture database through the running server and checks the files that come out,
// then checks two refusals: a wrong password and a login without the right to back up.
// initTestCase fills the shared members once; the tests read them through request() and sysdba().
// Each test removes the backups folder before it calls backupDatabase, so the files it finds there
// are its own and the tests do not depend on their order.
class BackupServerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void serverSendsTheBackupAndThisProcessWritesIt_data();
    void serverSendsTheBackupAndThisProcessWritesIt();
    void refusedLoginIsReportedAndNothingIsWritten();
    void loginThatMayNotBackUpIsToldApart();

  private:
    // The path the run connected with names the server as host/port:path unless given.
    BackupRequest request(const Secret& password, const QString& attached = QString()) const;
    fb::Login sysdba() const;

    QByteArray password_;
    // Logins and requests point at this secret instead of copying it, so it has to live as long as
    // the fixture.
    Secret sysdbaPassword_;
    QByteArray address_;
    QTemporaryDir serverDir_; // the server's to open
    QTemporaryDir ownDir_;    // this process's alone: the server could not write here
    QString database_;
};

void BackupServerTest::initTestCase() {
    TestServer server;
    QString why;
    // A skip in initTestCase skips every test of the class, so nothing below runs with empty
    // members.
    if (!server.load(&why))
        QSKIP(qPrintable(why));
    password_ = server.password;
    sysdbaPassword_ = secretOf(password_);
    address_ = server.address();
    QVERIFY(serverDir_.isValid() && ownDir_.isValid());
    QVERIFY(TestServer::giveToServer(serverDir_.path()));
    database_ =
        createFixtureDatabase(serverDir_.path(), "POS_PLMR.FDB", Schema::Varnel8, kVarnel8Rows);
    // The file did not exist yet when its folder was handed over, so it is given to the server on
    // its own.
    QVERIFY(TestServer::giveToServer(database_));
    QDir(ownDir_.path()).mkpath("FrontPos");
    writeFile(ownDir_.filePath("FrontPos/varnelpos.ini"), kFrontPos);
}

fb::Login BackupServerTest::sysdba() const {
    fb::Login login;
    login.user = "SYSDBA";
    login.password = &sysdbaPassword_;
    return login;
}

// The request keeps the address of the password, so the caller's Secret has to outlive it. With an
// address of localhost/3050 and no path given, the location is parsed from localhost/3050:
// followed by the database path, while databaseFile stays the plain path.
BackupRequest BackupServerTest::request(const Secret& password, const QString& attached) const {
    BackupRequest request;
    request.route = QStringLiteral("server");
    request.location = parseDatabaseLocation(
        attached.isEmpty() ? QString::fromUtf8(address_) + QLatin1Char(':') + database_ : attached);
    request.databaseFile = database_;
    request.user = QStringLiteral("SYSDBA");
    request.password = &password;
    request.generation = QStringLiteral("varnel8");
    request.frontPosFile = ownDir_.filePath("FrontPos/varnelpos.ini");
    request.folder = backupsFolderFor(ownDir_.filePath("Update.ini"));
    return request;
}

void BackupServerTest::serverSendsTheBackupAndThisProcessWritesIt_data() {
    // Every form of a server's path that connects backs up through that server.
    QTest::addColumn<QString>("form");
    QTest::newRow("host/port:path") << "%1/%2:%3";
    QTest::newRow("inet://host:port/path") << "inet://%1:%2/%3";
}

void BackupServerTest::serverSendsTheBackupAndThisProcessWritesIt() {
    QFETCH(QString, form);
    const QList<QByteArray> hostPort = address_.split('/');
    // The arg() call with several arguments replaces all markers in one pass, so a percent sign in
    // a path is not taken for another marker.
    const QString attached =
        form.arg(QString::fromUtf8(hostPort[0]), QString::fromUtf8(hostPort[1]), database_);
    QDir(request(sysdbaPassword_).folder).removeRecursively();
    const backuptest::TableDump before = backuptest::dumpTables(database_);
    // The run's connection holds the file through the server meanwhile.
    fb::Attachment run = fb::attachThroughServer(QFile::encodeName(database_), sysdba(), address_);
    QList<QPair<int, int>> progress;
    const BackupResult result =
        backupDatabase(request(sysdbaPassword_, attached), [&](int done, int total) {
            progress.append({done, total});
        });
    run.detach();

    QCOMPARE(result.method, BackupMethod::Service);
    QVERIFY(result.backupFile.endsWith("_varnel8_POS_PLMR.fbk"));
    // The owner tells who wrote the file: geteuid() is this process's user, so a file written by a
    // server under another user fails here.
    QCOMPARE(QFileInfo(result.backupFile).ownerId(), geteuid());
    QCOMPARE(readFile(result.frontPosCopy), kFrontPos);
    QVERIFY(!progress.isEmpty());
    // Only the last report has to be complete, done equal to total.
    QCOMPARE(progress.last().first, progress.last().second);

    const QString restored = ownDir_.filePath("restored.fdb");
    // The test runs once per row, and gbak -c refuses to create a database over an existing file.
    QFile::remove(restored);
    QCOMPARE(backuptest::runTool("gbak", {"-c", "-user", "SYSDBA", result.backupFile, restored}),
             0);
    QCOMPARE(backuptest::dumpTables(restored), before);
    QVERIFY2(!readFile(result.backupFile).contains(password_), "the password went into the backup");
}

void BackupServerTest::refusedLoginIsReportedAndNothingIsWritten() {
    // This is a named variable because the request points at it until backupDatabase has ended.
    const Secret wrongPassword = secretOf("not-" + password_);
    const BackupRequest wrong = request(wrongPassword);
    QDir(wrong.folder).removeRecursively();
    try {
        backupDatabase(wrong);
        QFAIL("the server took a wrong password");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains("user name and password are not defined"),
                 qPrintable(error.message()));
    }
    // A folder that does not exist lists as empty too, so this holds whether or not the refused
    // backup created it.
    QCOMPARE(QDir(wrong.folder).entryList(QDir::Files), QStringList());
}

// QORDBA may log in, but only SYSDBA and the owner may back up: another login may, so the
// refusal is told apart from a failed backup.
void BackupServerTest::loginThatMayNotBackUpIsToldApart() {
    BackupRequest qordba = request(sysdbaPassword_); // the one password of both users
    qordba.user = QStringLiteral("QORDBA");
    QDir(qordba.folder).removeRecursively();
    try {
        backupDatabase(qordba);
        // Only BackupNotPermitted is caught below; an exception of another type escapes and fails
        // the test.
        QFAIL("the server let QORDBA back up a database SYSDBA owns");
    } catch (const BackupNotPermitted& refused) {
        QVERIFY2(refused.message().contains("You must be either SYSDBA or owner of the database"),
                 qPrintable(refused.message()));
    }
    QCOMPARE(QDir(qordba.folder).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(BackupServerTest)
#include "test_backup_server.moc"
