#pragma once

#include "common/failure.h"
#include "common/secret.h"
#include "common/sqlvalue.h"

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

// The back-office database as the runs see it: one connection and one transaction for the
// whole run; the selections and prepared statements it opens belong to their callers.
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

// A selection of the run itself (told to the statement observer, its rows counted for the
// progress bar) or one the run reads for its own checks and records (neither).
enum class Reading { Run, Quiet };

// An open selection, read as a stream. Fields are found by name ignoring case.
class Selection {
  public:
    virtual ~Selection();
    virtual bool eof() const = 0;
    // SELECT COUNT(*) over the same selection, read once when it was opened.
    virtual int rowCount() const = 0;
    // CHAR right-trimmed of its padding, numbers in their decimal text; null gives "".
    virtual QByteArray text(const char* field) const = 0;
    // The double nearest to a NUMERIC's decimal value, DOUBLE as stored, a text that holds a
    // decimal number read as one (a text that holds none is an error naming the field);
    // null gives 0.
    virtual double number(const char* field) const = 0;
    virtual bool isNull(const char* field) const = 0;
    virtual void next() = 0;
};

// A statement prepared once and executed many times with bound values: the
// runs' per-row statements and the undo's guarded writes.
class PreparedStatement {
  public:
    virtual ~PreparedStatement();
    // Executes inside the run's transaction with the values bound to the '?' parameters in
    // order (see SqlValue for how each is stored); returns the number of rows it changed.
    // When the statement ends in RETURNING, the row it returned stays readable until the
    // next execute: all null when no row was changed. A value the column cannot take fails
    // with the message the literal would have failed with. Throws DatabaseError.
    virtual std::uint64_t execute(const std::vector<SqlValue>& values) = 0;
    // A field of the returned row by position, exactly as stored (as Selection::text);
    // returnedNull tells a null from an empty text. Throws DatabaseError before the first
    // execute or past the last field.
    virtual QByteArray returned(unsigned index) const = 0;
    virtual bool returnedNull(unsigned index) const = 0;
};

// A selectable statement prepared once and opened many times with bound values, its rows
// read one after the other: the runs' batched writes (a block that writes many rows and
// returns each one it changed). Owned by its caller, apart from the two queries, so that it
// can be opened while they hold a selection and a prepared statement; it goes before the
// connection does.
class PreparedSelection {
  public:
    virtual ~PreparedSelection();
    // Closes what was open, opens it inside the run's transaction with the values bound to
    // the '?' parameters in order (as PreparedStatement::execute binds them) and reads its
    // first row. Throws DatabaseError (as does next()).
    virtual void open(const std::vector<SqlValue>& values) = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // A field of the current row by position, exactly as stored (as Selection::text);
    // isNull tells a null from an empty text. Throws DatabaseError with no current row.
    virtual QByteArray text(unsigned index) const = 0;
    virtual bool isNull(unsigned index) const = 0;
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

    // Executes the text inside the run's transaction (started on first use); returns the
    // number of rows it changed. What is open stays open. Throws DatabaseError.
    std::uint64_t RunStatement(const QByteArray& statement);

    // Prepares the statement (once per run). It is the caller's, usable until the caller
    // lets it go or the run's transaction ends. Throws DatabaseError.
    std::unique_ptr<PreparedStatement> Prepare(const QByteArray& statement);

    // Opens the selection. It is the caller's, readable while statements run, until the
    // caller lets it go or the run's transaction ends (then it reads as ended). Throws
    // DatabaseError.
    std::unique_ptr<Selection> OpenSelection(const QByteArray& statement,
                                             Reading reading = Reading::Run);

    // Prepares a selectable statement of its own (see PreparedSelection). Throws
    // DatabaseError.
    std::unique_ptr<PreparedSelection> PrepareSelection(const QByteArray& statement);

    // Prepares the statement without executing it and tells how a declaration spells the
    // type of each of its '?' parameters as the statement describes it, where the type is a
    // number ("NUMERIC(18,4)", "DOUBLE PRECISION", ...; see fb::numberDeclaration); empty
    // for any other. Throws DatabaseError as Prepare would.
    QByteArrayList parameterTypes(const QByteArray& statement);

    // Closes every selection and prepared statement still open, and commits the run's
    // transaction / rolls it back.
    void commit();
    void rollback();

    // Closes what is open, then the connection; uncommitted work is rolled
    // back. A no-op when nothing is open. A connection the engine does not let go of
    // within a few seconds (a damaged database) is given up
    // (database/internal/attachmentcontrol.h).
    void Disconnect();

    bool connected() const;

    // What the tests hear of a run on the real road to the database, since nothing else can
    // hear it there; nothing in the tool listens, and unset they cost a test of an empty
    // function. The statement observer is told each statement sent as text, just before it
    // is executed. The row observer is told each row a run writes through its prepared row
    // statement, with the row's values, by the run itself (observeRow): the rows travel many
    // to a block, whose text and values say nothing row by row.
    void setStatementObserver(std::function<void(const QByteArray&)> observer);
    using RowObserver =
        std::function<void(const QByteArray& rowStatement, const std::vector<SqlValue>& values)>;
    void setRowObserver(RowObserver observer);
    void observeRow(const QByteArray& rowStatement, const std::vector<SqlValue>& values) const;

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

// The parameters the run's transaction starts with, as Firebird takes them (a transaction
// parameter block), for tests to read back: read committed, record version, write, and a
// wait of at most 10 seconds for a row another transaction holds.
std::string runTransactionParameters();

// True once a disconnect gave up waiting for the engine in this process. The engine may
// then never let go, and the program ends without waiting for it to shut down.
bool detachWasAbandoned();

// Creates an empty database file (character set NONE, dialect 3) with the embedded engine
// and leaves it detached. For tests, the demo and the benchmark.
void createDatabaseFile(const QString& path);
