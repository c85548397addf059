/*
 * Wraps the Firebird client's object interfaces in owning C++ objects. A login becomes a parameter
 * block, and attaching with it yields an Attachment, which starts transactions and prepares
 * statements; a statement opens a Cursor, whose rows land in a raw buffer that Field values point
 * into. Calls that can fail report through a Status, which throws Error. A move leaves its source
 * empty and the closing methods do nothing on an empty object, so a destructor has no work left
 * after an explicit close.
 */
#include "backoffice/firebird.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Firebird;

namespace fb {
namespace {

// Fetched once and kept; the static is initialised a single time even when threads race for it.
IMaster* master() {
    static IMaster* const instance = fb_get_master_interface();
    return instance;
}

// Walks a status vector of tagged entries. An entry is a tag and one value, except
// isc_arg_cstring, which carries a length and a pointer and so takes three slots; stepping by two
// there would read the pointer as a tag. The vector {isc_arg_gds, isc_io_error, isc_arg_string,
// text, isc_arg_end} yields {isc_io_error}.
std::vector<intptr_t> errorCodes(const intptr_t* vector) {
    std::vector<intptr_t> codes;
    while (vector[0] != isc_arg_end) {
        if (vector[0] == isc_arg_gds)
            codes.push_back(vector[1]);
        vector += vector[0] == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

// Text and codes are both copied out, because the exception outlives the Status that owns this
// status.
Error errorFrom(IStatus* status) {
    char text[8192];
    master()->getUtilInterface()->formatStatus(text, sizeof text, status);
    QString message = QString::fromLocal8Bit(text);
    while (message.endsWith(QLatin1Char('\n')))
        message.chop(1);
    return Error(message, errorCodes(status->getErrors()));
}

// A status for one call at a time that throws fb::Error when the call failed.
class Status : public BaseStatusWrapper<Status> {
  public:
    Status() : BaseStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // The client's C++ wrappers call this after each call that was given a Status, which is how
    // one Status can serve several calls in a row. A status holding warnings alone lacks
    // STATE_ERRORS and passes.
    static void checkException(Status* wrapper) {
        if (wrapper->dirty && (wrapper->getState() & IStatus::STATE_ERRORS))
            throw errorFrom(wrapper->status);
    }
};

// Builds the tagged byte block that attaching (DPB) or starting a transaction (TPB) expects. The
// adding methods return the object so that calls chain.
class ParameterBlock {
  public:
    explicit ParameterBlock(unsigned kind) {
        Status status;
        builder_ = master()->getUtilInterface()->getXpbBuilder(&status, kind, nullptr, 0);
    }
    ~ParameterBlock() { builder_->dispose(); }
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    ParameterBlock& tag(unsigned char tag) {
        Status status;
        builder_->insertTag(&status, tag);
        return *this;
    }
    ParameterBlock& number(unsigned char tag, int value) {
        Status status;
        builder_->insertInt(&status, tag, value);
        return *this;
    }
    ParameterBlock& text(unsigned char tag, const char* value) {
        Status status;
        builder_->insertString(&status, tag, value);
        return *this;
    }
    // Copied with an explicit length, since the block is binary and may hold zero bytes; the copy
    // outlives the builder.
    std::string bytes() const {
        Status status;
        const auto* buffer = reinterpret_cast<const char*>(builder_->getBuffer(&status));
        return std::string(buffer, builder_->getBufferLength(&status));
    }

  private:
    IXpbBuilder* builder_ = nullptr;
};

// The password goes into the block here, outside the builder, so that every copy of it
// is one this code wipes. It is always there, even empty: the client would otherwise take
// one from the environment.
void fillConnectionBlock(Secret& block, const Login& login, const char* providers) {
    ParameterBlock dpb(IXpbBuilder::DPB);
    dpb.text(isc_dpb_user_name, login.user.constData())
        .text(isc_dpb_lc_ctype, "NONE")
        .number(isc_dpb_sql_dialect, static_cast<int>(login.dialect));
    // Without a list, the choice of provider is left to the client's configuration.
    if (providers)
        dpb.text(isc_dpb_config, providers);
    const std::string& password = login.password.bytes();
    // The length of this item is written as a single byte, so 255 is the most it can express; 256
    // would be stored as 0.
    if (password.size() > 255)
        throw DatabaseError(QStringLiteral("The password is too long"));
    const std::string parameters = dpb.bytes();
    // Room for the exact final size: parameters, tag, length byte and password. Appending then
    // cannot reallocate and leave part of the password in freed memory. With 40 bytes of
    // parameters and a password of 8, that is 50.
    block.bytes().reserve(parameters.size() + 2 + password.size());
    block.bytes().append(parameters);
    block.bytes().push_back(static_cast<char>(isc_dpb_password));
    block.bytes().push_back(static_cast<char>(password.size()));
    block.bytes().append(password);
}

// The provider dispatcher of the client library, given back when done with.
class Dispatcher {
  public:
    Dispatcher() : provider_(master()->getDispatcher()) {}
    ~Dispatcher() { provider_->release(); }
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    IProvider* operator->() const { return provider_; }

  private:
    IProvider* provider_;
};

// The block is wiped when it leaves scope, also when the attach throws. The temporary Dispatcher
// lives until the end of the full expression, so it covers the whole call.
Attachment attach(const QByteArray& name, const Login& login, const char* providers, Route route) {
    Secret block;
    fillConnectionBlock(block, login, providers);
    Status status;
    return Attachment(Dispatcher()->attachDatabase(
                          &status, name.constData(), static_cast<unsigned>(block.bytes().size()),
                          reinterpret_cast<const unsigned char*>(block.bytes().data())),
                      route);
}

// The codes with which a running server says it cannot serve this file at all: no server
// listens, or it cannot open or write the file (no such file where it looks, no access).
bool serverCannotServe(const Error& error) {
    return error.has(isc_network_error) || error.has(isc_io_error) || error.has(isc_no_priv);
}

} // namespace

Error::Error(const QString& message, std::vector<intptr_t> codes)
    : DatabaseError(message), codes_(std::move(codes)) {}

// Searches all codes, not just the first: a status can stack a general error on top of a specific
// one.
bool Error::has(intptr_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // Wiped first, because the assignment below may replace the buffer and free the old one
        // unerased.
        wipe();
        bytes_ = other.bytes_;
        other.wipe();
    }
    return *this;
}

void Secret::wipe() {
    // Unlike memset, explicit_bzero is not optimised away when the buffer is not read again.
    if (!bytes_.empty())
        explicit_bzero(&bytes_[0], bytes_.size());
    bytes_.clear();
}

Transaction::Transaction(Transaction&& other) noexcept
    : transaction_(std::exchange(other.transaction_, nullptr)) {}

// The transaction held so far moves into old, which rolls it back at the end of the block.
// Assigning over an open transaction therefore discards its uncommitted work.
Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        Transaction old(std::move(*this));
        transaction_ = std::exchange(other.transaction_, nullptr);
    }
    return *this;
}

Transaction::~Transaction() {
    try {
        rollback();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor: the engine drops the work with the attachment.
    }
}

// The pointer is cleared after success only. When the commit throws, the transaction is still held
// and can be rolled back, at the latest by the destructor.
void Transaction::commit() {
    if (!transaction_)
        return;
    Status status;
    transaction_->commit(&status);
    // A committed transaction has released its interface.
    transaction_ = nullptr;
}

void Transaction::rollback() {
    if (!transaction_)
        return;
    // Taken out of the member before the call, so a failed rollback is not tried again by the
    // destructor.
    ITransaction* transaction = std::exchange(transaction_, nullptr);
    try {
        Status status;
        transaction->rollback(&status);
    } catch (...) {
        // A successful rollback releases the interface itself; after a failed one the reference is
        // still ours to give back.
        transaction->release();
        throw;
    }
}

// Takes over both interfaces and reads the row layout once, so that field() needs no further calls
// to the client.
Cursor::Cursor(IResultSet* resultSet, IMessageMetadata* metadata)
    : resultSet_(resultSet), metadata_(metadata) {
    Status status;
    const unsigned count = metadata_->getCount(&status);
    for (unsigned index = 0; index < count; ++index) {
        // The lowest bit of an SQL type marks a nullable column. Clearing it leaves the plain
        // constant: 497, a nullable SQL_LONG, becomes 496.
        columns_.push_back(
            {metadata_->getAlias(&status, index), metadata_->getType(&status, index) & ~1u,
             metadata_->getLength(&status, index), metadata_->getOffset(&status, index),
             metadata_->getNullOffset(&status, index), metadata_->getScale(&status, index)});
    }
    row_.assign(metadata_->getMessageLength(&status), 0);
}

Cursor::Cursor(Cursor&& other) noexcept
    : resultSet_(std::exchange(other.resultSet_, nullptr)),
      metadata_(std::exchange(other.metadata_, nullptr)), columns_(std::move(other.columns_)),
      row_(std::move(other.row_)) {}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
    if (this != &other) {
        Cursor old(std::move(*this));
        resultSet_ = std::exchange(other.resultSet_, nullptr);
        metadata_ = std::exchange(other.metadata_, nullptr);
        columns_ = std::move(other.columns_);
        row_ = std::move(other.row_);
    }
    return *this;
}

// The metadata is released here and not in close(), so it goes after the result set whether or not
// the cursor was closed earlier.
Cursor::~Cursor() {
    try {
        close();
    } catch (const DatabaseError&) {
        // Closing in a destructor: the statement's release frees the rest.
    }
    if (metadata_)
        metadata_->release();
}

// Needs an open cursor. Each row overwrites row_, so a Field taken from the previous row no longer
// shows that row's data.
bool Cursor::fetch() {
    Status status;
    return resultSet_->fetchNext(&status, row_.data()) == IStatus::RESULT_OK;
}

void Cursor::close() {
    if (!resultSet_)
        return;
    // Cleared before the call, so the cursor counts as closed even when closing fails.
    IResultSet* resultSet = std::exchange(resultSet_, nullptr);
    try {
        Status status;
        resultSet->close(&status);
    } catch (...) {
        resultSet->release();
        throw;
    }
}

// The name and data pointers lead into columns_ and row_, so use the result before the next fetch
// and while the cursor lives. The index is not checked and must be below fieldCount().
Field Cursor::field(unsigned index) const {
    const Column& column = columns_[index];
    Field field;
    field.name = column.name.c_str();
    field.type = column.type;
    field.scale = column.scale;
    field.length = column.length;
    int16_t nullFlag;
    // Copied bytewise, since the flag sits at an offset in a raw byte buffer and is not an int16_t
    // object to be read through a cast pointer.
    std::memcpy(&nullFlag, row_.data() + column.nullOffset, sizeof nullFlag);
    field.null = nullFlag != 0;
    field.data = row_.data() + column.offset;
    return field;
}

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        Statement old(std::move(*this));
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    try {
        free();
    } catch (const DatabaseError&) {
        // The attachment's end frees what is left.
    }
}

// No input parameters are passed, so the SQL must carry its values as literals. Handing the
// metadata to the call makes rows arrive in the layout that Cursor reads from it.
Cursor Statement::openCursor(Transaction& transaction) {
    Status status;
    IMessageMetadata* metadata = statement_->getOutputMetadata(&status);
    try {
        IResultSet* resultSet =
            statement_->openCursor(&status, transaction.get(), nullptr, nullptr, metadata, 0);
        return Cursor(resultSet, metadata);
    } catch (...) {
        metadata->release();
        throw;
    }
}

// The count is asked for after the statement ran; an UPDATE that matches no row gives 0, not an
// error.
std::uint64_t Statement::execute(Transaction& transaction) {
    Status status;
    statement_->execute(&status, transaction.get(), nullptr, nullptr, nullptr, nullptr);
    return statement_->getAffectedRecords(&status);
}

void Statement::free() {
    if (!statement_)
        return;
    IStatement* statement = std::exchange(statement_, nullptr);
    try {
        Status status;
        statement->free(&status);
    } catch (...) {
        statement->release();
        throw;
    }
}

Attachment::Attachment(Attachment&& other) noexcept
    : attachment_(std::exchange(other.attachment_, nullptr)), route_(other.route_) {}

// An attachment held so far is detached when old leaves scope, and a failure of that detach is
// swallowed by the destructor.
Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        Attachment old(std::move(*this));
        attachment_ = std::exchange(other.attachment_, nullptr);
        route_ = other.route_;
    }
    return *this;
}

Attachment::~Attachment() {
    try {
        detach();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor.
    }
}

// The timeout works together with isc_tpb_wait: without it, waiting for a row held by another
// transaction would have no limit.
Transaction Attachment::startTransaction(int lockTimeoutSeconds) {
    ParameterBlock tpb(IXpbBuilder::TPB);
    tpb.tag(isc_tpb_read_committed)
        .tag(isc_tpb_rec_version)
        .tag(isc_tpb_write)
        .tag(isc_tpb_wait)
        .number(isc_tpb_lock_timeout, lockTimeoutSeconds);
    const std::string block = tpb.bytes();
    Status status;
    return Transaction(
        attachment_->startTransaction(&status, static_cast<unsigned>(block.size()),
                                      reinterpret_cast<const unsigned char*>(block.data())));
}

void Attachment::execute(Transaction& transaction, const QByteArray& sql, unsigned dialect) {
    Status status;
    attachment_->execute(&status, transaction.get(), static_cast<unsigned>(sql.size()),
                         sql.constData(), dialect, nullptr, nullptr, nullptr, nullptr);
}

// Prefetching the metadata spares openCursor a separate round trip to a server when it asks for
// the output columns.
Statement Attachment::prepare(Transaction& transaction, const QByteArray& sql, unsigned dialect) {
    Status status;
    return Statement(attachment_->prepare(&status, transaction.get(),
                                          static_cast<unsigned>(sql.size()), sql.constData(),
                                          dialect, IStatement::PREPARE_PREFETCH_METADATA));
}

void Attachment::detach() {
    if (!attachment_)
        return;
    IAttachment* attachment = std::exchange(attachment_, nullptr);
    try {
        Status status;
        attachment->detach(&status);
    } catch (...) {
        attachment->release();
        throw;
    }
}

// The host prefix sends the client over the network: localhost and /data/shop.fdb become
// localhost:/data/shop.fdb.
Attachment attachThroughServer(const QByteArray& path, const Login& login,
                               const char* serverAddress) {
    return attach(QByteArray(serverAddress) + ':' + path, login, nullptr, Route::Server);
}

// Naming the engine as the only provider keeps the client from trying a server.
Attachment attachEmbedded(const QByteArray& path, const Login& login) {
    return attach(path, login, "Providers=Engine12", Route::Embedded);
}

// With the network provider alone, the string cannot be opened as a local file.
Attachment attachRemote(const QByteArray& connectionString, const Login& login) {
    return attach(connectionString, login, "Providers=Remote", Route::Server);
}

// With no server listening, the network error leads to the embedded attach, and if that fails too,
// its error is the one the caller sees. Errors outside serverCannotServe are rethrown unchanged.
Attachment attachLocal(const QByteArray& path, const Login& login, const char* serverAddress) {
    try {
        return attachThroughServer(path, login, serverAddress);
    } catch (const Error& error) {
        if (!serverCannotServe(error))
            throw;
    }
    return attachEmbedded(path, login);
}

void createDatabase(const QByteArray& path) {
    ParameterBlock dpb(IXpbBuilder::DPB);
    // No password item is needed: the embedded engine takes the user name without checking one.
    dpb.text(isc_dpb_user_name, "SYSDBA")
        .text(isc_dpb_lc_ctype, "NONE")
        .text(isc_dpb_set_db_charset, "NONE")
        .number(isc_dpb_sql_dialect, 3)
        .text(isc_dpb_config, "Providers=Engine12");
    const std::string block = dpb.bytes();
    Status status;
    IAttachment* created =
        Dispatcher()->createDatabase(&status, path.constData(), static_cast<unsigned>(block.size()),
                                     reinterpret_cast<const unsigned char*>(block.data()));
    // Detached explicitly, because the destructor would swallow a failure that is thrown here.
    Attachment(created, Route::Embedded).detach();
}

} // namespace fb
