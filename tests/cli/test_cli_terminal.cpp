// The command line at a terminal of its own (a pseudo-terminal the test types into): the
// questions answered there, the password read without echo, and what Ctrl-C, SIGTERM or a
// closed terminal do to a command in each of its states.
#include "changes/changeset.h"
#include "tests/cli/toolfixture.h"
#include "tests/common/signalledchild.h"
#include "tests/fixtures/shops.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TestCliTerminal : public QObject {
    Q_OBJECT
  private slots:
    void atTheTerminal_data();
    void atTheTerminal();
    void interrupted_data();
    void interrupted();
    void longStatementIsCancelled();
    void phasesAtTheTerminal();
};

void TestCliTerminal::atTheTerminal_data() {
    QTest::addColumn<QByteArray>("password"); // typed at "Password: ", "\x04" ends the input
    QTest::addColumn<QByteArray>("guard");    // typed at the guard's question
    QTest::addColumn<int>("status");
    QTest::newRow("yes to the guard") << QByteArray("s3cret\n") << QByteArray("y\n") << 0;
    QTest::newRow("Enter at the guard") << QByteArray("s3cret\n") << QByteArray("\n") << 2;
    QTest::newRow("end of input at the password") << QByteArray("\x04") << QByteArray() << 4;
}

// At a terminal: the confirmation and a guard's question are answered there, and the password
// is typed without echo; the terminal echoes again afterwards.
void TestCliTerminal::atTheTerminal() {
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, guard);
    QFETCH(int, status);
    BackOffice office(Schema::Varnel8, varnel8Shop);
    office.window->edNewRate->setText(QStringLiteral("6")); // equal rates: the guard asks
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();

    PseudoTerminal terminal;
    QProcess process;
    prepare(process, kTool, {"run", "--generation", "8", "--settings", ini});
    terminal.attach(process);
    process.start();
    QVERIFY(process.waitForStarted(30000));
    process.closeWriteChannel();

    QVERIFY2(terminal.waitFor(kConfirm), terminal.seen().constData());
    terminal.type("y\n");
    QVERIFY2(terminal.waitFor("User Name: SYSDBA\r\nPassword: "), terminal.seen().constData());
    terminal.type(password);
    if (!guard.isEmpty()) {
        QVERIFY2(terminal.waitFor("Go on anyway? [y/N] "), terminal.seen().constData());
        terminal.type(guard);
    }
    QVERIFY(process.waitForFinished(120000));
    terminal.drain();
    const QByteArray err = process.readAllStandardError();

    QVERIFY2(process.exitCode() == status, err.constData());
    QVERIFY(!terminal.seen().contains("s3cret"));
    QVERIFY(terminal.echoes());
    QVERIFY2(placeless(QString::fromUtf8(err), office)
                 .toUtf8()
                 .startsWith(describedRun(office) + kConfirm + "y\n"),
             err.constData());
    if (status == 0) {
        QVERIFY2(err.contains("Go on anyway? [y/N] y\nUpdate Completed\n"), err.constData());
        QVERIFY(office.everything() != before);
    } else {
        QCOMPARE(office.everything(), before);
    }
    if (status == 2)
        QVERIFY2(err.endsWith("Go on anyway? [y/N] No\n"), err.constData());
    if (status == 4)
        QVERIFY2(err.endsWith(kLoginCancelled), err.constData());
}

void TestCliTerminal::interrupted_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C at the confirmation") << "confirmation" << SIGINT;
    QTest::newRow("SIGTERM at the password, echo off") << "password" << SIGTERM;
    QTest::newRow("SIGTERM in the middle of the price loop") << "price loop" << SIGTERM;
    QTest::newRow("Ctrl-C at the review") << "review" << SIGINT;
}

// Ctrl-C or SIGTERM while the command line works, whether or not the Firebird engine is
// loaded by then: nothing saved, the labels as they were, the terminal echoing again, a message
// saying so, and the status a shell gives a program ended by that signal. Before the run there
// is nothing to undo; once it started, the run rolls back on its road.
void TestCliTerminal::interrupted() {
    QFETCH(QString, where);
    QFETCH(int, signal);
    QList<QByteArray> shop = varnel8Shop;
    if (where == QLatin1String("price loop")) {
        // Each item takes a while, so that the signal comes while the run goes through them.
        shop << "CREATE TRIGGER slow FOR Mas_Stock BEFORE UPDATE AS DECLARE i INTEGER = 0; "
                "BEGIN WHILE (i < 300000) DO i = i + 1; END";
        for (int i = 0; i < 300; ++i)
            shop << shops::varnel8Item("S" + QByteArray::number(i), "TFFF", true, "'T'", "9.95",
                                       "NULL");
    }
    BackOffice office(Schema::Varnel8, shop);
    office.window->chkReview->setChecked(where == QLatin1String("review"));
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();
    const QString password = writePassword(office, "any password\n");

    PseudoTerminal terminal;
    QProcess process;
    QStringList arguments{"run", "--generation", "8", "--settings", ini};
    if (where == QLatin1String("price loop"))
        arguments << "--yes"
                  << "--password-file" << password;
    if (where == QLatin1String("review"))
        arguments << "--password-file" << password;
    prepare(process, kTool, arguments);
    withoutLeakCheckAtExit(process);
    if (where == QLatin1String("password") || where == QLatin1String("price loop"))
        terminal.attach(process);
    if (where == QLatin1String("price loop"))
        process.setStandardErrorFile(QString::fromStdString(terminal.name()));
    process.setReadChannel(QProcess::StandardError);
    process.start();
    QVERIFY(process.waitForStarted(30000));

    const auto stderrShows = [&process](const QByteArray& text) {
        QByteArray err;
        QElapsedTimer timer;
        timer.start();
        while (!err.contains(text) && timer.elapsed() < 60000) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        return err.contains(text);
    };
    if (where == QLatin1String("confirmation")) {
        QVERIFY(stderrShows(kConfirm));
    } else if (where == QLatin1String("password")) {
        QVERIFY(terminal.waitFor(kConfirm));
        terminal.type("y\n");
        QVERIFY(terminal.waitFor("Password: "));
    } else if (where == QLatin1String("price loop")) {
        QVERIFY2(terminal.waitFor(" of 303"), terminal.seen().constData());
    } else {
        process.write("y\n");
        QVERIFY(stderrShows("Apply? [y/N] "));
    }
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(60000));
    terminal.drain();

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    const QByteArray shown = process.readAllStandardError() + terminal.seen();
    const QByteArray message =
        where == QLatin1String("confirmation")
            ? "Interrupted before the update started: nothing was changed."
            : "The update was interrupted by a request to end the program; nothing was changed";
    QCOMPARE(shown.count(message), 1);
    QVERIFY(terminal.echoes());
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(reportsOf(office).isEmpty());
}

// Inside one long statement a signal does not wait for the statement's end: the statement is
// cancelled and the run rolled back.
void TestCliTerminal::longStatementIsCancelled() {
    QList<QByteArray> shop = varnel8Shop;
    // The tax amounts of the tax-exclusive items are one statement, slow on every row.
    shop << "CREATE TRIGGER slow FOR Mas_Stock BEFORE UPDATE AS DECLARE i INTEGER = 0; "
            "BEGIN WHILE (i < 300000) DO i = i + 1; END";
    for (int i = 0; i < 300; ++i)
        shop << shops::varnel8Item("X" + QByteArray::number(i), "TFFF", true, "'F'", "9.95",
                                   "NULL");
    BackOffice office(Schema::Varnel8, shop);
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();
    QProcess process;
    prepare(process, kTool,
            {"run", "--generation", "8", "--settings", ini, "--yes", "--password-file",
             writePassword(office, "any password\n")});
    withoutLeakCheckAtExit(process);
    process.start();
    QVERIFY(process.waitForStarted(30000));
    QVERIFY(!process.waitForFinished(3000)); // well inside the statement by now
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(60000));

    QVERIFY2(sinceSignal.elapsed() < 5000, QByteArray::number(sinceSignal.elapsed()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("The update was interrupted by a request to end the program; nothing "
                        "was changed\n"));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(reportsOf(office).isEmpty());
}

// With standard error at a terminal, each phase of the run gets a line of its own, the line of
// the counting phase rewritten in place with its count and unit; the messages follow below.
void TestCliTerminal::phasesAtTheTerminal() {
    QList<QByteArray> shop = varnel8Shop;
    for (int i = 0; i < 1000; ++i)
        shop << shops::varnel8Item("S" + QByteArray::number(i), "TFFF", true, "'T'", "9.95",
                                   "NULL");
    BackOffice office(Schema::Varnel8, shop);
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    PseudoTerminal terminal;
    QProcess process;
    prepare(process, kTool,
            {"run", "--generation", "8", "--settings", ini, "--yes", "--password-file",
             writePassword(office, "any password\n")});
    terminal.attach(process);
    process.setStandardErrorFile(QString::fromStdString(terminal.name()));
    process.start();
    QVERIFY(process.waitForStarted(30000));
    QVERIFY(process.waitForFinished(120000));
    terminal.drain();
    QCOMPARE(process.exitCode(), 0);

    // Each line as it stands at its end: what its last rewrite shows.
    QStringList lines;
    QStringList firstShown;
    for (QByteArray line : terminal.seen().split('\n')) {
        line.replace("\033[K", "");
        const QByteArrayList rewrites = line.split('\r');
        QByteArrayList shown;
        for (const QByteArray& rewrite : rewrites)
            if (!rewrite.isEmpty())
                shown << rewrite;
        lines << QString::fromUtf8(shown.value(shown.size() - 1));
        firstShown << QString::fromUtf8(shown.value(0));
    }
    const int first = int(lines.indexOf(QStringLiteral("Checking\u2026")));
    QVERIFY2(first >= 0, terminal.seen().constData());
    QCOMPARE(
        lines.mid(first, 7),
        QStringList({"Checking\u2026", "Backing up the database\u2026", "Updating tax rates\u2026",
                     "Repricing 1,003 of 1,003 rows\u2026", "Writing the labels\u2026",
                     "Writing the report\u2026", "Update Completed"}));
    QCOMPARE(firstShown.at(first + 3), QStringLiteral("Repricing 0 of 1,003 rows\u2026"));
}

QTEST_MAIN(TestCliTerminal)
#include "test_cli_terminal.moc"
