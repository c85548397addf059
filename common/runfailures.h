#pragma once

#include "common/failure.h"

#include <QString>

// What a run fails with. Each says what happened; how it is shown is the face's business.

// Refused by one of the run's guards; told to the operator. Nothing was written.
class RunRefused : public Failure {
  public:
    explicit RunRefused(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::Refused; }
};

// The repeated-run guard: the tax master already holds the new rate, so there is nothing to
// do (the command line tells it apart from a refusal that needs fixing).
class AlreadyInDatabase : public RunRefused {
  public:
    explicit AlreadyInDatabase(const QString& message) : RunRefused(message) {}
    FailureKind failureKind() const override { return FailureKind::AlreadyDone; }
};

// The operator said No at one of the run's questions: nothing was written, and there is
// nothing more to tell.
class Declined : public Failure {
  public:
    Declined() : Failure(QString()) {}
    FailureKind failureKind() const override { return FailureKind::Declined; }

  protected:
    explicit Declined(const QString& message) : Failure(message) {}
};

// The operator discarded the run in its review; told what that left.
class RunDeclined : public Declined {
  public:
    explicit RunDeclined(const QString& message) : Declined(message) {}
    FailureKind failureKind() const override { return FailureKind::Discarded; }
};

// The run's login may not back the database up, and the operator gave no login that may nor
// chose to go on without a backup: nothing was written.
class BackupNotAllowed : public Failure {
  public:
    explicit BackupNotAllowed(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::InputRefused; }
};

// The run's connection step failed: the login was cancelled or refused, or the database could
// not be opened ("Database connection failed, with message : ...").
class ConnectionFailed : public Failure {
  public:
    explicit ConnectionFailed(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::LoginFailed; }
};

// The server refused the login's password: asked again where the operator can type it.
class PasswordRefused : public ConnectionFailed {
  public:
    explicit PasswordRefused(const QString& message) : ConnectionFailed(message) {}
};

// The database file is not there, as the server holding it reported: the input check the
// run could not make before it connected, told with the check's own message.
class DatabaseNotFound : public Failure {
  public:
    explicit DatabaseNotFound(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::InputRefused; }
};

// One of the run's database steps failed; the message starts with the step's prefix
// ("Selling Price update failed, with message : ...").
class StepFailed : public Failure {
  public:
    explicit StepFailed(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::RunFailed; }
};

// Another program changed a row the run reads or writes since the run began, or held it
// longer than the run waits: everything was rolled back, and the run can be started again.
class ChangedDuringRun : public Failure {
  public:
    explicit ChangedDuringRun(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::RunFailed; }
};

// The commit call failed: whether the database holds the run is not known (the commit may
// have reached it and only its answer got lost). Nothing was put back.
class OutcomeUnknown : public Failure {
  public:
    explicit OutcomeUnknown(const QString& message) : Failure(message) {}
    FailureKind failureKind() const override { return FailureKind::RunFailed; }
};

// The run failed (that failure is nested, and shown in its own box) and the front POS labels
// it had rewritten could not be put back: the failure's message, then why.
class LabelsNotPutBack : public Failure {
  public:
    LabelsNotPutBack(const QString& failure, const QString& why)
        : Failure(failure + QStringLiteral("; varnelpos.ini could not be put back: ") + why) {}
};
