// The backup before a run through a running Firebird server. scripts/test.sh starts one and
// names the file holding its SYSDBA password in UPDATETAX_SERVER_PASSWORD_FILE (its address in
// UPDATETAX_SERVER_ADDRESS when it is not "localhost"); without it these tests are skipped.

#include "backoffice/backup.h"
#include "backoffice/firebird.h"
#include "common/failure.h"
#include "tests/backoffice/backuptesthelpers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

using backuptest::kFrontPos;

// Chown to another account takes root. Without it nothing is changed and the answer is still true,
// so the files stay with the user running the tests; as root, a missing firebird account or a
// failed chown gives false.
bool giveToServer(const QString& path) {
    if (geteuid() != 0)
        return true;
    const passwd* account = getpwnam("firebird");
    return account &&
           chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

} // namespace

// Backs up a database through the server while a run's connection holds it, and checks which
// process wrote the backup. initTestCase reads the password and builds the database both tests
// use; request() and sysdba() turn that login into the backup's request and the run's own
// connection. The first test restores the backup and compares the rows, the second sends a wrong
// password and looks for files left behind.
class BackupServerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void serverSendsTheBackupAndThisProcessWritesIt();
    void refusedLoginIsReportedAndNothingIsWritten();

  private:
    BackupRequest request(const QString& password) const;
    fb::Login sysdba() const;

    QByteArray password_;
    QByteArray address_;
    QTemporaryDir serverDir_; // the server's to open
    QTemporaryDir ownDir_;    // this process's alone: the server could not write here
    QString database_;
};

void BackupServerTest::initTestCase() {
    const QByteArray passwordFile = qgetenv("UPDATETAX_SERVER_PASSWORD_FILE");
    // A skip in initTestCase skips the tests of the class as well, so none of them runs without a
    // password_ and a database_.
    if (passwordFile.isEmpty())
        QSKIP("No Firebird server was started for this run; scripts/test.sh starts one.");
    QFile file(QFile::decodeName(passwordFile));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the server's password file cannot be read");
    password_ = file.readAll().trimmed();
    address_ = qEnvironmentVariable("UPDATETAX_SERVER_ADDRESS", "localhost").toUtf8();
    QVERIFY(serverDir_.isValid() && ownDir_.isValid());
    QVERIFY(giveToServer(serverDir_.path()));
    database_ =
        createFixtureDatabase(serverDir_.path(), "POS_PLMR.FDB", Schema::Varnel8, kVarnel8Rows);
    // A file created in the folder does not take over the folder's owner: the database belongs to
    // this process until it is given away too.
    QVERIFY(giveToServer(database_));
    QDir(ownDir_.path()).mkpath("FrontPos");
    writeFile(ownDir_.filePath("FrontPos/varnelpos.ini"), kFrontPos);
}

fb::Login BackupServerTest::sysdba() const {
    fb::Login login;
    login.user = "SYSDBA";
    login.password.bytes().assign(password_.constData(), password_.size());
    return login;
}

BackupRequest BackupServerTest::request(const QString& password) const {
    BackupRequest request;
    request.route = QStringLiteral("server");
    // The address goes before the path, as in localhost:/tmp/x/POS_PLMR.FDB, while databaseFile
    // below stays the bare path.
    request.attachedName = QString::fromUtf8(address_) + QLatin1Char(':') + database_;
    request.databaseFile = database_;
    request.user = QStringLiteral("SYSDBA");
    request.password = password;
    request.generation = QStringLiteral("varnel8");
    request.frontPosFile = ownDir_.filePath("FrontPos/varnelpos.ini");
    request.folder = backupsFolderFor(ownDir_.filePath("Update.ini"));
    return request;
}

void BackupServerTest::serverSendsTheBackupAndThisProcessWritesIt() {
    const backuptest::TableDump before = backuptest::dumpTables(database_);
    // The run's connection holds the file through the server meanwhile.
    fb::Attachment run = fb::attachThroughServer(QFile::encodeName(database_), sysdba(), address_);
    QList<QPair<int, int>> progress;
    const BackupResult result =
        backupDatabase(request(QString::fromUtf8(password_)), [&](int done, int total) {
            progress.append({done, total});
        });
    run.detach();

    QCOMPARE(result.method, BackupMethod::Service);
    QVERIFY(result.backupFile.endsWith("_varnel8_POS_PLMR.fbk"));
    // A file the server wrote would belong to the server's account, so this owner shows that the
    // backup was created here.
    QCOMPARE(QFileInfo(result.backupFile).ownerId(), geteuid());
    QCOMPARE(readFile(result.frontPosCopy), kFrontPos);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().first, progress.last().second);

    const QString restored = ownDir_.filePath("restored.fdb");
    // gbak -c builds a new database from the backup, so the comparison below is of rows and not of
    // file bytes.
    QCOMPARE(backuptest::runTool("gbak", {"-c", "-user", "SYSDBA", result.backupFile, restored}),
             0);
    QCOMPARE(backuptest::dumpTables(restored), before);
    QVERIFY2(!readFile(result.backupFile).contains(password_), "the password went into the backup");
}

void BackupServerTest::refusedLoginIsReportedAndNothingIsWritten() {
    const BackupRequest wrong = request(QStringLiteral("not-") + QString::fromUtf8(password_));
    // Clears what the other test left, so that files found at the end come from this call. A
    // folder that does not exist lists as empty too, so the check holds whether or not the call
    // created it again.
    QDir(wrong.folder).removeRecursively();
    try {
        backupDatabase(wrong);
        QFAIL("the server took a wrong password");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains("user name and password are not defined"),
                 qPrintable(error.message()));
    }
    QCOMPARE(QDir(wrong.folder).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(BackupServerTest)
#include "backup_server_test.moc"
