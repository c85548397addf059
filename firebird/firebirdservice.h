#pragma once

#include "firebird/firebird.h"

#include <QByteArray>

#include <functional>

// The services API of Firebird, as far as the backup before a run needs it: a service
// manager attachment that runs gbak's backup inside the engine or the server.
namespace fb {

class ServiceManager {
  public:
    ServiceManager() = default;
    explicit ServiceManager(Firebird::IService* service) : service_(service) {}
    ServiceManager(ServiceManager&& other) noexcept;
    ServiceManager& operator=(ServiceManager&& other) noexcept;
    ~ServiceManager();

    // A backup of the database (its name as the service's engine opens it) written by the
    // service itself into file, in verbose mode: each line of its output is handed to onLine
    // as it comes. Returns when the service has ended; a failed backup throws Error with the
    // service's message.
    void backupToFile(const QByteArray& database, const QByteArray& file,
                      const std::function<void(const QByteArray& line)>& onLine);

    // A backup whose bytes the service sends back to this process (gbak's "stdout" backup
    // file), handed to onData in order: the process writes the file, not the server's user.
    // gbak allows no verbose output this way.
    void backupToClient(const QByteArray& database,
                        const std::function<void(const char* data, unsigned size)>& onData);

    void detach();
    explicit operator bool() const { return service_ != nullptr; }

  private:
    Firebird::IService* service_ = nullptr;
};

// The service manager of the engine inside this process. The embedded engine checks no
// password: the user is taken as given.
ServiceManager attachEmbeddedServices(const QByteArray& user,
                                      const QByteArray& serviceName = "service_mgr");

// The service manager of the Firebird server at serverAddress ("host" or "host/port"), logged
// in as the login's user; expectedDatabase names the database whose security database checks
// that login.
ServiceManager attachServerServices(const QByteArray& serverAddress, const Login& login,
                                    const QByteArray& expectedDatabase,
                                    const QByteArray& serviceName = "service_mgr");

} // namespace fb
