// The database layer against a running Firebird server: the private one scripts/test.sh
// starts (UPDATETAX_SERVER names its folder). Without it these tests are skipped.
//
// The tool's own "local server" is pointed at it (ConnectionParams::localServer), so that the
// routing of files of this machine is tested on it too, without touching the machine's own.

#include "database/database.h"
#include "firebird/firebird.h"
#include "tests/common/testsecret.h"
#include "tests/common/testserver.h"
#include "tests/database/databasetesthelpers.h"
#include "tests/fixtures/fixturedb.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The exact text a refused login must give. The test with a held file compares the whole message
// with it, the test with server connection strings only looks for it inside the message.
const QString kRefused = QStringLiteral("Your user name and password are not defined. Ask your "
                                        "database administrator to set up a Firebird login.");

// Everything the process writes to its standard output and error, into a file, while it
// lives.
class OutputCapture {
  public:
    // Works on the descriptors rather than on the streams, so that text written by the database
    // client library or by Qt is caught as well. The flushes come first: text still buffered from
    // before would otherwise end up in the captured file.
    explicit OutputCapture(const QString& path) {
        fflush(stdout);
        fflush(stderr);
        file_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The old descriptors are duplicated before dup2 replaces them, as the destructor can only
        // put back what was kept here.
        savedOut_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        dup2(file_, STDOUT_FILENO);
        dup2(file_, STDERR_FILENO);
    }
    ~OutputCapture() {
        // What the steps printed may still sit in the stdio buffers. It has to be flushed while
        // the file is in place, or it would go to the real output and a search of the file would
        // miss it.
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedErr_);
        ::close(file_);
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

  private:
    int file_ = -1;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

// Runs the steps with the output captured; the message of the DatabaseError that ended
// them, if one did, is returned to be checked once the output is back.
template <typename Steps> QString captured(const QString& output, Steps steps) {
    // Declared outside the try block, so that it lives until the function is left by either
    // return. The caller's checks then print to the real output, and the file is complete when it
    // is searched.
    OutputCapture capture(output);
    try {
        steps();
    } catch (const DatabaseError& error) {
        return error.message();
    }
    // A null string means that the steps ran to their end; callers compare with QString() to
    // require that.
    return {};
}

// The files under a folder that hold the bytes.
QStringList filesContaining(const QString& folder, const QByteArray& bytes) {
    QStringList found;
    // Hidden files and subfolders are included, so that a password left in a dot file or a deeper
    // folder is found too.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Each file is read whole and searched as bytes, which works for database files as well as
        // for text.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            found << file.fileName();
    }
    return found;
}

// The statements each database of these tests is created with. The one tax row at 6 is what the
// tests change or expect to find unchanged. Without the grant, CASHIER could open a database
// embedded but not update the rate.
const QList<QByteArray> kShop = {
    "INSERT INTO Mas_Tax (M_TAX_Code, M_rate) VALUES ('SR', 6)",
    // A login the server does not define, with the rights a back-office user has.
    "GRANT ALL ON Mas_Tax TO USER CASHIER",
};

// The write that proves a connection works: a rate of 0 read back afterwards means that it was
// opened, changed and committed.
const QByteArray kZeroRate = "UPDATE Mas_Tax set M_rate = 0 WHERE M_TAX_Code = 'SR'";
const QByteArray kRates = "SELECT M_rate FROM Mas_Tax";
// One row of one column. The rates come back as text with four decimals, so the 6 inserted above
// reads "6.0000".
const QList<QByteArrayList> kAtSix = {{"6.0000"}};
const QList<QByteArrayList> kAtZero = {{"0.0000"}};

} // namespace

class DatabaseServerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void connectsThroughTheServerHoldingTheFile();
    void refusedLoginOpensEmbeddedWhatNothingHolds_data();
    void refusedLoginOpensEmbeddedWhatNothingHolds();
    void refusedLoginStandsWhileTheServerHoldsTheFile_data();
    void refusedLoginStandsWhileTheServerHoldsTheFile();
    void opensEmbeddedWhatTheServerCannotOpen_data();
    void opensEmbeddedWhatTheServerCannotOpen();
    void databaseOnTheServer_data();
    void databaseOnTheServer();

  private:
    // A fixture database in a folder the server's account owns.
    QString serverDatabase(const QString& fileName);
    fb::Login sysdba() const;
    // The parameters for a file of this machine. The last one makes the test server the tool's
    // "local server", so the path itself names no server.
    ConnectionParams local(const QString& path, const QString& user) const {
        return {path, user, 3, server_.address()};
    }

    TestServer server_;
    // Kept as a member because sysdba() hands out a login that only points to it.
    Secret sysdbaPassword_;
    // Numbers the databases made for the rows of databaseOnTheServer, so that no row meets a file
    // changed by an earlier one.
    int remoteFiles_ = 0;
    QTemporaryDir serverDir_;
    QTemporaryDir privateDir_; // only root gets in: the server cannot open what is here
    // Apart from the database folders, so that a password found here can only have come from
    // captured output.
    QTemporaryDir outputDir_;
};

void DatabaseServerTest::initTestCase() {
    QString why;
    // A skip in initTestCase skips the whole class, so the other tests can rely on a loaded server
    // and on its password.
    if (!server_.load(&why))
        QSKIP(qPrintable(why));
    sysdbaPassword_ = secretOf(server_.password);
    QVERIFY(serverDir_.isValid() && privateDir_.isValid() && outputDir_.isValid());
    // The folder itself is handed over too, not just the files later made in it, so that the
    // server's account can get in.
    QVERIFY2(TestServer::giveToServer(serverDir_.path()),
             "the test folder cannot be given to the server");
}

QString DatabaseServerTest::serverDatabase(const QString& fileName) {
    const QString path = createFixtureDatabase(serverDir_.path(), fileName, Schema::Varnel8, kShop);
    // The file is created by the test's own account and handed over afterwards. The failure ends
    // the process with qFatal because QVERIFY returns without a value and cannot be used in a
    // function that returns a string.
    if (!TestServer::giveToServer(path))
        qFatal("the database cannot be given to the server");
    return path;
}

fb::Login DatabaseServerTest::sysdba() const {
    fb::Login login;
    login.user = "SYSDBA";
    // A pointer, not a copy: the login may be used only as long as this test object lives.
    login.password = &sysdbaPassword_;
    return login;
}

void DatabaseServerTest::connectsThroughTheServerHoldingTheFile() {
    const QString path = serverDatabase("held.fdb");
    const QByteArray file = QFile::encodeName(path);
    // Stays attached to the end of the test, which is what keeps the file held by the server.
    fb::Attachment server = fb::attachThroughServer(file, sysdba(), server_.address());
    try {
        // Checks the premise first. As the embedded engine gets isc_already_opened here, the
        // connection that Database makes further down can only have gone through the server.
        fb::attachEmbedded(file, sysdba());
        QFAIL("the embedded engine opened a file the server holds");
    } catch (const fb::Error& error) {
        QVERIFY(error.has(isc_already_opened));
    }

    const QString output = outputDir_.filePath("held.out");
    PasswordLog asked;
    // The whole life of the connection, from the password prompt to the disconnect, runs captured,
    // so that a password printed at any of these steps would be found below.
    const QString failure = captured(output, [&] {
        Database db;
        db.OpenConnection(local(path, "SYSDBA"), asked.answer(QString::fromUtf8(server_.password)));
        Transaction tr = db.begin();
        tr.RunStatement(kZeroRate);
        tr.commit();
        db.Disconnect();
    });
    QCOMPARE(failure, QString());
    // The password was asked for exactly once, and the prompt named the plain path and the user.
    QCOMPARE(asked.calls, QStringList{path + " / SYSDBA"});

    // The change is read through the attachment that was open all along. The transaction starts
    // after the tool's commit, so it sees the new rate.
    fb::Transaction transaction = server.startTransaction(10);
    fb::Statement rates = server.prepare(transaction, kRates, 3);
    fb::Cursor cursor = rates.openCursor(transaction);
    QVERIFY(cursor.fetch());
    QCOMPARE(fb::fieldText(cursor.field(0)), QByteArray("0.0000"));

    // This folder holds the database itself, so the search also covers what the connection left in
    // its pages.
    QVERIFY2(filesContaining(serverDir_.path(), server_.password).isEmpty(),
             "the password was written into a file");
    QVERIFY2(filesContaining(outputDir_.path(), server_.password).isEmpty(),
             "the password was written to the output");
}

void DatabaseServerTest::refusedLoginOpensEmbeddedWhatNothingHolds_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("rightPassword");
    // As with a local server that does not know the back office's own login.
    QTest::newRow("a user the server does not define") << "CASHIER" << true;
    // Nothing holds the file: the engine opens it on the file's permissions alone.
    QTest::newRow("a wrong password") << "SYSDBA" << false;
}

void DatabaseServerTest::refusedLoginOpensEmbeddedWhatNothingHolds() {
    QFETCH(QString, user);
    QFETCH(bool, rightPassword);
    const QString path = serverDatabase(QStringLiteral("refused-%1.fdb").arg(user));
    // The prefix makes a password that differs from the right one whatever that is. The CASHIER
    // row uses the right password, so there it is the user name that is refused.
    const QByteArray password = rightPassword ? server_.password : "not-" + server_.password;
    const Secret secret = secretOf(password);
    fb::Login login;
    login.user = user.toUtf8();
    login.password = &secret;
    try {
        // Shows that the server does refuse this login, and for the login rather than for the
        // file. Only then does the success below prove that the file was opened without the
        // server.
        fb::attachThroughServer(QFile::encodeName(path), login, server_.address());
        QFAIL("the server took the login");
    } catch (const fb::Error& error) {
        QVERIFY2(error.has(isc_login), qPrintable(error.message()));
    }

    Database db;
    db.OpenConnection(local(path, user), PasswordLog().answer(QString::fromUtf8(password)));
    Transaction tr = db.begin();
    // Left uncommitted while the server is tried, so that the engine in this process certainly
    // holds the file at that moment.
    tr.RunStatement(kZeroRate);
    // Opened by the engine in this process: the server cannot open it meanwhile.
    try {
        fb::attachThroughServer(QFile::encodeName(path), sysdba(), server_.address());
        QFAIL("the server opened the file the engine holds");
    } catch (const fb::Error& error) {
        QVERIFY2(error.has(isc_already_opened), qPrintable(error.message()));
    }
    tr.commit();
    db.Disconnect();
    // Read back only after the disconnect, when this process no longer holds the file through db.
    QCOMPARE(queryFixtureDatabase(path, kRates), kAtZero);
}

void DatabaseServerTest::refusedLoginStandsWhileTheServerHoldsTheFile_data() {
    // The same two logins as when nothing holds the file. Only the server's hold differs, so it
    // alone decides between opening embedded and reporting the refusal.
    refusedLoginOpensEmbeddedWhatNothingHolds_data();
}

void DatabaseServerTest::refusedLoginStandsWhileTheServerHoldsTheFile() {
    QFETCH(QString, user);
    QFETCH(bool, rightPassword);
    const QString path = serverDatabase(QStringLiteral("held-%1.fdb").arg(user));
    // Someone else works on the back office through the server.
    fb::Attachment other =
        fb::attachThroughServer(QFile::encodeName(path), sysdba(), server_.address());
    const QByteArray password = rightPassword ? server_.password : "not-" + server_.password;
    // Declared outside the captured steps, so that its state can be checked after the failure.
    Database db;
    const QString failure = captured(outputDir_.filePath("held-refused.out"), [&] {
        db.OpenConnection(local(path, user), PasswordLog().answer(QString::fromUtf8(password)));
    });
    // The user must see the server's refusal itself, not the engine's complaint that the file is
    // already open.
    QCOMPARE(failure, kRefused);
    QVERIFY(!db.connected());
    QVERIFY2(filesContaining(outputDir_.path(), password).isEmpty(),
             "the password was written to the output");
    // Detached first, so that the server has let go of the file when it is read back. The rate
    // still at 6 shows that the refused connection changed nothing.
    other.detach();
    QCOMPARE(queryFixtureDatabase(path, kRates), kAtSix);
}

void DatabaseServerTest::opensEmbeddedWhatTheServerCannotOpen_data() {
    QTest::addColumn<bool>("serverFolder");
    QTest::addColumn<int>("serverError");

    // In the first row the folder stops the server, whatever the permissions of the file. In the
    // second it reaches the file but has no right to write it. The two give different errors, and
    // both must lead to the embedded engine.
    QTest::newRow("folder the server cannot enter") << false << int(isc_io_error);
    QTest::newRow("file the server may read but not write") << true << int(isc_no_priv);
}

void DatabaseServerTest::opensEmbeddedWhatTheServerCannotOpen() {
    QFETCH(bool, serverFolder);
    QFETCH(int, serverError);
    // Only root can create files here that the server's account, being another one, cannot open.
    if (geteuid() != 0)
        QSKIP("The server runs as this user and can open what this user can");
    // Made directly instead of through serverDatabase, which would give the file to the server and
    // remove the obstacle. The error code in the name keeps the files of the two rows apart.
    const QString path = createFixtureDatabase(
        serverFolder ? serverDir_.path() : privateDir_.path(),
        QStringLiteral("private-%1.fdb").arg(serverError), Schema::Varnel8, kShop);
    // Mode 0644: the owner reads and writes, all others only read.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    try {
        fb::attachThroughServer(QFile::encodeName(path), sysdba(), server_.address());
        QFAIL("the server opened the file");
    } catch (const fb::Error& error) {
        // The exact error is checked, so that the row cannot pass because of some other trouble,
        // such as a refused login.
        QVERIFY2(error.has(serverError), qPrintable(error.message()));
    }

    Database db;
    db.OpenConnection(local(path, "SYSDBA"),
                      PasswordLog().answer(QString::fromUtf8(server_.password)));
    Transaction tr = db.begin();
    tr.RunStatement(kZeroRate);
    tr.commit();
    db.Disconnect();
    QCOMPARE(queryFixtureDatabase(path, kRates), kAtZero);
}

void DatabaseServerTest::databaseOnTheServer_data() {
    QTest::addColumn<QString>("form"); // %1 the server's port, %2 the file's path
    QTest::addColumn<QString>("file"); // "held", "missing" or "private"
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("failure"); // "" when it connects
    QTest::addColumn<bool>("missing");    // reported as the missing file it is

    // With port 3050 and the path /t/a.fdb, the first form ends in "/3050:/t/a.fdb" and the second
    // in ":3050//t/a.fdb". The double slash is right: one belongs to the URL, the other starts the
    // absolute path.
    const QString classic = QStringLiteral("127.0.0.1/%1:%2");
    const QString url = QStringLiteral("inet://127.0.0.1:%1/%2");
    for (const QString& form : {classic, url}) {
        const QByteArray name = form == classic ? "host/port:path" : "inet URL";
        QTest::addRow("%s, right password", name.constData())
            << form << "held" << true << QString() << false;
        // Refused by the server; never tried embedded, though nothing holds the file.
        QTest::addRow("%s, wrong password", name.constData())
            << form << "held" << false << kRefused << false;
        // The last column asks for DatabaseMissing rather than a general DatabaseError, besides
        // the text of the message.
        QTest::addRow("%s, missing file", name.constData())
            << form << "missing" << true << "No such file or directory" << true;
    }
    // The file exists, so this must not be reported as missing. Unlike a plain path to such a
    // file, a connection string that names the server gets no embedded attempt.
    QTest::newRow("a file the server cannot open")
        << classic << "private" << true << "Permission denied" << false;
}

void DatabaseServerTest::databaseOnTheServer() {
    QFETCH(QString, form);
    QFETCH(QString, file);
    QFETCH(bool, rightPassword);
    QFETCH(QString, failure);
    QFETCH(bool, missing);
    if (file == "private" && geteuid() != 0)
        QSKIP("The server runs as this user and can open what this user can");
    // The path for the "missing" rows, at which nothing is ever created. The other rows replace
    // it.
    QString path = serverDir_.filePath("missing.fdb");
    if (file == "held")
        path = serverDatabase(QStringLiteral("remote-%1.fdb").arg(++remoteFiles_));
    else if (file == "private")
        path =
            createFixtureDatabase(privateDir_.path(), "remote-private.fdb", Schema::Varnel8, kShop);
    // Both places are filled in one call, so a "%1" that happened to be in the path would not be
    // replaced in turn.
    const QString connection = form.arg(QString::fromLatin1(server_.port), path);
    const QByteArray password = rightPassword ? server_.password : "not-" + server_.password;

    PasswordLog asked;
    Database db;
    bool reportedMissing = false;
    QString message;
    try {
        // No local server is given here, as the connection string already names the one to use.
        db.OpenConnection({connection, "SYSDBA", 3}, asked.answer(QString::fromUtf8(password)));
        Transaction tr = db.begin();
        tr.RunStatement(kZeroRate);
        tr.commit();
        db.Disconnect();
    } catch (const DatabaseMissing& error) {
        // Caught ahead of DatabaseError, so that a missing file can be told from other failures;
        // the handler below leaves the flag false.
        reportedMissing = true;
        message = error.message();
    } catch (const DatabaseError& error) {
        message = error.message();
    }
    // The prompt is given the connection string, which names the server.
    QCOMPARE(asked.calls, QStringList{connection + " / SYSDBA"});
    QCOMPARE(reportedMissing, missing);
    if (failure.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.contains(failure), qPrintable(message));
    // Holds for every row: after success because of the disconnect, after a failure because no
    // connection was left behind.
    QVERIFY(!db.connected());
    // A refused or failed connection must leave the rate at 6; one that worked has set it to 0. In
    // the "missing" rows there is no file to read.
    if (file != "missing")
        QCOMPARE(queryFixtureDatabase(path, kRates), failure.isEmpty() ? kAtZero : kAtSix);
}

// These tests open no window, so the application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(DatabaseServerTest)
#include "test_database_server.moc"
