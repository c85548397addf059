// Where Update.ini lives: beside the executable as always, or in the user's configuration
// folder when the tool is installed where it cannot write.
#include "settings/settingsfolder.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class SettingsFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void besideAWritableExecutable();
    void besideTheExecutableWhereUpdateIniIs();
    void userFolderWhenTheExecutablesCannotBeWritten();
    void besideAReadOnlyExecutableHoldingUpdateIni();

  private:
    QString configFolder() const { return dir_.filePath("home/.config/updatetax"); }
    QTemporaryDir dir_;
};

void SettingsFolderTest::besideAWritableExecutable() {
    QTemporaryDir bin;
    QCOMPARE(settingsFolder(bin.path(), configFolder()), bin.path());
    QVERIFY(!QFileInfo::exists(configFolder()));
    // The write test leaves nothing behind.
    QCOMPARE(QDir(bin.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void SettingsFolderTest::besideTheExecutableWhereUpdateIniIs() {
    QTemporaryDir bin;
    writeFile(bin.filePath("Update.ini"), "[VARNEL7]\r\nTAXCODE=SR\r\n");
    QCOMPARE(settingsFolder(bin.path(), configFolder()), bin.path());
    QCOMPARE(readFile(bin.filePath("Update.ini")), QByteArray("[VARNEL7]\r\nTAXCODE=SR\r\n"));
}

void SettingsFolderTest::userFolderWhenTheExecutablesCannotBeWritten() {
    // No one may create a file in /proc, whoever runs the test.
    QCOMPARE(settingsFolder(QStringLiteral("/proc"), configFolder()), configFolder());
    QVERIFY(QFileInfo(configFolder()).isDir());
    // A folder that is not there cannot be written either.
    QCOMPARE(settingsFolder(dir_.filePath("no such folder"), configFolder()), configFolder());
}

void SettingsFolderTest::besideAReadOnlyExecutableHoldingUpdateIni() {
    QTemporaryDir bin;
    writeFile(bin.filePath("Update.ini"), "[VARNEL8]\r\n");
    QVERIFY(QFile::setPermissions(bin.path(), QFile::ReadOwner | QFile::ExeOwner));
    QFile probe(bin.filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(bin.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("Folder permissions do not bind this user (root)");
    }
    QCOMPARE(settingsFolder(bin.path(), configFolder()), bin.path());
    QFile::setPermissions(bin.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_GUILESS_MAIN(SettingsFolderTest)
#include "tst_settingsfolder.moc"
