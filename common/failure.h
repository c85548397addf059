#pragma once

#include <QString>

#include <stdexcept>

// A failure the operator is told about, carrying the text they see. Failures travel as
// exceptions up to the event handler's guard, which shows them in the box they ask for:
// the runs report their database steps in the information box, everything else that
// escapes a handler goes to the error box.
class Failure : public std::runtime_error {
  public:
    enum class Box { Error, Info };

    explicit Failure(const QString& message, Box box = Box::Error);

    const QString& message() const { return message_; }
    Box box() const { return box_; }

  private:
    QString message_;
    Box box_;
};

// What the database layer reports: Firebird's own formatted message.
class DatabaseError : public Failure {
  public:
    explicit DatabaseError(const QString& message) : Failure(message, Box::Error) {}
};

// The two arithmetic failures of the price figures, with the platform's wording.
inline const char* const kInvalidFloatingPointOperation = "Invalid floating point operation";
inline const char* const kFloatingPointDivisionByZero = "Floating point division by zero";
