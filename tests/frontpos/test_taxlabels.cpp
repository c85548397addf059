/*
 * Runs the label rewrite and its restore on real files in a temporary folder and compares the
 * results byte for byte, line endings included. The rewrite replaces the old rate's digits with
 * the new rate's in two keys of the [TAX] section, as plain text and not as numbers.
 * UpdateTaxLabels does it in one call; the restore test goes through planTaxLabels, writeTaxLabels
 * and restoreTaxLabels, which share one LabelsChange. Several tests also list the folder, to show
 * that no second file was left beside the original.
 */
#include "common/failure.h"
#include "frontpos/taxlabels.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The section with CRLF line ends, which is also the exact content expected when the rewrite has
// to create the file.
QByteArray labels(const QByteArray& taxable, const QByteArray& tax) {
    return "[TAX]\r\nTAXABLE AMOUNT 1=" + taxable + "\r\nTAX 1=" + tax + "\r\n";
}

} // namespace

class TaxLabelsTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this before each test function and again before each data row. emplace destroys
    // the previous folder with its files, so each row starts from an empty one.
    void init() {
        folder_.emplace();
        QVERIFY(folder_->isValid());
    }

    void rewritesTheLabels_data();
    void rewritesTheLabels();
    void fileFoundInAnotherCase_data();
    void fileFoundInAnotherCase();
    void readOnlyFileIsReported();
    void refusedWriteLeavesTheFile();
    void restoreTakesBackOnlyItsOwnRewrite_data();
    void restoreTakesBackOnlyItsOwnRewrite();

  private:
    QString file(const QString& name = QStringLiteral("varnelpos.ini")) const {
        return folder_->filePath(name);
    }
    std::optional<QTemporaryDir> folder_;
};

void TaxLabelsTest::rewritesTheLabels_data() {
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<int>("oldRate");
    QTest::addColumn<int>("newRate");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("6 to 0") << labels("S - 6%", "Tax - 6%") << 6 << 0
                            << labels("S - 0%", "Tax - 0%");
    // The digits are replaced wherever they stand, so the 1 in "10%" goes too and leaves "00%".
    QTest::newRow("1 to 0, also inside longer numbers")
        << labels("S - 1%", "Tax - 10%") << 1 << 0 << labels("S - 0%", "Tax - 00%");
    QTest::newRow("0 to 6") << labels("S - 0%", "Tax - 10%") << 0 << 6
                            << labels("S - 6%", "Tax - 16%");
    QTest::newRow("equal rates") << labels("S - 6%", "Tax - 6%") << 6 << 6
                                 << labels("S - 6%", "Tax - 6%");
    // The search goes on after each match: in "111" the first two digits become 2 and the last 1
    // stays, giving "21", while "1111" holds two matches and gives "22".
    QTest::newRow("matches do not overlap")
        << labels("S - 111%", "Tax - 1111%") << 11 << 2 << labels("S - 21%", "Tax - 22%");
    // Each 1 becomes 11 once. Searching the inserted text again would find new matches without
    // end.
    QTest::newRow("inserted text not searched again")
        << labels("S - 1%", "Tax - 1 1%") << 1 << 11 << labels("S - 11%", "Tax - 11 11%");
    QTest::newRow("every occurrence, not only the rate")
        << labels("6 S - 6%", "Tax6 - 6%") << 6 << 8 << labels("8 S - 8%", "Tax8 - 8%");
    QTest::newRow("TAX 1 missing: its default is written")
        << QByteArray("[TAX]\r\nTAXABLE AMOUNT 1=S - 6%\r\n") << 6 << 0
        << labels("S - 0%", "Tax - 0%");
    // Replacing 0 by 8 shows up in both labels, so the defaults are not written as they stand. The
    // added lines end in LF, like the rest of this file.
    QTest::newRow("section missing: both defaults go through the replacement")
        << QByteArray("[GENERAL]\nNAME=Till 1\n") << 0 << 8
        << QByteArray("[GENERAL]\nNAME=Till 1\n[TAX]\nTAXABLE AMOUNT 1=S - 8%\nTAX 1=Tax - 8%\n");
    QTest::newRow("file missing: created with both keys")
        << QByteArray() << 6 << 0 << labels("S - 0%", "Tax - 0%");
    // Only the two keys inside [tax] change; TAX 1 under [PRINTER], RATE and TAX 2 keep their 6.
    // The key's spelling and the space before the equals sign stay, while the spaces and quotes
    // around the value are dropped.
    QTest::newRow("other sections, names in other case, LF kept")
        << QByteArray("; till settings\n[PRINTER]\nTAX 1=6\n\n[tax]\ntaxable amount 1 = S - 6% \n"
                      "RATE=6\nTax 1=\"Tax - 6%\"\nTAX 2=Tax - 6%\n[FOOTER]\nLINE=6%\n")
        << 6 << 0
        << QByteArray("; till settings\n[PRINTER]\nTAX 1=6\n\n[tax]\ntaxable amount 1 =S - 0%\n"
                      "RATE=6\nTax 1=Tax - 0%\nTAX 2=Tax - 6%\n[FOOTER]\nLINE=6%\n");
}

void TaxLabelsTest::rewritesTheLabels() {
    QFETCH(QByteArray, before);
    QFETCH(int, oldRate);
    QFETCH(int, newRate);
    QFETCH(QByteArray, after);

    // A null array means that no file is written at all, which differs from writing an empty one.
    if (!before.isNull())
        writeFile(file(), before);
    UpdateTaxLabels(folder_->path(), oldRate, newRate);
    QCOMPARE(readFile(file()), after);
    // Hidden files are listed too, so a temporary or backup file left behind would fail the row.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("varnelpos.ini")});
}

void TaxLabelsTest::fileFoundInAnotherCase_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Varnel 8 spelling") << QStringLiteral("VarnelPos.ini");
    QTest::newRow("upper case") << QStringLiteral("VARNELPOS.INI");
}

void TaxLabelsTest::fileFoundInAnotherCase() {
    QFETCH(QString, name);
    writeFile(file(name), labels("S - 6%", "Tax - 6%"));

    // The path has to carry the spelling found on disk. Where file names are case-sensitive, a
    // fixed lower-case name would miss this file, and the rewrite would create a second one.
    QCOMPARE(frontPosFilePath(folder_->path()), file(name));
    UpdateTaxLabels(folder_->path(), 6, 0);

    QCOMPARE(readFile(file(name)), labels("S - 0%", "Tax - 0%"));
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TaxLabelsTest::readOnlyFileIsReported() {
    const QByteArray before = labels("S - 6%", "Tax - 6%");
    writeFile(file(QStringLiteral("VarnelPos.ini")), before);
    QVERIFY(QFile::setPermissions(file(QStringLiteral("VarnelPos.ini")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther));

    // The message names the file as it is spelt on disk, not by the default name.
    QCOMPARE(failureOf([&] { UpdateTaxLabels(folder_->path(), 6, 0); }),
             QStringLiteral("Unable to write to ") + file(QStringLiteral("VarnelPos.ini")));
    QCOMPARE(readFile(file(QStringLiteral("VarnelPos.ini"))), before);
}

void TaxLabelsTest::refusedWriteLeavesTheFile() {
    // "TAX 1" grows far past the file size the system allows this process, "TAXABLE
    // AMOUNT 1" only a little: both labels go in one replacement of the file, which is
    // refused whole, never written halfway.
    const QByteArray longTax = "Tax - " + QByteArray(1500, '1') + "%";
    const QByteArray before = labels("S - 1%", longTax);
    writeFile(file(), before);

    QString message;
    {
        // Replacing 1 by 1000000 adds six bytes per match: 9000 for the 1500 digits of "TAX 1",
        // but only 6 for the other label. With 100 bytes to spare the small change alone would
        // fit, so a label-by-label write would leave the file half changed.
        FileSizeLimit limit(before.size() + 100);
        if (!limit.active())
            QSKIP("the file size limit cannot be set here");
        message = failureOf([&] { UpdateTaxLabels(folder_->path(), 1, 1000000); });
    }
    QCOMPARE(message, QStringLiteral("Unable to write to ") + file());
    QCOMPARE(readFile(file()), before);
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("varnelpos.ini")});
}

// Each row gives the file before the rewrite, what it holds when the restore runs, and what must
// be left afterwards. The rewrite goes from 6 to 0, so a label still reading 0% counts as the
// rewrite's own.
void TaxLabelsTest::restoreTakesBackOnlyItsOwnRewrite_data() {
    QTest::addColumn<QByteArray>("before"); // null: no file before the rewrite
    QTest::addColumn<QByteArray>("now");    // null: as the rewrite left it
    QTest::addColumn<QByteArray>("after");  // null: no file

    const QByteArray written = labels("S - 6%", "Tax - 6%");
    QTest::newRow("as rewritten: put back") << written << QByteArray() << written;
    QTest::newRow("changed since the rewrite: left as it is")
        << written << labels("S - 5%", "Tax - 5%") << labels("S - 5%", "Tax - 5%");
    QTest::newRow("never rewritten: left as it is") << written << written << written;
    QTest::newRow("a line added since: the labels put back, the line kept")
        << written << "[GENERAL]\r\nSHOP=1\r\n" + labels("S - 0%", "Tax - 0%")
        << "[GENERAL]\r\nSHOP=1\r\n" + written;
    // Each label is judged by itself: "S - 0%" is still what was written and goes back to 6%,
    // while "Tax - 5%" is someone else's edit and stays.
    QTest::newRow("one label changed since: only the other put back")
        << written << labels("S - 0%", "Tax - 5%") << labels("S - 6%", "Tax - 5%");
    QTest::newRow("made by the rewrite: removed") << QByteArray() << QByteArray() << QByteArray();
    // A file that did not exist before may be removed only while it still holds what the rewrite
    // wrote.
    QTest::newRow("made by the rewrite, changed since: left")
        << QByteArray() << labels("S - 1%", "Tax - 1%") << labels("S - 1%", "Tax - 1%");
}

void TaxLabelsTest::restoreTakesBackOnlyItsOwnRewrite() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, after);

    if (!before.isNull())
        writeFile(file(), before);
    // Planned while the file is still in its first state, since the same change is later used to
    // put that state back.
    const LabelsChange change = planTaxLabels(file(), 6, 0);
    writeTaxLabels(change);
    // Holds for rows with no file as well, because the file is then created with these same
    // labels.
    QCOMPARE(readFile(file()), labels("S - 0%", "Tax - 0%"));
    // Stands for an edit made by someone else between the rewrite and the restore.
    if (!now.isNull())
        writeFile(file(), now);

    restoreTaxLabels(change);
    if (after.isNull())
        QVERIFY(!QFile::exists(file()));
    else
        QCOMPARE(readFile(file()), after);
}

QTEST_GUILESS_MAIN(TaxLabelsTest)
#include "test_taxlabels.moc"
