// The command line as a process among others: the status of a saved run whatever signal
// comes after its commit, standard descriptors closed by whatever started it, and a closed
// standard input at a question.
#include "tests/cli/toolfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRate = "SELECT M_rate FROM Mas_Tax WHERE M_TAX_Code = 'SR'";

// Runs the tool with some of its standard descriptors closed, as a careless service manager
// or `cmd <&- >&- 2>&-` starts it; -1 when it did not end within a minute.
int runClosed(const QStringList& arguments, QList<int> closed) {
    QProcess process;
    prepare(process, kTool, arguments);
    process.setChildProcessModifier([closed] {
        ::setsid();
        for (const int fd : closed)
            ::close(fd);
    });
    process.start();
    if (!process.waitForStarted(30000))
        return -1;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

} // namespace

class TestCliProcess : public QObject {
    Q_OBJECT
  private slots:
    void signalAfterTheCommit_data();
    void signalAfterTheCommit();
    void closedDescriptors_data();
    void closedDescriptors();
};

void TestCliProcess::signalAfterTheCommit_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The run has committed and said so; it is held on its last write (the report's path, to a
// standard output nobody reads any more) when the signal comes: its status still says saved.
void TestCliProcess::signalAfterTheCommit() {
    QFETCH(int, signal);
    BackOffice office(Schema::Varnel8, varnel8Shop);
    const QString ini = saveSettings(office);

    // A pipe already full: the tool's write to it waits until the test reads.
    const QString fifo = QDir(office.dir.path()).filePath("out");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const QByteArray block(4096, 'x');
    while (::write(reader, block.constData(), block.size()) > 0) {
    }

    QProcess tool;
    prepare(tool, kTool,
            {"run", "--generation", "8", "--settings", ini, "--yes", "--password-file",
             writePassword(office, "any password\n")});
    tool.setStandardOutputFile(fifo);
    tool.setReadChannel(QProcess::StandardError);
    tool.start();
    QVERIFY(tool.waitForStarted(30000));
    QByteArray err;
    while (!err.contains("Update Completed") && tool.state() == QProcess::Running)
        if (tool.waitForReadyRead(60000))
            err += tool.readAllStandardError();
    QVERIFY2(err.contains("Update Completed"), err.constData());
    QVERIFY(tool.state() == QProcess::Running);
    ::kill(static_cast<pid_t>(tool.processId()), signal);
    QVERIFY(tool.waitForFinished(60000));
    ::close(reader);

    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(rowsText(office.query(kRate)), QByteArray("0.0000\n"));
    QCOMPARE(reportsOf(office).size(), 1);
}

void TestCliProcess::closedDescriptors_data() {
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("saved");
    QTest::newRow("0, 1 and 2 closed: saved") << QList<int>{0, 1, 2} << true << 0 << true;
    QTest::newRow("1 and 2 closed: saved") << QList<int>{1, 2} << true << 0 << true;
    // "Are you sure...?" has no one to answer it: No.
    QTest::newRow("standard input closed: no answer") << QList<int>{0} << false << 2 << false;
    QTest::newRow("0, 1 and 2 closed: no answer") << QList<int>{0, 1, 2} << false << 2 << false;
}

void TestCliProcess::closedDescriptors() {
    QFETCH(QList<int>, closed);
    QFETCH(bool, yes);
    QFETCH(int, status);
    QFETCH(bool, saved);
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString ini = saveSettings(office);
    const QByteArray before = office.everything();
    QStringList arguments{"run",
                          "--generation",
                          "7",
                          "--settings",
                          ini,
                          "--password-file",
                          writePassword(office, "any password\n")};
    if (yes)
        arguments << "--yes";

    QCOMPARE(runClosed(arguments, closed), status);
    QCOMPARE(rowsText(office.query(kRate)),
             saved ? QByteArray("0.0000\n") : QByteArray("6.0000\n"));
    QCOMPARE(reportsOf(office).size(), saved ? 1 : 0);
    if (!saved) {
        QCOMPARE(office.everything(), before);
        QCOMPARE(office.labels(), BackOffice::defaultLabels);
    }
}

QTEST_MAIN(TestCliProcess)
#include "test_cli_process.moc"
