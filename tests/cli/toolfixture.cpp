/*
 * Runs the command-line tool as a child process on a prepared back office and gives tests its exit
 * status, its output and its reports, with helpers that take the temporary folder and the time out
 * of texts to be compared. runTool covers a whole run in one call: set up by prepare, fed its
 * input, collected in an Ended; onSmallDisk goes through it with unshare as the program. For a run
 * that asks questions, a PseudoTerminal is attached between prepare and the start, then waitFor
 * and type take turns and drain collects the rest. describedRun reads the Update.ini that
 * saveSettings stores, so that comes first.
 */
#include "tests/cli/toolfixture.h"

#include "changes/changeset.h"
#include "changes/report.h"
#include "generations/generation.h"
#include "settings/runquestion.h"
#include "settings/settings.h"
#include "tests/common/testfiles.h"
#include "tests/fixtures/shops.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

const QString kTool = QStringLiteral(UPDATETAX_EXECUTABLE);

const QList<QByteArray> varnel7Shop = shops::twoTaxColumns(Schema::Varnel7);
const QList<QByteArray> varnel8Shop = shops::twoTaxColumns(Schema::Varnel8);

const QList<QByteArray>& shopOf(Schema schema) {
    return schema == Schema::Varnel7 ? varnel7Shop : varnel8Shop;
}

QString generationArgument(Schema schema) {
    return schema == Schema::Varnel7 ? QStringLiteral("7") : QStringLiteral("8");
}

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

QByteArray reportContents(const QString& path) {
    ReportReader report(path);
    const ChangeHeader& h = report.header();
    // The four flags stand together as digits without a separator: tax rate, prices and
    // active-only set, with labels not written, reads 1110.
    QByteArray text = h.kind.toUtf8() + '|' + h.generation.toUtf8() + '|' + h.route.toUtf8() + '|' +
                      h.taxCode + '|' + h.taxColumn + '|' + h.oldRate.text() + '|' +
                      h.newRate.text() + '|' + QByteArray::number(h.updateTaxRate) +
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

QString placeless(QString text, const BackOffice& office) {
    text.replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d{6}")),
                 QStringLiteral("<when>"));
    return text.replace(office.dir.path(), QStringLiteral("<office>"));
}

QByteArray asWritten(const QStringList& windowMessages, const BackOffice& office) {
    QString text;
    // Cuts through the first ": ", which ends the kind that ScriptedPrompts::messages() puts in
    // front; later ones stay. "error: Database connection failed, with message : Login cancelled"
    // thus becomes kLoginCancelled.
    for (const QString& message : windowMessages)
        text += placeless(message.section(QStringLiteral(": "), 1), office) + QLatin1Char('\n');
    return text.toUtf8();
}

void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    // A new session starts without a controlling terminal. QProcess holds one such modifier, so
    // PseudoTerminal::attach replaces this one and has to be called after prepare.
    process.setChildProcessModifier([] { ::setsid(); });
}

Ended runTool(const QStringList& arguments, const QByteArray& input, const QString& program) {
    QProcess process;
    prepare(process, program, arguments);
    process.start();
    // Returned as it is, status -1 and no output, when the program does not start within 30
    // seconds or does not end within 120.
    Ended ended;
    if (!process.waitForStarted(30000))
        return ended;
    process.write(input);
    // The tool meets the end of its input after these bytes, so a read beyond them returns instead
    // of waiting.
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

Ended onSmallDisk(const QString& folder, const QString& lockFolder, const QStringList& arguments,
                  bool fill) {
    // Made before the mount and outside `folder`: a lock folder inside it would be hidden by the
    // new file system.
    QDir().mkpath(lockFolder);
    // dd writes until the disk is full, at most 16 blocks of 4k in 64k, and then fails. The
    // semicolon lets the script go on to the tool all the same.
    const QString filler =
        fill ? QStringLiteral("dd if=/dev/zero of=\"$dir/filler\" bs=4k 2>/dev/null; ") : QString();
    // unshare maps the user to root in a new user namespace, which allows the mount. After shift
    // 2, "$@" holds the tool and its arguments, and exec puts the tool in the shell's place, so
    // the status is the tool's own. If the mount fails, the tool does not run.
    return runTool(QStringList{"-Urm", "sh", "-c",
                               "dir=$1; export FIREBIRD_LOCK=$2; shift 2; mount -t tmpfs -o "
                               "size=64k tmpfs \"$dir\" && { " +
                                   filler + "exec \"$@\"; }",
                               "sh", folder, lockFolder, kTool} +
                       arguments,
                   {}, QStringLiteral("unshare"));
}

bool mountNamespacesAllowed() {
    return runTool({"-Urm", "true"}, {}, QStringLiteral("unshare")).status == 0;
}

QByteArray statusText(const Ended& ended) {
    return "status " + QByteArray::number(ended.status) + ", stderr:\n" + ended.err;
}

const QByteArray kConfirm = "Are you sure you want to proceed the update ? [y/N] ";

QByteArray describedRun(const BackOffice& office) {
    const Generation& generation =
        office.schema == Schema::Varnel7 ? varnel7Generation() : varnel8Generation();
    const QString ini = QDir(office.appFolder).filePath(QStringLiteral("Update.ini"));
    const QString question =
        runQuestion(generation.title, LoadSettings(ini, generation.section, generation.defaults));
    // Drops the first two lines of the question and keeps the rest: of "a\nb\nc\nd" there remains
    // "c\nd".
    return placeless(question.section(QLatin1Char('\n'), 2), office).toUtf8() + '\n';
}

const QByteArray kNothingSaved =
    "Nothing is saved yet: y saves these changes, N leaves the database and the front POS labels "
    "as they were. Until you answer, the database stays locked for other users' changes to these "
    "rows.\n";
const QByteArray kLoginCancelled = "Database connection failed, with message : Login cancelled\n";

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the test process from taking this terminal as its own, and O_CLOEXEC keeps
    // the descriptor out of the programs it starts.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        qFatal("no pseudo-terminal");
    slaveName_ = ::ptsname(master_);
    // Kept open so the terminal lives between the tool's opening and closing it, and so that
    // its settings can be read afterwards.
    slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
}

void PseudoTerminal::attach(QProcess& process) {
    const std::string name = slaveName_;
    // Runs in the child before the tool is executed. setsid comes first because only a session
    // leader can take a controlling terminal. The terminal stays reachable as /dev/tty after fd is
    // closed.
    process.setChildProcessModifier([name] {
        ::setsid();
        const int fd = ::open(name.c_str(), O_RDWR);
        if (fd >= 0) {
            ::ioctl(fd, TIOCSCTTY, 0);
            ::close(fd);
        }
    });
}

bool PseudoTerminal::waitFor(const QByteArray& text, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Searches from the end of the last match, so a prompt expected twice has to appear twice.
    // With "A? A? " seen, two waits for "A? " move mark_ to 3 and then 6; a timeout leaves it
    // alone.
    while (!seen_.mid(mark_).contains(text)) {
        if (timer.elapsed() > milliseconds)
            return false;
        pollfd fd{master_, POLLIN, 0};
        // Waits in slices of 100 ms so that the time limit is checked even when nothing arrives.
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

void PseudoTerminal::type(const QByteArray& keys) {
    QCOMPARE(::write(master_, keys.constData(), keys.size()), keys.size());
}

void PseudoTerminal::drain() {
    pollfd fd{master_, POLLIN, 0};
    char buffer[512];
    // Stops after 50 ms of silence. mark_ stays put, so waitFor can still find what is read here.
    while (::poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen_.append(buffer, n);
    }
}

bool PseudoTerminal::echoes() const {
    // Both ends share one set of terminal settings, so slave_ shows what the tool set; a failed
    // read counts as no echo.
    termios settings{};
    return ::tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO);
}
