#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// The private Firebird server that scripts/test.sh starts for the server tests
// (scripts/firebird-server.sh). UPDATETAX_SERVER names its folder, which holds its port and
// the one password of its SYSDBA and QORDBA users.
struct TestServer {
    QByteArray port;
    QByteArray password;

    // "127.0.0.1/<port>", as a connection string writes the server.
    QByteArray address() const { return "127.0.0.1/" + port; }

    // Reads the server's folder; false (and why) when no server was started for this run.
    bool load(QString* why) {
        const QByteArray folder = qgetenv("UPDATETAX_SERVER");
        if (folder.isEmpty()) {
            *why = QStringLiteral("No Firebird server was started for this run; "
                                  "scripts/test.sh starts one.");
            return false;
        }
        port = read(folder + "/port");
        password = read(folder + "/sysdba-password");
        if (port.isEmpty() || password.isEmpty()) {
            *why = QStringLiteral("The server's folder %1 holds no port or password")
                       .arg(QString::fromLocal8Bit(folder));
            return false;
        }
        return true;
    }

    // Started by root, the server runs as the firebird account: what it is to serve is
    // given to that account. Started by anyone else it runs as them, and nothing is needed.
    static bool giveToServer(const QString& path) {
        if (geteuid() != 0)
            return true;
        const passwd* account = getpwnam("firebird");
        return account &&
               chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
    }

  private:
    static QByteArray read(const QByteArray& path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
};
