#pragma once

#include "common/failure.h"

#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <vector>

// A thin RAII layer over the Firebird client's OO API. Each class owns one interface and
// gives it back (closed, rolled back or detached) when it goes out of scope; every failed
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

// Bytes to be wiped when they go: the password and the parameter block holding it.
class Secret {
  public:
    Secret() = default;
    ~Secret() { wipe(); }
    // A move copies and wipes: a moved-from string may keep its bytes in place.
    Secret(Secret&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const std::string& bytes() const { return bytes_; }
    std::string& bytes() { return bytes_; }
    void wipe();

  private:
    std::string bytes_;
};

// One field of the current row, as the message metadata describes it.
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
// widened, text read as a decimal number (0 when it is none); null gives 0.
double fieldNumber(const Field& field);

class Transaction {
  public:
    Transaction() = default;
    explicit Transaction(Firebird::ITransaction* transaction) : transaction_(transaction) {}
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    // Rolls back what was neither committed nor rolled back.
    ~Transaction();

    void commit();
    void rollback();
    explicit operator bool() const { return transaction_ != nullptr; }
    Firebird::ITransaction* get() const { return transaction_; }

  private:
    Firebird::ITransaction* transaction_ = nullptr;
};

// An open result set and a buffer for its current row.
class Cursor {
  public:
    Cursor() = default;
    Cursor(Firebird::IResultSet* resultSet, Firebird::IMessageMetadata* metadata);
    Cursor(Cursor&& other) noexcept;
    Cursor& operator=(Cursor&& other) noexcept;
    ~Cursor();

    // Reads the next row into the buffer; false at the end.
    bool fetch();
    void close();
    explicit operator bool() const { return resultSet_ != nullptr; }

    unsigned fieldCount() const { return static_cast<unsigned>(columns_.size()); }
    // The output name of a field: its alias, or the column name.
    const std::string& fieldName(unsigned index) const { return columns_[index].name; }
    Field field(unsigned index) const;

  private:
    struct Column {
        std::string name;
        unsigned type, length, offset, nullOffset;
        int scale;
    };
    Firebird::IResultSet* resultSet_ = nullptr;
    Firebird::IMessageMetadata* metadata_ = nullptr;
    std::vector<Column> columns_;
    std::vector<unsigned char> row_;
};

class Statement {
  public:
    Statement() = default;
    explicit Statement(Firebird::IStatement* statement) : statement_(statement) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    Cursor openCursor(Transaction& transaction);
    // Executes a statement that returns no rows; the number of rows it changed.
    std::uint64_t execute(Transaction& transaction);
    void free();
    explicit operator bool() const { return statement_ != nullptr; }

  private:
    Firebird::IStatement* statement_ = nullptr;
};

// Who answered an attach: a Firebird server over the network or the engine in-process.
enum class Route { Server, Embedded };

class Attachment {
  public:
    Attachment() = default;
    Attachment(Firebird::IAttachment* attachment, Route route)
        : attachment_(attachment), route_(route) {}
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    // Detaches what is still attached; an open transaction is rolled back by the engine.
    ~Attachment();

    // Read committed, record version, waiting at most lockTimeoutSeconds for a row
    // another transaction holds.
    Transaction startTransaction(int lockTimeoutSeconds);
    void execute(Transaction& transaction, const QByteArray& sql, unsigned dialect);
    Statement prepare(Transaction& transaction, const QByteArray& sql, unsigned dialect);
    void detach();

    Route route() const { return route_; }
    explicit operator bool() const { return attachment_ != nullptr; }
    Firebird::IAttachment* get() const { return attachment_; }

  private:
    Firebird::IAttachment* attachment_ = nullptr;
    Route route_ = Route::Embedded;
};

struct Login {
    QByteArray user;
    Secret password;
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
