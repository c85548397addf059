// The printed price list from the command line: with a run (--price-list, written before the
// save like the report) and from any saved report (price-list REPORT FILE.pdf); and the dry
// run of the day before, which writes them all and saves nothing.
#include "changes/report.h"
#include "tests/cli/toolfixture.h"
#include "tests/common/testfiles.h"
#include "tests/pricelist/filereaders.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

// The item lines of a printed list ("CODE ... OLD → NEW"), each as its code and its prices.
QStringList itemLines(const QString& text) {
    // A line counts as an item when its last three words are old price, arrow and new price, with
    // at least a code before them. "ABC001 Milo 1kg Level 2 9.55 → 9.00" becomes "ABC001 9.55 →
    // 9.00": name and level fall away, so lists printed with and without names can be compared.
    QStringList items;
    for (const QString& line : text.split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (words.size() >= 4 && words[words.size() - 2] == QStringLiteral("\u2192"))
            items << words.first() + ' ' + words.mid(words.size() - 3).join(' ');
    }
    return items;
}

// Every row of a report, as its lines.
QByteArrayList reportRows(const QString& path) {
    // Rows come back in the order of the report and as text, so comparing two results also
    // compares their order. Two empty results are equal, so a caller has to check the number of
    // rows as well.
    ReportReader report(path);
    QByteArrayList rows;
    RowChange row;
    while (report.next(row))
        rows << changeRecord(row);
    return rows;
}

// Hidden files are listed too, so a leftover under a dotted name fails an exact comparison. The
// names are sorted, and a folder that does not exist gives an empty list, the same as an empty
// folder.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Drives the tool as a child process and judges it by its exit status, its two output streams and
// the files it leaves. Each test builds its own back office or temporary folder, so no test relies
// on another having run. Most follow one pattern: save the settings, run the tool, then compare
// the database, labels and reports folder with what they were. The printed lists are read back as
// text and reduced to item lines, which lets a run's list, a report's list and an undo's list be
// compared with each other.
class TestCliPriceList : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row,
    // here with the "schema" value that the test fetches.
    void withTheRunAndFromItsReport_data() { bothGenerations(); }
    void withTheRunAndFromItsReport();
    void unwritableListSavesNothing();
    void notAReport();
    void dryRunSavesNothing_data() { bothGenerations(); }
    void dryRunSavesNothing();
    void dryRunRefused();
    void dryRunReportIsNotUndone_data() { bothGenerations(); }
    void dryRunReportIsNotUndone();
    void undoPrintsItsList();
    void listNeverOverwritesOtherFiles_data();
    void listNeverOverwritesOtherFiles();
    void earlierListIsWrittenOver();
    void labelFileAndWhereItWent_data();
    void labelFileAndWhereItWent();
    void levelsThatAreNotNumbers();
};

// Prints the same changes three ways: by the run, from its report with the database in place, and
// from the report with the database moved away. The run's item lines are the yardstick for the
// other two.
void TestCliPriceList::withTheRunAndFromItsReport() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString withRun = QDir(office.dir.path()).filePath("with run.pdf");
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password, "--price-list", withRun});
    QVERIFY2(run.status == 0, statusText(run));
    // Standard output holds just the path of the report, while messages go to standard error.
    // Trimming the line end makes the path usable as an argument for the next call.
    const QString report = QString::fromUtf8(run.out.trimmed());
    const QString runText = pdfText(withRun);
    const QStringList items = itemLines(runText);
    // Guards the comparisons below: if no item line were recognised, every list would be empty and
    // they would all agree.
    QVERIFY2(items.size() >= 2, qPrintable(runText));
    // The run's list names the items; the names come from the database.
    QVERIFY2(runText.contains(schema == Schema::Varnel7 ? "Milo 1kg" : "Item"),
             qPrintable(runText));

    // From the report, the names are read from the database it names.
    const QString named = QDir(office.dir.path()).filePath("named.pdf");
    // No settings file is passed: the report alone leads the tool to the database, and the
    // password file lets it in.
    const Ended withNames = runTool({"price-list", report, named, "--password-file", password});
    QVERIFY2(withNames.status == 0, statusText(withNames));
    QVERIFY2(!withNames.err.contains("names"), withNames.err.constData());
    const QString namedText = pdfText(named);
    QCOMPARE(itemLines(namedText), items);
    QVERIFY2(!namedText.contains("names are not in the report"), qPrintable(namedText));
    QVERIFY2(namedText.contains(schema == Schema::Varnel7 ? "Milo 1kg" : "Item"),
             qPrintable(namedText));

    // Once the database is gone, the list says the names are missing, and so does the terminal.
    QVERIFY(QFile::rename(office.databaseFile, office.databaseFile + ".moved"));
    const QString fromReport = QDir(office.dir.path()).filePath("from report.pdf");
    const Ended printed = runTool({"price-list", report, fromReport, "--password-file", password});
    // Missing names are a notice and not a failure: the list is still written and the status stays
    // 0.
    QVERIFY2(printed.status == 0, statusText(printed));
    QVERIFY2(printed.err.contains("The items' names are not in the list: " +
                                  office.databaseFile.toUtf8() + " could not be read"),
             printed.err.constData());
    QCOMPARE(printed.out.trimmed(), fromReport.toUtf8());
    const QString reportText = pdfText(fromReport);
    QCOMPARE(itemLines(reportText), items);
    QVERIFY(reportText.contains("(names are not in the report)"));
    QVERIFY(!reportText.contains("Milo 1kg"));
    // Each "Item " in the text must belong to a column heading "Item code". A single name such as
    // "Item 5" would make the first count one higher than the second. This covers the generation
    // whose names start with "Item", as the line above covers "Milo 1kg".
    QCOMPARE(reportText.count("Item "), reportText.count("Item code"));
}

// The list is written before the save: a list that cannot be written leaves the database and
// the labels as they were, and no report.
void TestCliPriceList::unwritableListSavesNothing() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QByteArray before = office.everything();
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    // The parent folder is never created, so opening the list for writing has to fail although the
    // name itself ends in .pdf as required.
    const QString nowhere = QDir(office.dir.path()).filePath("no such folder/list.pdf");
    const Ended run = runTool({"run", "--generation", "7", "--settings", ini, "--yes",
                               "--password-file", password, "--price-list", nowhere});
    QVERIFY2(run.status == 3, statusText(run));
    QVERIFY2(run.err.contains("The price list could not be written to " + nowhere.toUtf8()),
             run.err.constData());
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(reportsOf(office), QStringList());
    // Looks into the folder itself as well, so that any visible file left behind shows, whatever
    // its name or type.
    QCOMPARE(QDir(QDir(office.appFolder).filePath("reports")).entryList(QDir::Files),
             QStringList());
}

// The target is a fresh .pdf name that would be accepted, so the failure can only come from the
// input. It ends with status 1, unlike the 64 given for a target that may not be written.
void TestCliPriceList::notAReport() {
    QTemporaryDir dir;
    const QString notReport = dir.filePath("notes.csv");
    QFile file(notReport);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just,some,text\r\n");
    // Closing flushes the buffered text to disk. Without it the tool could find an empty file and
    // the test would no longer be about foreign content.
    file.close();
    const Ended printed = runTool({"price-list", notReport, dir.filePath("list.pdf")});
    QVERIFY2(printed.status == 1, statusText(printed));
    QVERIFY(!QFileInfo::exists(dir.filePath("list.pdf")));
}

// Everything but the save: the report, workbook and list written under "not saved" names, the
// database and the labels byte for byte as they were, no backup; the real run then writes the
// same rows.
void TestCliPriceList::dryRunSavesNothing() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    // Backups are switched on so that the empty backups folder checked below means something. The
    // box has to be ticked before saveSettings, because the tool works from the settings file and
    // not from this window.
    office.window->chkBackup->setChecked(true);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QByteArray before = office.everything();
    const QString list = QDir(office.dir.path()).filePath("shelves.pdf");
    const Ended dry =
        runTool({"run", "--generation", generationArgument(schema), "--settings", ini, "--yes",
                 "--password-file", password, "--dry-run", "--price-list", list});
    QVERIFY2(dry.status == 0, statusText(dry));
    QVERIFY2(dry.err.contains("Dry run completed, not saved"), dry.err.constData());
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(filesIn(QDir(office.appFolder).filePath("backups")), QStringList());

    const QString dryReport = QString::fromUtf8(dry.out.trimmed());
    QVERIFY2(dryReport.endsWith("_SR_6-to-0_not-saved.csv"), qPrintable(dryReport));
    const QString dryName = QFileInfo(dryReport).fileName();
    // The comparison is exact: the report and its workbook share one base name, .csv sorts before
    // .xlsx, and any further file would fail it.
    QCOMPARE(filesIn(QDir(office.appFolder).filePath("reports")),
             QStringList({dryName, QString(dryName).replace(".csv", ".xlsx")}));
    // The name asked for must stay unused; the mark goes in before the extension, so shelves.pdf
    // becomes shelves_not-saved.pdf.
    QVERIFY(!QFileInfo::exists(list));
    const QString dryList = QDir(office.dir.path()).filePath("shelves_not-saved.pdf");
    const QString listText = pdfText(dryList);
    QVERIFY2(listText.contains("Shelf price changes (not saved)"), qPrintable(listText));
    QVERIFY(listText.contains(", not saved"));
    // Asking for a missing row or cell with value(0) gives an empty one, so a workbook without
    // this heading fails the check instead of crashing the test.
    QVERIFY(sheetRows(QString(dryReport).replace(".csv", ".xlsx"), 2)
                .value(0)
                .value(0)
                .value.endsWith(", not saved"));

    // The same settings can be run again because the dry run left the database alone. This run
    // must change it, which also shows that everything() notices a saved run.
    const Ended run = runTool({"run", "--generation", generationArgument(schema), "--settings", ini,
                               "--yes", "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    QVERIFY(office.everything() != before);
    const QByteArrayList rows = reportRows(QString::fromUtf8(run.out.trimmed()));
    QVERIFY(rows.size() > 2);
    // Only the rows are compared, not the whole files, since the dry run's header carries a line
    // of its own saying that it was not saved.
    QCOMPARE(reportRows(dryReport), rows);
}

// A dry run a guard refuses ends with the refusal's status and writes nothing.
void TestCliPriceList::dryRunRefused() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    // An old rate that the shop's tax does not have makes the guard refuse. It is typed before
    // saveSettings so that it reaches the tool.
    office.window->edOldRate->setText("5");
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QByteArray before = office.everything();
    const Ended dry = runTool({"run", "--generation", "8", "--settings", ini, "--yes",
                               "--password-file", password, "--dry-run"});
    QVERIFY2(dry.status == 2, statusText(dry));
    QVERIFY2(dry.err.contains("not 5 %"), dry.err.constData());
    QCOMPARE(office.everything(), before);
    QCOMPARE(filesIn(QDir(office.appFolder).filePath("reports")), QStringList());
}

// A dry run's report says in its header that it saved nothing, and the undo refuses it: its
// rows are the real run's, so undoing it after that run would undo the run.
void TestCliPriceList::dryRunReportIsNotUndone() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    // Both runs share this list and differ only in --dry-run, so their reports describe the same
    // changes.
    const QStringList run{"run", "--generation", generationArgument(schema), "--settings",
                          ini,   "--yes",        "--password-file",          password};
    const Ended dry = runTool(run + QStringList{"--dry-run"});
    QVERIFY2(dry.status == 0, statusText(dry));
    const QString dryReport = QString::fromUtf8(dry.out.trimmed());
    QFile file(dryReport);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Takes the first five lines. Splitting at \n leaves the \r on each line, and joining adds no
    // \n after the last, so the text looked for ends in \r alone and still matches if it is the
    // fifth line.
    const QByteArray header = file.readAll().split('\n').mid(0, 5).join('\n');
    QVERIFY2(header.contains("\r\nNot saved,\"a dry run: rolled back, nothing of it is in the "
                             "database\"\r"),
             header.constData());
    // The real run has to come before the undo: only then do the dry run's rows fit what the
    // database holds, leaving the header as the one thing that can stop the undo.
    const Ended saved = runTool(run);
    QVERIFY2(saved.status == 0, statusText(saved));
    const QByteArray after = office.everything();
    const QByteArray labels = office.labels();
    const QStringList reports = filesIn(QDir(office.appFolder).filePath("reports"));

    const Ended undo =
        runTool({"undo", dryReport, "--settings", ini, "--yes", "--password-file", password});
    QVERIFY2(undo.status == 2, statusText(undo));
    QVERIFY2(undo.err.contains(dryReport.toUtf8() + " is the report of a dry run: it saved "
                                                    "nothing, so there is nothing to undo. "
                                                    "Nothing was changed."),
             undo.err.constData());
    // With nothing written there is no path to print, so standard output stays empty.
    QCOMPARE(undo.out, QByteArray());
    QCOMPARE(office.everything(), after);
    QCOMPARE(office.labels(), labels);
    QCOMPARE(filesIn(QDir(office.appFolder).filePath("reports")), reports);
}

// The undo prints its own list with --price-list, as a run does: every price back from the
// run's new one to its old one.
void TestCliPriceList::undoPrintsItsList() {
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString runList = QDir(office.dir.path()).filePath("run.pdf");
    const Ended run = runTool({"run", "--generation", "7", "--settings", ini, "--yes",
                               "--password-file", password, "--price-list", runList});
    QVERIFY2(run.status == 0, statusText(run));
    const QString undoList = QDir(office.dir.path()).filePath("undo.pdf");
    const Ended undo = runTool({"undo", QString::fromUtf8(run.out.trimmed()), "--settings", ini,
                                "--yes", "--password-file", password, "--price-list", undoList});
    QVERIFY2(undo.status == 0, statusText(undo));
    QStringList reversed;
    // Turns each line of the run's list round: "ABC001 9.55 → 9.00" splits into four words and
    // becomes "ABC001 9.00 → 9.55". The undo's list must match these in the same order, so it has
    // to list the items as the run did.
    for (const QString& item : itemLines(pdfText(runList))) {
        const QStringList words = item.split(' ');
        reversed << QStringList{words[0], words[3], words[2], words[1]}.join(' ');
    }
    QVERIFY(reversed.size() >= 2);
    const QString undoText = pdfText(undoList);
    QCOMPARE(itemLines(undoText), reversed);
    QVERIFY2(undoText.contains("Milo 1kg") && undoText.contains("undo of"), qPrintable(undoText));
}

void TestCliPriceList::listNeverOverwritesOtherFiles_data() {
    QTest::addColumn<QString>("command"); // "run", "undo" or "price-list"
    QTest::addColumn<QString>("target");  // the file named for the list, by what it is
    QTest::addColumn<QString>("refusal"); // how the message starts, the file named as <target>
    // This refusal goes by the name alone. The rows using it name files the tool depends on, such
    // as the database, its settings or the report being read.
    const QString notPdf = QStringLiteral(
        "The price list is written only to a file whose name ends in .pdf, not to <target>.");
    // Here the name passes and what is there decides: a link, a foreign PDF or a folder is turned
    // down because it is no list of this tool.
    const QString notOurs =
        QStringLiteral("<target> is there already and is not a price list this tool wrote");
    QTest::newRow("run, the database file") << "run"
                                            << "database" << notPdf;
    QTest::newRow("run, varnelpos.ini") << "run"
                                        << "varnelpos.ini" << notPdf;
    QTest::newRow("run, Update.ini") << "run"
                                     << "Update.ini" << notPdf;
    QTest::newRow("run, a .pdf link to the database") << "run"
                                                      << "link.pdf" << notOurs;
    QTest::newRow("run, a PDF of another program") << "run"
                                                   << "other.pdf" << notOurs;
    QTest::newRow("run, a folder named .pdf") << "run"
                                              << "folder.pdf" << notOurs;
    // The name given is free, but a dry run writes to taken_not-saved.pdf, and that one is
    // occupied. The refusal must therefore name the file that would really be written, which is
    // what the longer placeholder stands for.
    QTest::newRow("dry run, its not-saved name taken")
        << "dry run"
        << "taken.pdf" << QString(notOurs).replace("<target>", "<target:not-saved>");
    QTest::newRow("undo, the report it undoes") << "undo"
                                                << "report" << notPdf;
    QTest::newRow("undo, the database file") << "undo"
                                             << "database" << notPdf;
    QTest::newRow("price-list, the report itself") << "price-list"
                                                   << "report" << notPdf;
    QTest::newRow("price-list, a PDF of another program") << "price-list"
                                                          << "other.pdf" << notOurs;
}

// Refused before anything happens (status 64): the file named keeps its bytes, and the back
// office, its labels and its reports are as they were.
void TestCliPriceList::listNeverOverwritesOtherFiles() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    // A real run comes first, so that there is a report to undo or print from and a reports folder
    // whose listing can be seen to stay the same.
    const Ended run = runTool(
        {"run", "--generation", "7", "--settings", ini, "--yes", "--password-file", password});
    QVERIFY2(run.status == 0, statusText(run));
    const QString report = QString::fromUtf8(run.out.trimmed());
    const QDir dir(office.dir.path());

    QString path = dir.filePath(target);
    if (target == "database")
        path = office.databaseFile;
    else if (target == "varnelpos.ini")
        path = QDir(office.frontPosFolder).filePath("varnelpos.ini");
    else if (target == "Update.ini")
        path = ini;
    else if (target == "report")
        path = report;
    else if (target == "link.pdf")
        QVERIFY(QFile::link(office.databaseFile, path));
    else if (target == "other.pdf")
        writeFile(path, "%PDF-1.4\n% a letter to the landlord\n");
    else if (target == "folder.pdf")
        QVERIFY(dir.mkdir(target));
    else if (target == "taken.pdf")
        writeFile(dir.filePath("taken_not-saved.pdf"), "%PDF-1.4\n% another program's\n");
    // The file at risk, whose bytes are compared afterwards. It differs from the path on the
    // command line only for the dry run, where the occupied file is the one with the not-saved
    // name.
    const QString named = target == "taken.pdf" ? dir.filePath("taken_not-saved.pdf") : path;
    const QByteArray before = office.everything();
    const QByteArray labels = office.labels();
    const QStringList reports = filesIn(QDir(office.appFolder).filePath("reports"));
    // Read last: a look into the database by its engine may touch the file's header.
    const QByteArray bytes = readFile(named);

    // For price-list the target is a plain argument; run and undo take it through --price-list. No
    // password is passed to price-list, as the refusal comes before one is needed.
    QStringList arguments;
    if (command == "price-list")
        arguments = {"price-list", report, path};
    else if (command == "undo")
        arguments = {"undo",   report,         "--settings", ini, "--yes", "--password-file",
                     password, "--price-list", path};
    else
        arguments = {"run",   "--generation",    "7",      "--settings",   ini,
                     "--yes", "--password-file", password, "--price-list", path};
    if (command == "dry run")
        arguments << "--dry-run";
    const Ended refused = runTool(arguments);
    QVERIFY2(refused.status == 64, statusText(refused));
    // The two placeholders do not overlap, since "<target>" does not occur within
    // "<target:not-saved>". Each row uses one of them, and the other replacement does nothing.
    const QString expected =
        QString(refusal).replace("<target:not-saved>", named).replace("<target>", path);
    QVERIFY2(refused.err.contains("updatetax: " + expected.toUtf8()), refused.err.constData());
    QVERIFY2(refused.err.contains("Nothing was changed."), refused.err.constData());
    QCOMPARE(refused.out, QByteArray());
    QCOMPARE(readFile(named), bytes);
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), labels);
    QCOMPARE(filesIn(QDir(office.appFolder).filePath("reports")), reports);
}

// A list the tool wrote before is written over, by a run and from a report alike.
void TestCliPriceList::earlierListIsWrittenOver() {
    BackOffice office(Schema::Varnel8, varnel8Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QString list = QDir(office.dir.path()).filePath("shelves.pdf");
    const Ended dry = runTool({"run", "--generation", "8", "--settings", ini, "--yes",
                               "--password-file", password, "--dry-run", "--price-list", list});
    QVERIFY2(dry.status == 0, statusText(dry));
    const QString dryList = QDir(office.dir.path()).filePath("shelves_not-saved.pdf");
    // "(not saved)" in the heading serves as the marker of old content. It must be there now, or
    // its absence later would prove nothing about the file having been rewritten.
    QVERIFY(pdfText(dryList).contains("Shelf price changes (not saved)"));
    QVERIFY(QFile::copy(dryList, list)); // last week's list where this week's goes

    const Ended run = runTool({"run", "--generation", "8", "--settings", ini, "--yes",
                               "--password-file", password, "--price-list", list});
    QVERIFY2(run.status == 0, statusText(run));
    QVERIFY(!pdfText(list).contains("(not saved)"));

    // Goes the other way, from a saved report onto the dry run's list. The marker must vanish, as
    // the rows now come from a saved run, and price-list writes to exactly the name it is given.
    // Without a password the status is still 0.
    const Ended printed = runTool({"price-list", QString::fromUtf8(run.out.trimmed()), dryList});
    QVERIFY2(printed.status == 0, statusText(printed));
    QVERIFY(!pdfText(dryList).contains("(not saved)"));
}

// The test always asks for shelves.pdf and labels.csv; these columns hold the names under which
// the files must really appear.
void TestCliPriceList::labelFileAndWhereItWent_data() {
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("labelsName");
    QTest::newRow("saved") << false << "shelves.pdf"
                           << "labels.csv";
    QTest::newRow("dry run") << true << "shelves_not-saved.pdf"
                             << "labels_not-saved.csv";
}

// The label file holds one record per shelf label of the levels asked, and the end message
// names the files where they were written, a dry run's "not-saved" name included.
void TestCliPriceList::labelFileAndWhereItWent() {
    QFETCH(bool, dryRun);
    QFETCH(QString, listName);
    QFETCH(QString, labelsName);
    BackOffice office(Schema::Varnel7, varnel7Shop);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QDir dir(office.dir.path());
    QStringList arguments{"run",
                          "--generation",
                          "7",
                          "--settings",
                          ini,
                          "--yes",
                          "--password-file",
                          password,
                          "--price-list",
                          dir.filePath("shelves.pdf"),
                          "--labels",
                          dir.filePath("labels.csv"),
                          "--price-list-levels",
                          "2"};
    if (dryRun)
        arguments << "--dry-run";
    const Ended run = runTool(arguments);
    QVERIFY2(run.status == 0, statusText(run));
    const QString list = dir.filePath(listName);
    const QString labels = dir.filePath(labelsName);
    QVERIFY2(run.err.contains("\nPrice list: " + list.toUtf8() +
                              "\nLabel file: " + labels.toUtf8() + "\n"),
             run.err.constData());
    QFile file(labels);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(labels));
    // Compared byte for byte: the heading and one record, each ending in \r\n, with code and name
    // quoted but level and prices bare. Only level 2 was asked for, so a record for level 1 would
    // fail here just as "Level 1" would in the list below.
    QCOMPARE(file.readAll(), QByteArray("Code,Name,Level or sub-price,Old price,New price\r\n"
                                        "\"ABC001\",\"Milo 1kg\",Level 2,9.55,9.00\r\n"));
    const QString text = pdfText(list);
    QVERIFY2(text.contains("Level 2") && !text.contains("Level 1"), qPrintable(text));
    // A saved run writes the plain name; a dry run must leave it unused.
    QCOMPARE(QFileInfo::exists(dir.filePath("shelves.pdf")), !dryRun);
}

// One bad entry spoils the whole option, even after a good one: "1,two" is refused and quoted back
// in full. The report named does not exist, yet the message must still be the one about the
// levels.
void TestCliPriceList::levelsThatAreNotNumbers() {
    QTemporaryDir dir;
    const Ended printed = runTool({"price-list", dir.filePath("report.csv"),
                                   dir.filePath("list.pdf"), "--price-list-levels", "1,two"});
    QVERIFY2(printed.status != 0, statusText(printed));
    QVERIFY2(printed.err.contains("--price-list-levels takes the price levels to keep, as 1,2, "
                                  "not 1,two"),
             printed.err.constData());
}

// QTEST_MAIN supplies main and the application object that the fixture's widgets need. The class
// with Q_OBJECT is declared in this .cpp, so its moc output has to be included here, after the
// declaration, or the test would not link.
QTEST_MAIN(TestCliPriceList)
#include "test_cli_pricelist.moc"
