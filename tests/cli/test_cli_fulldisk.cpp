// A full disk where the tool writes: the message names it and what to do, whatever file it
// was (the change report with the rows the run captured, the printed list). The disk is a tiny file
// system of the test's own, filled up, mounted over the folder in a mount namespace of the tool's
// own; skipped where the system lets no one make such a namespace.
#include "tests/cli/toolfixture.h"

#include <QDir>
#include <QtTest>

class TestCliFullDisk : public QObject {
    Q_OBJECT
  private slots:
    void fullDiskIsNamed_data();
    void fullDiskIsNamed();
};

void TestCliFullDisk::fullDiskIsNamed_data() {
    QTest::addColumn<QString>("full"); // "reports", or "list" for the printed list's folder
    QTest::addColumn<QString>("told"); // %1 the full folder
    QTest::newRow("the change report") << "reports"
                                       << "The change report could not be written to %1/";
    QTest::newRow("the printed list") << "list"
                                      << "The price list could not be written to %1/list.pdf: ";
}

void TestCliFullDisk::fullDiskIsNamed() {
    QFETCH(QString, full);
    QFETCH(QString, told);
    if (!mountNamespacesAllowed())
        QSKIP("no mount namespace may be made here");
    BackOffice office(Schema::Varnel8, varnel8Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString folder = QDir(full == "reports" ? office.appFolder : office.dir.path())
                               .filePath(full == "reports" ? "reports" : "list");
    QVERIFY(QDir().mkpath(folder));
    QStringList arguments;
    if (full == "list") {
        const Ended run = runTool(
            {"run", "--generation", "8", "--settings", ini, "--yes", "--password-file", password});
        QVERIFY2(run.status == 0, statusText(run));
        arguments = QStringList{"price-list", QString::fromUtf8(run.out.trimmed()),
                                QDir(folder).filePath("list.pdf"), "--password-file", password};
    } else {
        arguments = QStringList{"run",   "--generation",    "8",     "--settings", ini,
                                "--yes", "--password-file", password};
    }
    const QByteArray before = office.everything();
    const QByteArray labels = office.labels();

    const Ended ended = onSmallDisk(folder, QDir(office.dir.path()).filePath("lock"), arguments);
    QVERIFY2(ended.status == 3, statusText(ended));
    // Qt's word on the missing runtime folder of a session-less child is not the tool's.
    QStringList lines = QString::fromUtf8(ended.err).split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("QStandardPaths: "); });
    const QString err = lines.join('\n');
    QVERIFY2(err.startsWith(told.arg(folder)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral(": the disk is full (%1): make room on it, or have the "
                                         "file written to another disk, and run again")
                              .arg(folder)),
             qPrintable(err));
    QVERIFY2(!err.contains("Unknown error") && !err.contains("no room for another page"),
             qPrintable(err));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), labels);
}

QTEST_MAIN(TestCliFullDisk)
#include "test_cli_fulldisk.moc"
