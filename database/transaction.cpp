/*
 * Runs SQL inside one engine transaction and ties what it hands out to that transaction's life.
 * Each call that touches the engine first gets the handle from the shared state, which throws once
 * the transaction has ended. Prepared statements and selections register on the state's open list,
 * and commit and rollback close that list before they end the handle. The session supplies the
 * attachment, dialect and observers.
 */
#include "database/transaction.h"

#include "database/internal/session.h"

namespace {

// Any value other than Snapshot maps to ReadCommitted.
fb::Isolation engineIsolation(Isolation isolation) {
    return isolation == Isolation::Snapshot ? fb::Isolation::Concurrency
                                            : fb::Isolation::ReadCommitted;
}

} // namespace

Selection::~Selection() = default;
PreparedStatement::~PreparedStatement() = default;
PreparedSelection::~PreparedSelection() = default;

std::string transactionParameters(const TransactionOptions& options) {
    return fb::transactionParameters(options.lockTimeoutSeconds,
                                     engineIsolation(options.isolation));
}

// The state is already on the session's live list here. If the start throws, state_ is destroyed
// as a finished member and its destructor takes it off again.
Transaction::Transaction(std::unique_ptr<State> state) : state_(std::move(state)) {
    state_->handle = translated([this] {
        return state_->attachment().startTransaction(state_->options.lockTimeoutSeconds,
                                                     engineIsolation(state_->options.isolation));
    });
}

Transaction::Transaction(Transaction&& other) noexcept = default;

Transaction::~Transaction() {
    end();
}

// The self check matters: without it, end() would roll back the very transaction being kept.
Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        end();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Transaction::end() noexcept {
    // Null after a move, and an empty handle once the transaction has ended: neither has anything
    // to roll back.
    if (!state_ || !state_->handle)
        return;
    try {
        state_->rollBack();
    } catch (const DatabaseError&) {
        // Nothing to tell from here; the engine drops what is left with the connection.
    }
}

std::uint64_t Transaction::RunStatement(const QByteArray& statement) {
    fb::Transaction& transaction = state_->running();
    // Told before the prepare, so the observer also hears of a statement that then fails.
    state_->session->observe(statement);
    fb::Statement prepared =
        state_->attachment().prepare(transaction, statement, state_->session->dialect);
    return translated([&] { return prepared.execute(transaction); });
}

std::unique_ptr<PreparedStatement> Transaction::Prepare(const QByteArray& statement) {
    fb::Transaction& transaction = state_->running();
    // Registers on the open list at construction; if prepare throws, the destructor removes it
    // again.
    auto prepared = std::make_unique<BoundStatement>(state_->open);
    prepared->prepare(state_->attachment(), transaction, statement, state_->session->dialect);
    return prepared;
}

std::unique_ptr<Selection> Transaction::OpenSelection(const QByteArray& statement,
                                                      Reading reading) {
    fb::Transaction& transaction = state_->running();
    if (reading == Reading::Run)
        state_->session->observe(statement);
    auto selection = std::make_unique<CursorSelection>(state_->open);
    // The last argument asks for the extra COUNT query, so a Quiet selection skips it and its
    // rowCount() stays 0.
    selection->open(state_->attachment(), transaction, statement, state_->session->dialect,
                    reading == Reading::Run);
    return selection;
}

std::unique_ptr<PreparedSelection> Transaction::PrepareSelection(const QByteArray& statement) {
    fb::Transaction& transaction = state_->running();
    fb::Statement prepared =
        state_->attachment().prepare(transaction, statement, state_->session->dialect);
    return std::make_unique<BoundSelection>(state_->open, std::move(prepared), transaction);
}

QByteArrayList Transaction::parameterTypes(const QByteArray& statement) {
    fb::Statement prepared =
        state_->attachment().prepare(state_->running(), statement, state_->session->dialect);
    fb::Handle<Firebird::IMessageMetadata> input(prepared.inputMetadata());
    QByteArrayList types;
    // The row is built only to learn how many parameters there are; a statement without '?' gives
    // an empty list.
    const unsigned count = fb::Row(input.get()).fieldCount();
    for (unsigned index = 0; index < count; ++index)
        types << fb::numberDeclaration(input.get(), index);
    return types;
}

void Transaction::commit() {
    fb::Transaction& transaction = state_->running();
    // A failure here leaves before the commit: the transaction is still running and listed as
    // live, and the destructor will roll it back.
    closeQueries(state_->open);
    // The handle is let go of whatever the answer: a failed commit is not rolled back.
    try {
        translated([&] {
            transaction.commit();
            return 0;
        });
    } catch (...) {
        state_->leave();
        throw;
    }
    state_->leave();
}

void Transaction::rollback() {
    // Called only for its check, so rolling back an ended transaction throws.
    state_->running();
    state_->rollBack();
}

bool Transaction::active() const {
    return state_ && static_cast<bool>(state_->handle);
}

const TransactionOptions& Transaction::options() const {
    return state_->options;
}

void Transaction::observeRow(const QByteArray& rowStatement,
                             const std::vector<SqlValue>& values) const {
    if (state_->session->rowObserver)
        state_->session->rowObserver(rowStatement, values);
}
