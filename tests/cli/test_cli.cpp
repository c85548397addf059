// The command line: the real updatetax executable as a child process with no display and no
// terminal, on real databases laid out as an operator has them. It must do what the window
// does: the same rows, the same labels and report, the same messages on standard error, each
// once and in order; and tell scripts how it ended by its exit status. At a pseudo-terminal:
// the questions answered there and the password read without echo.
#include "backoffice/changeset.h"
#include "backoffice/report.h"
#include "backoffice/reviewtext.h"
#include "tests/common/testfiles.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kTool = QStringLiteral(UPDATETAX_EXECUTABLE);

const QList<QByteArray> varnel7Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax VALUES ('ZR', 'ZR 0%', 0, 'GST @ 0%')",
    "INSERT INTO Mas_Stock VALUES ('ABC001', 'Milo 1kg', 'T', 'F', 'F', 'F', 'T', 7.00)",
    "INSERT INTO Mas_Stock VALUES ('EXC001', 'Sugar 1kg', 'T', 'F', 'F', 'F', 'T', 2.00)",
    "INSERT INTO Mas_Stock VALUES ('ZR0001', 'Rice 5kg', 'F', 'T', 'F', 'F', 'T', 10.00)",
    "INSERT INTO Mas_Stock VALUES ('OFF001', 'Old stock', 'T', 'T', 'F', 'F', 'F', 1.00)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_DISCPRICE, "
    "M_DISCPRICE2, M_Tax_Rate, M_Tax_Amt) VALUES ('ABC001', 1, 'T', 10.90, 9.50, 0, 6, 0.60)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('ABC001', 2, 'T', 9.55, 6, 0.54)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('EXC001', 1, 'F', 2.50, 6, 0.15)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('ZR0001', 1, 'T', 21.00, 6, 1.19)",
    "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price, M_Tax_Rate, "
    "M_Tax_Amt) VALUES ('OFF001', 1, 'T', 5.30, 6, 0.30)",
};

QByteArray item(const QByteArray& id, const QByteArray& tax1, const QByteArray& tax2,
                const QByteArray& active, const QByteArray& inclusive, const QByteArray& price) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
           "M_ACTIVE, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_Unit_Cost, M_Tax_Rate, M_Tax_Amt) "
           "VALUES ('" +
           id + "', 'Item', " + tax1 + ", " + tax2 + ", 'F', 'F', " + active + ", " + inclusive +
           ", " + price + ", NULL, 1, 6, 0.5)";
}

const QList<QByteArray> varnel8Shop = {
    "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
    "INSERT INTO Mas_Tax VALUES ('ZR', 'ZR 0%', 'Zero 0%', 0, 'GST @ 0%')",
    "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
    item("A0001", "'T'", "'F'", "'T'", "'T'", "10.90"),
    item("A0002", "'T'", "'F'", "'T'", "NULL", "3.15"),
    item("EXC01", "'T'", "'F'", "'T'", "'F'", "2.00"),
    item("OFF01", "'T'", "'T'", "'F'", "'T'", "5.30"),
    item("ZR001", "'F'", "'T'", "'T'", "'T'", "21.00"),
};

const QList<QByteArray>& shopOf(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Shop : varnel8Shop;
}

QString generationArgument(Schema schema) {
    return schema == Schema::Varnel7 ? QStringLiteral("7") : QStringLiteral("8");
}

void bothGenerations() {
    QTest::addColumn<Schema>("schema");
    QTest::newRow("Varnel 7") << Schema::Varnel7;
    QTest::newRow("Varnel 8") << Schema::Varnel8;
}

// Every row of every table a run touches.
QByteArray everything(const BackOffice& office) {
    const bool varnel7 = office.databaseFile.endsWith(QLatin1String(".gdb"));
    const QByteArrayList tables = varnel7
                                      ? QByteArrayList{"Mas_Tax", "Mas_Stock", "Mas_Stock_Price"}
                                      : QByteArrayList{"Mas_Tax", "Mas_Tax_Group", "Mas_Stock"};
    QByteArray text;
    for (const QByteArray& table : tables)
        text += table + ":\n" + rowsText(office.query("SELECT * FROM " + table + " ORDER BY 1, 2"));
    return text;
}

// The window's inputs stored in its Update.ini, where the command line reads them.
QString saveSettings(BackOffice& office) {
    office.window->btnSave->click();
    return QDir(office.appFolder).filePath(QStringLiteral("Update.ini"));
}

QString writePassword(const BackOffice& office, const QByteArray& contents) {
    const QString path = QDir(office.dir.path()).filePath(QStringLiteral("password"));
    writeFile(path, contents);
    return path;
}

QStringList reportsOf(const BackOffice& office) {
    const QDir reports(QDir(office.appFolder).filePath(QStringLiteral("reports")));
    QStringList paths;
    for (const QString& name :
         reports.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        paths << reports.filePath(name);
    return paths;
}

// A report's contents, leaving out what names a place or a moment.
QByteArray reportContents(const QString& path) {
    ReportReader report(path);
    const ChangeHeader& h = report.header();
    QByteArray text = h.kind.toUtf8() + '|' + h.generation.toUtf8() + '|' + h.route.toUtf8() + '|' +
                      h.taxCode + '|' + h.taxColumn + '|' + QByteArray::number(h.oldRate) + '|' +
                      QByteArray::number(h.newRate) + '|' + QByteArray::number(h.updateTaxRate) +
                      QByteArray::number(h.updatePrices) + QByteArray::number(h.activeOnly) +
                      QByteArray::number(h.labelsWritten) + '|' + h.user.toUtf8() + '|' +
                      h.labelsBefore[0] + '|' + h.labelsAfter[0] + '|' + h.labelsBefore[1] + '|' +
                      h.labelsAfter[1] + '\n';
    for (int i = 0; i < kChangeStepCount; ++i) {
        const StepCount count = report.count(static_cast<ChangeStep>(i));
        text += QByteArray::number(count.affected) + '/' + QByteArray::number(count.recorded) + ' ';
    }
    text += '\n';
    RowChange row;
    while (report.next(row))
        text += changeRecord(row);
    return text;
}

// The place of an office and the moment in a report's name, out of a message.
QString placeless(QString text, const BackOffice& office) {
    text.replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d{6}")),
                 QStringLiteral("<when>"));
    return text.replace(office.dir.path(), QStringLiteral("<office>"));
}

// The window's messages as the command line writes them: one after another, each ending
// its line.
QByteArray asWritten(const QStringList& windowMessages, const BackOffice& office) {
    QString text;
    for (const QString& message : windowMessages)
        text += placeless(message.section(QStringLiteral(": "), 1), office) + QLatin1Char('\n');
    return text.toUtf8();
}

struct Ended {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A scheduled job's surroundings: no display of any kind, no terminal (a session of its own).
void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setChildProcessModifier([] { ::setsid(); });
}

Ended runTool(const QStringList& arguments, const QByteArray& input = {},
              const QString& program = kTool) {
    QProcess process;
    prepare(process, program, arguments);
    process.start();
    Ended ended;
    if (!process.waitForStarted(30000))
        return ended;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.out = process.readAllStandardOutput();
    ended.err = process.readAllStandardError();
    ended.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return ended;
}

QByteArray statusText(const Ended& ended) {
    return "status " + QByteArray::number(ended.status) + ", stderr:\n" + ended.err;
}

const QByteArray kConfirm = "Are you sure you want to proceed the update ? [y/N] ";
const QByteArray kNothingSaved =
    "Nothing is saved yet: y saves these changes, N leaves the database and the front POS labels "
    "as they were. Until you answer, the database stays locked for other users' changes to these "
    "rows.\n";
const QByteArray kLoginCancelled = "Database connection failed, with message : Login cancelled\n";

// A terminal of the test's own, made the controlling terminal of the tool's session.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            qFatal("no pseudo-terminal");
        slaveName_ = ::ptsname(master_);
        // Kept open so the terminal lives between the tool's opening and closing it, and so
        // that its settings can be read afterwards.
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PseudoTerminal() {
        ::close(slave_);
        ::close(master_);
    }

    void attach(QProcess& process) {
        const std::string name = slaveName_;
        process.setChildProcessModifier([name] {
            ::setsid();
            const int fd = ::open(name.c_str(), O_RDWR);
            if (fd >= 0) {
                ::ioctl(fd, TIOCSCTTY, 0);
                ::close(fd);
            }
        });
    }

    // Reads what the tool writes to the terminal until `text` shows up after what was
    // already seen; false after a while without it.
    bool waitFor(const QByteArray& text, int milliseconds = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!seen_.mid(mark_).contains(text)) {
            if (timer.elapsed() > milliseconds)
                return false;
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0 && (fd.revents & POLLIN)) {
                char buffer[512];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    seen_.append(buffer, n);
            }
        }
        mark_ = seen_.indexOf(text, mark_) + text.size();
        return true;
    }
    void type(const QByteArray& keys) {
        QCOMPARE(::write(master_, keys.constData(), keys.size()), keys.size());
    }
    void drain() {
        pollfd fd{master_, POLLIN, 0};
        char buffer[512];
        while (::poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen_.append(buffer, n);
        }
    }
    const QByteArray& seen() const { return seen_; }
    const std::string& name() const { return slaveName_; }
    bool echoes() const {
        termios settings{};
        return ::tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO);
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    QByteArray seen_;
    qsizetype mark_ = 0;
};

} // namespace

class TestCli : public QObject {
    Q_OBJECT
  private slots:
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void usageErrors_data();
    void usageErrors();
    void sameAsTheWindow_data();
    void sameAsTheWindow();
    void reviewAnsweredOnStandardInput_data();
    void reviewAnsweredOnStandardInput();
    void exitStatuses_data();
    void exitStatuses();
    void updateIniBesideTheProgram();
    void undoFromTheCommandLine_data();
    void undoFromTheCommandLine();
    void undoRefusals();
    void atTheTerminal_data();
    void atTheTerminal();
    void interrupted_data();
    void interrupted();
};

void TestCli::helpAndVersionWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // a pattern the whole output matches
    const QString help =
        QStringLiteral("^usage: updatetax \\[--help \\| --version\\]\\n.*run --generation 7\\|8 "
                       ".*\\n  4   login cancelled or refused.*\\n$");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("help of a command") << QStringList{"run", "--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("^updatetax \\d+\\.\\d+\\.\\d+\\n$");
}

// No display at all: a window, or even a GUI application object, would end the program.
void TestCli::helpAndVersionWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const Ended ended = runTool(arguments);
    QCOMPARE(ended.status, 0);
    QCOMPARE(ended.err, QByteArray());
    QVERIFY2(QRegularExpression(expected, QRegularExpression::DotMatchesEverythingOption)
                 .match(QString::fromUtf8(ended.out))
                 .hasMatch(),
             ended.out.constData());
}

void TestCli::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command") << QStringList{"update"} << "unknown command update";
    QTest::newRow("no generation")
        << QStringList{"run", "--yes"} << "run needs --generation 7 or --generation 8";
    QTest::newRow("generation 9") << QStringList{"run", "--generation", "9"}
                                  << "--generation is 7 or 8, not 9";
    QTest::newRow("option without its value")
        << QStringList{"run", "--generation", "7", "--settings"} << "--settings needs a value";
    QTest::newRow("unknown option")
        << QStringList{"run", "--generation=8", "--force"} << "unknown option --force";
    QTest::newRow("option twice") << QStringList{"run", "--generation", "7", "--yes", "-y"}
                                  << "--yes is given twice";
    QTest::newRow("undo without report")
        << QStringList{"undo", "--yes"} << "undo needs the report of the run to undo";
    QTest::newRow("undo with a generation") << QStringList{"undo", "r.csv", "--generation", "7"}
                                            << "undo takes the generation from the report";
    const QString never = QStringLiteral(
        "the password is never taken from the command line: give --password-file FILE, "
        "--password-file - (standard input), or type it when asked");
    QTest::newRow("--password VALUE")
        << QStringList{"run", "--generation", "7", "--password", "s3cret"} << never;
    QTest::newRow("--password=VALUE")
        << QStringList{"run", "--generation", "8", "--password=s3cret"} << never;
    QTest::newRow("-p VALUE") << QStringList{"undo", "r.csv", "-p", "s3cret"} << never;
}

void TestCli::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Ended ended = runTool(arguments);
    QCOMPARE(ended.status, 64);
    QCOMPARE(ended.out, QByteArray());
    QVERIFY2(ended.err.startsWith("updatetax: " + error.toUtf8() + "\nusage: updatetax "),
             ended.err.constData());
    QVERIFY(ended.err.contains("updatetax run --generation 7|8 [--settings FILE]"));
    QVERIFY(!ended.err.contains("s3cret"));
}

void TestCli::sameAsTheWindow_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<int>("taxColumn");
    QTest::addColumn<bool>("taxRate");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<bool>("activeOnly");
    QTest::newRow("Varnel 7, both options") << Schema::Varnel7 << 0 << true << true << false;
    QTest::newRow("Varnel 8, both options") << Schema::Varnel8 << 0 << true << true << false;
    QTest::newRow("Varnel 7, M_TAX2, prices of active items")
        << Schema::Varnel7 << 1 << false << true << true;
    QTest::newRow("Varnel 8, M_TAX2, prices of active items")
        << Schema::Varnel8 << 1 << false << true << true;
    QTest::newRow("Varnel 8, tax rate only") << Schema::Varnel8 << 0 << true << false << false;
}

// Two identical back offices, one updated through the window, one by the command line from
// the same inputs in Update.ini.
void TestCli::sameAsTheWindow() {
    QFETCH(Schema, schema);
    QFETCH(int, taxColumn);
    QFETCH(bool, taxRate);
    QFETCH(bool, prices);
    QFETCH(bool, activeOnly);
    BackOffice byWindow(schema, shopOf(schema));
    BackOffice byCommand(schema, shopOf(schema));
    for (BackOffice* office : {&byWindow, &byCommand}) {
        office->window->cbTax->setCurrentIndex(taxColumn);
        office->window->chkUpdRate->setChecked(taxRate);
        office->window->chkUpdSP->setChecked(prices);
        office->window->chkUpdActiveItem->setChecked(activeOnly);
    }
    const QByteArray before = everything(byCommand);
    const QString ini = saveSettings(byCommand);
    const QString password = writePassword(byCommand, "any password\n");

    byWindow.execute();
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--yes", "--password-file", password});
    QVERIFY2(ended.status == 0, statusText(ended));

    QCOMPARE(everything(byCommand), everything(byWindow));
    QVERIFY(everything(byCommand) != before);
    QCOMPARE(byCommand.labels(), byWindow.labels());
    QCOMPARE(byCommand.labels().contains("S - 0%"), taxRate);
    const QStringList reports = reportsOf(byCommand);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(ended.out, reports.first().toUtf8() + '\n');
    QCOMPARE(reportContents(reports.first()), reportContents(reportsOf(byWindow).value(0)));
    QCOMPARE(placeless(QString::fromUtf8(ended.err), byCommand).toUtf8(),
             asWritten(byWindow.prompts.messages(), byWindow));
    QVERIFY(ended.err.startsWith("Update Completed\n"));
}

void TestCli::reviewAnsweredOnStandardInput_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("apply");
    QTest::newRow("Varnel 7, applied") << Schema::Varnel7 << true;
    QTest::newRow("Varnel 7, discarded") << Schema::Varnel7 << false;
    QTest::newRow("Varnel 8, applied") << Schema::Varnel8 << true;
    QTest::newRow("Varnel 8, discarded") << Schema::Varnel8 << false;
}

// Without --yes and without a terminal, the confirmation and the review read their answers
// from standard input; the review shows what the window's review shows.
void TestCli::reviewAnsweredOnStandardInput() {
    QFETCH(Schema, schema);
    QFETCH(bool, apply);
    BackOffice byWindow(schema, shopOf(schema));
    BackOffice byCommand(schema, shopOf(schema));
    const QByteArray before = everything(byCommand);
    byCommand.window->chkReview->setChecked(true);
    const QString ini = saveSettings(byCommand);
    const QString password = writePassword(byCommand, "any password\n");

    QString windowReview;
    byWindow.window->chkReview->setChecked(true);
    byWindow.prompts.onReview = [&](const ChangeSet& changes) {
        windowReview = reviewText(changes);
    };
    byWindow.prompts.answerReview(apply);
    byWindow.execute();
    QVERIFY(!windowReview.isEmpty());

    const QByteArray answer = apply ? "y" : "n";
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--password-file", password},
                                "yes\n" + answer + "\n");
    QVERIFY2(ended.status == (apply ? 0 : 2), statusText(ended));
    const QByteArray expected = kConfirm + "yes\n" + placeless(windowReview, byWindow).toUtf8() +
                                '\n' + kNothingSaved + "Apply? [y/N] " + answer + '\n' +
                                asWritten(byWindow.prompts.messages(), byWindow);
    QCOMPARE(placeless(QString::fromUtf8(ended.err), byCommand).toUtf8(), expected);
    QVERIFY(expected.contains("Repriced rows: "));
    QCOMPARE(everything(byCommand), everything(byWindow));
    QCOMPARE(everything(byCommand) == before, !apply);
    QCOMPARE(byCommand.labels(), byWindow.labels());
    QCOMPARE(reportsOf(byCommand).size(), apply ? 1 : 0);
}

void TestCli::exitStatuses_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QByteArrayList>("extra"); // statements laid into the database first
    QTest::addColumn<QStringList>("typed");    // tax code, old rate, new rate
    QTest::addColumn<QString>("settings");     // "saved", or a file that is not there
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("password"); // "file", "empty file", "missing file", "-", "none"
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("messages"); // stderr exactly; its start when it ends in "..."

    const QStringList usual{"SR", "6", "0"};
    QTest::newRow("1: input checks fail, every message in order")
        << Schema::Varnel7 << QByteArrayList{} << QStringList{" ", "6.5", ""} << "saved" << true
        << "file" << QByteArray() << 1
        << QByteArray("Please input valid Tax Code\nOld rate must be in number\nPlease input new "
                      "rate\n");
    QTest::newRow("1: settings file not there")
        << Schema::Varnel8 << QByteArrayList{} << usual << "nowhere.ini" << true << "file"
        << QByteArray() << 1 << QByteArray("Settings file not found: <office>/nowhere.ini\n");
    QTest::newRow("2: guard refuses a change made already")
        << Schema::Varnel8
        << QByteArrayList{"UPDATE Mas_Tax SET M_rate = 0 WHERE M_TAX_Code = 'SR'"} << usual
        << "saved" << true << "file" << QByteArray() << 2
        << QByteArray("SR is at 0 % in the database, not 6 %: this change may have been made "
                      "already. Nothing was changed.\n");
    QTest::newRow("2: a guard's question is No without a terminal, --yes or not")
        << Schema::Varnel7 << QByteArrayList{} << QStringList{"SR", "6", "6"} << "saved" << true
        << "file" << QByteArray("y\ny\ny\n") << 2
        << QByteArray("Old Rate % and New Rate % are both 6 %: no tax would change, every "
                      "tax-inclusive price would only be brought to the 0.05 step again. Go on "
                      "anyway? [y/N] No (no terminal to answer at)\n");
    QTest::newRow("2: confirmation answered no")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << false << "file"
        << QByteArray("n\n") << 2 << kConfirm + "n\n";
    QTest::newRow("2: confirmation unanswered")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << false << "file"
        << QByteArray() << 2 << kConfirm + "No (no answer)\n";
    QTest::newRow("2: standard input carries the password, not the answer")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << false << "-"
        << QByteArray("y\n") << 2 << kConfirm + "No (no terminal to answer at)\n";
    QTest::newRow("3: a statement fails, the run is rolled back")
        << Schema::Varnel7
        << QByteArrayList{"CREATE EXCEPTION refused 'refused by the back office'",
                          "GRANT USAGE ON EXCEPTION refused TO PUBLIC",
                          "CREATE TRIGGER refuse FOR Mas_Stock_Price BEFORE UPDATE AS BEGIN IF "
                          "(new.M_PLULINKID = 'ABC001' AND new.M_LEVEL = 2) THEN EXCEPTION "
                          "refused; END"}
        << usual << "saved" << true << "file" << QByteArray() << 3
        << QByteArray("Selling Price update failed, with message : ...");
    QTest::newRow("4: empty password file: login cancelled")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << true << "empty file"
        << QByteArray() << 4 << kLoginCancelled;
    QTest::newRow("4: end of input at the password")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << true << "-" << QByteArray()
        << 4 << kLoginCancelled;
    QTest::newRow("4: password file not there")
        << Schema::Varnel8 << QByteArrayList{} << usual << "saved" << true << "missing file"
        << QByteArray() << 4
        << "The password file <office>/no-password cannot be read: No such file or directory\n" +
               kLoginCancelled;
    QTest::newRow("4: no terminal to ask the password at")
        << Schema::Varnel7 << QByteArrayList{} << usual << "saved" << true << "none" << QByteArray()
        << 4
        << "No terminal to ask the password at: give --password-file FILE, or --password-file - "
           "to read it from standard input.\n" +
               kLoginCancelled;
}

// Each way a command can end, on a real database: its exit status, its messages, and nothing
// written unless it was saved.
void TestCli::exitStatuses() {
    QFETCH(Schema, schema);
    QFETCH(QByteArrayList, extra);
    QFETCH(QStringList, typed);
    QFETCH(QString, settings);
    QFETCH(bool, yes);
    QFETCH(QString, password);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, messages);

    BackOffice office(schema, shopOf(schema) + extra);
    office.window->edTaxCode->setText(typed[0]);
    office.window->edOldRate->setText(typed[1]);
    office.window->edNewRate->setText(typed[2]);
    QString ini = saveSettings(office);
    if (settings != QLatin1String("saved"))
        ini = QDir(office.dir.path()).filePath(settings);
    const QByteArray before = everything(office);
    const QByteArray iniBefore = office.updateIni();

    QStringList arguments{"run", "--generation", generationArgument(schema), "--settings", ini};
    if (yes)
        arguments << "--yes";
    if (password == QLatin1String("file"))
        arguments << "--password-file" << writePassword(office, "any password\n");
    else if (password == QLatin1String("empty file"))
        arguments << "--password-file" << writePassword(office, "");
    else if (password == QLatin1String("missing file"))
        arguments << "--password-file" << QDir(office.dir.path()).filePath("no-password");
    else if (password == QLatin1String("-"))
        arguments << "--password-file"
                  << "-";
    const Ended ended = runTool(arguments, input);

    QVERIFY2(ended.status == status, statusText(ended));
    QCOMPARE(ended.out, QByteArray());
    const QByteArray err = placeless(QString::fromUtf8(ended.err), office).toUtf8();
    if (messages.endsWith("...")) {
        const QByteArray start = messages.chopped(3);
        QVERIFY2(err.startsWith(start), err.constData());
        QCOMPARE(err.count(start), 1);
        QVERIFY2(err.contains("refused by the back office"), err.constData());
    } else {
        QCOMPARE(err, messages);
    }
    QCOMPARE(everything(office), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(office.updateIni(), iniBefore);
    QVERIFY(reportsOf(office).isEmpty());
}

// Without --settings, the command line uses the Update.ini the window uses: beside the
// program, and the report goes beside it.
void TestCli::updateIniBesideTheProgram() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    saveSettings(office);
    const QString program = QDir(office.appFolder).filePath(QStringLiteral("updatetax"));
    QVERIFY(QFile::copy(kTool, program));
    const QString password = writePassword(office, "any password\n");

    const Ended ended =
        runTool({"run", "--generation", "8", "--yes", "--password-file", password}, {}, program);
    QVERIFY2(ended.status == 0, statusText(ended));
    const QStringList reports = reportsOf(office);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(ended.out, reports.first().toUtf8() + '\n');
    QCOMPARE(rowsText(office.query("SELECT M_rate FROM Mas_Tax WHERE M_TAX_Code = 'SR'")),
             QByteArray("0.0000\n"));
}

void TestCli::undoFromTheCommandLine_data() {
    bothGenerations();
}

// A run and its undo, both from the command line: every row and the labels as before, and
// the undo's own report.
void TestCli::undoFromTheCommandLine() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QByteArray before = everything(office);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    QVERIFY(everything(office) != before);
    const QString report = QString::fromUtf8(run.out.trimmed());

    const Ended undo =
        runTool({"undo", report, "--settings", ini, "--password-file", "-"}, "any password\n");
    QVERIFY2(undo.status == 2, statusText(undo)); // standard input held the password: no answer
    QCOMPARE(undo.err, "Undo the run recorded in " + report.toUtf8() +
                           " ? [y/N] No (no terminal to answer at)\n");
    QVERIFY(everything(office) != before);

    const Ended undone = runTool(
        {"undo", report, "--settings", ini, "--yes", "--password-file", password, "--no-review"});
    QVERIFY2(undone.status == 0, statusText(undone));
    QCOMPARE(everything(office), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY2(undone.err.startsWith("Undo Completed\n"), undone.err.constData());
    QCOMPARE(undone.err.count("Undo Completed"), 1);
    const QStringList reports = reportsOf(office);
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports.contains(QString::fromUtf8(undone.out.trimmed())));
    QCOMPARE(ReportReader(QString::fromUtf8(undone.out.trimmed())).header().kind,
             QStringLiteral("undo"));
}

// An undo that cannot be: a report of another database (refused, 2), a file that is not a
// report (1). Nothing changes either way.
void TestCli::undoRefusals() {
    BackOffice ran(Schema::Varnel8, varnel8Shop);
    BackOffice other(Schema::Varnel8, varnel8Shop);
    const QString password = writePassword(ran, "any password\n");
    const Ended run = runTool({"run", "--generation", "8", "--settings", saveSettings(ran), "--yes",
                               "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    const QString report = QString::fromUtf8(run.out.trimmed());

    const QString otherIni = saveSettings(other);
    const QByteArray before = everything(other);
    const Ended refused =
        runTool({"undo", report, "--settings", otherIni, "--yes", "--password-file", password});
    QVERIFY2(refused.status == 2, statusText(refused));
    QVERIFY2(refused.err.startsWith(report.toUtf8() + " is the report of another database"),
             refused.err.constData());
    QCOMPARE(refused.err.count('\n'), 1);
    QCOMPARE(everything(other), before);

    const QString notAReport = QDir(other.dir.path()).filePath(QStringLiteral("notes.csv"));
    writeFile(notAReport, "a,b\n");
    const Ended wrong =
        runTool({"undo", notAReport, "--settings", otherIni, "--yes", "--password-file", password});
    QVERIFY2(wrong.status == 1, statusText(wrong));
    QCOMPARE(wrong.err, notAReport.toUtf8() +
                            " is not a change report of this tool (its first line is not "
                            "\"updatetax change report\")\n");
    QCOMPARE(everything(other), before);
}

void TestCli::atTheTerminal_data() {
    QTest::addColumn<QByteArray>("password"); // typed at "Password: ", "\x04" ends the input
    QTest::addColumn<QByteArray>("guard");    // typed at the guard's question
    QTest::addColumn<int>("status");
    QTest::newRow("yes to the guard") << QByteArray("s3cret\n") << QByteArray("y\n") << 0;
    QTest::newRow("Enter at the guard") << QByteArray("s3cret\n") << QByteArray("\n") << 2;
    QTest::newRow("end of input at the password") << QByteArray("\x04") << QByteArray() << 4;
}

// At a terminal: the confirmation and a guard's question are answered there, and the password
// is typed without echo; the terminal echoes again afterwards.
void TestCli::atTheTerminal() {
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, guard);
    QFETCH(int, status);
    BackOffice office(Schema::Varnel8, varnel8Shop);
    office.window->edNewRate->setText(QStringLiteral("6")); // equal rates: the guard asks
    const QString ini = saveSettings(office);
    const QByteArray before = everything(office);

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
    QVERIFY2(err.startsWith(kConfirm + "y\n"), err.constData());
    if (status == 0) {
        QVERIFY2(err.contains("Go on anyway? [y/N] y\nUpdate Completed\n"), err.constData());
        QVERIFY(everything(office) != before);
    } else {
        QCOMPARE(everything(office), before);
    }
    if (status == 2)
        QVERIFY2(err.endsWith("Go on anyway? [y/N] \n"), err.constData());
    if (status == 4)
        QVERIFY2(err.endsWith(kLoginCancelled), err.constData());
}

void TestCli::interrupted_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C at the confirmation") << "confirmation" << SIGINT;
    QTest::newRow("SIGTERM at the password, echo off") << "password" << SIGTERM;
    QTest::newRow("SIGTERM in the middle of the price loop") << "price loop" << SIGTERM;
    QTest::newRow("SIGHUP at the review") << "review" << SIGHUP;
}

// Ctrl-C, SIGTERM or a closed terminal while the command line works, whether or not the
// Firebird engine is loaded by then: nothing saved, the labels as they were, the terminal
// echoing again, a message saying so, and an end by the signal itself so that a shell loop
// stops too.
void TestCli::interrupted() {
    QFETCH(QString, where);
    QFETCH(int, signal);
    QList<QByteArray> shop = varnel8Shop;
    if (where == QLatin1String("price loop")) {
        // Each item takes a while, so that the signal comes while the run goes through them.
        shop << "CREATE TRIGGER slow FOR Mas_Stock BEFORE UPDATE AS DECLARE i INTEGER = 0; "
                "BEGIN WHILE (i < 300000) DO i = i + 1; END";
        for (int i = 0; i < 300; ++i)
            shop << item("S" + QByteArray::number(i), "'T'", "'F'", "'T'", "'T'", "9.95");
    }
    BackOffice office(Schema::Varnel8, shop);
    office.window->chkReview->setChecked(where == QLatin1String("review"));
    const QString ini = saveSettings(office);
    const QByteArray before = everything(office);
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
        QVERIFY2(terminal.waitFor(" of 303 rows"), terminal.seen().constData());
    } else {
        process.write("y\n");
        QVERIFY(stderrShows("Apply? [y/N] "));
    }
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(60000));
    terminal.drain();

    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
    const QByteArray shown = process.readAllStandardError() + terminal.seen();
    QVERIFY2(shown.contains("Interrupted: nothing was saved; the database and the front POS "
                            "labels are as they were."),
             shown.constData());
    QVERIFY(terminal.echoes());
    QCOMPARE(everything(office), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QVERIFY(reportsOf(office).isEmpty());
}

QTEST_MAIN(TestCli)
#include "test_cli.moc"
