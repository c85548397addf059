// The backup before a run, on real Firebird files with the embedded engine, restored with
// Firebird's own tools.

#include "backup/backup.h"
#include "backup/backupsets.h"
#include "backup/pendingbackup.h"
#include "common/failure.h"
#include "database/database.h"
#include "tests/backup/backuptesthelpers.h"
#include "tests/database/databasetesthelpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace backuptest;

// Takes backups of small fixture databases and compares what is left on disk with what was there
// before. Most tests build a Shop, adjust its request (what to back up, how many sets to keep) or
// its seams (fixed time, forced lock, free space, service name), call backupDatabase and then list
// the backups folder. Deleting older sets is a separate step after the backup, done by
// pruneOlderBackups or by a PendingBackup whose run was saved. A new Shop per row means that no
// row sees another's files.
class BackupTest : public QObject {
    Q_OBJECT

  private slots:
    void restoredBackupHoldsTheRows_data();
    void restoredBackupHoldsTheRows();
    void failedBackupLeavesEverythingAsItWas_data();
    void failedBackupLeavesEverythingAsItWas();
    void frontPosThatCannotBeCopiedUndoesTheBackup();
    void refusesWhenTheFolderIsShortOfSpace_data();
    void refusesWhenTheFolderIsShortOfSpace();
    void keepsTheNewestSets_data();
    void keepsTheNewestSets();
    void pendingBackupStaysOnlyForASavedRun_data();
    void pendingBackupStaysOnlyForASavedRun();
    void secondBackupInTheSameSecondGetsItsOwnName();
    void passwordIsAskedOnceForConnectionAndBackup();
    void prunedPerBackOfficeCountingSavedRuns_data();
    void prunedPerBackOfficeCountingSavedRuns();
};

// The file names follow from kMoment, 15 December 2026 at 22:15:02, which gives 2026-12-15_221502,
// then the generation and the database's base name. The ending tells the method: .fbk for a
// service backup, .fdb for a copy taken under the lock.
void BackupTest::restoredBackupHoldsTheRows_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("lockOnly");
    QTest::addColumn<QByteArray>("serviceName");
    QTest::addColumn<BackupMethod>("method");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("Varnel 8 through the services")
        << Schema::Varnel8 << false << QByteArray("service_mgr") << BackupMethod::Service
        << "2026-12-15_221502_varnel8_POS_PLMR.fbk";
    QTest::newRow("Varnel 7 through the services, its login not the owner")
        << Schema::Varnel7 << false << QByteArray("service_mgr") << BackupMethod::Service
        << "2026-12-15_221502_varnel7_VarnApp.fbk";
    QTest::newRow("backup lock") << Schema::Varnel8 << true << QByteArray("service_mgr")
                                 << BackupMethod::Lock << "2026-12-15_221502_varnel8_POS_PLMR.fdb";
    // lockOnly is false here, so backupDatabase has to find out for itself that the service does
    // not answer and turn to the lock.
    QTest::newRow("backup lock where no service manager answers")
        << Schema::Varnel7 << false << QByteArray("no_such_service") << BackupMethod::Lock
        << "2026-12-15_221502_varnel7_VarnApp.fdb";
}

void BackupTest::restoredBackupHoldsTheRows() {
    QFETCH(Schema, schema);
    QFETCH(bool, lockOnly);
    QFETCH(QByteArray, serviceName);
    QFETCH(BackupMethod, method);
    QFETCH(QString, fileName);

    Shop shop(schema);
    shop.seams.lockOnly = lockOnly;
    shop.seams.serviceName = serviceName;
    const TableDump before = dumpTables(shop.database);
    // Guards the comparisons below: two empty dumps would be equal and prove nothing. The key is
    // in capitals because Firebird stores unquoted names that way.
    QVERIFY(before.value("MAS_STOCK").size() >= 3);

    // The run's own connection stays open while the backup is taken.
    Database run;
    PasswordLog passwords;
    // The embedded engine does not check the password, so any text will do.
    run.OpenConnection({shop.database, shop.request.user, 3}, passwords.answer("anything"));
    ProgressLog progress;
    const BackupResult result = backupDatabase(shop.request, progress.record(), shop.seams);
    run.Disconnect();

    QCOMPARE(result.method, method);
    QCOMPARE(result.backupFile, QDir(shop.request.folder).filePath(fileName));
    // completeBaseName drops just the last ending, so the copy shares the backup's stem:
    // 2026-12-15_221502_varnel8_POS_PLMR.fbk goes with
    // 2026-12-15_221502_varnel8_POS_PLMR.varnelpos.ini.
    QCOMPARE(result.frontPosCopy,
             QDir(shop.request.folder)
                 .filePath(QFileInfo(fileName).completeBaseName() + ".varnelpos.ini"));
    // Hidden files are listed too, so a temporary file left in the folder would show here.
    QCOMPARE(shop.backupFiles(), QStringList({QFileInfo(result.backupFile).fileName(),
                                              QFileInfo(result.frontPosCopy).fileName()}));
    QCOMPARE(readFile(result.frontPosCopy), kFrontPos);
    QCOMPARE(result.bytes, QFileInfo(result.backupFile).size());
    QVERIFY(progress.climbsToTheEnd());
    // Progress is counted in units of 1024 bytes of the database file: a file of 2,097,152 bytes
    // gives a total of 2048, for either method.
    QCOMPARE(progress.calls.last().second, int(QFileInfo(shop.database).size() / 1024));

    const QString restored = shop.dir.filePath(QStringLiteral("restored.fdb"));
    // The two kinds of backup are restored differently: a service backup is a stream that gbak
    // turns into a new database, a lock backup is already a database file.
    if (method == BackupMethod::Service) {
        QCOMPARE(
            runTool(QStringLiteral("gbak"), {"-c", "-user", "SYSDBA", result.backupFile, restored}),
            0);
    } else {
        // nbackup -F changes the file in place, so it works on a copy and the backup stays as it
        // was taken. The step is needed because the file was copied during the lock and still
        // carries the locked state.
        QVERIFY(QFile::copy(result.backupFile, restored));
        QCOMPARE(runTool(QStringLiteral("nbackup"), {"-F", restored}), 0);
    }
    QCOMPARE(dumpTables(restored), before);
    // The database itself: rows as they were, and out of the backup lock.
    QCOMPARE(dumpTables(shop.database), before);
    // State 0 is normal operation, with no backup lock in force.
    QCOMPARE(queryFixtureDatabase(shop.database, "SELECT MON$BACKUP_STATE FROM MON$DATABASE"),
             QList<QByteArrayList>({{"0"}}));
}

void BackupTest::failedBackupLeavesEverythingAsItWas_data() {
    // The value is passed on as the child's service|lock argument and also decides the ending of
    // the expected file.
    QTest::addColumn<QString>("method");
    // %1 becomes the full path of the backup that could not be created. The text is searched for
    // within the message, so the words around it may vary.
    QTest::addColumn<QString>("message");

    // The service writes the file in the embedded route: its own words.
    QTest::newRow("through the services") << "service"
                                          << "cannot open backup file %1";
    QTest::newRow("backup lock") << "lock"
                                 << "Cannot create the backup %1: ";
}

void BackupTest::failedBackupLeavesEverythingAsItWas() {
    QFETCH(QString, method);
    QFETCH(QString, message);

    const OtherUser user;
    // As root the child needs another user, since root could write in the folder despite its
    // permissions. Not being root, the child runs as this same user and the cleared write bits are
    // enough.
    if (user.needed() && !user.found())
        QSKIP("no unprivileged user to run the backup as");
    Shop shop(Schema::Varnel8);
    QDir().mkpath(shop.request.folder);
    const QString older =
        QDir(shop.request.folder).filePath("2026-01-02_030405_varnel8_POS_PLMR.fbk");
    writeFile(older, "an older backup");
    // Dumped before the files change hands, while this process still owns them.
    const TableDump before = dumpTables(shop.database);

    // The database and its folder are the child's to open and lock; the backups folder
    // is not its to write in.
    QFile::setPermissions(shop.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
    // backupInChild passes this folder to the engine as FIREBIRD_LOCK, so the child keeps its lock
    // files where it may write.
    const QString lockFolder = shop.dir.filePath(QStringLiteral("lock"));
    QDir().mkpath(lockFolder);
    // The folder goes along with the database because the lock makes the engine create a .delta
    // file beside it. Without that the lock would fail first, and not the backup file.
    user.give({shop.database, QFileInfo(shop.database).path(), lockFolder});
    // Remembered so that the same bits can be put back once the child has ended.
    const QFile::Permissions writable = QFile::permissions(shop.request.folder);
    QFile::setPermissions(shop.request.folder, writable & ~(QFile::WriteOwner | QFile::WriteUser |
                                                            QFile::WriteGroup | QFile::WriteOther));

    // The order is the one backup_test_child expects: database, front POS file, folder,
    // generation, how many to keep, method, moment. With the program's name these make the eight
    // arguments it checks for.
    const QStringList output =
        backupInChild(QStringLiteral(UPDATETAX_BACKUP_CHILD), user, lockFolder,
                      {shop.database, shop.frontPos, shop.request.folder, shop.request.generation,
                       QStringLiteral("1"), method, kMoment.toString(Qt::ISODate)});
    // Put back before the first check: a failed check leaves the function at once, and the
    // temporary folder could then not be cleared by its owner.
    QFile::setPermissions(shop.request.folder, writable);

    // value() gives an empty string for a missing line, so a child that ended early fails this
    // comparison instead of reading past the list.
    QCOMPARE(output.value(0), QStringLiteral("failed"));
    const QString target = QDir(shop.request.folder)
                               .filePath(QStringLiteral("2026-12-15_221502_varnel8_POS_PLMR") +
                                         (method == QLatin1String("lock") ? ".fdb" : ".fbk"));
    const QString failure = output.value(1);
    QVERIFY2(failure.contains(message.arg(target)), qPrintable(failure));
    // Nothing half-written, the older set kept, the database as it was and out of any lock.
    QCOMPARE(shop.backupFiles(), QStringList({QFileInfo(older).fileName()}));
    QCOMPARE(dumpTables(shop.database), before);
    QCOMPARE(queryFixtureDatabase(shop.database, "SELECT MON$BACKUP_STATE FROM MON$DATABASE"),
             QList<QByteArrayList>({{"0"}}));
    // While the lock holds, the engine writes changes to this file; had it stayed, the lock would
    // not have been ended properly.
    QVERIFY(!QFileInfo::exists(shop.database + ".delta"));
}

void BackupTest::frontPosThatCannotBeCopiedUndoesTheBackup() {
    Shop shop(Schema::Varnel8);
    // Everything else is in order, so the copying of this file is the one step that can fail.
    QVERIFY(QFile::remove(shop.frontPos));
    try {
        backupDatabase(shop.request, {}, shop.seams);
        QFAIL("the backup went through without the front POS file");
    } catch (const Failure& failure) {
        // Only the start is compared; the target's name and whatever follows it are left open.
        QVERIFY2(
            failure.message().startsWith(QStringLiteral("Cannot copy %1 to ").arg(shop.frontPos)),
            qPrintable(failure.message()));
    }
    // The database's backup was complete, but a set without the labels is no set.
    QCOMPARE(shop.backupFiles(), QStringList());
}

void BackupTest::refusesWhenTheFolderIsShortOfSpace_data() {
    QTest::addColumn<qint64>("spare"); // free bytes beyond the database and the front POS file
    QTest::addColumn<bool>("refused");

    // The two rows sit on either side of the limit: free space equal to what is needed is
    // accepted, one byte less is not.
    QTest::newRow("one byte short") << qint64(-1) << true;
    QTest::newRow("exactly enough") << qint64(0) << false;
}

void BackupTest::refusesWhenTheFolderIsShortOfSpace() {
    QFETCH(qint64, spare);
    QFETCH(bool, refused);

    Shop shop(Schema::Varnel8);
    // The backup is reckoned at the full size of the database file, plus the front POS copy.
    const qint64 needed = QFileInfo(shop.database).size() + kFrontPos.size();
    QStringList asked;
    // Replaces the real free space, so that the limit can be hit to the byte, and notes which
    // folder was asked about.
    shop.seams.freeSpace = [&](const QString& folder) {
        asked << folder;
        return needed + spare;
    };

    QString failure;
    try {
        backupDatabase(shop.request, {}, shop.seams);
    } catch (const BackupFailed& error) {
        // Failures of another type are not caught and fail the test; an empty text afterwards
        // means that the backup went through.
        failure = error.message();
    }
    // Asked once, and about the folder that receives the backup, not the one holding the database.
    QCOMPARE(asked, QStringList({shop.request.folder}));
    if (refused) {
        // Free space is rounded down and the need rounded up, so the message cannot show two equal
        // numbers. With 2,097,253 bytes needed and 2,097,252 free it says 2 MB free, 3 MB needed.
        const qint64 mib = 1024 * 1024;
        QCOMPARE(failure, QStringLiteral("Not enough free space in %1 for a backup of %2: %3 MB "
                                         "free, %4 MB needed")
                              .arg(shop.request.folder, shop.database)
                              .arg((needed - 1) / mib)
                              .arg((needed + mib - 1) / mib));
        QCOMPARE(shop.backupFiles(), QStringList());
    } else {
        QCOMPARE(failure, QString());
        // The backup and the front POS copy.
        QCOMPARE(shop.backupFiles().size(), 2);
    }
}

void BackupTest::keepsTheNewestSets_data() {
    QTest::addColumn<int>("keep");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QStringList>("removed"); // stems of the sets deleted

    // Two sets from the same second; the -2 marks the later one.
    const QStringList oldest = {"2026-01-01_080000_varnel8_POS_PLMR",
                                "2026-01-01_080000-2_varnel8_POS_PLMR"};
    const QString older = "2026-03-01_080000_varnel8_POS_PLMR";
    const QString newest = "2026-06-01_080000_varnel8_POS_PLMR";

    // The new set counts as one of the three, so of the four old ones June and March stay and both
    // from January go.
    QTest::newRow("keep 3: the new set and the two newest") << 3 << kMoment << oldest;
    QTest::newRow("keep 1: the new set alone")
        << 1 << kMoment << QStringList(oldest) + QStringList({older, newest});
    // Zero switches the deleting off; it does not mean that nothing is kept.
    QTest::newRow("keep 0: every set") << 0 << kMoment << QStringList();
    // By its name, dated 2025, the new set would be the oldest and go first. It still takes one of
    // the two places and June the other, so three sets go.
    QTest::newRow("clock set back: the new set still counts first")
        << 2 << QDateTime(QDate(2025, 1, 1), QTime(0, 0))
        << QStringList(oldest) + QStringList{older};
}

void BackupTest::keepsTheNewestSets() {
    QFETCH(int, keep);
    QFETCH(QDateTime, moment);
    QFETCH(QStringList, removed);

    Shop shop(Schema::Varnel8);
    shop.request.keep = keep;
    shop.seams.moment = moment;
    QDir().mkpath(shop.request.folder);
    const QDir folder(shop.request.folder);
    const QStringList oldSets = {
        "2026-01-01_080000_varnel8_POS_PLMR", "2026-01-01_080000-2_varnel8_POS_PLMR",
        "2026-03-01_080000_varnel8_POS_PLMR", "2026-06-01_080000_varnel8_POS_PLMR"};
    // One of them taken under the backup lock.
    const auto backupOf = [](const QString& stem) {
        // Gives the March set the .fdb ending, so the deleting has to recognise both kinds of
        // backup.
        return stem + (stem.startsWith("2026-03") ? ".fdb" : ".fbk");
    };
    for (const QString& stem : oldSets) {
        writeFile(folder.filePath(backupOf(stem)), "backup");
        writeFile(folder.filePath(stem + ".varnelpos.ini"), kFrontPos);
    }
    // What is not a set of this generation and database stays whatever its age.
    const QStringList others = {"2025-01-01_080000_varnel7_POS_PLMR.fbk",
                                "2025-01-01_080000_varnel8_OTHER.fbk",
                                "2025-01-01_080000_varnel8_SR_6-to-0.csv",
                                "2025-01-01_080000_varnel8_POS_PLMR.csv", "notes.txt"};
    for (const QString& name : others)
        writeFile(folder.filePath(name), "keep me");
    QDir(shop.dir.path()).mkpath("reports");
    // A report outside the backups folder, to show that the deleting does not reach beyond it.
    const QString report = shop.dir.filePath("reports/2025-01-01_080000_varnel8_SR_6-to-0.csv");
    writeFile(report, "a report");

    BackupResult result = backupDatabase(shop.request, {}, shop.seams);
    QCOMPARE(result.removed, QStringList()); // the backup alone deletes nothing
    // Four old sets of two files, five other files and the new pair: 8 + 5 + 2 = 15.
    QCOMPARE(shop.backupFiles().size(), 2 * oldSets.size() + others.size() + 2);
    // Does the deleting and records it in result, which still holds the new set that must be
    // spared.
    pruneOlderBackups(shop.request, result);

    QStringList expectedRemoved;
    for (const QString& stem : removed)
        expectedRemoved << folder.filePath(backupOf(stem))
                        << folder.filePath(stem + ".varnelpos.ini");
    // Sorted on both sides, as the order of deletion does not matter.
    QStringList actualRemoved = result.removed;
    actualRemoved.sort();
    expectedRemoved.sort();
    QCOMPARE(actualRemoved, expectedRemoved);
    QCOMPARE(result.notRemoved, QStringList());

    // What must remain: the other files, the new pair, and both files of the sets not named in
    // removed. With keep 3 that is 5 + 2 + 4 = 11 files.
    QStringList expectedFiles = others;
    expectedFiles << QFileInfo(result.backupFile).fileName()
                  << QFileInfo(result.frontPosCopy).fileName();
    for (const QString& stem : oldSets) {
        if (!removed.contains(stem))
            expectedFiles << backupOf(stem) << stem + ".varnelpos.ini";
    }
    expectedFiles.sort();
    QCOMPARE(shop.backupFiles(), expectedFiles);
    QCOMPARE(readFile(report), QByteArray("a report"));
}

void BackupTest::pendingBackupStaysOnlyForASavedRun_data() {
    QTest::addColumn<QString>("end"); // how the run the backup was taken for ended
    QTest::addColumn<bool>("newKept");
    QTest::addColumn<bool>("olderKept");

    QTest::newRow("saved: the older set beyond KEEPBACKUPS goes") << "saved" << true << false;
    // A run that changed nothing needs no backup, and its set must not push out one that belongs
    // to a saved run.
    QTest::newRow("ended without saving: its own set goes, the older stays")
        << "unsaved" << false << true;
    // The changes may or may not be in the database, so either set could still be needed.
    QTest::newRow("commit outcome unknown: both stay") << "unknown" << true << true;
    QTest::newRow("handed on, then saved") << "moved" << true << false;
}

void BackupTest::pendingBackupStaysOnlyForASavedRun() {
    QFETCH(QString, end);
    QFETCH(bool, newKept);
    QFETCH(bool, olderKept);

    Shop shop(Schema::Varnel8);
    // With the new set taking the only place, the older one is surplus as soon as the run counts
    // as saved.
    shop.request.keep = 1;
    QDir().mkpath(shop.request.folder);
    const QStringList older = {"2026-01-01_080000_varnel8_POS_PLMR.fbk",
                               "2026-01-01_080000_varnel8_POS_PLMR.varnelpos.ini"};
    for (const QString& name : older)
        writeFile(QDir(shop.request.folder).filePath(name), "a saved run's backup");
    const BackupResult taken = backupDatabase(shop.request, {}, shop.seams);
    {
        // The block ends the life of pending before the folder is listed, since its destructor
        // takes part in the outcome. For "unsaved" no branch below applies: destroyed without
        // saved() or keep(), it deletes its own set.
        PendingBackup pending(shop.request, taken);
        QCOMPARE(pending.file(), taken.backupFile);
        if (end == "saved") {
            pending.saved();
        } else if (end == "unknown") {
            pending.keep();
        } else if (end == "moved") {
            PendingBackup road;
            // The duty moves with the object. pending must be left without a set, or its
            // destructor, which runs after that of road, would delete files that road has just
            // kept.
            road = std::move(pending);
            QVERIFY(!pending.taken());
            road.saved();
        }
    }

    QStringList expected;
    if (olderKept)
        expected << older;
    if (newKept)
        expected << QFileInfo(taken.backupFile).fileName()
                 << QFileInfo(taken.frontPosCopy).fileName();
    expected.sort();
    QCOMPARE(shop.backupFiles(), expected);
}

void BackupTest::secondBackupInTheSameSecondGetsItsOwnName() {
    Shop shop(Schema::Varnel8);
    const BackupResult first = backupDatabase(shop.request, {}, shop.seams);
    // The seams fix the time, so both backups ask for the same name. The second gets -2 after the
    // time, and its front POS copy has to follow with the same stem.
    const BackupResult second = backupDatabase(shop.request, {}, shop.seams);
    QCOMPARE(QFileInfo(first.backupFile).fileName(),
             QStringLiteral("2026-12-15_221502_varnel8_POS_PLMR.fbk"));
    QCOMPARE(QFileInfo(second.backupFile).fileName(),
             QStringLiteral("2026-12-15_221502-2_varnel8_POS_PLMR.fbk"));
    QCOMPARE(QFileInfo(second.frontPosCopy).fileName(),
             QStringLiteral("2026-12-15_221502-2_varnel8_POS_PLMR.varnelpos.ini"));
    // The second is the newer of the two.
    const QList<QStringList> sets =
        backupSets(shop.request.folder, shop.request.generation, shop.database);
    QCOMPARE(sets.size(), 2);
    // Newest first. Plain name order would not do: the character - sorts before _, which would
    // make 221502-2 look older than 221502.
    QVERIFY(sets[0].contains(second.backupFile));
}

void BackupTest::passwordIsAskedOnceForConnectionAndBackup() {
    Shop shop(Schema::Varnel7);
    PasswordLog asked;
    {
        // The block ends the life of password before the log is checked, and the backup that
        // borrows it is taken inside.
        RunPassword password(asked.prompt(QStringLiteral("s3cret")));
        // Null until a connection has asked; creating the object does not prompt.
        QCOMPARE(password.password(), nullptr);
        Database run;
        run.OpenConnection({shop.database, QStringLiteral("qordba"), 3}, password.source());
        run.Disconnect();
        // The second connection uses the same source and must get the stored answer without a new
        // prompt.
        run.OpenConnection({shop.database, QStringLiteral("qordba"), 3}, password.source());
        // The connections borrowed the answer; the backup gets that same one, not a copy.
        QVERIFY(password.password());
        QCOMPARE(password.password()->bytes(), std::string("s3cret"));
        // Compares addresses, not texts: the source hands out the one stored secret.
        QCOMPARE(password.source()(shop.database, QStringLiteral("qordba")), password.password());
        shop.request.password = password.password();
        backupDatabase(shop.request, {}, shop.seams);
    }
    // A single entry for two connections and one backup.
    QCOMPARE(asked.calls, QStringList({shop.database + " / qordba"}));
}

void BackupTest::prunedPerBackOfficeCountingSavedRuns_data() {
    // The runs in order, each "<back office>:<how it ended>", back office A or B (the same
    // database file name in another folder, sharing A's settings folder); and which of them
    // still have their backup afterwards.
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("another back office's file of the same name prunes nothing of this one")
        << QStringList{"A:saved", "B:saved"} << 1 << QList<int>{0, 1};
    // The second saved run of A pushes out A's first at keep 1; B's set in between is neither
    // counted nor deleted.
    QTest::newRow("its own older set goes")
        << QStringList{"A:saved", "B:saved", "A:saved"} << 1 << QList<int>{1, 2};
    // Runs 0 and 2 fill the two places. Were run 1 counted as well, run 0 would lose its backup.
    QTest::newRow("a run not saved does not count towards KEEPBACKUPS")
        << QStringList{"A:saved", "A:unknown", "A:saved"} << 2 << QList<int>{0, 1, 2};
}

void BackupTest::prunedPerBackOfficeCountingSavedRuns() {
    QFETCH(QStringList, runs);
    QFETCH(int, keep);
    QFETCH(QList<int>, kept);

    Shop shop(Schema::Varnel8);
    shop.request.keep = keep;
    // B: a copy of A's database under the same name in another folder.
    QTemporaryDir otherFolder;
    const QString other = QDir(otherFolder.path()).filePath("POS_PLMR.FDB");
    QVERIFY(QFile::copy(shop.database, other));
    // The backups folder, the generation and the file name stay the same as A's, so the sets can
    // be told apart only by where the database lies.
    BackupRequest otherRequest = shop.request;
    otherRequest.location = parseDatabaseLocation(other);
    otherRequest.databaseFile = other;

    QList<BackupResult> taken;
    for (int i = 0; i < runs.size(); ++i) {
        const QStringList run = runs[i].split(':');
        BackupSeams seams = shop.seams;
        // A minute apart, 22:15:02, 22:16:02 and so on, so the names differ by time and the order
        // of the runs is the order of their age.
        seams.moment = kMoment.addSecs(60 * i);
        const BackupRequest& request = run[0] == "A" ? shop.request : otherRequest;
        taken << backupDatabase(request, {}, seams);
        // Lives for one pass of the loop, so a run is settled before the next backup is taken.
        PendingBackup pending(request, taken.last());
        if (run[1] == "saved")
            pending.saved();
        else
            pending.keep();
    }
    // Both files of a set must share its fate; half a set left behind fails here.
    for (int i = 0; i < runs.size(); ++i) {
        QCOMPARE(QFile::exists(taken[i].backupFile), kept.contains(i));
        QCOMPARE(QFile::exists(taken[i].frontPosCopy), kept.contains(i));
    }
}

QTEST_GUILESS_MAIN(BackupTest)
#include "test_backup.moc"
