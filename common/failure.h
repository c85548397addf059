#pragma once

#include <QString>

#include <stdexcept>

// What went wrong, as far as the operator's face of it goes (runs/failureface.h turns each into
// its box and exit status). Each failure names its own kind, so that no list of types has to be
// tried in the right order.
enum class FailureKind {
    Unexpected,   // anything the run did not foresee: an error box
    RunFailed,    // a step of the run failed and was rolled back, or its outcome is unknown
    Refused,      // a guard refused the run before it wrote anything
    AlreadyDone,  // the change is in the database already
    Declined,     // No at a question: nothing more to tell
    Discarded,    // discarded in the review: told what that left
    LoginFailed,  // the database could not be opened
    InputRefused, // what was given cannot be used (a file missing on the server, no backup)
};

// A failure the operator is told about, carrying the text they see. Failures travel as
// exceptions up to the event handler's guard (or the command's), where the failure's face
// chooses the box and the exit status by the failure's kind.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const QString& message);

    const QString& message() const { return message_; }
    virtual FailureKind failureKind() const { return FailureKind::Unexpected; }

  private:
    QString message_;
};

// What the database layer reports: Firebird's own formatted message.
class DatabaseError : public Failure {
  public:
    explicit DatabaseError(const QString& message) : Failure(message) {}
};

// The two arithmetic failures of the price figures, with the platform's wording.
inline const char* const kInvalidFloatingPointOperation = "Invalid floating point operation";
inline const char* const kFloatingPointDivisionByZero = "Floating point division by zero";
