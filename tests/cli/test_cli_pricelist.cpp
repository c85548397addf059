// The printed price list from the command line: with a run (--price-list, written before the
// save like the report) and from any saved report (price-list REPORT FILE.pdf).
#include "tests/cli/toolfixture.h"
#include "tests/pricelist/filereaders.h"

#include <QDir>
#include <QtTest>

namespace {

// The item lines of a printed list ("CODE ... OLD → NEW"), each as its code and its prices.
QStringList itemLines(const QString& text) {
    QStringList items;
    for (const QString& line : text.split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (words.size() >= 4 && words[words.size() - 2] == QStringLiteral("\u2192"))
            items << words.first() + ' ' + words.mid(words.size() - 3).join(' ');
    }
    return items;
}

} // namespace

class TestCliPriceList : public QObject {
    Q_OBJECT
  private slots:
    void withTheRunAndFromItsReport_data() { bothGenerations(); }
    void withTheRunAndFromItsReport();
    void unwritableListSavesNothing();
    void notAReport();
};

void TestCliPriceList::withTheRunAndFromItsReport() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString withRun = QDir(office.dir.path()).filePath("with run.pdf");
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password, "--price-list", withRun});
    QVERIFY2(run.status == 0, statusText(run));
    const QString report = QString::fromUtf8(run.out.trimmed());
    const QString runText = pdfText(withRun);
    const QStringList items = itemLines(runText);
    QVERIFY2(items.size() >= 2, qPrintable(runText));
    // The run's list names the items; the names come from the database.
    QVERIFY2(runText.contains(schema == Schema::Varnel7 ? "Milo 1kg" : "Item"),
             qPrintable(runText));

    const QString fromReport = QDir(office.dir.path()).filePath("from report.pdf");
    const Ended printed = runTool({"price-list", report, fromReport});
    QVERIFY2(printed.status == 0, statusText(printed));
    QCOMPARE(printed.out.trimmed(), fromReport.toUtf8());
    const QString reportText = pdfText(fromReport);
    QCOMPARE(itemLines(reportText), items);
    QVERIFY(reportText.contains("(names are not in the report)"));
    QVERIFY(!reportText.contains("Milo 1kg"));
    QCOMPARE(reportText.count("Item "), reportText.count("Item code"));
}

// The list is written before the save: a list that cannot be written leaves the database and
// the labels as they were, and no report.
void TestCliPriceList::unwritableListSavesNothing() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString nowhere = QDir(office.dir.path()).filePath("no such folder/list.pdf");
    const Ended run = runTool({"run", "--generation", "7", "--settings", ini, "--yes",
                               "--password-file", password, "--price-list", nowhere});
    QVERIFY2(run.status == 3, statusText(run));
    QVERIFY2(run.err.contains("The price list could not be written to " + nowhere.toUtf8()),
             run.err.constData());
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(reportsOf(office), QStringList());
    QCOMPARE(QDir(QDir(office.appFolder).filePath("reports")).entryList(QDir::Files),
             QStringList());
}

void TestCliPriceList::notAReport() {
    QTemporaryDir dir;
    const QString notReport = dir.filePath("notes.csv");
    QFile file(notReport);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just,some,text\r\n");
    file.close();
    const Ended printed = runTool({"price-list", notReport, dir.filePath("list.pdf")});
    QVERIFY2(printed.status == 1, statusText(printed));
    QVERIFY(!QFileInfo::exists(dir.filePath("list.pdf")));
}

QTEST_MAIN(TestCliPriceList)
#include "test_cli_pricelist.moc"
