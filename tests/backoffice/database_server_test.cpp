// The database layer against a running Firebird server. scripts/test.sh starts one and
// names the file holding its SYSDBA password in UPDATETAX_SERVER_PASSWORD_FILE; without it
// these tests are skipped.

#include "backoffice/database.h"
#include "backoffice/firebird.h"
#include "tests/backoffice/databasetesthelpers.h"
#include "tests/fixtures/fixturedb.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Compared with the whole message, so another kind of failure, or extra words around the refusal,
// does not pass.
const QString kRefused = QStringLiteral("Your user name and password are not defined. Ask your "
                                        "database administrator to set up a Firebird login.");

// Everything the process writes to its standard output and error, into a file, while it
// lives.
class OutputCapture {
  public:
    // Redirects the descriptors themselves, so text that a library writes straight to descriptor 1
    // or 2, past the C streams, is caught too.
    explicit OutputCapture(const QString& path) {
        // Text still buffered from before would otherwise be flushed into the capture file later.
        fflush(stdout);
        fflush(stderr);
        file_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Copies of the real outputs, kept for the destructor, because dup2 below closes the
        // descriptors they were made from.
        savedOut_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        dup2(file_, STDOUT_FILENO);
        // Both descriptors share one open file and its write position, so output and errors follow
        // each other and do not overwrite.
        dup2(file_, STDERR_FILENO);
    }
    ~OutputCapture() {
        // Flushed while the descriptors still lead to the file: text left in the buffers would go
        // to the real output and escape the search.
        fflush(stdout);
        fflush(stderr);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        ::close(savedOut_);
        ::close(savedErr_);
        ::close(file_);
    }
    // A copy would put back and close the same descriptors a second time.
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
    OutputCapture capture(output);
    try {
        steps();
    } catch (const DatabaseError& error) {
        // The message is built first, then the destructor of capture restores the output, so the
        // caller's checks report to the real one.
        return error.message();
    }
    // Empty means that the steps ran to their end.
    return {};
}

// The files under a folder that hold the bytes.
QStringList filesContaining(const QString& folder, const QByteArray& bytes) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            found << file.fileName();
    }
    return found;
}

// Changing the owner takes root, or being the firebird account already; otherwise this gives false
// and initTestCase stops at the folder.
bool giveToServer(const QString& path) {
    const passwd* account = getpwnam("firebird");
    return account &&
           chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

} // namespace

// Checks which way Database opens a file: through the server when the server can, embedded when
// the server cannot open it, and not at all when the server refuses the password. initTestCase
// sets up the three folders and the password. The tests first provoke the server's or the embedded
// engine's own answer with the fb functions, then let Database open the same kind of file and read
// the rate back to see whether its update arrived.
class DatabaseServerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void connectsThroughTheServerHoldingTheFile();
    void refusedPasswordIsReportedNotRetriedEmbedded();
    void opensEmbeddedWhatTheServerCannotOpen_data();
    void opensEmbeddedWhatTheServerCannotOpen();

  private:
    // A fixture database in a folder the server's account owns.
    QString serverDatabase(const QString& fileName);
    fb::Login sysdba() const;

    QByteArray password_;
    QTemporaryDir serverDir_;
    QTemporaryDir privateDir_; // only root gets in: the server cannot open what is here
    QTemporaryDir outputDir_;
};

void DatabaseServerTest::initTestCase() {
    const QByteArray passwordFile = qgetenv("UPDATETAX_SERVER_PASSWORD_FILE");
    if (passwordFile.isEmpty())
        QSKIP("No Firebird server was started for this run; scripts/test.sh starts one.");
    QFile file(QFile::decodeName(passwordFile));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the server's password file cannot be read");
    password_ = file.readAll().trimmed();
    // An empty byte array is contained in any other, so with an empty password filesContaining
    // would report files that hold nothing of it.
    QVERIFY(!password_.isEmpty());
    QVERIFY(serverDir_.isValid() && privateDir_.isValid() && outputDir_.isValid());
    QVERIFY2(giveToServer(serverDir_.path()), "the test folder cannot be given to the server");
}

QString DatabaseServerTest::serverDatabase(const QString& fileName) {
    const QString path =
        createFixtureDatabase(serverDir_.path(), fileName, Schema::Varnel8,
                              {"INSERT INTO Mas_Tax (M_TAX_Code, M_rate) VALUES ('SR', 6)"});
    // QVERIFY returns without a value, which a function returning QString cannot do, so a failure
    // here ends the program instead.
    if (!giveToServer(path))
        qFatal("the database cannot be given to the server");
    return path;
}

fb::Login DatabaseServerTest::sysdba() const {
    fb::Login login;
    login.user = "SYSDBA";
    login.password.bytes().assign(password_.constData(), password_.size());
    return login;
}

void DatabaseServerTest::connectsThroughTheServerHoldingTheFile() {
    const QString path = serverDatabase("held.fdb");
    const QByteArray file = QFile::encodeName(path);
    fb::Attachment server = fb::attachThroughServer(file, sysdba());
    try {
        // The embedded engine has to fail here; otherwise the success of Database below would not
        // show that it went through the server.
        fb::attachEmbedded(file, sysdba());
        QFAIL("the embedded engine opened a file the server holds");
    } catch (const fb::Error& error) {
        QVERIFY(error.has(isc_already_opened));
    }

    const QString output = outputDir_.filePath("held.out");
    PasswordLog asked;
    const QString failure = captured(output, [&] {
        Database db;
        db.OpenConnection({path, "SYSDBA", 3}, asked.answer(QString::fromUtf8(password_)));
        db.RunStatement(Query::Temp, "UPDATE Mas_Tax set M_rate = 0 WHERE M_TAX_Code = 'SR'");
        // The connection held since the start reads in a transaction begun after this commit;
        // without the commit it would still find 6.
        db.commit();
        db.Disconnect();
    });
    QCOMPARE(failure, QString());
    // One entry: the password was asked for once, for this path and user.
    QCOMPARE(asked.calls, QStringList{path + " / SYSDBA"});

    fb::Transaction transaction = server.startTransaction(10);
    fb::Statement rates = server.prepare(transaction, "SELECT M_rate FROM Mas_Tax", 3);
    fb::Cursor cursor = rates.openCursor(transaction);
    QVERIFY(cursor.fetch());
    QCOMPARE(fb::fieldText(cursor.field(0)), QByteArray("0.0000"));

    QVERIFY2(filesContaining(serverDir_.path(), password_).isEmpty(),
             "the password was written into a file");
    QVERIFY2(filesContaining(outputDir_.path(), password_).isEmpty(),
             "the password was written to the output");
}

void DatabaseServerTest::refusedPasswordIsReportedNotRetriedEmbedded() {
    // Nothing holds this file: had the refusal been retried embedded, it would open.
    const QString path = serverDatabase("refused.fdb");
    // The prefix makes this differ from the right password whatever that is.
    const QByteArray wrong = "not-" + password_;
    Database db;
    const QString failure = captured(outputDir_.filePath("refused.out"), [&] {
        db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer(QString::fromUtf8(wrong)));
    });
    QCOMPARE(failure, kRefused);
    QVERIFY(!db.connected());
    QVERIFY2(filesContaining(outputDir_.path(), wrong).isEmpty(),
             "the password was written to the output");
    // The file opens and its row is untouched; the rate created as 6 reads back with four
    // decimals.
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_rate FROM Mas_Tax"),
             QList<QByteArrayList>{{"6.0000"}});
}

void DatabaseServerTest::opensEmbeddedWhatTheServerCannotOpen_data() {
    QTest::addColumn<bool>("serverFolder");
    QTest::addColumn<int>("serverError");

    // The temporary folder admits its owner alone, so the server fails on the way to the file and
    // reports an I/O error.
    QTest::newRow("folder the server cannot enter") << false << int(isc_io_error);
    // Here the server gets into its own folder and can read the file, but the file belongs to the
    // test's user, so it reports missing privilege instead.
    QTest::newRow("file the server may read but not write") << true << int(isc_no_priv);
}

void DatabaseServerTest::opensEmbeddedWhatTheServerCannotOpen() {
    QFETCH(bool, serverFolder);
    QFETCH(int, serverError);
    // The file is not given to the server, unlike in serverDatabase(). The error code in its name
    // keeps the rows' files apart.
    const QString path =
        createFixtureDatabase(serverFolder ? serverDir_.path() : privateDir_.path(),
                              QStringLiteral("private-%1.fdb").arg(serverError), Schema::Varnel8,
                              {"INSERT INTO Mas_Tax (M_TAX_Code, M_rate) VALUES ('SR', 6)"});
    // Owner reads and writes, the rest only read, whatever the umask made of the new file.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    // Proves the starting point: the server fails, and for the reason this row names, so the
    // success below cannot have come through it.
    try {
        fb::attachThroughServer(QFile::encodeName(path), sysdba());
        QFAIL("the server opened the file");
    } catch (const fb::Error& error) {
        QVERIFY2(error.has(serverError), qPrintable(error.message()));
    }

    Database db;
    db.OpenConnection({path, "SYSDBA", 3}, PasswordLog().answer(QString::fromUtf8(password_)));
    db.RunStatement(Query::Temp, "UPDATE Mas_Tax set M_rate = 0 WHERE M_TAX_Code = 'SR'");
    db.commit();
    db.Disconnect();
    // The update from 6 to 0 reached the file itself.
    QCOMPARE(queryFixtureDatabase(path, "SELECT M_rate FROM Mas_Tax"),
             QList<QByteArrayList>{{"0.0000"}});
}

QTEST_GUILESS_MAIN(DatabaseServerTest)
#include "database_server_test.moc"
