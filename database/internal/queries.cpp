#include "database/internal/queries.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <optional>

OpenQuery::OpenQuery(OpenQueries open) : open_(std::move(open)) {
    open_->push_back(this);
}

OpenQuery::~OpenQuery() {
    open_->erase(std::find(open_->begin(), open_->end(), this));
}

void closeQueries(const OpenQueries& open) {
    std::optional<DatabaseError> failure;
    for (OpenQuery* query : std::vector<OpenQuery*>(*open)) {
        try {
            query->close();
        } catch (const DatabaseError& error) {
            if (!failure)
                failure = error;
        }
    }
    if (failure)
        throw *failure;
}

void rethrowTranslated(const fb::Error& error) {
    // A wait that ran out names the row's holder as a conflict too: the wait comes first.
    if (error.has(isc_lock_timeout) || error.has(isc_lock_conflict))
        throw DatabaseConflict(DatabaseConflict::Kind::Held, error.message());
    if (error.has(isc_update_conflict))
        throw DatabaseConflict(DatabaseConflict::Kind::Changed, error.message());
    if (error.has(isc_deadlock))
        throw DatabaseConflict(DatabaseConflict::Kind::Held, error.message());
    if (error.has(isc_sing_select_err))
        throw DatabaseManyRows(error.message());
    throw error;
}

CursorSelection::~CursorSelection() {
    try {
        close();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor; the transaction's end drops it anyway.
    }
}

void CursorSelection::next() {
    if (cursor_ && !translated([this] { return cursor_.fetch(); }))
        close();
}

void CursorSelection::open(fb::Attachment& attachment, fb::Transaction& transaction,
                           const QByteArray& statement, unsigned dialect, bool counted) {
    positions_.clear();
    statement_ = attachment.prepare(transaction, statement, dialect);
    rowCount_ = 0;
    if (counted) {
        fb::Statement count =
            attachment.prepare(transaction, "SELECT COUNT(*) FROM (" + statement + "\n)", dialect);
        fb::Cursor cursor = count.openCursor(transaction);
        const double rows = cursor.fetch() ? fb::fieldNumber(cursor.field(0)) : 0;
        rowCount_ = static_cast<int>(std::min(rows, static_cast<double>(INT_MAX)));
    }
    cursor_ = translated([&] { return statement_.openCursor(transaction); });
    next();
}

void CursorSelection::close() {
    cursor_.close();
    statement_.free();
}

fb::Field CursorSelection::current(const char* name) const {
    if (!cursor_)
        throw DatabaseError(QStringLiteral("Field '%1' read with no current row")
                                .arg(QString::fromLocal8Bit(name)));
    // The runs read the same few fields on every row, by the same literal names: remember
    // where each one is, found first by the name's address (confirmed by its text).
    for (const Position& known : positions_) {
        if (known.address == name && known.name == name)
            return cursor_.field(known.index);
    }
    for (const Position& known : positions_) {
        if (known.name == name)
            return cursor_.field(known.index);
    }
    for (unsigned index = 0; index < cursor_.fieldCount(); ++index) {
        if (qstricmp(cursor_.fieldName(index).c_str(), name) == 0) {
            positions_.push_back({name, name, index});
            return cursor_.field(index);
        }
    }
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(QString::fromLocal8Bit(name)));
}

BoundStatement::~BoundStatement() {
    try {
        close();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor; the transaction's end drops it anyway.
    }
}

std::uint64_t BoundStatement::execute(const std::vector<SqlValue>& values) {
    if (!statement_ || !transaction_)
        throw DatabaseError(QStringLiteral("The prepared statement is closed"));
    parameters_.bind(values);
    returnedRow_ = false;
    std::uint64_t changed = 0;
    try {
        changed = statement_.execute(*transaction_, parameters_, output_.get(),
                                     output_ ? row_.buffer() : nullptr);
    } catch (const fb::Error& error) {
        // A value the column cannot take fails while the engine maps the input message,
        // which puts its own heading above the conversion's message; the literal fails
        // with the conversion's message alone, and the operator sees the same here.
        static const QString mapping =
            QStringLiteral("Dynamic SQL Error\n-SQL error code = -303\n-");
        if (error.message().startsWith(mapping))
            throw DatabaseError(error.message().mid(mapping.size()));
        rethrowTranslated(error);
    }
    returnedRow_ = static_cast<bool>(output_);
    return changed;
}

void BoundStatement::prepare(fb::Attachment& attachment, fb::Transaction& transaction,
                             const QByteArray& statement, unsigned dialect) {
    close();
    fb::Statement prepared = attachment.prepare(transaction, statement, dialect);
    fb::Handle<Firebird::IMessageMetadata> input(prepared.inputMetadata());
    fb::Handle<Firebird::IMessageMetadata> output(prepared.outputMetadata());
    parameters_ = fb::Parameters(input.get());
    row_ = fb::Row(output.get());
    if (row_.fieldCount() > 0)
        output_ = std::move(output);
    statement_ = std::move(prepared);
    transaction_ = &transaction;
}

void BoundStatement::close() {
    returnedRow_ = false;
    transaction_ = nullptr;
    output_.reset();
    statement_.free();
}

fb::Field BoundStatement::field(unsigned index) const {
    if (!returnedRow_ || index >= row_.fieldCount())
        throw DatabaseError(QStringLiteral("No returned value %1").arg(index));
    return row_.field(index);
}

BoundSelection::BoundSelection(OpenQueries open, fb::Statement statement,
                               fb::Transaction& transaction)
    : OpenQuery(std::move(open)), statement_(std::move(statement)), transaction_(&transaction) {
    fb::Handle<Firebird::IMessageMetadata> input(statement_.inputMetadata());
    parameters_ = fb::Parameters(input.get());
}

BoundSelection::~BoundSelection() {
    try {
        close();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor; the transaction's end drops it anyway.
    }
}

void BoundSelection::open(const std::vector<SqlValue>& values) {
    {
        fb::Cursor open = std::move(cursor_); // ends here, saying nothing of a failure
    }
    if (!statement_ || !transaction_)
        throw DatabaseError(QStringLiteral("The prepared statement is closed"));
    parameters_.bind(values);
    cursor_ = translated([this] { return statement_.openCursor(*transaction_, parameters_); });
    next();
}

void BoundSelection::next() {
    if (cursor_ && !translated([this] { return cursor_.fetch(); }))
        cursor_.close();
}

void BoundSelection::close() {
    transaction_ = nullptr;
    cursor_.close();
    statement_.free();
}

fb::Field BoundSelection::field(unsigned index) const {
    if (!cursor_ || index >= cursor_.fieldCount())
        throw DatabaseError(QStringLiteral("No field %1 in the current row").arg(index));
    return cursor_.field(index);
}
