#include "database/database.h"

#include "database/internal/attachmentcontrol.h"
#include "database/internal/connection.h"
#include "firebird/firebird.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Long enough for a back-office statement to finish its row, short enough that the
// operator learns at once that someone else holds it.
constexpr int kLockTimeoutSeconds = 10;

// What the run's transaction closes when it ends (commit, rollback, disconnect) while its
// owner still holds it. Each registers itself for as long as it lives; the list outlives the
// database, so an owner may let go of its object after the database is gone.
class OpenQuery;
using OpenQueries = std::shared_ptr<std::vector<OpenQuery*>>;

class OpenQuery {
  public:
    explicit OpenQuery(OpenQueries open) : open_(std::move(open)) { open_->push_back(this); }
    virtual ~OpenQuery() { open_->erase(std::find(open_->begin(), open_->end(), this)); }
    OpenQuery(const OpenQuery&) = delete;
    OpenQuery& operator=(const OpenQuery&) = delete;
    virtual void close() = 0;

  private:
    OpenQueries open_;
};

// A selection: its prepared statement and the cursor read as a stream.
class CursorSelection : public Selection, public OpenQuery {
  public:
    explicit CursorSelection(OpenQueries open) : OpenQuery(std::move(open)) {}
    ~CursorSelection() override { closeQuietly(); }

    bool eof() const override { return !cursor_; }
    int rowCount() const override { return rowCount_; }
    QByteArray text(const char* field) const override { return fb::fieldText(current(field)); }
    double number(const char* field) const override { return fb::fieldNumber(current(field)); }
    bool isNull(const char* field) const override { return current(field).null; }

    void next() override {
        if (cursor_ && !cursor_.fetch())
            close();
    }

    void open(fb::Attachment& attachment, fb::Transaction& transaction, const QByteArray& statement,
              unsigned dialect, bool counted) {
        positions_.clear();
        statement_ = attachment.prepare(transaction, statement, dialect);
        rowCount_ = counted ? countRows(attachment, transaction, statement, dialect) : 0;
        cursor_ = statement_.openCursor(transaction);
        next();
    }

    // Cursor before statement: a result set must not outlive the statement it came from.
    void close() override {
        cursor_.close();
        statement_.free();
    }

    void closeQuietly() {
        try {
            close();
        } catch (const DatabaseError&) {
            // Nothing to tell from a destructor; the transaction's end drops it anyway.
        }
    }

  private:
    static int countRows(fb::Attachment& attachment, fb::Transaction& transaction,
                         const QByteArray& statement, unsigned dialect) {
        fb::Statement count =
            attachment.prepare(transaction, "SELECT COUNT(*) FROM (" + statement + "\n)", dialect);
        fb::Cursor cursor = count.openCursor(transaction);
        const double rows = cursor.fetch() ? fb::fieldNumber(cursor.field(0)) : 0;
        return static_cast<int>(std::min(rows, static_cast<double>(INT_MAX)));
    }

    fb::Field current(const char* name) const {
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
        throw DatabaseError(
            QStringLiteral("Field '%1' not found").arg(QString::fromLocal8Bit(name)));
    }

    fb::Statement statement_;
    fb::Cursor cursor_;
    struct Position {
        const char* address; // of the name as last asked for
        std::string name;
        unsigned index;
    };
    mutable std::vector<Position> positions_;
    int rowCount_ = 0;
};

// A statement of a query prepared once and executed with bound values; a RETURNING row is
// read like a selection's.
class BoundStatement : public PreparedStatement, public OpenQuery {
  public:
    explicit BoundStatement(OpenQueries open) : OpenQuery(std::move(open)) {}
    ~BoundStatement() override {
        try {
            close();
        } catch (const DatabaseError&) {
            // Nothing to tell from a destructor; the transaction's end drops it anyway.
        }
    }

    std::uint64_t execute(const std::vector<SqlValue>& values) override {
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
            throw;
        }
        returnedRow_ = static_cast<bool>(output_);
        return changed;
    }

    QByteArray returned(unsigned index) const override { return fb::fieldText(field(index)); }
    bool returnedNull(unsigned index) const override { return field(index).null; }

    void prepare(fb::Attachment& attachment, fb::Transaction& transaction,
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

    void close() override {
        returnedRow_ = false;
        transaction_ = nullptr;
        output_.reset();
        statement_.free();
    }

  private:
    fb::Field field(unsigned index) const {
        if (!returnedRow_ || index >= row_.fieldCount())
            throw DatabaseError(QStringLiteral("No returned value %1").arg(index));
        return row_.field(index);
    }

    fb::Statement statement_;
    fb::Transaction* transaction_ = nullptr;
    fb::Parameters parameters_;
    fb::Handle<Firebird::IMessageMetadata> output_;
    fb::Row row_;
    bool returnedRow_ = false;
};

// A selectable statement of its own, opened with bound values in the run's transaction.
class BoundSelection : public PreparedSelection {
  public:
    BoundSelection(fb::Statement statement, std::function<fb::Transaction&()> transaction)
        : statement_(std::move(statement)), transaction_(std::move(transaction)) {
        fb::Handle<Firebird::IMessageMetadata> input(statement_.inputMetadata());
        parameters_ = fb::Parameters(input.get());
    }
    void open(const std::vector<SqlValue>& values) override {
        {
            fb::Cursor open = std::move(cursor_); // ends here, saying nothing of a failure
        }
        parameters_.bind(values);
        cursor_ = statement_.openCursor(transaction_(), parameters_);
        next();
    }
    bool eof() const override { return !cursor_; }
    void next() override {
        if (cursor_ && !cursor_.fetch())
            cursor_.close();
    }
    QByteArray text(unsigned index) const override { return fb::fieldText(field(index)); }
    bool isNull(unsigned index) const override { return field(index).null; }

  private:
    fb::Field field(unsigned index) const {
        if (!cursor_ || index >= cursor_.fieldCount())
            throw DatabaseError(QStringLiteral("No field %1 in the current row").arg(index));
        return cursor_.field(index);
    }

    fb::Statement statement_;
    std::function<fb::Transaction&()> transaction_;
    fb::Parameters parameters_;
    fb::Cursor cursor_; // goes before the statement
};

// The creation time as the header page keeps it: days since 17 November 1858 and
// ten-thousandths of a second since midnight.
QString creationTime(const unsigned char* data) {
    const auto word = [data](int at) {
        std::uint32_t value = 0;
        for (int byte = 3; byte >= 0; --byte)
            value = value << 8 | data[at + byte];
        return value;
    };
    const QDate date = QDate(1858, 11, 17).addDays(static_cast<std::int32_t>(word(0)));
    const std::uint32_t ticks = word(4);
    return QStringLiteral("%1 %2:%3:%4.%5")
        .arg(date.toString(Qt::ISODate))
        .arg(ticks / 36000000, 2, 10, QLatin1Char('0'))
        .arg(ticks / 600000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ticks / 10000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ticks % 10000, 4, 10, QLatin1Char('0'));
}

QByteArray fileSystemPath(const QString& path) {
    return QFile::encodeName(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
}

} // namespace

PasswordSource RunPassword::source() {
    return [this](const QString& database, const QString& user) {
        if (!asked_) {
            asked_ = true;
            answer_ = ask_(database, user);
        }
        return password();
    };
}

Selection::~Selection() = default;
PreparedStatement::~PreparedStatement() = default;
PreparedSelection::~PreparedSelection() = default;

struct Database::Impl {
    fb::Attachment attachment;
    fb::Transaction transaction;
    unsigned dialect = 3;
    OpenQueries open = std::make_shared<std::vector<OpenQuery*>>();
    std::function<void(const QByteArray&)> observer;
    RowObserver rowObserver;
    OperationCanceller canceller;

    // The run's one transaction, started on first use.
    fb::Transaction& run() {
        if (!attachment)
            throw DatabaseError(QStringLiteral("The database is not connected"));
        if (!transaction)
            transaction = attachment.startTransaction(kLockTimeoutSeconds);
        return transaction;
    }

    void observe(const QByteArray& statement) {
        if (observer)
            observer(statement);
    }

    // Oldest first, as the run opened them. Every one is closed even when one fails; the
    // first failure is reported.
    void closeQueries() {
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
};

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::~Database() {
    try {
        Disconnect();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor; the engine drops uncommitted work.
    }
}

void Database::OpenConnection(const ConnectionParams& params, const PasswordSource& askPassword) {
    Disconnect();
    const Secret* password = askPassword(params.databasePath, params.user);
    if (!password)
        throw DatabaseError(QStringLiteral("Login cancelled"));

    fb::Login login;
    login.user = params.user.toUtf8();
    login.dialect = static_cast<unsigned>(params.sqlDialect);
    login.password = password;

    impl_->attachment =
        attachBackOffice(params.databasePath, login, params.localServer.constData());
    impl_->dialect = login.dialect;
    impl_->canceller.arm(impl_->attachment.get());
}

void Database::cancelOperation() {
    impl_->canceller.cancel();
}

std::uint64_t Database::RunStatement(const QByteArray& statement) {
    fb::Transaction& transaction = impl_->run();
    impl_->observe(statement);
    fb::Statement prepared = impl_->attachment.prepare(transaction, statement, impl_->dialect);
    return prepared.execute(transaction);
}

std::unique_ptr<PreparedStatement> Database::Prepare(const QByteArray& statement) {
    fb::Transaction& transaction = impl_->run();
    auto prepared = std::make_unique<BoundStatement>(impl_->open);
    prepared->prepare(impl_->attachment, transaction, statement, impl_->dialect);
    return prepared;
}

std::unique_ptr<PreparedSelection> Database::PrepareSelection(const QByteArray& statement) {
    fb::Statement prepared = impl_->attachment.prepare(impl_->run(), statement, impl_->dialect);
    return std::make_unique<BoundSelection>(std::move(prepared),
                                            [this]() -> fb::Transaction& { return impl_->run(); });
}

QByteArrayList Database::parameterTypes(const QByteArray& statement) {
    fb::Statement prepared = impl_->attachment.prepare(impl_->run(), statement, impl_->dialect);
    fb::Handle<Firebird::IMessageMetadata> input(prepared.inputMetadata());
    QByteArrayList types;
    const unsigned count = fb::Row(input.get()).fieldCount();
    for (unsigned index = 0; index < count; ++index)
        types << fb::numberDeclaration(input.get(), index);
    return types;
}

std::unique_ptr<Selection> Database::OpenSelection(const QByteArray& statement, Reading reading) {
    fb::Transaction& transaction = impl_->run();
    if (reading == Reading::Run)
        impl_->observe(statement);
    auto selection = std::make_unique<CursorSelection>(impl_->open);
    selection->open(impl_->attachment, transaction, statement, impl_->dialect,
                    reading == Reading::Run);
    return selection;
}

void Database::commit() {
    impl_->closeQueries();
    impl_->transaction.commit();
}

void Database::rollback() {
    impl_->closeQueries();
    impl_->transaction.rollback();
}

void Database::Disconnect() {
    if (!impl_->attachment)
        return;
    // Every step runs even when one before it failed; the first failure is reported.
    std::optional<DatabaseError> failure;
    const auto step = [&failure](const auto& action) {
        try {
            action();
        } catch (const DatabaseError& error) {
            if (!failure)
                failure = error;
        }
    };
    step([this] { impl_->closeQueries(); });
    step([this] { impl_->transaction.rollback(); });
    impl_->canceller.disarm();
    step([this] { detachWithin(impl_->attachment); });
    if (failure)
        throw *failure;
}

bool Database::connected() const {
    return static_cast<bool>(impl_->attachment);
}

QString Database::route() const {
    if (!impl_->attachment)
        return {};
    return impl_->attachment.route() == fb::Route::Server ? QStringLiteral("server")
                                                          : QStringLiteral("embedded");
}

QString Database::attachedName() const {
    return impl_->attachment ? QFile::decodeName(impl_->attachment.name()) : QString();
}

QString Database::fingerprint() const {
    if (!impl_->attachment)
        throw DatabaseError(QStringLiteral("The database is not connected"));
    const std::string answer =
        impl_->attachment.info({isc_info_creation_date, isc_info_page_size, isc_info_end});
    QString created;
    std::uint32_t pageSize = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(answer.data());
    const unsigned char* const end = p + answer.size();
    while (p + 3 <= end && *p != isc_info_end) {
        const unsigned char item = *p;
        const unsigned length = p[1] | p[2] << 8;
        p += 3;
        if (p + length > end)
            break;
        if (item == isc_info_creation_date && length == 8)
            created = creationTime(p);
        else if (item == isc_info_page_size)
            for (unsigned byte = length; byte-- > 0;)
                pageSize = pageSize << 8 | p[byte];
        p += length;
    }
    if (created.isEmpty() || pageSize == 0)
        throw DatabaseError(QStringLiteral("The database did not tell its creation time"));
    return QStringLiteral("created %1, page size %2").arg(created).arg(pageSize);
}

void Database::setStatementObserver(std::function<void(const QByteArray&)> observer) {
    impl_->observer = std::move(observer);
}

void Database::setRowObserver(RowObserver observer) {
    impl_->rowObserver = std::move(observer);
}

void Database::observeRow(const QByteArray& rowStatement,
                          const std::vector<SqlValue>& values) const {
    if (impl_->rowObserver)
        impl_->rowObserver(rowStatement, values);
}

std::string runTransactionParameters() {
    return fb::transactionParameters(kLockTimeoutSeconds);
}

void createDatabaseFile(const QString& path) {
    fb::createDatabase(fileSystemPath(path));
}
