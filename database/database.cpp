/*
 * Opens, identifies and closes the one connection, whose state sits in a Session that begin()
 * passes to the transactions it starts. OpenConnection() disconnects first, then obtains the
 * password, attaches and arms the canceller last. Disconnect() rolls back, disarms and detaches,
 * then puts a fresh Session in place. Without an attachment begin() and fingerprint() throw, while
 * route() and attachedName() give an empty text.
 */
#include "database/database.h"

#include "database/internal/attachmentcontrol.h"
#include "database/internal/connection.h"
#include "database/internal/session.h"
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

// The creation time as the header page keeps it: days since 17 November 1858 and
// ten-thousandths of a second since midnight.
QString creationTime(const unsigned char* data) {
    // Reads four bytes with the lowest first: 01 02 00 00 gives 513.
    const auto word = [data](int at) {
        std::uint32_t value = 0;
        for (int byte = 3; byte >= 0; --byte)
            value = value << 8 | data[at + byte];
        return value;
    };
    const QDate date = QDate(1858, 11, 17).addDays(static_cast<std::int32_t>(word(0)));
    const std::uint32_t ticks = word(4);
    // 801021234 ticks give 22:15:02.1234: 22 hours of 36000000, 15 minutes of 600000, 2 seconds of
    // 10000, and 1234 left over.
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

// The returned function holds a pointer to this object, which must outlive it. The asked flag is
// set before the prompt runs, so a cancelled prompt counts as an answer: later calls give null
// without asking again, until forget().
PasswordSource RunPassword::source() {
    return [this](const QString& database, const QString& user) {
        if (!asked_) {
            asked_ = true;
            answer_ = ask_(database, user);
        }
        return password();
    };
}

struct Database::Impl {
    std::shared_ptr<Session> session = std::make_shared<Session>();
    OperationCanceller canceller;
};

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::~Database() {
    try {
        Disconnect();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor; the engine drops uncommitted work.
    }
}

// The old connection is closed before the prompt, so it is gone even when the operator cancels.
// The login only points at the password, whose owner must keep it until the attach is done.
void Database::OpenConnection(const ConnectionParams& params, const PasswordSource& askPassword) {
    Disconnect();
    const Secret* password = askPassword(params.databasePath, params.user);
    if (!password)
        throw DatabaseError(QStringLiteral("Login cancelled"));

    fb::Login login;
    login.user = params.user.toUtf8();
    login.dialect = static_cast<unsigned>(params.sqlDialect);
    login.password = password;

    impl_->session->attachment =
        attachBackOffice(params.databasePath, login, params.localServer.constData());
    impl_->session->dialect = login.dialect;
    // Armed only once attached: a cancel during the prompt or the attach finds nothing to act on.
    impl_->canceller.arm(impl_->session->attachment.get());
}

void Database::cancelOperation() {
    impl_->canceller.cancel();
}

Transaction Database::begin(const TransactionOptions& options) {
    if (!impl_->session->attachment)
        throw DatabaseError(QStringLiteral("The database is not connected"));
    return Transaction(std::make_unique<Transaction::State>(impl_->session, options));
}

void Database::Disconnect() {
    if (!impl_->session->attachment)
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
    // Held until the end: replacing the connection's session below may free this one.
    const std::shared_ptr<Session> ended = impl_->session;
    Session& session = *ended;
    // Walks a copy of the list, so that the loop holds even if a rollback changes session.live.
    for (Transaction::State* running : std::vector<Transaction::State*>(session.live))
        step([running] { running->rollBack(); });
    // Done before the detach, so that a cancel from another thread no longer reaches a connection
    // being closed, and the canceller's own reference is released.
    impl_->canceller.disarm();
    step([&session] { detachWithin(session.attachment); });
    // Transactions that outlive this find a connection of their own, ended.
    impl_->session = std::make_shared<Session>();
    // Observers carry over to the new session, so one set before a reconnect goes on hearing the
    // next connection.
    impl_->session->observer = session.observer;
    impl_->session->rowObserver = session.rowObserver;
    // Thrown last, when the new session is in place: the object is disconnected even if this
    // throws.
    if (failure)
        throw *failure;
}

bool Database::connected() const {
    return static_cast<bool>(impl_->session->attachment);
}

QString Database::route() const {
    if (!impl_->session->attachment)
        return {};
    return impl_->session->attachment.route() == fb::Route::Server ? QStringLiteral("server")
                                                                   : QStringLiteral("embedded");
}

QString Database::attachedName() const {
    return impl_->session->attachment ? QFile::decodeName(impl_->session->attachment.name())
                                      : QString();
}

QString Database::fingerprint() const {
    if (!impl_->session->attachment)
        throw DatabaseError(QStringLiteral("The database is not connected"));
    const std::string answer =
        impl_->session->attachment.info({isc_info_creation_date, isc_info_page_size, isc_info_end});
    QString created;
    std::uint32_t pageSize = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(answer.data());
    const unsigned char* const end = p + answer.size();
    // The answer is a run of entries: one item byte, two length bytes with the low one first, then
    // the value. The loop stops at the end marker or at an entry that would run past the buffer.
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
    // Both parts are required, so that an incomplete answer does not pass for a fingerprint.
    if (created.isEmpty() || pageSize == 0)
        throw DatabaseError(QStringLiteral("The database did not tell its creation time"));
    return QStringLiteral("created %1, page size %2").arg(created).arg(pageSize);
}

void Database::setStatementObserver(std::function<void(const QByteArray&)> observer) {
    impl_->session->observer = std::move(observer);
}

void Database::setRowObserver(RowObserver observer) {
    impl_->session->rowObserver = std::move(observer);
}

void createDatabaseFile(const QString& path) {
    fb::createDatabase(fileSystemPath(path));
}
