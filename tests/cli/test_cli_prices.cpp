// The price rules from the command line: the keys of Update.ini and the options that stand
// in for them give the rows the window gives; a bad value is refused before anything runs.
#include "tests/cli/toolfixture.h"
#include "tests/common/testfiles.h"

#include "changes/report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// Runs the same shop through the window and through the command-line tool and compares what each
// leaves behind: database, labels, report and messages. The rule reaches the tool either through
// the settings file, which saveSettings writes from the window's fields, or through options added
// to the arguments, so the file has to be saved before the tool starts. Refused values are checked
// the other way round, by exact messages and by snapshots that must not have moved. The last test
// joins both ways: a window run leaves its rule in the settings file, and a later dry run has to
// reprice by it.
class TestCliPrices : public QObject {
    Q_OBJECT
  private slots:
    void sameRowsAsTheWindow_data();
    void sameRowsAsTheWindow();
    void badValuesRunNothing_data();
    void badValuesRunNothing();
    void helpNamesTheKeys();
    void windowRunKeepsItsRuleForTheCommandLine_data() { bothGenerations(); }
    void windowRunKeepsItsRuleForTheCommandLine();
};

namespace {

// Mode and rounding are list positions, which have to keep the order of the word lists in
// sameRowsAsTheWindow: mode 0, 1, 2 is NET, SHELF, KEEP and rounding 0, 1, 2 is NEAREST, DOWN, UP.
// The ending is not touched here; a test that wants one sets it itself.
void choose(BackOffice& office, int mode, const QString& step, int rounding) {
    office.window->edNewRate->setText(QStringLiteral("8.1"));
    office.window->cbPriceMode->setCurrentIndex(mode);
    office.window->cbPriceStep->setCurrentText(step);
    office.window->cbRounding->setCurrentIndex(rounding);
}

} // namespace

void TestCliPrices::sameRowsAsTheWindow_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("asOptions"); // else as keys of Update.ini
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("rounding");
    QTest::newRow("Varnel 7, SHELF 0.10 DOWN in Update.ini")
        << Schema::Varnel7 << false << 1 << "0.10" << 1;
    QTest::newRow("Varnel 8, SHELF 0.05 UP as options")
        << Schema::Varnel8 << true << 1 << "0.05" << 2;
    QTest::newRow("Varnel 8, KEEP in Update.ini") << Schema::Varnel8 << false << 2 << "0.05" << 0;
    QTest::newRow("Varnel 7, NET 0.50 DOWN as options")
        << Schema::Varnel7 << true << 0 << "0.50" << 1;
}

void TestCliPrices::sameRowsAsTheWindow() {
    QFETCH(Schema, schema);
    QFETCH(bool, asOptions);
    QFETCH(int, mode);
    QFETCH(QString, step);
    QFETCH(int, rounding);

    // Both offices start from the same shop, so a difference at the end can come only from the way
    // the run was started.
    BackOffice byWindow(schema, shopOf(schema));
    BackOffice byCommand(schema, shopOf(schema));
    choose(byWindow, mode, step, rounding);
    // With options, the window gets the rate alone, so the settings file carries no rule and the
    // options have to supply it.
    if (asOptions)
        byCommand.window->edNewRate->setText(QStringLiteral("8.1"));
    else
        choose(byCommand, mode, step, rounding);
    const QByteArray before = byCommand.everything();
    const QString ini = saveSettings(byCommand);
    // Shows that the rule travels the way the row says. SHELF as keys (mode 1) must put PRICEMODE
    // into the file; SHELF as options must not, or the row could pass without the options being
    // read.
    QCOMPARE(readFile(ini).contains("PRICEMODE="), !asOptions && mode != 0);
    const QString password = writePassword(byCommand, "any password\n");

    byWindow.execute();
    QStringList arguments{"run", "--generation", generationArgument(schema), "--settings",
                          ini,   "--yes",        "--password-file",          password};
    // The positions are turned back into words: mode 1 with rounding 2 becomes SHELF and UP. The
    // lower-case "net" also shows that the case of an option's word does not matter.
    if (asOptions)
        arguments << "--price-mode" << QStringList{"net", "SHELF", "Keep"}.at(mode)
                  << "--price-step" << step << "--rounding"
                  << QStringList{"NEAREST", "DOWN", "UP"}.at(rounding);
    const Ended ended = runTool(arguments);
    QVERIFY2(ended.status == 0, statusText(ended));

    // Without this, two runs that both changed nothing would compare equal below.
    QVERIFY(byCommand.everything() != before);
    QCOMPARE(byCommand.everything(), byWindow.everything());
    QCOMPARE(byCommand.labels(), byWindow.labels());
    QVERIFY(byCommand.labels().contains("S - 8.1%"));
    QCOMPARE(reportContents(reportsOf(byCommand).value(0)),
             reportContents(reportsOf(byWindow).value(0)));
    QCOMPARE(placeless(QString::fromUtf8(ended.err), byCommand).toUtf8(),
             asWritten(byWindow.prompts.messages(), byWindow));
}

// The options go after the usual arguments and the ini bytes after the saved file, so either may
// be empty. Each message names the value as it was given: an option by its dashes, a key by its
// capitals.
void TestCliPrices::badValuesRunNothing_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("ini"); // added to the section
    QTest::addColumn<QByteArray>("messages");
    QTest::newRow("option") << QStringList{"--price-mode", "GROSS"} << QByteArray()
                            << QByteArray(
                                   "--price-mode must be NET, SHELF or KEEP, not \"GROSS\"\n");
    QTest::newRow("key") << QStringList() << QByteArray("ROUNDING=SIDEWAYS\r\n")
                         << QByteArray("ROUNDING must be NEAREST, DOWN or UP, not \"SIDEWAYS\"\n");
    QTest::newRow("an ending without the shelf rule")
        << QStringList{"--price-ending", "0.99"} << QByteArray("PRICEMODE=KEEP\r\n")
        << QByteArray("--price-ending 0.99 applies only with PRICEMODE \"SHELF\": choose "
                      "\"SHELF\" or leave --price-ending empty\n");
    // Here the mode is good and comes from an option, so the ending is allowed and its own value
    // is what fails: 99 is above 0.99.
    QTest::newRow("a bad ending in Update.ini")
        << QStringList{"--price-mode", "shelf"} << QByteArray("PRICEENDING=99\r\n")
        << QByteArray("PRICEENDING must be empty or an amount from 0.00 to 0.99 with at most two "
                      "decimals, such as 0.99, 0.95 or 0.90, not \"99\"\n");
    // One start reports every bad value, the rate first, then the mode and the step, although one
    // comes from a field, one from a key and one from an option.
    QTest::newRow("both, with a bad rate before them")
        << QStringList{"--price-step", "0.001"} << QByteArray("PRICEMODE=gross\r\n")
        << QByteArray("New rate must be 1000 or less\n"
                      "PRICEMODE must be NET, SHELF or KEEP, not \"gross\"\n"
                      "--price-step must be an amount from 0.01 to 100 with at most two decimals, "
                      "such as 0.01, 0.05, 0.10, 0.50 or 1.00, not \"0.001\"\n");
}

void TestCliPrices::badValuesRunNothing() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, messages);

    BackOffice office(Schema::Varnel8, shopOf(Schema::Varnel8));
    // Chosen by the row's name: if the row is renamed, this text must follow, or the rate stays
    // valid and the first expected message is missing.
    if (QTest::currentDataTag() == QByteArray("both, with a bad rate before them"))
        office.window->edNewRate->setText(QStringLiteral("1000.5"));
    const QString path = saveSettings(office);
    writeFile(path, readFile(path) + ini);
    // Read after the extra keys are added, so that the comparison at the end catches a tool that
    // writes to the settings file.
    const QByteArray settings = readFile(path);
    const QByteArray before = office.everything();
    const QString password = writePassword(office, "any password\n");

    const Ended ended = runTool(QStringList{"run", "--generation", "8", "--settings", path, "--yes",
                                            "--password-file", password} +
                                options);
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.err, messages); // --yes answered the confirmation without a word
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), BackOffice::defaultLabels);
    QCOMPARE(readFile(path), settings);
    QVERIFY(reportsOf(office).isEmpty());
}

void TestCliPrices::helpNamesTheKeys() {
    const Ended ended = runTool({"--help"});
    QCOMPARE(ended.status, 0);
    for (const char* text : {"PRICEMODE, PRICESTEP,", "--price-mode MODE", "--price-step STEP",
                             "--rounding WAY", "KEEP   every shelf price kept"})
        QVERIFY2(ended.out.contains(text), text);
    // Undo takes them from the report.
    QCOMPARE(runTool({"undo", "report.csv", "--rounding", "UP"}).status, 64);
}

// The checklist's road: the window saved once with today's rule, then a run with "Shelf
// price" (not saved); the day after, a command-line dry run from the same Update.ini
// reprices by the rule that run showed, figure for figure.
void TestCliPrices::windowRunKeepsItsRuleForTheCommandLine() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shopOf(schema));
    office.window->edNewRate->setText(QStringLiteral("8.1"));
    // Saved before a rule is chosen, so the file starts without PRICEMODE; the keys checked after
    // the run were therefore written by that run.
    const QString ini = saveSettings(office);
    QVERIFY(!office.updateIni().contains("PRICEMODE"));
    const QByteArray before = office.everything();
    choose(office, 1, QStringLiteral("0.10"), 1);
    office.window->cbPriceEnding->setCurrentText(QStringLiteral("0.99"));
    office.execute();
    const QString saved = office.newestReport();
    QVERIFY2(!saved.isEmpty(), qPrintable(office.prompts.messages().join('\n')));
    const QByteArray settings = office.updateIni();
    QVERIFY2(settings.contains("PRICEMODE=SHELF\r\n") && settings.contains("PRICESTEP=0.10\r\n") &&
                 settings.contains("ROUNDING=DOWN\r\n") &&
                 settings.contains("PRICEENDING=0.99\r\n"),
             settings.constData());
    // Undone in the window, so that the database holds the old rate again.
    office.undo(saved);
    // The dry run must start from the same values as the window run, or its rows could not match
    // those of the saved report.
    QCOMPARE(office.everything(), before);

    const QString password = writePassword(office, "any password\n");
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--yes", "--password-file", password, "--dry-run"});
    QVERIFY2(ended.status == 0, statusText(ended));
    QCOMPARE(office.everything(), before);
    const QString dry = QString::fromUtf8(ended.out.trimmed());
    QVERIFY2(dry.endsWith(QStringLiteral("_not-saved.csv")), qPrintable(dry));
    ReportReader report(dry);
    // The amounts count ten-thousandths: the step 0.10 is 1000 and the ending 0.99 is 9900.
    pricing::PriceRules shelf{pricing::PriceMode::Shelf, 1000, pricing::Rounding::Down, 9900};
    QVERIFY(report.header().prices == shelf);
    // The rows (the counts, then every value before and after) are the window run's.
    const QByteArray rows = reportContents(dry).mid(reportContents(dry).indexOf('\n') + 1);
    // Both reports are cut after their first line, which is left out of the comparison; the rest
    // must match byte for byte.
    QCOMPARE(rows, reportContents(saved).mid(reportContents(saved).indexOf('\n') + 1));
    // Guards against two reports that agree because neither applied the ending.
    QVERIFY(rows.contains(".99"));
    // The end message names the rule.
    QVERIFY2(ended.err.contains("Price rules: shelf price ending in 0.99, down (under 1.00: to "
                                "the 0.10 step)"),
             ended.err.constData());
}

QTEST_MAIN(TestCliPrices)
#include "test_cli_prices.moc"
