/*
 * Runs the tool's SQL over one Firebird attachment and one transaction, shared by plain statements
 * and two selection slots. After OpenConnection, RunStatement and OpenSelection start the
 * transaction if there is none, show the statement to the observer and prepare it. Commit and
 * rollback close both slots before ending the transaction, and the next statement starts a new
 * one. Disconnect rolls back whatever is still uncommitted.
 */
#include "backoffice/database.h"

#include "backoffice/attachmentcontrol.h"
#include "backoffice/connection.h"
#include "backoffice/firebird.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Long enough for a back-office statement to finish its row, short enough that the
// operator learns at once that someone else holds it.
constexpr int kLockTimeoutSeconds = 10;

// A query's selection: its prepared statement and the cursor read as a stream.
class CursorSelection : public Selection {
  public:
    bool eof() const override { return !cursor_; }
    int rowCount() const override { return rowCount_; }
    QByteArray text(const char* field) const override { return fb::fieldText(current(field)); }
    double number(const char* field) const override { return fb::fieldNumber(current(field)); }
    bool isNull(const char* field) const override { return current(field).null; }

    // Running off the last row closes cursor and statement at once, which is what makes eof()
    // true; a further call does nothing.
    void next() override {
        if (cursor_ && !cursor_.fetch())
            close();
    }

    // The slot is reused for statements with other columns, so remembered positions must go first.
    // The closing next() loads the first row; an empty result is therefore at eof() straight away.
    void open(fb::Attachment& attachment, fb::Transaction& transaction, const QByteArray& statement,
              unsigned dialect) {
        positions_.clear();
        statement_ = attachment.prepare(transaction, statement, dialect);
        rowCount_ = countRows(attachment, transaction, statement, dialect);
        cursor_ = statement_.openCursor(transaction);
        next();
    }

    // Cursor before statement: a result set must not outlive the statement it came from.
    void close() {
        cursor_.close();
        statement_.free();
    }

  private:
    // Counts on the server by wrapping the selection as a derived table. The line break before the
    // closing parenthesis keeps a trailing -- comment in the statement from swallowing it.
    static int countRows(fb::Attachment& attachment, fb::Transaction& transaction,
                         const QByteArray& statement, unsigned dialect) {
        fb::Statement count =
            attachment.prepare(transaction, "SELECT COUNT(*) FROM (" + statement + "\n)", dialect);
        // Declared after count and so destroyed before it, as a result set must be.
        fb::Cursor cursor = count.openCursor(transaction);
        const double rows = cursor.fetch() ? fb::fieldNumber(cursor.field(0)) : 0;
        // Clamped while still a double, because casting a value beyond int's range is undefined:
        // 3,000,000,000 rows are reported as 2,147,483,647.
        return static_cast<int>(std::min(rows, static_cast<double>(INT_MAX)));
    }

    fb::Field current(const char* name) const {
        if (!cursor_)
            throw DatabaseError(QStringLiteral("Field '%1' read with no current row")
                                    .arg(QString::fromLocal8Bit(name)));
        // The runs read the same few fields on every row: remember where each one is.
        for (const auto& [known, index] : positions_) {
            if (known == name)
                return cursor_.field(index);
        }
        // The first read of a name scans the columns ignoring case. The lookup above matches
        // exactly, so another spelling of the same field gets an entry of its own.
        for (unsigned index = 0; index < cursor_.fieldCount(); ++index) {
            if (qstricmp(cursor_.fieldName(index).c_str(), name) == 0) {
                positions_.emplace_back(name, index);
                return cursor_.field(index);
            }
        }
        throw DatabaseError(
            QStringLiteral("Field '%1' not found").arg(QString::fromLocal8Bit(name)));
    }

    // Declared before cursor_, so that destruction in reverse order drops the result set first.
    fb::Statement statement_;
    fb::Cursor cursor_;
    // Name to column index for the statement now open; mutable because the const readers fill it.
    mutable std::vector<std::pair<std::string, unsigned>> positions_;
    int rowCount_ = 0;
};

// Overwrites the characters in place; the caller's copy is the one the prompt handed over.
void wipe(QString& text) {
    // Overwritten before clear(), which lets go of the buffer without erasing it.
    std::fill(text.begin(), text.end(), QChar(0));
    text.clear();
}

void wipe(QByteArray& bytes) {
    std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
}

// A relative path is resolved against this process's working directory and then encoded for the
// file system; an empty one stays empty.
QByteArray fileSystemPath(const QString& path) {
    return QFile::encodeName(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
}

} // namespace

Selection::~Selection() = default;
PreparedStatement::~PreparedStatement() = default;

// Member order matters: destruction runs backwards, so both selections go before the transaction
// and the transaction before the attachment.
struct Database::Impl {
    fb::Attachment attachment;
    fb::Transaction transaction;
    unsigned dialect = 3;
    CursorSelection temp;
    CursorSelection update;
    std::function<void(const QByteArray&)> observer;
    OperationCanceller canceller;

    CursorSelection& query(Query which) { return which == Query::Temp ? temp : update; }

    // The run's one transaction, started on first use.
    fb::Transaction& run() {
        if (!attachment)
            throw DatabaseError(QStringLiteral("The database is not connected"));
        // Empty at first, and again after a rollback or a successful commit.
        if (!transaction)
            transaction = attachment.startTransaction(kLockTimeoutSeconds);
        return transaction;
    }

    void observe(const QByteArray& statement) {
        if (observer)
            observer(statement);
    }

    void closeQueries() {
        temp.close();
        update.close();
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

// The earlier connection is dropped before the prompt, so a cancelled login or a failed attach
// leaves the object disconnected.
void Database::OpenConnection(const ConnectionParams& params, const PasswordSource& askPassword) {
    Disconnect();
    std::optional<QString> password = askPassword(params.databasePath, params.user);
    if (!password)
        throw DatabaseError(QStringLiteral("Login cancelled"));

    fb::Login login;
    login.user = params.user.toUtf8();
    login.dialect = static_cast<unsigned>(params.sqlDialect);
    // The password moves from the prompt's string through these bytes into login; both
    // intermediates are wiped before the attach, and login wipes its own copy on leaving scope.
    QByteArray passwordBytes = password->toUtf8();
    login.password.bytes().assign(passwordBytes.constData(), passwordBytes.size());
    wipe(passwordBytes);
    wipe(*password);

    impl_->attachment =
        attachBackOffice(params.databasePath, login, params.localServer.constData());
    impl_->dialect = login.dialect;
    impl_->canceller.arm(impl_->attachment.get());
}

void Database::cancelOperation() {
    impl_->canceller.cancel();
}

std::uint64_t Database::RunStatement(Query query, const QByteArray& statement) {
    impl_->query(query).close();
    fb::Transaction& transaction = impl_->run();
    // Shown before prepare, so the observer also sees a statement the engine then rejects.
    impl_->observe(statement);
    fb::Statement prepared = impl_->attachment.prepare(transaction, statement, impl_->dialect);
    return prepared.execute(transaction);
}

// The reference is to a slot inside impl_, not to a new object. Another OpenSelection or
// RunStatement on the same slot, a commit, a rollback or Disconnect ends its rows.
Selection& Database::OpenSelection(Query query, const QByteArray& statement) {
    CursorSelection& selection = impl_->query(query);
    selection.close();
    fb::Transaction& transaction = impl_->run();
    impl_->observe(statement);
    selection.open(impl_->attachment, transaction, statement, impl_->dialect);
    return selection;
}

void Database::commit() {
    impl_->closeQueries();
    // A failed commit throws with the transaction still held, so a later rollback or Disconnect
    // can end it.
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
    // From the inside out: cursors depend on the transaction, and the transaction on the
    // attachment.
    step([this] { impl_->temp.close(); });
    step([this] { impl_->update.close(); });
    step([this] { impl_->transaction.rollback(); });
    // The canceller was armed with this attachment, so it is disarmed before the detach gives that
    // up.
    impl_->canceller.disarm();
    step([this] { detachWithin(impl_->attachment); });
    if (failure)
        throw *failure;
}

bool Database::connected() const {
    return static_cast<bool>(impl_->attachment);
}

void Database::setStatementObserver(std::function<void(const QByteArray&)> observer) {
    impl_->observer = std::move(observer);
}

bool Database::observed() const {
    return static_cast<bool>(impl_->observer);
}

void Database::observe(const QByteArray& statement) const {
    if (impl_->observer)
        impl_->observer(statement);
}

void createDatabaseFile(const QString& path) {
    fb::createDatabase(fileSystemPath(path));
}
