#pragma once

#include "common/failure.h"
#include "common/secret.h"
#include "common/sqlvalue.h"
#include "database/transaction.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The back-office database as the runs see it: one connection, and on it the transactions
// the callers begin (a run's: one snapshot for the whole run); the selections and prepared
// statements belong to their transaction.
// Everything above this speaks statement texts; statements and text values are bytes,
// since the connection's character set is NONE and keys go back byte for byte.

struct ConnectionParams {
    QString databasePath; // the file as the input checks found it, or host:path on a server
    QString user;         // fixed per generation
    int sqlDialect = 3;   // statement dialect
    // Where the local Firebird server listens ("localhost"; tests run one of their own).
    QByteArray localServer = "localhost";
};

// Asks the operator for the password of one connection: the prompt's answer, nothing when
// cancelled.
using PasswordPrompt =
    std::function<std::optional<Secret>(const QString& database, const QString& user)>;

// The password of one connection, owned by the source's owner and left there (the backup
// logs in with it too); null when the operator cancelled.
using PasswordSource = std::function<const Secret*(const QString& database, const QString& user)>;

// The password the operator types once for a run: asked when the connection asks for it,
// then handed to the backup as well, never copied; wiped when the run is done with it.
class RunPassword {
  public:
    explicit RunPassword(PasswordPrompt ask) : ask_(std::move(ask)) {}
    RunPassword(const RunPassword&) = delete;
    RunPassword& operator=(const RunPassword&) = delete;

    // For Database::OpenConnection: the operator's answer the first time, the same after.
    PasswordSource source();
    // The answer; null before it was asked or when the operator cancelled.
    const Secret* password() const { return answer_ ? &*answer_ : nullptr; }
    // The answer was refused: wiped, and asked again when next wanted.
    void forget() {
        answer_.reset();
        asked_ = false;
    }

  private:
    PasswordPrompt ask_;
    std::optional<Secret> answer_;
    bool asked_ = false;
};

// The server of a remote database says there is no such file; the run shows the input
// check's "not found" message for it, as for a missing file of this machine.
class DatabaseMissing : public DatabaseError {
  public:
    explicit DatabaseMissing(const QString& message) : DatabaseError(message) {}
};

// Another program's engine holds the file (the back office left open, or a tool attached to
// it without a server): this process's engine may not open it meanwhile.
class DatabaseInUse : public DatabaseError {
  public:
    explicit DatabaseInUse(const QString& message) : DatabaseError(message) {}
};

// The server refused the user name and password.
class LoginRefused : public DatabaseError {
  public:
    explicit LoginRefused(const QString& message) : DatabaseError(message) {}
};

class Database {
  public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes what is open (rolling back uncommitted work), asks for the password, and
    // attaches as database/internal/connection.h routes it: through the server a remote path
    // names; through the local Firebird server when one serves the file, else with the
    // embedded engine. Throws DatabaseError with the layer's message (DatabaseMissing when
    // a server reports that the file is not there).
    void OpenConnection(const ConnectionParams& params, const PasswordSource& askPassword);

    // Cancels the statement in progress (the next one when none runs), from any thread;
    // it fails with "operation was cancelled". Nothing happens when nothing is connected.
    void cancelOperation();

    // Starts a transaction on the connection (see Transaction). Throws DatabaseError when
    // nothing is connected or the engine refuses.
    Transaction begin(const TransactionOptions& options = {});

    // Rolls back and ends every transaction still running on the connection, then closes
    // it. A no-op when nothing is open. A connection the engine does not let go of
    // within a few seconds (a damaged database) is given up
    // (database/internal/attachmentcontrol.h).
    void Disconnect();

    bool connected() const;

    // What the tests hear of a run on the real road to the database, since nothing else can
    // hear it there; nothing in the tool listens, and unset they cost a test of an empty
    // function. The statement observer is told each statement sent as text, just before it
    // is executed. The row observer is told each row a run writes through its prepared row
    // statement, with the row's values, by the run itself (Transaction::observeRow): the rows
    // travel many to a block, whose text and values say nothing row by row.
    void setStatementObserver(std::function<void(const QByteArray&)> observer);
    using RowObserver =
        std::function<void(const QByteArray& rowStatement, const std::vector<SqlValue>& values)>;
    void setRowObserver(RowObserver observer);

    // How the open connection was made: "server" or "embedded", and the name the client
    // attached (the file's absolute path, after "localhost:" through the server); both
    // empty when not connected.
    QString route() const;
    QString attachedName() const;
    // What identifies this database whatever its path or route: its creation time (to the
    // ten-thousandth of a second) and page size from the attachment's information, as
    // "created 2026-12-15 22:15:02.1234, page size 8192". The same for every attachment of
    // the file, and for a plain copy of the file (which is the same database as created);
    // another database, a restored backup included, was created at another moment. Throws
    // DatabaseError when not connected.
    QString fingerprint() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True once a disconnect gave up waiting for the engine in this process. The engine may
// then never let go, and the program ends without waiting for it to shut down.
bool detachWasAbandoned();

// Creates an empty database file (character set NONE, dialect 3) with the embedded engine
// and leaves it detached. For tests, the demo and the benchmark.
void createDatabaseFile(const QString& path);
