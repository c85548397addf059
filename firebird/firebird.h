#pragma once

#include "common/failure.h"
#include "common/secret.h"
#include "common/sqlvalue.h"

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A thin RAII layer over the Firebird client's OO API. Each class owns its interfaces and
// gives them back (closed, rolled back or detached) when it goes out of scope; every failed
// call throws fb::Error with Firebird's formatted message. Texts are bytes throughout: the
// connection's character set is NONE.
namespace fb {

// A failed Firebird call: the status as IUtil::formatStatus writes it (one line per status
// entry, joined by a single newline, continuation lines starting with "-"), and its codes.
class Error : public DatabaseError {
  public:
    Error(const QString& message, std::vector<intptr_t> codes);
    bool has(intptr_t code) const;

  private:
    std::vector<intptr_t> codes_;
};

// How an interface's life ends when its handle lets it go: by the call that ends it where
// it has one (a result set is closed, a statement freed, a transaction rolled back, an
// attachment detached), which gives the interface back itself when it succeeds; by a plain
// release otherwise, and after a failed call.
template <typename Interface> struct Ending {
    static void end(Interface* interface) { interface->release(); }
};
template <> struct Ending<Firebird::IResultSet> {
    static void end(Firebird::IResultSet* resultSet);
};
template <> struct Ending<Firebird::IStatement> {
    static void end(Firebird::IStatement* statement);
};
template <> struct Ending<Firebird::ITransaction> {
    static void end(Firebird::ITransaction* transaction);
};
template <> struct Ending<Firebird::IAttachment> {
    static void end(Firebird::IAttachment* attachment);
};

// The one owner of a Firebird interface: ends it (see Ending) when the handle goes or takes
// another, saying nothing of a failure there, since nothing can be told from a destructor
// and the engine drops what is left with the attachment. A call that ends the interface
// and must report its failure goes through finish(), which takes the interface out of the
// handle first, so that nothing is released twice.
template <typename Interface> class Handle {
  public:
    Handle() = default;
    explicit Handle(Interface* interface) : interface_(interface) {}
    Handle(Handle&& other) noexcept : interface_(std::exchange(other.interface_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.interface_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    Interface* get() const { return interface_; }
    Interface* operator->() const { return interface_; }
    explicit operator bool() const { return interface_ != nullptr; }
    Interface* take() { return std::exchange(interface_, nullptr); }
    void reset(Interface* interface = nullptr) noexcept {
        if (Interface* old = std::exchange(interface_, interface)) {
            try {
                Ending<Interface>::end(old);
            } catch (const DatabaseError&) {
                // Given back by the failed call's own cleanup; nothing to tell from here.
            }
        }
    }

  private:
    Interface* interface_ = nullptr;
};

// Runs a call that ends the interface's life and gives it back when it succeeds (commit,
// rollback, close, free, detach); when it fails, the interface is released here and the
// failure goes on. Either way the handle is empty afterwards. Nothing happens to an empty
// handle.
template <typename Interface, typename Call> void finish(Handle<Interface>& handle, Call call) {
    if (!handle)
        return;
    Interface* interface = handle.take();
    try {
        call(interface);
    } catch (...) {
        interface->release();
        throw;
    }
}

// One field of a row message, as the message metadata describes it.
struct Field {
    const char* name = "";
    unsigned type = 0; // SQL_TEXT, SQL_VARYING, SQL_LONG, ... (without the nullable bit)
    int scale = 0;
    bool null = true;
    const unsigned char* data = nullptr;
    unsigned length = 0;
};

// CHAR right-trimmed of its padding, VARCHAR as stored, integers and scaled NUMERICs in
// decimal with all their scale digits ("10.6000"), DOUBLE and FLOAT in the shortest text
// that reads back to the same value; null gives empty text.
QByteArray fieldText(const Field& field);
// A scaled NUMERIC as the double nearest to its decimal value, DOUBLE as stored, FLOAT
// widened, text read as a decimal number (a text that holds none is an error naming the
// field); null gives 0.
double fieldNumber(const Field& field);

// A row message laid out as its metadata says, and a buffer for it.
class Row {
  public:
    Row() = default;
    explicit Row(Firebird::IMessageMetadata* metadata);

    unsigned fieldCount() const { return static_cast<unsigned>(columns_.size()); }
    // The output name of a field: its alias, or the column name.
    const std::string& fieldName(unsigned index) const { return columns_[index].name; }
    Field field(unsigned index) const;
    unsigned char* buffer() { return buffer_.data(); }

  private:
    struct Column {
        std::string name;
        unsigned type, length, offset, nullOffset;
        int scale;
    };
    std::vector<Column> columns_;
    std::vector<unsigned char> buffer_;
};

// The values of one execution laid out in an input message whose metadata follows them (a
// value goes as its own type: a number as the literal of its text would be typed). The
// metadata of each layout seen is kept for the next execution of the same statement.
class Parameters {
  public:
    Parameters() = default;
    // `described` is the statement's own input metadata: the types the values go into.
    explicit Parameters(Firebird::IMessageMetadata* described);

    void bind(const std::vector<SqlValue>& values);
    Firebird::IMessageMetadata* metadata() const { return current_; }
    unsigned char* buffer() { return buffer_.data(); }

  private:
    struct Slot; // one value as the message carries it
    Firebird::IMessageMetadata* layout(const std::vector<Slot>& entries);

    std::vector<unsigned> targetTypes_;   // the described type of each parameter
    std::vector<unsigned> targetLengths_; // and its length in bytes
    std::unordered_map<std::string, Handle<Firebird::IMessageMetadata>> layouts_;
    static constexpr std::size_t kCachedFieldLimit = 4096;
    std::size_t cachedFields_ = 0;
    Firebird::IMessageMetadata* current_ = nullptr;
    std::vector<unsigned char> buffer_;
};

// How a declaration spells the type of one field of a message, for the numbers: "SMALLINT",
// "INTEGER", "BIGINT", "NUMERIC(4|9|18,scale)" (the precision that gives the same storage),
// "FLOAT", "DOUBLE PRECISION"; empty for any other type.
QByteArray numberDeclaration(Firebird::IMessageMetadata* metadata, unsigned index);

// How a number text reads as a literal of a dialect 3 statement: digits without an exponent
// are an exact numeric of that many decimals, digits with an exponent an approximate one
// (a DOUBLE PRECISION). Throws DatabaseError when the text is no number or too long for a
// literal.
struct Literal {
    bool exact = true;
    std::int64_t digits = 0; // exact: the value times 10^decimals
    int decimals = 0;
    double approximate = 0; // the double Firebird makes of the text
};
Literal readLiteral(const QByteArray& text);
// The double a value read back from a DOUBLE column writes back as (the shortest text reads
// back to its double, negative zero included); throws DatabaseError for a text that is no
// number.
double readStoredDouble(const QByteArray& text);

// How a transaction sees the commits of others: each statement what was committed when it
// started (read committed, record version), or the whole transaction the database as it was
// when it started (concurrency).
enum class Isolation { ReadCommitted, Concurrency };

// The parameters of a transaction: the isolation, write, waiting at most lockTimeoutSeconds
// for a row another transaction holds.
std::string transactionParameters(int lockTimeoutSeconds,
                                  Isolation isolation = Isolation::ReadCommitted);

// Rolled back when it goes neither committed nor rolled back.
class Transaction {
  public:
    Transaction() = default;
    explicit Transaction(Firebird::ITransaction* transaction) : transaction_(transaction) {}

    void commit();
    void rollback();
    explicit operator bool() const { return static_cast<bool>(transaction_); }
    Firebird::ITransaction* get() const { return transaction_.get(); }

  private:
    Handle<Firebird::ITransaction> transaction_;
};

// An open result set and its current row; closed when it goes.
class Cursor {
  public:
    Cursor() = default;
    // Takes both; given back even when the row layout cannot be read.
    Cursor(Firebird::IResultSet* resultSet, Firebird::IMessageMetadata* metadata);

    // Reads the next row into the buffer; false at the end.
    bool fetch();
    void close();
    explicit operator bool() const { return static_cast<bool>(resultSet_); }

    unsigned fieldCount() const { return row_.fieldCount(); }
    const std::string& fieldName(unsigned index) const { return row_.fieldName(index); }
    Field field(unsigned index) const { return row_.field(index); }

  private:
    // The result set goes before its metadata.
    Handle<Firebird::IMessageMetadata> metadata_;
    Handle<Firebird::IResultSet> resultSet_;
    Row row_;
};

// A prepared statement; freed when it goes.
class Statement {
  public:
    Statement() = default;
    explicit Statement(Firebird::IStatement* statement) : statement_(statement) {}

    Cursor openCursor(Transaction& transaction);
    // Opens the statement's rows with an input message.
    Cursor openCursor(Transaction& transaction, Parameters& input);
    // Executes a statement that returns no rows; the number of rows it changed.
    std::uint64_t execute(Transaction& transaction);
    // Executes with an input message and, for a statement that returns one row (RETURNING),
    // an output message; the number of rows it changed.
    std::uint64_t execute(Transaction& transaction, Parameters& input,
                          Firebird::IMessageMetadata* output, unsigned char* outputBuffer);
    Firebird::IMessageMetadata* inputMetadata();
    Firebird::IMessageMetadata* outputMetadata();
    void free();
    explicit operator bool() const { return static_cast<bool>(statement_); }

  private:
    Handle<Firebird::IStatement> statement_;
};

// Who answered an attach: a Firebird server over the network or the engine in-process.
enum class Route { Server, Embedded };

// Detached when it goes; an open transaction is rolled back by the engine.
class Attachment {
  public:
    Attachment() = default;
    Attachment(Firebird::IAttachment* attachment, Route route, QByteArray name = {})
        : attachment_(attachment), route_(route), name_(std::move(name)) {}

    // Waiting at most lockTimeoutSeconds for a row another transaction holds, read committed
    // unless told otherwise (transactionParameters).
    Transaction startTransaction(int lockTimeoutSeconds,
                                 Isolation isolation = Isolation::ReadCommitted);
    void execute(Transaction& transaction, const QByteArray& sql, unsigned dialect);
    Statement prepare(Transaction& transaction, const QByteArray& sql, unsigned dialect);
    // The database's answer to information items (IAttachment::getInfo).
    std::string info(const std::vector<unsigned char>& items);
    void detach();

    Route route() const { return route_; }
    // The name the client attached: the file's path, after the server's address when a
    // server answered.
    const QByteArray& name() const { return name_; }
    explicit operator bool() const { return static_cast<bool>(attachment_); }
    Firebird::IAttachment* get() const { return attachment_.get(); }

  private:
    Handle<Firebird::IAttachment> attachment_;
    Route route_ = Route::Embedded;
    QByteArray name_;
};

struct Login {
    QByteArray user;
    // The operator's password, owned by whoever asked for it; none goes as an empty one.
    const Secret* password = nullptr;
    unsigned dialect = 3;
};

// The address of the local Firebird server as the client writes it before the path.
inline const char* const kLocalServer = "localhost";

// Opens a database file of this machine: through the Firebird server at serverAddress when
// one runs and can open the file, else with the embedded engine. A login the server
// refuses is reported, never retried embedded. The path is the file's absolute path as the
// file system spells it.
Attachment attachLocal(const QByteArray& path, const Login& login,
                       const char* serverAddress = kLocalServer);
Attachment attachThroughServer(const QByteArray& path, const Login& login,
                               const char* serverAddress = kLocalServer);
Attachment attachEmbedded(const QByteArray& path, const Login& login);
// A database on a server named in the connection string (host:path, host/port:path,
// inet://host:port/path), through the network client only.
Attachment attachRemote(const QByteArray& connectionString, const Login& login);

// A new database file (character set NONE, dialect 3, default page size), created by the
// embedded engine and detached.
void createDatabase(const QByteArray& path);

} // namespace fb
