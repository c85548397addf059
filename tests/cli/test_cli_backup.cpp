// The backup before an update from the command line, as a loop over shops runs it again and
// again: a rerun that finds the change made already (status 5) takes no backup and deletes
// none, so the backup taken before the change stays whatever KEEPBACKUPS says.
#include "tests/cli/toolfixture.h"
#include "tests/common/testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QtTest>

class TestCliBackup : public QObject {
    Q_OBJECT
  private slots:
    void rerunsKeepTheBackupBeforeTheChange();
};

void TestCliBackup::rerunsKeepTheBackupBeforeTheChange() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    writeFile(QDir(office.appFolder).filePath("Update.ini"), "[VARNEL8]\r\nKEEPBACKUPS=1\r\n");
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    const QStringList arguments{"run",
                                "--generation",
                                "8",
                                "--settings",
                                ini,
                                "--yes",
                                "--password-file",
                                writePassword(office, "any password\n")};
    const QDir backups(QDir(office.appFolder).filePath("backups"));

    const Ended saved = runTool(arguments);
    QVERIFY2(saved.status == 0, statusText(saved));
    const QStringList taken = backups.entryList(QDir::Files, QDir::Name);
    QCOMPARE(taken.size(), 2);
    QVERIFY(saved.err.contains("Backup taken before the update: " +
                               backups.filePath(taken.first()).toUtf8()));
    const QByteArray backup = readFile(backups.filePath(taken.first()));

    for (int rerun = 1; rerun <= 5; ++rerun) {
        const Ended again = runTool(arguments);
        QVERIFY2(again.status == 5, statusText(again));
        QVERIFY2(again.err.startsWith("SR is at 0 % in the database"), again.err.constData());
        QCOMPARE(backups.entryList(QDir::Files, QDir::Name), taken);
    }
    QCOMPARE(readFile(backups.filePath(taken.first())), backup);
}

QTEST_MAIN(TestCliBackup)
#include "test_cli_backup.moc"
