#include "firebird/firebirdservice.h"

#include "firebird/firebirdstatus.h"
#include "firebird/parameterblock.h"

#include <cstring>
#include <utility>

using namespace Firebird;

namespace fb {
namespace {

ServiceManager attachService(const QByteArray& name, const Secret& block) {
    IProvider* dispatcher = master()->getDispatcher();
    try {
        Status status;
        IService* service = dispatcher->attachServiceManager(
            &status, name.constData(), static_cast<unsigned>(block.bytes().size()),
            reinterpret_cast<const unsigned char*>(block.bytes().data()));
        dispatcher->release();
        return ServiceManager(service);
    } catch (...) {
        dispatcher->release();
        throw;
    }
}

std::string backupStart(const QByteArray& database, const QByteArray& file, bool verbose) {
    ParameterBlock spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup)
        .text(isc_spb_dbname, database.constData())
        .text(isc_spb_bkp_file, file.constData())
        // A backup that only reads: the old record versions it meets are left for the
        // engine's own sweep, so the database is exactly as it was whatever becomes of it.
        .number(isc_spb_options, isc_spb_bkp_no_garbage_collect);
    if (verbose)
        spb.tag(isc_spb_verbose);
    return spb.bytes();
}

unsigned clumpLength(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

// One answer of the service to a query for item: the data of each of its clumps handed on;
// true while the service has more to say.
template <typename OnData>
bool readAnswer(const unsigned char* answer, unsigned size, unsigned char item, OnData onData) {
    const unsigned char* p = answer;
    const unsigned char* const end = answer + size;
    bool more = false;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        if (tag == item) {
            if (end - p < 2)
                break;
            const unsigned length = clumpLength(p);
            p += 2;
            if (static_cast<unsigned>(end - p) < length)
                throw DatabaseError(QStringLiteral("The service's answer was cut short"));
            if (length > 0) {
                onData(reinterpret_cast<const char*>(p), length);
                more = true;
            }
            p += length;
        } else if (tag == isc_info_truncated) {
            // The last item of an answer that had more than the buffer holds.
            if (!more)
                throw DatabaseError(
                    QStringLiteral("The service's answer does not fit in %1 bytes").arg(size));
            return true;
        } else if (tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
            more = true;
        } else {
            throw DatabaseError(QStringLiteral("The service answered with item %1").arg(tag));
        }
    }
    return more;
}

} // namespace

ServiceManager::ServiceManager(ServiceManager&& other) noexcept
    : service_(std::exchange(other.service_, nullptr)) {}

ServiceManager& ServiceManager::operator=(ServiceManager&& other) noexcept {
    if (this != &other) {
        ServiceManager old(std::move(*this));
        service_ = std::exchange(other.service_, nullptr);
    }
    return *this;
}

ServiceManager::~ServiceManager() {
    try {
        detach();
    } catch (const DatabaseError&) {
        // Nothing to tell from a destructor.
    }
}

void ServiceManager::detach() {
    if (!service_)
        return;
    IService* service = std::exchange(service_, nullptr);
    try {
        Status status;
        service->detach(&status);
    } catch (...) {
        service->release();
        throw;
    }
}

void ServiceManager::backupToFile(const QByteArray& database, const QByteArray& file,
                                  const std::function<void(const QByteArray&)>& onLine) {
    const std::string start = backupStart(database, file, true);
    Status status;
    service_->start(&status, static_cast<unsigned>(start.size()),
                    reinterpret_cast<const unsigned char*>(start.data()));
    // One line per answer; an empty one once the service has ended. A failed backup makes
    // the query that would have read past its last line fail with the service's status.
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char answer[4096];
    bool more = true;
    while (more) {
        service_->query(&status, 0, nullptr, sizeof items, items, sizeof answer, answer);
        more = readAnswer(answer, sizeof answer, isc_info_svc_line,
                          [&](const char* data, unsigned size) { onLine(QByteArray(data, size)); });
    }
}

void ServiceManager::backupToClient(const QByteArray& database,
                                    const std::function<void(const char*, unsigned)>& onData) {
    const std::string start = backupStart(database, "stdout", false);
    Status status;
    service_->start(&status, static_cast<unsigned>(start.size()),
                    reinterpret_cast<const unsigned char*>(start.data()));
    const unsigned char items[] = {isc_info_svc_to_eof};
    // Less than a clump's 64 KiB limit, with room for its tag, its length and the end.
    std::string answer(32 * 1024, '\0');
    auto* buffer = reinterpret_cast<unsigned char*>(&answer[0]);
    bool more = true;
    while (more) {
        service_->query(&status, 0, nullptr, sizeof items, items,
                        static_cast<unsigned>(answer.size()), buffer);
        more =
            readAnswer(buffer, static_cast<unsigned>(answer.size()), isc_info_svc_to_eof, onData);
    }
}

ServiceManager attachEmbeddedServices(const QByteArray& user, const QByteArray& serviceName) {
    ParameterBlock spb(IXpbBuilder::SPB_ATTACH);
    spb.text(isc_spb_user_name, user.constData()).text(isc_spb_config, "Providers=Engine12");
    return attachService(serviceName, spb.withPassword(isc_spb_password, nullptr));
}

ServiceManager attachServerServices(const QByteArray& serverAddress, const Login& login,
                                    const QByteArray& expectedDatabase,
                                    const QByteArray& serviceName) {
    ParameterBlock spb(IXpbBuilder::SPB_ATTACH);
    spb.text(isc_spb_user_name, login.user.constData())
        .text(isc_spb_expected_db, expectedDatabase.constData());
    return attachService(serverAddress + ':' + serviceName,
                         spb.withPassword(isc_spb_password, login.password));
}

} // namespace fb
