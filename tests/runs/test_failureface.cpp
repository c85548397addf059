// The one face of every failure, for the window and the command line alike: the text the
// operator reads, the box it comes in, and the exit status a script gets.
#include "backup/backup.h"
#include "common/interrupt.h"
#include "database/database.h"
#include "runs/failureface.h"
#include "tests/common/scriptedprompts.h"

#include <QtTest>

#include <exception>
#include <stdexcept>

// Checks how an exception becomes what the operator reads and the status a script gets. Each table
// row carries an exception as a std::exception_ptr, which keeps its exact type, beside the message
// and status expected for it. The test rethrows it, hands it to failureFace, lets tell show the
// resulting face to ScriptedPrompts and compares what was recorded.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A run's failure after which the labels could not be put back, as the run frame throws it.
template <typename Cause> std::exception_ptr labelsNotPutBack(const Cause& cause) {
    // Two levels are needed: std::throw_with_nested takes up the exception being handled, so the
    // cause must be in flight when LabelsNotPutBack is thrown. The outer catch then captures both
    // as one pointer.
    try {
        try {
            throw cause;
        } catch (...) {
            std::throw_with_nested(LabelsNotPutBack(
                failureMessage(cause), QStringLiteral("the file could not be replaced")));
        }
    } catch (...) {
        return std::current_exception();
    }
    // Not reached: the inner try always throws and the outer catch returns.
    return {};
}

const QString kInterrupted = QStringLiteral(
    "The update was interrupted by a request to end the program; nothing was changed");

} // namespace

class TestFailureFace : public QObject {
    Q_OBJECT
  private slots:
    void eachFailureHasOneFace_data();
    void eachFailureHasOneFace();
};

void TestFailureFace::eachFailureHasOneFace_data() {
    QTest::addColumn<std::exception_ptr>("failure");
    // Each entry is the box's kind, a colon and the text; an empty list means that nothing was
    // shown.
    QTest::addColumn<QStringList>("shown"); // as ScriptedPrompts records it
    QTest::addColumn<int>("exitStatus");

    // Taking the status as int matches the column's type, which QTest requires of every value
    // streamed into a row.
    const auto row = [](const char* name, std::exception_ptr failure, const QStringList& shown,
                        int status) { QTest::newRow(name) << failure << shown << status; };
    row("refused by a guard", std::make_exception_ptr(RunRefused("SR is at 0 %")),
        {"info: SR is at 0 %"}, kDeclined);
    // Shown in the same kind of box as the refusal above; only the exit status tells a script the
    // two apart.
    row("the change already in the database",
        std::make_exception_ptr(AlreadyInDatabase("SR is at 0 %, the new rate")),
        {"info: SR is at 0 %, the new rate"}, kAlreadyDone);
    // No box follows the operator's own No, yet the status still reports that the run was
    // declined.
    row("No at a question", std::make_exception_ptr(Declined()), {}, kDeclined);
    row("discarded in the review",
        std::make_exception_ptr(RunDeclined("The update was discarded: as they were.")),
        {"info: The update was discarded: as they were."}, kDeclined);
    row("login cancelled or refused",
        std::make_exception_ptr(ConnectionFailed("Database connection failed, with message : x")),
        {"info: Database connection failed, with message : x"}, kLoginFailed);
    row("file missing on the server",
        std::make_exception_ptr(DatabaseNotFound("Varnel database not found")),
        {"info: Varnel database not found"}, kInputRefused);
    row("a database step of the run",
        std::make_exception_ptr(StepFailed("Selling Price update failed, with message : x")),
        {"info: Selling Price update failed, with message : x"}, kRunFailed);
    row("the commit, its outcome unknown",
        std::make_exception_ptr(OutcomeUnknown("The update could not be committed: x")),
        {"info: The update could not be committed: x"}, kRunFailed);
    row("the backup", std::make_exception_ptr(BackupFailed("Cannot create the backup folder b")),
        {"info: Cannot create the backup folder b"}, kRunFailed);
    row("interrupted", std::make_exception_ptr(interrupt::Interrupted()), {"info: " + kInterrupted},
        kRunFailed);
    // An error box's text gains a full stop, "x" becoming "x."; the info rows keep theirs
    // unchanged.
    row("any other failure, with the error box's stop",
        std::make_exception_ptr(Failure("Unable to write to x")), {"error: Unable to write to x."},
        kRunFailed);
    row("the database layer's own message",
        std::make_exception_ptr(DatabaseError("lock conflict on no wait transaction")),
        {"error: lock conflict on no wait transaction."}, kRunFailed);
    row("not a failure at all", std::make_exception_ptr(std::runtime_error("bad_alloc")),
        {"error: bad_alloc."}, kRunFailed);
    row("labels not put back after a failure",
        labelsNotPutBack(Failure("The change report could not be written to r")),
        {"error: The change report could not be written to r; varnelpos.ini could not be put "
         "back: the file could not be replaced."},
        kRunFailed);
    // The cause decides the box: a nested Interrupted stays an info without an added stop, where
    // the nested Failure above gives an error.
    row("labels not put back after an interruption", labelsNotPutBack(interrupt::Interrupted()),
        {"info: " + kInterrupted +
         "; varnelpos.ini could not be put back: the file could not be replaced"},
        kRunFailed);
}

void TestFailureFace::eachFailureHasOneFace() {
    QFETCH(std::exception_ptr, failure);
    QFETCH(QStringList, shown);
    QFETCH(int, exitStatus);
    FailureFace face;
    try {
        // Catching by reference keeps the derived type and any nested cause; a copy into
        // std::exception would lose both.
        std::rethrow_exception(failure);
    } catch (const std::exception& caught) {
        face = failureFace(caught);
    }
    ScriptedPrompts prompts;
    tell(prompts, face);
    // The whole list is compared, so a second box would fail the row too.
    QCOMPARE(prompts.messages(), shown);
    QCOMPARE(int(face.exitStatus), exitStatus);
}

QTEST_GUILESS_MAIN(TestFailureFace)
#include "test_failureface.moc"
