#pragma once

// What the backup tests share: a back office laid out as a run sees it, full table dumps,
// Firebird's own tools, and a child process that may not write where this one may.

#include "backup/backup.h"
#include "tests/common/testfiles.h"
#include "tests/common/testsecret.h"
#include "tests/database/databaserows.h"
#include "tests/fixtures/fixturedb.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace backuptest {

inline const QByteArray kFrontPos = "[TAX]\r\nTAXABLE AMOUNT 1=S - 6%\r\nTAX 1=Tax - 6%\r\n";
inline const QDateTime kMoment(QDate(2026, 12, 15), QTime(22, 15, 2));

using TableDump = QMap<QByteArray, QList<QByteArrayList>>;

// Every row of every table, each table's rows in sorted order, read through a connection of
// its own.
inline TableDump dumpTables(const QString& path) {
    TableDump dump;
    const QList<QByteArrayList> tables =
        queryFixtureDatabase(path, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                   "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
    for (const QByteArrayList& table : tables) {
        QList<QByteArrayList> rows = queryFixtureDatabase(path, "SELECT * FROM " + table[0]);
        std::sort(rows.begin(), rows.end());
        dump.insert(table[0], rows);
    }
    return dump;
}

// One of Firebird's command-line tools, run to its end; its exit code, its output on failure.
inline int runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning("%s did not finish", qPrintable(program));
        return -1;
    }
    if (process.exitCode() != 0)
        qWarning("%s: %s", qPrintable(program), process.readAll().constData());
    return process.exitCode();
}

// A back office laid out as a run sees it: the database, the front POS file, Update.ini's
// folder with its backups folder.
struct Shop {
    explicit Shop(Schema which) {
        const bool seven = which == Schema::Varnel7;
        QDir(dir.path()).mkpath(QStringLiteral("Db"));
        QDir(dir.path()).mkpath(QStringLiteral("FrontPos"));
        database = createFixtureDatabase(dir.filePath(QStringLiteral("Db")),
                                         seven ? QStringLiteral("VarnApp.gdb")
                                               : QStringLiteral("POS_PLMR.FDB"),
                                         which, seven ? kVarnel7Rows : kVarnel8Rows);
        frontPos = dir.filePath(QStringLiteral("FrontPos/varnelpos.ini"));
        writeFile(frontPos, kFrontPos);
        request.route = QStringLiteral("embedded");
        request.location = parseDatabaseLocation(database);
        request.databaseFile = database;
        request.user = seven ? QStringLiteral("qordba") : QStringLiteral("SYSDBA");
        request.password = &password;
        request.generation = seven ? QStringLiteral("varnel7") : QStringLiteral("varnel8");
        request.frontPosFile = frontPos;
        request.folder = backupsFolderFor(dir.filePath(QStringLiteral("Update.ini")));
        seams.moment = kMoment;
    }

    QStringList backupFiles() const {
        return QDir(request.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    QString database;
    QString frontPos;
    Secret password = secretOf("anything");
    BackupRequest request;
    BackupSeams seams;
};

struct ProgressLog {
    QList<QPair<int, int>> calls;
    BackupProgress record() {
        return [this](int done, int total) { calls.append({done, total}); };
    }
    // Never backwards, one total throughout, and complete at the end.
    bool climbsToTheEnd() const {
        if (calls.isEmpty() || calls.last().first != calls.last().second)
            return false;
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].second != calls.last().second ||
                (i > 0 && calls[i].first < calls[i - 1].first))
                return false;
        }
        return true;
    }
};

// The user a child process runs as so that it may not write in a folder of this process:
// nobody when this process is root (root writes everywhere), else this process's own user,
// with the folder's write bits cleared.
struct OtherUser {
    OtherUser() {
        if (geteuid() != 0)
            return;
        const passwd* account = getpwnam("nobody");
        if (account) {
            uid = account->pw_uid;
            gid = account->pw_gid;
        }
    }
    bool needed() const { return geteuid() == 0; }
    bool found() const { return uid != 0; }

    // Hands the paths to this user.
    void give(const QStringList& paths) const {
        for (const QString& path : paths) {
            if (needed() && chown(QFile::encodeName(path).constData(), uid, gid) != 0)
                qFatal("cannot give %s away", qPrintable(path));
        }
    }

    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs backup_test_child (program) as the user; its two output lines.
inline QStringList backupInChild(const QString& program, const OtherUser& user,
                                 const QString& lockFolder, const QStringList& arguments) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    child.setProcessEnvironment(environment);
    if (user.needed()) {
        const uid_t uid = user.uid;
        const gid_t gid = user.gid;
        child.setChildProcessModifier([uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(3);
        });
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {QStringLiteral("child ended with %1").arg(child.exitCode())};
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace backuptest
