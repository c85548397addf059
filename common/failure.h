#pragma once

#include <QString>

#include <stdexcept>

// A failure the operator is told about, carrying the text they see. Failures travel as
// exceptions up to the event handler's guard (or the command's), where the failure's face
// (runs/failureface.h) chooses the box and the exit status by the failure's type.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const QString& message);

    const QString& message() const { return message_; }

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
