// The tool as a whole, in a process of its own: ended by SIGINT, SIGTERM and SIGHUP in its
// states, and closing on a database whose damaged page makes the engine hang on detach.
#include "demo/demolayout.h"
#include "firebird/firebird.h"
#include "settings/settings.h"
#include "tests/common/signalledchild.h"
#include "tests/common/testfiles.h"
#include "tests/fixtures/fixturedb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

const QByteArray kInterrupted =
    "info: The update was interrupted by a request to end the program; nothing was changed";

const QByteArray v7Rows = "SELECT t.M_TAX_CODE, t.M_RATE, p.M_PLULINKID, p.M_LEVEL, p.M_PRICE, "
                          "p.M_TAX_AMT FROM Mas_Tax t, Mas_Stock_Price p ORDER BY 1, 3, 4";
const QByteArray v8Rows = "SELECT t.M_TAX_CODE, t.M_RATE, s.M_STOCK_ID, s.M_PRICE, s.M_TAX_AMT, "
                          "s.M_TAX_INCLUSIVE FROM Mas_Tax t, Mas_Stock s ORDER BY 1, 3";

// A PSQL loop that keeps each row written for a while (or for ever): long enough that a
// signal lands in the middle of the statement or of the rows.
QByteArray slowTrigger(const QByteArray& table, const QByteArray& iterations) {
    return "CREATE TRIGGER slow_" + table + " FOR " + table +
           " BEFORE UPDATE AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + iterations +
           ") DO i = i + 1; END";
}

void execute(const QString& database, const QByteArray& statement) {
    fb::Login login;
    login.user = "SYSDBA";
    fb::Attachment attachment = fb::attachEmbedded(QFile::encodeName(database), login);
    fb::Transaction transaction = attachment.startTransaction(10);
    attachment.execute(transaction, statement, 3);
    transaction.commit();
    attachment.detach();
}

// The tool's folder of one case: its own copy of a demo back office, and an Update.ini
// pointing the window at it with both options checked.
struct Shop {
    Shop(const demo::DemoLayout& demo, int generation) : generation(generation) {
        const demo::DemoLayout mine(dir.filePath("shop"));
        for (const QString& folder : {mine.varnel7FrontPos, mine.varnel7DbFolder,
                                      mine.varnel8FrontPos, QFileInfo(mine.varnel8Database).path()})
            QDir().mkpath(folder);
        const bool v7 = generation == 7;
        database = v7 ? mine.varnel7Database : mine.varnel8Database;
        labelsFile = (v7 ? mine.varnel7FrontPos : mine.varnel8FrontPos) + "/varnelpos.ini";
        QFile::copy(v7 ? demo.varnel7Database : demo.varnel8Database, database);
        QFile::copy((v7 ? demo.varnel7FrontPos : demo.varnel8FrontPos) + "/varnelpos.ini",
                    labelsFile);
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        QDir().mkpath(dir.filePath("tool"));
        demo::writeDemoSettings(dir.filePath("tool/Update.ini"), mine);
    }

    QByteArray rows() const {
        QByteArray text;
        for (const QByteArrayList& row :
             queryFixtureDatabase(database, generation == 7 ? v7Rows : v8Rows))
            text += row.join(" | ") + '\n';
        return text;
    }
    QByteArray labels() const { return readFile(labelsFile); }

    QTemporaryDir dir;
    int generation;
    QString database;
    QString labelsFile;
};

// The tool (or the test driver) running in a child process, its output read line by line.
class Child {
  public:
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void start(const QString& program, const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        withoutLeakCheckAtExit(process_);
        process_.start(program, arguments);
        // Until the program is in place the child is a copy of this test, with its handlers.
        process_.waitForStarted(30000);
    }

    // Waits for a line of the output; false when the process ended or time ran out first.
    bool waitForLine(const QByteArray& line, int milliseconds = 60000) {
        QDeadlineTimer deadline(milliseconds);
        for (;;) {
            output_ += process_.readAllStandardOutput();
            if (output_.split('\n').contains(line))
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

    // Its exit status, or -1 when it did not end in time or was killed by a signal.
    int exitStatus(int milliseconds = 60000) {
        if (!process_.waitForFinished(milliseconds))
            return -1;
        output_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // True once the process handles the signal itself (its handler is in place).
    bool catches(int number, int milliseconds = 30000) {
        QDeadlineTimer deadline(milliseconds);
        const QString status = QStringLiteral("/proc/%1/status").arg(process_.processId());
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            for (const QByteArray& line : readFile(status).split('\n')) {
                if (line.startsWith("SigCgt:") &&
                    (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1)
                    return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    QByteArrayList lines() const { return output_.split('\n'); }
    // The messages of the information boxes, in order.
    QByteArrayList infos() const {
        QByteArrayList found;
        for (const QByteArray& line : lines())
            if (line.startsWith("info: "))
                found << line;
        return found;
    }
    QByteArray errors() { return process_.readAllStandardError(); }

  private:
    QProcess process_;
    QByteArray output_;
};

QString driver() {
    return QStringLiteral(UPDATETAX_TESTDRIVER);
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void idleEndsAtOnceWithStatusZero_data();
    void idleEndsAtOnceWithStatusZero();
    void toolEndsOnSignalBeforeAnyDatabase();
    void runInterruptedLeavesEverythingAsItWas_data();
    void runInterruptedLeavesEverythingAsItWas();
    void damagedPageDoesNotKeepTheProgramOpen();
    void installsTheToolWithItsMenuEntry();

  private:
    QTemporaryDir demoDir_;
    std::unique_ptr<demo::DemoLayout> demo_;
};

void TestProcess::initTestCase() {
    QVERIFY(demoDir_.isValid());
    demo_ = std::make_unique<demo::DemoLayout>(demoDir_.filePath("demo"));
    demo::buildDemo(*demo_, 2000);
}

void TestProcess::idleEndsAtOnceWithStatusZero_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<QByteArray>("waitFor");
    QTest::addColumn<int>("signal");
    // Each time after a completed run, so that the Firebird client is loaded and has put in
    // its own handlers.
    QTest::newRow("idle, SIGTERM") << "idle" << QByteArray("ended") << SIGTERM;
    QTest::newRow("idle, SIGINT") << "idle" << QByteArray("ended") << SIGINT;
    QTest::newRow("message box open, SIGTERM") << "box" << QByteArray("box") << SIGTERM;
    QTest::newRow("message box open, SIGINT") << "box" << QByteArray("box") << SIGINT;
}

void TestProcess::idleEndsAtOnceWithStatusZero() {
    QFETCH(QString, then);
    QFETCH(QByteArray, waitFor);
    QFETCH(int, signal);
    Shop shop(*demo_, 8);
    Child tool;
    tool.start(driver(), {"8", shop.dir.filePath("tool"), "--then", then});
    QVERIFY2(tool.waitForLine(waitFor), tool.errors().constData());
    QVERIFY(tool.lines().contains("info: Update Completed"));
    tool.signal(signal);
    QCOMPARE(tool.exitStatus(), 0);
}

void TestProcess::toolEndsOnSignalBeforeAnyDatabase() {
    // The real program, on its selection window.
    Child tool;
    tool.start(QStringLiteral(UPDATETAX_EXECUTABLE), {});
    QVERIFY(tool.catches(SIGTERM));
    tool.signal(SIGTERM);
    QCOMPARE(tool.exitStatus(), 0);
}

void TestProcess::runInterruptedLeavesEverythingAsItWas_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<QByteArray>("waitFor");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("loginPrompt");
    // A statement that would never end: only the cancel stops it.
    QTest::newRow("in the tax statements, SIGTERM")
        << 8 << slowTrigger("Mas_Tax", "2000000000") << QByteArray("connecting") << SIGTERM
        << 128 + SIGTERM << false;
    // The labels are rewritten by then, and put back.
    QTest::newRow("in the price rows, SIGINT")
        << 7 << slowTrigger("Mas_Stock_Price", "30000") << QByteArray("running") << SIGINT
        << 128 + SIGINT << false;
    // A dropped terminal session, as a closed SSH connection sends it.
    QTest::newRow("in the price rows, SIGHUP")
        << 7 << slowTrigger("Mas_Stock_Price", "30000") << QByteArray("running") << SIGHUP
        << 128 + SIGHUP << false;
    // The run waits for the operator: the prompt is closed as on Cancel.
    QTest::newRow("login prompt open, SIGTERM")
        << 8 << QByteArray() << QByteArray("connecting") << SIGTERM << 128 + SIGTERM << true;
}

void TestProcess::runInterruptedLeavesEverythingAsItWas() {
    QFETCH(int, generation);
    QFETCH(QByteArray, trigger);
    QFETCH(QByteArray, waitFor);
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(bool, loginPrompt);
    Shop shop(*demo_, generation);
    if (!trigger.isEmpty())
        execute(shop.database, trigger);
    const QByteArray rows = shop.rows();
    const QByteArray labels = shop.labels();

    Child tool;
    QStringList arguments{QString::number(generation), shop.dir.filePath("tool")};
    if (loginPrompt)
        arguments << "--login-prompt";
    tool.start(driver(), arguments);
    QVERIFY2(tool.waitForLine(waitFor), tool.errors().constData());
    QTest::qWait(300);
    tool.signal(signal);
    QCOMPARE(tool.exitStatus(), status);
    const QByteArrayList infos = tool.infos();
    QCOMPARE(infos, QByteArrayList{kInterrupted});
    QCOMPARE(shop.labels(), labels);
    QCOMPARE(shop.rows(), rows);
}

void TestProcess::damagedPageDoesNotKeepTheProgramOpen() {
    Shop shop(*demo_, 8);
    // Random bytes over the body of the item table's pointer page, its header left intact:
    // the run fails on it, and the engine then never returns from the detach.
    const QList<QByteArrayList> found = queryFixtureDatabase(
        shop.database, "SELECT p.RDB$PAGE_NUMBER, (SELECT MON$PAGE_SIZE FROM MON$DATABASE) "
                       "FROM RDB$PAGES p JOIN RDB$RELATIONS r ON r.RDB$RELATION_ID = "
                       "p.RDB$RELATION_ID WHERE r.RDB$RELATION_NAME = 'MAS_STOCK' AND "
                       "p.RDB$PAGE_TYPE = 4 AND p.RDB$PAGE_SEQUENCE = 0");
    QCOMPARE(found.size(), 1);
    const qint64 page = found[0][0].toLongLong();
    const qint64 pageSize = found[0][1].toLongLong();
    constexpr int kHeader = 16;
    QRandomGenerator random(183);
    QByteArray noise(pageSize - kHeader, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    QFile file(shop.database);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(page * pageSize + kHeader));
    QCOMPARE(file.write(noise), noise.size());
    file.close();

    Child tool;
    tool.start(driver(), {"8", shop.dir.filePath("tool"), "--then", "close"});
    QCOMPARE(tool.exitStatus(), 0);
    // The first read of the damaged table fails: a guard's, before the backup would read it.
    QByteArrayList told;
    for (const QByteArray& line : tool.lines())
        if (line.startsWith("info: ") || line.startsWith("error: "))
            told << line;
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains("database file appears corrupt"), told[0].constData());
}

void TestProcess::installsTheToolWithItsMenuEntry() {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(UPDATETAX_CMAKE),
                  {"--install", QStringLiteral(UPDATETAX_BUILD_DIR), "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    const QFileInfo tool(prefix.filePath("bin/updatetax"));
    QVERIFY(tool.isFile() && tool.isExecutable());
    const QByteArray entry = readFile(prefix.filePath("share/applications/updatetax.desktop"));
    const QByteArrayList lines = entry.split('\n');
    QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
    for (const QByteArray& line :
         {QByteArray("Type=Application"), QByteArray("Name=Update Tax Rate and Selling Price"),
          QByteArray("Exec=updatetax"), QByteArray("Icon=updatetax"), QByteArray("Terminal=false")})
        QVERIFY2(lines.contains(line), line.constData());
    // The icon the entry names, under the name the entry gives it.
    const QByteArray icon =
        readFile(prefix.filePath("share/icons/hicolor/scalable/apps/updatetax.svg"));
    QVERIFY(icon.contains("<svg") && icon.contains("</svg>"));
}

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
