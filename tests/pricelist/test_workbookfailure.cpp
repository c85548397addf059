// A workbook that cannot be written, on the real file system: the tool's own message names the
// file and the cause, and the spreadsheet library's own lines stay off standard error.
#include "changes/changeset.h"
#include "common/failure.h"
#include "pricelist/workbook.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

class TestWorkbookFailure : public QObject {
    Q_OBJECT
  private slots:
    void toldOnceInTheToolsWords();
};

void TestWorkbookFailure::toldOnceInTheToolsWords() {
    QTemporaryDir dir;
    ChangeSet changes(dir.path());
    changes.header.generation = QStringLiteral("Varnel 8");
    const QString path = dir.filePath(QStringLiteral("no such folder/run.xlsx"));

    // Standard error goes to a file of the test's own while the workbook is written.
    QTemporaryFile errors;
    QVERIFY(errors.open());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(errors.handle(), STDERR_FILENO);
    QString message;
    try {
        writeWorkbook(path, changes, PriceList{}, QString());
    } catch (const Failure& failure) {
        message = failure.message();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    QVERIFY(errors.seek(0));
    QCOMPARE(errors.readAll(), QByteArray());
    QVERIFY2(
        message.startsWith(QStringLiteral("The workbook could not be written to %1: ").arg(path)),
        qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestWorkbookFailure)
#include "test_workbookfailure.moc"
