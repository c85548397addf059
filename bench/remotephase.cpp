/*
 * Times one phase twice against a Firebird server behind a local relay: on the case itself without
 * delay, then on a copy of it with the chosen round-trip time. setNetwork() puts the server's
 * folder and the delay into the environment, where remotePhase() finds them, also in a child
 * process started later. The copy has to be made before the first pass, which changes the data.
 * Both passes use one relay and so one route; only its delay changes between them.
 */
#include "bench/remotephase.h"

#include "common/failure.h"
#include "common/relay.h"
#include "demo/frontpos.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace bench {

namespace {

const char* const kServerVariable = "UPDATETAX_BENCH_SERVER";
const char* const kRoundTripVariable = "UPDATETAX_BENCH_ROUND_TRIP_MS";

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    // Trimmed because a line end in the file would otherwise become part of the password.
    return file.readAll().trimmed();
}

// Started by root, the server runs as the firebird account: what it is to serve is given to
// that account. Started by anyone else it runs as them.
void giveToServer(const QString& path) {
    // Only root may give files to another account, so for other users there is nothing to do.
    if (geteuid() != 0)
        return;
    const passwd* account = getpwnam("firebird");
    if (!account ||
        chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0)
        throw Failure(QStringLiteral("Unable to give %1 to the firebird account").arg(path));
}

// A second copy of the case as it stands before the first run changes anything.
void copyCase(const CaseFolder& from, const CaseFolder& to) {
    // QFile::copy() refuses an existing target, and an old report in the folder would make
    // readReport() throw, so what an earlier pass left is removed first.
    QDir(to.folder).removeRecursively();
    if (!QDir().mkpath(to.dbFolder) || !QDir().mkpath(to.frontPosFolder) ||
        !QFile::copy(from.databaseFile, to.databaseFile))
        throw Failure(QStringLiteral("Unable to copy the case to %1").arg(to.folder));
    demo::writeFrontPosSettings(to.frontPosFolder, QStringLiteral("POS01"));
}

} // namespace

void setNetwork(const QString& serverFolder, int roundTripMs) {
    qputenv(kServerVariable, QFile::encodeName(serverFolder));
    qputenv(kRoundTripVariable, QByteArray::number(roundTripMs));
}

bool networkSet() {
    return !qgetenv(kServerVariable).isEmpty();
}

PhaseResult remotePhase(demo::BackOffice which, const CaseFolder& where, bool limit) {
    const QString serverFolder = QFile::decodeName(qgetenv(kServerVariable));
    if (serverFolder.isEmpty())
        throw Failure(QStringLiteral("The network phases need a Firebird server: --server FOLDER "
                                     "(scripts/firebird-server.sh start)"));
    // A variable that is unset or not a number gives 0, and the second pass then runs without
    // delay too.
    const int roundTripMs = qEnvironmentVariableIntValue(kRoundTripVariable);
    bool portOk = false;
    const int serverPort =
        QString::fromLatin1(readSmallFile(serverFolder + QStringLiteral("/port"))).toInt(&portOk);
    if (!portOk)
        throw Failure(QStringLiteral("%1 holds no port").arg(serverFolder));
    const QString password =
        QString::fromUtf8(readSmallFile(serverFolder + QStringLiteral("/sysdba-password")));

    const CaseFolder slow(which, where.folder + QStringLiteral("/slow"));
    copyCase(where, slow);
    // chown() does not descend into a folder, so the folder and the database file are each handed
    // over.
    for (const CaseFolder* folder : {&where, &slow}) {
        giveToServer(folder->dbFolder);
        giveToServer(folder->databaseFile);
    }

    Relay relay(static_cast<std::uint16_t>(serverPort), std::chrono::microseconds(0));
    connectThrough({QStringLiteral("127.0.0.1/%1").arg(relay.port()), password});
    PhaseResult result = limit ? limitPhase(which, where) : runPhase(which, where);
    // Read before the second pass, whose round trips the relay would otherwise add.
    result.roundTrips = relay.roundTrips();

    // Half the round trip each way, in microseconds: 20 ms gives 10000 in each direction.
    relay.setOneWayDelay(std::chrono::microseconds(roundTripMs * 500));
    const PhaseResult overLink = limit ? limitPhase(which, slow) : runPhase(which, slow);
    // Only the wall time of the delayed pass is kept; the processor, disk and report figures stay
    // those of the first.
    result.slowSeconds = overLink.seconds;
    // The process's peak now covers both passes and replaces the one the first phase stored.
    result.peakKiB = peakKiB();
    return result;
}

} // namespace bench
