// The command line on a back office a Firebird server holds, with a real password check: the
// private server scripts/test.sh starts (UPDATETAX_SERVER names its folder). A wrong password
// is refused with status 4, a file the server does not have fails the input check (status 1);
// two desks running the same change make it once. Skipped without the server.
#include "database/database.h"
#include "tests/cli/toolfixture.h"
#include "tests/common/testfiles.h"
#include "tests/common/testsecret.h"
#include "tests/common/testserver.h"
#include "tests/fixtures/shops.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The server, running as its own account, reaches the database's folder and its file.
bool giveToServer(const BackOffice& office) {
    // The office's folder gets full access for its owner and search access alone for others, so
    // another account can pass through it without listing it. The database's folder and then its
    // file are handed over after that; the first step that fails ends the chain, and the callers
    // stop on false.
    return QFile::setPermissions(office.dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ExeGroup |
                                                        QFile::ExeOther) &&
           TestServer::giveToServer(QFileInfo(office.databaseFile).path()) &&
           TestServer::giveToServer(office.databaseFile);
}

} // namespace

class TestCliServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void login_data();
    void login();
    void backupLogin_data();
    void backupLogin();
    void backupLoginAtTheTerminal_data();
    void backupLoginAtTheTerminal();
    void passwordAskedAgainAtTheTerminal_data();
    void passwordAskedAgainAtTheTerminal();
    void backupRoomCheckedThroughTheServer();
    void twoDesks_data();
    void twoDesks();

  private:
    // Loaded once in initTestCase; the tests take the port and the password from it.
    TestServer server_;
};

// A skip here makes Qt Test pass over all the test functions, so none of them has to check for the
// server itself.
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
    // The server's refusal comes first in both wrong-password rows; the tool's own advice follows
    // it and names the user.
    const QByteArray refused =
        "Database connection failed, with message : Your user name and password are not "
        "defined. Ask your database administrator to set up a Firebird login.\n";
    QTest::newRow("Varnel 8, saved")
        << Schema::Varnel8 << true << false << 0 << QByteArray("Update Completed\n");
    QTest::newRow("Varnel 7, saved")
        << Schema::Varnel7 << true << false << 0 << QByteArray("Update Completed\n");
    // A password file would give the same password again: refused once is refused.
    const QByteArray fromFile = "The password of %1 was refused: nothing was changed. Put the "
                                "right password in the password file and start again.\n";
    // The replacement is made in a copy, because QByteArray::replace changes the array it is
    // called on and the next row still needs the %1.
    QTest::newRow("Varnel 8, wrong password")
        << Schema::Varnel8 << false << false << 4
        << refused + QByteArray(fromFile).replace("%1", "SYSDBA");
    QTest::newRow("Varnel 7, wrong password")
        << Schema::Varnel7 << false << false << 4
        << refused + QByteArray(fromFile).replace("%1", "qordba");
    // The password is right here, so the missing file alone decides the status. The mark <db>
    // stands for a path with a port and a temporary folder, known only once the test runs, which
    // fills it in.
    QTest::newRow("Varnel 8, no such file on the server")
        << Schema::Varnel8 << true << true << 1
        << QByteArray("Back Office Database not found in mention path\nLooked for: <db>\n");
}

void TestCliServer::login() {
    QFETCH(Schema, schema);
    QFETCH(bool, rightPassword);
    QFETCH(bool, missing);
    QFETCH(int, status);
    QFETCH(QByteArray, messages);
    const bool v7 = schema == Schema::Varnel7;
    BackOffice office(schema, shopOf(schema));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();
    // Varnel 7 is given the folder of its database, Varnel 8 the file itself.
    QString named = v7 ? folder : office.databaseFile;
    if (missing)
        named = folder + "/MOVED.FDB";
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // in the path is not taken for another place.
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2").arg(QString::fromLatin1(server_.port), named));
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    // The wrong password is the right one with "not-" before it, so it cannot happen to be
    // accepted whatever the server's password is.
    const Ended ended =
        runTool({"run", "--generation", generationArgument(schema), "--settings", ini, "--yes",
                 "--password-file",
                 writePassword(office, (rightPassword ? "" : "not-") + server_.password + "\n")});
    QVERIFY2(ended.status == status, statusText(ended));
    // A saved run says more after its first line, so only the beginning is compared. A refused run
    // must say exactly the expected text, and nothing else.
    if (status == 0) {
        QVERIFY2(ended.err.startsWith(messages), ended.err.constData());
        QVERIFY(office.everything() != before);
        QVERIFY(office.labels().contains("S - 0%"));
    } else {
        QCOMPARE(ended.err, QByteArray(messages).replace(
                                "<db>", QStringLiteral("127.0.0.1/%1:%2")
                                            .arg(QString::fromLatin1(server_.port), named)
                                            .toUtf8()));
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    }
}

// An empty first column gives no backup options at all. The listed parts are pieces of standard
// error that must come in this order, with other text allowed between them.
void TestCliServer::backupLogin_data() {
    QTest::addColumn<QString>("backupPassword"); // "" no backup options, "file", "-"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("told"); // what standard error says, in order
    // SYSDBA owns the database; the Varnel 7 login qordba may work in it, not back it up.
    QTest::newRow("no backup login and no terminal: both ways named")
        << QString() << 1
        << QByteArrayList{"No terminal to ask for a login that may back up the database: give "
                          "--backup-user NAME with --backup-password-file FILE "
                          "(--backup-password-file - reads it from standard input).\n",
                          "Go on with the update without a backup? [y/N] No (no terminal to "
                          "answer at)\n",
                          "The update did not start; nothing was changed.",
                          "or turn off \"Back up the database before the update\" (BACKUP=0 "
                          "in Update.ini) to update without a backup.\n"};
    QTest::newRow("--backup-user SYSDBA --backup-password-file FILE")
        << "file" << 0 << QByteArrayList{"Update Completed\n", "Backup taken before the update: "};
    QTest::newRow("--backup-user SYSDBA --backup-password-file -")
        << "-" << 0 << QByteArrayList{"Update Completed\n", "Backup taken before the update: "};
}

void TestCliServer::backupLogin() {
    QFETCH(QString, backupPassword);
    QFETCH(int, status);
    QFETCH(QByteArrayList, told);
    BackOffice office(Schema::Varnel7, shopOf(Schema::Varnel7));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2").arg(QString::fromLatin1(server_.port), folder));
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    // The run is started with --yes, yet in the first row the question about going on without a
    // backup is still answered No: --yes does not stand in for that decision.
    QStringList arguments{"run",
                          "--generation",
                          "7",
                          "--settings",
                          ini,
                          "--yes",
                          "--password-file",
                          writePassword(office, server_.password + "\n")};
    // Stays empty unless the backup password is to come from standard input; the login of the run
    // itself is read from its file in every row.
    QByteArray input;
    if (backupPassword == "file") {
        const QString file = QDir(office.dir.path()).filePath("backup-password");
        writeFile(file, server_.password + "\n");
        arguments << "--backup-user"
                  << "SYSDBA"
                  << "--backup-password-file" << file;
    } else if (backupPassword == "-") {
        arguments << "--backup-user"
                  << "SYSDBA"
                  << "--backup-password-file"
                  << "-";
        input = server_.password + "\n";
    }
    const Ended ended = runTool(arguments, input);

    QVERIFY2(ended.status == status, statusText(ended));
    // Each search starts where the last part ended, so the parts must appear in order and may not
    // overlap. "Update Completed" with its line end is 17 bytes: found at 0, it makes the next
    // search start at 17. A missing part gives -1, which is below any start and fails.
    qsizetype at = 0;
    for (const QByteArray& part : told) {
        const qsizetype found = ended.err.indexOf(part, at);
        QVERIFY2(found >= at, ended.err.constData());
        at = found + part.size();
    }
    // Whatever way the password came in, it must not be repeated in the messages.
    QVERIFY(!ended.err.contains(server_.password));
    const QStringList backups =
        QDir(QDir(office.appFolder).filePath("backups")).entryList(QDir::Files, QDir::Name);
    if (status == 0) {
        // A saved run with a backup leaves two files in the folder; a run that did not start must
        // leave none.
        QCOMPARE(backups.size(), 2);
        QVERIFY(office.everything() != before);
    } else {
        QCOMPARE(backups, QStringList());
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    }
}

void TestCliServer::backupLoginAtTheTerminal_data() {
    QTest::addColumn<QByteArray>("user"); // typed at "User Name [SYSDBA]: "
    QTest::addColumn<bool>("password");   // the right one typed, else Enter (cancels)
    QTest::addColumn<QByteArray>("goOn"); // typed at the question, when it is asked
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("backupFiles");
    QTest::newRow("Enter takes SYSDBA") << QByteArray("\n") << true << QByteArray() << 0 << 2;
    QTest::newRow("SYSDBA typed") << QByteArray("SYSDBA\n") << true << QByteArray() << 0 << 2;
    // Enter at the password cancels the login, and Enter at the question that follows takes its
    // default, No, so the run ends with status 1.
    QTest::newRow("cancelled, not without a backup")
        << QByteArray("\n") << false << QByteArray("\n") << 1 << 0;
    // The same cancelled login, but "y" lets the update go on: status 0 with no backup file shows
    // that the two results are independent.
    QTest::newRow("cancelled, on without a backup")
        << QByteArray("\n") << false << QByteArray("y\n") << 0 << 0;
}

// At a terminal the backup's login is asked there: the user proposed and typed over, the
// password without echo; without one, whether to go on without a backup.
void TestCliServer::backupLoginAtTheTerminal() {
    QFETCH(QByteArray, user);
    QFETCH(bool, password);
    QFETCH(QByteArray, goOn);
    QFETCH(int, status);
    QFETCH(int, backupFiles);
    BackOffice office(Schema::Varnel7, shopOf(Schema::Varnel7));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2").arg(QString::fromLatin1(server_.port), folder));
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    PseudoTerminal terminal;
    QProcess process;
    prepare(process, kTool,
            {"run", "--generation", "7", "--settings", ini, "--yes", "--password-file",
             writePassword(office, server_.password + "\n")});
    // The terminal has to be attached before the start, as the process is given its surroundings
    // when it is launched.
    terminal.attach(process);
    process.start();
    QVERIFY(process.waitForStarted(30000));
    // Nothing is sent through the process's own input, which is at its end from here on; the
    // answers can come only from the terminal.
    process.closeWriteChannel();
    // Each prompt is awaited before its answer is typed. Typing ahead could put the password on
    // the terminal before the tool has turned the echo off.
    QVERIFY2(terminal.waitFor("Backup Login\r\n"), terminal.seen().constData());
    QVERIFY2(terminal.waitFor("User Name [SYSDBA]: "), terminal.seen().constData());
    terminal.type(user);
    QVERIFY2(terminal.waitFor("Password: "), terminal.seen().constData());
    terminal.type(password ? server_.password + "\n" : QByteArray("\n"));
    // An empty value means that the question is not expected. A bare line end is not empty, so
    // Enter can still be given as an answer.
    if (!goOn.isEmpty()) {
        QVERIFY2(terminal.waitFor("Go on with the update without a backup? [y/N] "),
                 terminal.seen().constData());
        terminal.type(goOn);
    }
    QVERIFY(process.waitForFinished(120000));
    // Collects what the terminal still holds, so that the search for the password below covers the
    // whole session.
    terminal.drain();
    const QByteArray err = process.readAllStandardError();

    QVERIFY2(process.exitCode() == status, err.constData());
    QVERIFY(!terminal.seen().contains(server_.password));
    // The echo, turned off for the password, must be on again after the tool has ended, also when
    // the login was cancelled.
    QVERIFY(terminal.echoes());
    const QStringList backups =
        QDir(QDir(office.appFolder).filePath("backups")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(backups.size(), backupFiles);
    // The database must have changed exactly when the run reports success, with a backup or
    // without one.
    QCOMPARE(office.everything() != before, status == 0);
}

// The count of wrong passwords decides how many prompts are awaited and how many refusals are
// expected; 3 uses up every try, so the right password is not typed at all.
void TestCliServer::passwordAskedAgainAtTheTerminal_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<int>("wrong"); // passwords typed wrong before the right one (3: never)
    QTest::addColumn<int>("status");
    QTest::newRow("Varnel 7, wrong once, then right") << Schema::Varnel7 << 1 << 0;
    QTest::newRow("Varnel 8, wrong twice, then right") << Schema::Varnel8 << 2 << 0;
    QTest::newRow("Varnel 8, wrong three times") << Schema::Varnel8 << 3 << 4;
}

// A password the server refused is asked again at the terminal, up to three times, each
// refusal saying so on standard error.
void TestCliServer::passwordAskedAgainAtTheTerminal() {
    QFETCH(Schema, schema);
    QFETCH(int, wrong);
    QFETCH(int, status);
    const QString user = schema == Schema::Varnel7 ? "qordba" : "SYSDBA";
    BackOffice office(schema, shopOf(schema));
    QVERIFY(giveToServer(office));
    const QString folder = QFileInfo(office.databaseFile).path();
    office.window->edDBPath->setText(
        QStringLiteral("127.0.0.1/%1:%2")
            .arg(QString::fromLatin1(server_.port),
                 schema == Schema::Varnel7 ? folder : office.databaseFile));
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    PseudoTerminal terminal;
    QProcess process;
    // No password file is given, which is what makes the tool ask at the terminal.
    prepare(process, kTool,
            {"run", "--generation", generationArgument(schema), "--settings", ini, "--yes"});
    terminal.attach(process);
    process.start();
    QVERIFY(process.waitForStarted(30000));
    process.closeWriteChannel();
    // With one wrong password the loop runs twice, "not-" first and the right one second. With
    // three it stops at the limit of 3 tries, the last still wrong.
    for (int typed = 0; typed < 3 && typed <= wrong; ++typed) {
        QVERIFY2(terminal.waitFor("User Name: " + user.toUtf8() + "\r\nPassword: "),
                 terminal.seen().constData());
        terminal.type((typed < wrong ? "not-" : "") + server_.password + "\n");
    }
    QVERIFY(process.waitForFinished(120000));
    terminal.drain();
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(process.exitCode() == status, err.constData());

    const QString refused = QStringLiteral(
        "Database connection failed, with message : Your user name and password are not "
        "defined. Ask your database administrator to set up a Firebird login.\n");
    QString expected;
    // One "type it again" for each refusal that leaves a try: one wrong password gives try 2, two
    // give tries 2 and 3. Three wrong ones also give tries 2 and 3, and the third refusal gets the
    // closing message added below.
    for (int next = 2; next <= qMin(wrong + 1, 3); ++next)
        expected += refused + QStringLiteral("The password of %1 was refused: type it again "
                                             "(try %2 of 3).\n")
                                  .arg(user)
                                  .arg(next);
    if (status == 0) {
        expected += QStringLiteral("Update Completed\n");
        QVERIFY2(QString::fromUtf8(err).startsWith(expected), err.constData());
        QVERIFY(office.everything() != before);
    } else {
        expected += refused + QStringLiteral("The password of %1 was refused 3 times: nothing was "
                                             "changed. Find the right password and start "
                                             "again.\n")
                                  .arg(user);
        QCOMPARE(QString::fromUtf8(err), expected);
        QCOMPARE(office.everything(), before);
    }
    // The wrong passwords contain the right one, so this one search covers everything typed.
    QVERIFY(!terminal.seen().contains(server_.password));
}

// The file is the server's, so its size cannot be read here: the room the backup needs is the
// server's own figure for the database, checked before anything is written.
void TestCliServer::backupRoomCheckedThroughTheServer() {
    // The small disk needs a mount namespace, which some systems do not let an ordinary account
    // make; the test is then skipped, not failed.
    if (!mountNamespacesAllowed())
        QSKIP("no mount namespace may be made here");
    BackOffice office(Schema::Varnel8, shopOf(Schema::Varnel8));
    QVERIFY(giveToServer(office));
    const QString field = QStringLiteral("127.0.0.1/%1:%2")
                              .arg(QString::fromLatin1(server_.port), office.databaseFile);
    office.window->edDBPath->setText(field);
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    const QString backups = QDir(office.appFolder).filePath("backups");
    // Made beforehand, because a file system can be mounted only on a folder that exists.
    QVERIFY(QDir().mkpath(backups));
    const QByteArray before = office.everything();
    // The shift divides by 1048576 and drops the rest, so a file of 5.7 MiB counts as 5. That
    // makes it a lower bound for the figure the tool reports.
    const qint64 databaseMiB = QFileInfo(office.databaseFile).size() >> 20;

    // 64 KiB free in the backups folder: room for the front POS file, not for the database.
    const Ended ended =
        onSmallDisk(backups, QDir(office.dir.path()).filePath("lock"),
                    {"run", "--generation", "8", "--settings", ini, "--yes", "--password-file",
                     writePassword(office, server_.password + "\n")},
                    false);
    QVERIFY2(ended.status == 3, statusText(ended));
    // The paths are escaped because their dots would match any character, and the pattern is
    // anchored so that nothing may stand before or after the message. Only the needed amount is
    // left open, as it depends on the server.
    const QRegularExpressionMatch told =
        QRegularExpression(
            QRegularExpression::anchoredPattern(
                QRegularExpression::escape(
                    QStringLiteral("Not enough free space in %1 for a backup of %2: 0 MB free, ")
                        .arg(backups, field)) +
                "(\\d+) MB needed\n"))
            .match(QString::fromUtf8(ended.err));
    QVERIFY2(told.hasMatch(), ended.err.constData());
    // A database below one MiB was rounded down to 0 above; the tool must still ask for at least 1
    // MB.
    QVERIFY(told.captured(1).toLongLong() >= std::max<qint64>(databaseMiB, 1));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
}

// The second desk's status tells the two cases apart: 5 when it finds the change already made, 3
// when it ran into the other desk's open transaction.
void TestCliServer::twoDesks_data() {
    QTest::addColumn<Schema>("schema");
    // 0: B starts after A committed; 1: B runs to its end while A waits at its review;
    // 2: A commits while B waits for the rows A holds.
    QTest::addColumn<int>("overlapping");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<QByteArray>("secondTold");
    QTest::addColumn<QByteArray>("prices"); // once the old tax is out of them
    const QByteArray done = "SR is at 0 % in the database, not 6 %: this change may have been "
                            "made already. Nothing was changed.\n";
    const QByteArray conflict =
        "Another program changed the database during the update (table Mas_Tax, row "
        "M_TAX_CODE SR), or was still changing it after the update had waited 10 seconds for "
        "it. Nothing was saved: the database and the front POS labels are as they were. The "
        "update can be started again; it will start from what the database holds then.\n";
    // The price must be 10 for both ways of overlapping. Had the second desk taken 6 % out again,
    // it would be about 9.43.
    const QByteArray v7 = "ABC001 | 1 | 10.0000\n";
    const QByteArray v8 = "A0001 | 10\n";
    QTest::newRow("Varnel 7, after the first committed") << Schema::Varnel7 << 0 << 5 << done << v7;
    QTest::newRow("Varnel 8, after the first committed") << Schema::Varnel8 << 0 << 5 << done << v8;
    QTest::newRow("Varnel 7, overlapping") << Schema::Varnel7 << 1 << 3 << conflict << v7;
    QTest::newRow("Varnel 8, overlapping") << Schema::Varnel8 << 1 << 3 << conflict << v8;
    QTest::newRow("Varnel 7, first commits while the second waits")
        << Schema::Varnel7 << 2 << 3 << conflict << v7;
    QTest::newRow("Varnel 8, first commits while the second waits")
        << Schema::Varnel8 << 2 << 3 << conflict << v8;
}

// Two desks, each with its own settings folder and front POS file, run 6 -> 0 on one database
// the server holds: the change is made once and exactly one run is saved, whether the second
// desk starts after the first committed or while the first holds its transaction open.
void TestCliServer::twoDesks() {
    QFETCH(Schema, schema);
    QFETCH(int, overlapping);
    QFETCH(int, secondStatus);
    QFETCH(QByteArray, secondTold);
    QFETCH(QByteArray, prices);
    // Both offices get a database, but the second one's stays unused: each desk is pointed at the
    // first one's. The second office provides its own settings, labels and report folder, which
    // shows what that desk wrote.
    BackOffice first(schema, shops::oneItem(schema));
    BackOffice second(schema, shops::oneItem(schema));
    QVERIFY(giveToServer(first));
    const QString named =
        schema == Schema::Varnel7 ? QFileInfo(first.databaseFile).path() : first.databaseFile;
    const QString field =
        QStringLiteral("127.0.0.1/%1:%2").arg(QString::fromLatin1(server_.port), named);
    QStringList desks[2];
    BackOffice* offices[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        offices[i]->window->edDBPath->setText(field);
        // The review makes the run stop at "Apply?" with its changes written but not committed,
        // which is how the first desk can be held there. It must be ticked before saveSettings
        // below.
        offices[i]->window->chkReview->setChecked(true);
        desks[i] = {"run",
                    "--generation",
                    generationArgument(schema),
                    "--settings",
                    saveSettings(*offices[i]),
                    "--password-file",
                    writePassword(*offices[i], server_.password + "\n")};
    }

    // Filled by whichever branch runs, index 0 for the first desk and 1 for the second, so the
    // checks at the end are the same for every row.
    Ended ended[2];
    // Rows of a selection, read through the server.
    const auto serverRows = [&](const QString& database, const QByteArray& selection) {
        Database db;
        // Kept in a variable of its own because the callback hands out its address; it has to live
        // for as long as the connection may use it.
        const Secret secret = secretOf(server_.password);
        db.OpenConnection({"127.0.0.1/" + QString::fromLatin1(server_.port) + ":" + database,
                           QStringLiteral("SYSDBA"), 3},
                          [&secret](const QString&, const QString&) { return &secret; });
        // Every call opens a new transaction. Firebird keeps the picture its MON$ tables give for
        // the length of a transaction, so polling within one would show the same statements again
        // and again.
        Transaction tr = db.begin();
        std::unique_ptr<Selection> rows = tr.OpenSelection(selection);
        QByteArrayList found;
        for (; !rows->eof(); rows->next())
            found << rows->text("FOUND");
        // The selection is released before the transaction it reads in ends, and the transaction
        // ends before the connection closes.
        rows.reset();
        tr.rollback();
        db.Disconnect();
        return found;
    };
    if (overlapping) {
        // The first desk's operator reads the review: its transaction holds what it wrote.
        QProcess waiting;
        // Started without --yes, so that the test gives the answers itself and decides how long
        // the transaction stays open.
        prepare(waiting, kTool, desks[0]);
        // The waiting calls watch the current read channel, and the questions come on standard
        // error.
        waiting.setReadChannel(QProcess::StandardError);
        waiting.start();
        QVERIFY(waiting.waitForStarted(30000));
        // Answers the confirmation before the update; the one after the review is left open until
        // the second desk is where the row wants it.
        waiting.write("y\n");
        QByteArray err;
        // The text is gathered across reads, since the question may arrive in pieces. The loop
        // also ends when the process does, and the check below then shows what it said.
        while (!err.contains("Apply?") && waiting.state() == QProcess::Running)
            if (waiting.waitForReadyRead(60000))
                err += waiting.readAllStandardError();
        QVERIFY2(err.contains("Apply?"), err.constData());
        // Within this block the name means the second desk's process and hides the back office of
        // the same name.
        QProcess second;
        if (overlapping == 1) {
            // runTool returns when the second desk has ended, so its whole run falls within the
            // first desk's open transaction.
            ended[1] = runTool(desks[1] << "--yes");
        } else {
            prepare(second, kTool, desks[1] << "--yes");
            second.start();
            // Once started, the process has an id, by which the loop below picks out this desk's
            // active statement among those of other connections, its own included. If the desk
            // ends early, the loop ends too.
            QVERIFY(second.waitForStarted(30000));
            // Its lock of the tax master row waits for the first desk, which holds it.
            while (second.state() == QProcess::Running &&
                   serverRows(first.databaseFile,
                              "SELECT 1 AS FOUND FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a ON "
                              "a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID WHERE s.MON$STATE = 1 "
                              "AND s.MON$SQL_TEXT CONTAINING 'WITH LOCK' AND a.MON$REMOTE_PID = " +
                                  QByteArray::number(second.processId()))
                       .isEmpty())
                QTest::qWait(20);
        }
        // Accepts the review, and the first desk commits. With overlapping 2 this happens while
        // the second desk's lock request is still waiting.
        waiting.write("y\n");
        waiting.closeWriteChannel();
        if (overlapping == 2) {
            // The state is asked first because waitForFinished returns false for a process that
            // has already ended.
            QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(120000));
            // A crash has no meaningful exit code; -2 keeps it from matching an expected status.
            ended[1].status = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
            ended[1].err = second.readAllStandardError();
        }
        QVERIFY(waiting.waitForFinished(120000));
        ended[0].status = waiting.exitStatus() == QProcess::NormalExit ? waiting.exitCode() : -2;
        // The text read while waiting for the review is no longer in the channel, so it is put
        // before the rest.
        ended[0].err = err + waiting.readAllStandardError();
    } else {
        // One after the other: the first run has ended, and committed, before the second starts.
        ended[0] = runTool(desks[0] << "--yes");
        ended[1] = runTool(desks[1] << "--yes");
    }

    QVERIFY2(ended[0].status == 0, statusText(ended[0]));
    QVERIFY2(ended[0].err.contains("Update Completed\n"), ended[0].err.constData());
    QVERIFY2(ended[1].status == secondStatus, statusText(ended[1]));
    QCOMPARE(ended[1].err, secondTold);
    // Read from the first office's database, the one both desks worked on.
    QCOMPARE(rowsText(first.query("SELECT M_RATE FROM Mas_Tax WHERE M_TAX_CODE = 'SR'")),
             QByteArray("0.0000\n"));
    QCOMPARE(rowsText(first.query(schema == Schema::Varnel7
                                      ? "SELECT M_PLULINKID, M_LEVEL, M_Price FROM "
                                        "Mas_Stock_Price ORDER BY 1, 2"
                                      : "SELECT M_STOCK_ID, M_Price FROM Mas_Stock ORDER BY 1")),
             prices);
    // A single report between the two desks shows that one run was saved; the desk that was turned
    // away must leave neither a report nor new labels.
    QCOMPARE(reportsOf(first).size(), 1);
    QCOMPARE(reportsOf(second), QStringList());
    QVERIFY(first.labels().contains("S - 0%"));
    QCOMPARE(second.labels(), BackOffice::defaultLabels);
}

QTEST_MAIN(TestCliServer)
#include "test_cli_server.moc"
