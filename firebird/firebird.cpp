/*
 * Connects to Firebird databases and runs transactions, statements and cursors on them. A Login
 * becomes a parameter block, attach() turns it into an Attachment, and that starts a Transaction
 * and prepares a Statement, whose Cursor fetches each row into the buffer its Row has laid out.
 * Interfaces sit in a Handle and end in one of two ways: an explicit commit, close, free or detach
 * reports its failure through finish(), while a handle that merely goes out of scope swallows it.
 * Work therefore has to be committed explicitly, since a transaction that is dropped is rolled
 * back.
 */
#include "firebird/firebird.h"

#include "firebird/firebirdstatus.h"
#include "firebird/parameterblock.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Firebird;

namespace fb {

// Fetched on the first call and kept for the life of the process. The master interface is not
// reference counted, so it needs no Handle.
IMaster* master() {
    static IMaster* const instance = fb_get_master_interface();
    return instance;
}

namespace {

// The status vector is a run of tagged entries ended by isc_arg_end. For example gds, A, string,
// p, gds, B, end gives the codes A and B; the texts between them are skipped.
std::vector<intptr_t> errorCodes(const intptr_t* vector) {
    std::vector<intptr_t> codes;
    while (vector[0] != isc_arg_end) {
        if (vector[0] == isc_arg_gds)
            codes.push_back(vector[1]);
        // A counted string takes three elements (tag, length, pointer) and other entries two. A
        // wrong step would read a pointer or a length as the next tag.
        vector += vector[0] == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

// The user, the connection's character set and dialect, the providers when given, and the
// password last.
Secret connectionBlock(const Login& login, const char* providers) {
    ParameterBlock dpb(IXpbBuilder::DPB);
    dpb.text(isc_dpb_user_name, login.user.constData())
        .text(isc_dpb_lc_ctype, "NONE")
        .number(isc_dpb_sql_dialect, static_cast<int>(login.dialect));
    // Without providers the client's own configuration decides which of them are tried.
    if (providers)
        dpb.text(isc_dpb_config, providers);
    return dpb.withPassword(isc_dpb_password, login.password);
}

// The provider dispatcher of the client library, given back when done with.
Handle<IProvider> dispatcher() {
    return Handle<IProvider>(master()->getDispatcher());
}

Attachment attach(const QByteArray& name, const Login& login, const char* providers, Route route) {
    const Secret block = connectionBlock(login, providers);
    Status status;
    // The temporary dispatcher handle lives until the end of this full expression, so the provider
    // is held throughout the attach call.
    return Attachment(dispatcher()->attachDatabase(
                          &status, name.constData(), static_cast<unsigned>(block.bytes().size()),
                          reinterpret_cast<const unsigned char*>(block.bytes().data())),
                      route, name);
}

// The codes with which a running server says it cannot serve this file at all: no server
// listens, or it cannot open or write the file (no such file where it looks, no access).
bool serverCannotServe(const Error& error) {
    return error.has(isc_network_error) || error.has(isc_io_error) || error.has(isc_no_priv);
}

} // namespace

// Carries the failure in two forms: the text for people, limited to what the buffer holds, and the
// codes for has(), so that callers such as attachLocal decide by code and not by wording.
void throwStatus(IStatus* status) {
    char text[8192];
    master()->getUtilInterface()->formatStatus(text, sizeof text, status);
    QString message = QString::fromLocal8Bit(text);
    while (message.endsWith(QLatin1Char('\n')))
        message.chop(1);
    throw Error(message, errorCodes(status->getErrors()));
}

Error::Error(const QString& message, std::vector<intptr_t> codes)
    : DatabaseError(message), codes_(std::move(codes)) {}

// Looks through the whole chain, since Firebird often puts a general code first and the specific
// one after it.
bool Error::has(intptr_t code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// finish() empties the local handle before it makes the call. Were the pointer still in it, the
// handle's destructor would come back into this function and end the interface twice. The other
// endings below work the same way.
void Ending<IResultSet>::end(IResultSet* resultSet) {
    Handle<IResultSet> owned(resultSet);
    finish(owned, [](IResultSet* open) {
        Status status;
        open->close(&status);
    });
}

void Ending<IStatement>::end(IStatement* statement) {
    Handle<IStatement> owned(statement);
    finish(owned, [](IStatement* prepared) {
        Status status;
        prepared->free(&status);
    });
}

void Ending<ITransaction>::end(ITransaction* transaction) {
    Handle<ITransaction> owned(transaction);
    finish(owned, [](ITransaction* running) {
        Status status;
        running->rollback(&status);
    });
}

void Ending<IAttachment>::end(IAttachment* attachment) {
    Handle<IAttachment> owned(attachment);
    finish(owned, [](IAttachment* attached) {
        Status status;
        attached->detach(&status);
    });
}

// The default isolation with a timeout of 10 gives read committed, record version, write, wait,
// lock timeout 10.
std::string transactionParameters(int lockTimeoutSeconds, Isolation isolation) {
    ParameterBlock tpb(IXpbBuilder::TPB);
    if (isolation == Isolation::Concurrency)
        tpb.tag(isc_tpb_concurrency);
    else
        tpb.tag(isc_tpb_read_committed).tag(isc_tpb_rec_version);
    // The timeout qualifies the wait: it bounds a wait that would otherwise last until the other
    // transaction ends.
    tpb.tag(isc_tpb_write).tag(isc_tpb_wait).number(isc_tpb_lock_timeout, lockTimeoutSeconds);
    return tpb.bytes();
}

// The handle is empty afterwards even when the commit fails, so it cannot be tried again on this
// object, and a later rollback() does nothing.
void Transaction::commit() {
    finish(transaction_, [](ITransaction* transaction) {
        Status status;
        transaction->commit(&status);
    });
}

void Transaction::rollback() {
    finish(transaction_, [](ITransaction* transaction) {
        Status status;
        transaction->rollback(&status);
    });
}

Row::Row(IMessageMetadata* metadata) {
    Status status;
    const unsigned count = metadata->getCount(&status);
    columns_.reserve(count);
    for (unsigned index = 0; index < count; ++index) {
        // The lowest bit of the type says only that the column may be null. Clearing it turns 497
        // into 496, which is SQL_LONG, so readers can compare with the plain constants.
        columns_.push_back(
            {metadata->getAlias(&status, index), metadata->getType(&status, index) & ~1u,
             metadata->getLength(&status, index), metadata->getOffset(&status, index),
             metadata->getNullOffset(&status, index), metadata->getScale(&status, index)});
    }
    // Zeroed null flags mean "not null", so field() tells nothing about a row until a fetch has
    // succeeded.
    buffer_.assign(metadata->getMessageLength(&status), 0);
}

// The result borrows its name and data from this row: the next fetch overwrites the data, and both
// pointers die with the row. The index is not checked and must be below fieldCount().
Field Row::field(unsigned index) const {
    const Column& column = columns_[index];
    Field field;
    field.name = column.name.c_str();
    field.type = column.type;
    field.scale = column.scale;
    field.length = column.length;
    int16_t nullFlag;
    std::memcpy(&nullFlag, buffer_.data() + column.nullOffset, sizeof nullFlag);
    field.null = nullFlag != 0;
    field.data = buffer_.data() + column.offset;
    return field;
}

// Both handles are filled before row_ reads the metadata, which is the step that may throw;
// members already built are then destroyed and end their interfaces.
Cursor::Cursor(IResultSet* resultSet, IMessageMetadata* metadata)
    : metadata_(metadata), resultSet_(resultSet), row_(metadata) {}

bool Cursor::fetch() {
    Status status;
    return resultSet_->fetchNext(&status, row_.buffer()) == IStatus::RESULT_OK;
}

void Cursor::close() {
    finish(resultSet_, [](IResultSet* resultSet) {
        Status status;
        resultSet->close(&status);
    });
}

// For a statement without parameters. The cursor is opened with the same metadata the Row is built
// from, so the message the engine writes matches the offsets read later.
Cursor Statement::openCursor(Transaction& transaction) {
    Status status;
    Handle<IMessageMetadata> metadata(statement_->getOutputMetadata(&status));
    IResultSet* resultSet =
        statement_->openCursor(&status, transaction.get(), nullptr, nullptr, metadata.get(), 0);
    // Until here the local handle owns the metadata and releases it if opening fails; take()
    // passes that ownership to the cursor.
    return Cursor(resultSet, metadata.take());
}

// The values must be bound before this call, which takes the input's current metadata and buffer
// as they stand.
Cursor Statement::openCursor(Transaction& transaction, Parameters& input) {
    Status status;
    Handle<IMessageMetadata> metadata(statement_->getOutputMetadata(&status));
    IResultSet* resultSet = statement_->openCursor(&status, transaction.get(), input.metadata(),
                                                   input.buffer(), metadata.get(), 0);
    return Cursor(resultSet, metadata.take());
}

std::uint64_t Statement::execute(Transaction& transaction) {
    Status status;
    statement_->execute(&status, transaction.get(), nullptr, nullptr, nullptr, nullptr);
    // The count belongs to the latest execution, so it is asked for straight after it.
    return statement_->getAffectedRecords(&status);
}

// The output buffer must hold the full message length of the output metadata; both stay the
// caller's.
std::uint64_t Statement::execute(Transaction& transaction, Parameters& input,
                                 IMessageMetadata* output, unsigned char* outputBuffer) {
    Status status;
    statement_->execute(&status, transaction.get(), input.metadata(), input.buffer(), output,
                        outputBuffer);
    return statement_->getAffectedRecords(&status);
}

// The pointer comes with a reference the caller has to release, best by putting it in a Handle at
// once as openCursor does. The same goes for outputMetadata().
IMessageMetadata* Statement::inputMetadata() {
    Status status;
    return statement_->getInputMetadata(&status);
}

IMessageMetadata* Statement::outputMetadata() {
    Status status;
    return statement_->getOutputMetadata(&status);
}

void Statement::free() {
    finish(statement_, [](IStatement* statement) {
        Status status;
        statement->free(&status);
    });
}

Transaction Attachment::startTransaction(int lockTimeoutSeconds, Isolation isolation) {
    const std::string block = transactionParameters(lockTimeoutSeconds, isolation);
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

// Prefetching brings the input and output descriptions along with the prepare, which saves further
// round trips to a server when they are asked for.
Statement Attachment::prepare(Transaction& transaction, const QByteArray& sql, unsigned dialect) {
    Status status;
    return Statement(attachment_->prepare(&status, transaction.get(),
                                          static_cast<unsigned>(sql.size()), sql.constData(),
                                          dialect, IStatement::PREPARE_PREFETCH_METADATA));
}

// The string keeps its full 1024 bytes whatever the answer's length, so a reader must stop at the
// end marker within it and not at the string's size.
std::string Attachment::info(const std::vector<unsigned char>& items) {
    std::string answer(1024, '\0');
    Status status;
    attachment_->getInfo(&status, static_cast<unsigned>(items.size()), items.data(),
                         static_cast<unsigned>(answer.size()),
                         reinterpret_cast<unsigned char*>(&answer[0]));
    return answer;
}

void Attachment::detach() {
    finish(attachment_, [](IAttachment* attachment) {
        Status status;
        attachment->detach(&status);
    });
}

// The path /data/shop.fdb goes out as localhost:/data/shop.fdb, and that is also what name()
// returns.
Attachment attachThroughServer(const QByteArray& path, const Login& login,
                               const char* serverAddress) {
    return attach(QByteArray(serverAddress) + ':' + path, login, nullptr, Route::Server);
}

// Naming the engine as the only provider keeps the client from going through a server.
Attachment attachEmbedded(const QByteArray& path, const Login& login) {
    return attach(path, login, "Providers=Engine12", Route::Embedded);
}

Attachment attachRemote(const QByteArray& connectionString, const Login& login) {
    return attach(connectionString, login, "Providers=Remote", Route::Server);
}

// With no server listening the network error leads to the embedded engine; a refused login has
// none of the accepted codes and goes on to the caller.
Attachment attachLocal(const QByteArray& path, const Login& login, const char* serverAddress) {
    try {
        return attachThroughServer(path, login, serverAddress);
    } catch (const Error& error) {
        if (!serverCannotServe(error))
            throw;
    }
    // A failure here is the one reported; the server's earlier error is dropped.
    return attachEmbedded(path, login);
}

void createDatabase(const QByteArray& path) {
    ParameterBlock dpb(IXpbBuilder::DPB);
    dpb.text(isc_dpb_user_name, "SYSDBA")
        .text(isc_dpb_lc_ctype, "NONE")
        .text(isc_dpb_set_db_charset, "NONE")
        .number(isc_dpb_sql_dialect, 3)
        .text(isc_dpb_config, "Providers=Engine12");
    const std::string block = dpb.bytes();
    Status status;
    IAttachment* created =
        dispatcher()->createDatabase(&status, path.constData(), static_cast<unsigned>(block.size()),
                                     reinterpret_cast<const unsigned char*>(block.data()));
    // Detached by an explicit call so that a failure is thrown; the destructor would keep it
    // quiet.
    Attachment(created, Route::Embedded).detach();
}

} // namespace fb
