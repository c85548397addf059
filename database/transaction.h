#pragma once

#include "common/failure.h"
#include "common/sqlvalue.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // Executes inside its transaction with the values bound to the '?' parameters in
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
// returns each one it changed), opened while the run holds a selection and a prepared
// statement of the same transaction.
class PreparedSelection {
  public:
    virtual ~PreparedSelection();
    // Closes what was open, opens it inside its transaction with the values bound to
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

// How a transaction sees what others commit while it runs.
enum class Isolation {
    // Each statement sees what was committed when it started: the tests' and the demo's
    // plain work, the start-up check's single read.
    ReadCommitted,
    // The whole transaction sees the database as it was when it started, and writing a row
    // that someone committed since fails instead of overwriting their change: a run's.
    Snapshot,
};

// Long enough for a back-office statement to finish its row, short enough that the
// operator learns at once that someone else holds it.
inline constexpr int kLockTimeoutSeconds = 10;

struct TransactionOptions {
    Isolation isolation = Isolation::ReadCommitted;
    // How long a statement waits for a row another transaction holds before it fails.
    int lockTimeoutSeconds = kLockTimeoutSeconds;
};

// The parameters a transaction starts with, as Firebird takes them (a transaction parameter
// block), for tests to read back: the isolation (read committed with record versions, or
// concurrency), write, and the bounded wait.
std::string transactionParameters(const TransactionOptions& options);

// A statement meant for one row met several: two keys the database takes as one (text keys
// that differ only by trailing blanks, where nothing makes them unique). The message is the
// engine's; the caller knows which key it asked for.
class DatabaseManyRows : public DatabaseError {
  public:
    explicit DatabaseManyRows(const QString& message) : DatabaseError(message) {}
};

// Another transaction stood in the way of a write or a lock: it committed a change to the
// row since this transaction began (Changed), or it still held the row when the wait ran out
// (Held). The message is the engine's.
class DatabaseConflict : public DatabaseError {
  public:
    enum class Kind { Changed, Held };
    DatabaseConflict(Kind kind, const QString& message) : DatabaseError(message), kind_(kind) {}
    Kind kind() const { return kind_; }

    // The same conflict placed where the caller knows it happened: the table, and the key of
    // the row when it was one row (empty when not known).
    DatabaseConflict at(const QString& table, const QString& key = {}) const {
        DatabaseConflict placed = *this;
        placed.table_ = table;
        placed.key_ = key;
        return placed;
    }
    const QString& table() const { return table_; }
    const QString& key() const { return key_; }

  private:
    Kind kind_;
    QString table_;
    QString key_;
};

// One transaction on a connection (Database::begin). It rolls back when it goes, unless it
// was committed. The statements and selections it hands out belong to it: they are the
// caller's to let go of, but they end with it (a selection then reads as ended, a statement
// refuses to execute), so none can run in a transaction that is over. It goes before its
// Database; a disconnect rolls it back and ends it.
class Transaction {
  public:
    Transaction(Transaction&& other) noexcept;
    // Rolls back what this one holds unless it was committed, then takes the other's place.
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Executes the text; returns the number of rows it changed. What is open stays open.
    // Throws DatabaseError (DatabaseConflict when another transaction stood in the way).
    std::uint64_t RunStatement(const QByteArray& statement);

    // Prepares the statement (once per run), the caller's until it lets it go or the
    // transaction ends. Throws DatabaseError.
    std::unique_ptr<PreparedStatement> Prepare(const QByteArray& statement);

    // Opens the selection, readable while statements run until the caller lets it go or the
    // transaction ends (then it reads as ended). Throws DatabaseError.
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

    // Closes every selection and statement still open, then commits. A commit that fails
    // leaves the transaction ended but not rolled back: its answer may only have been lost
    // on the way, and whether the database holds it is not known (the engine drops it with
    // the connection if it never arrived). Throws DatabaseError.
    void commit();
    // Closes what is open and rolls back. Throws DatabaseError.
    void rollback();

    // Neither committed, rolled back, nor ended by a disconnect.
    bool active() const;
    const TransactionOptions& options() const;

    // Tells the database's row observer (Database::setRowObserver) of a row written.
    void observeRow(const QByteArray& rowStatement, const std::vector<SqlValue>& values) const;

    struct State;

  private:
    friend class Database;
    explicit Transaction(std::unique_ptr<State> state);
    void end() noexcept; // rolled back unless it ended
    std::unique_ptr<State> state_;
};
