// The demo back office: the generator lays out both back offices with a shop's catalogue,
// points Update.ini at them only when there is none, replaces a demo only when told, and the
// tool runs on what it made.
#include "common/profilefile.h"
#include "demo/demolayout.h"
#include "tests/common/scriptedprompts.h"
#include "tests/common/testfiles.h"
#include "tests/fixtures/fixturedb.h"
#include "windows/frmMain.h"
#include "windows/updatewindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The first field of the first row, as text.
QByteArray single(const QString& database, const QByteArray& selection) {
    // No row gives an empty text. Read as a number that is 0, so a check for a count above 0 fails
    // on it as it should.
    const QList<QByteArrayList> rows = queryFixtureDatabase(database, selection);
    return rows.isEmpty() || rows.first().isEmpty() ? QByteArray() : rows.first().first();
}

// Puts a whole result into one text, a line for each row, such as "SR | 6.0000 | GST @ 6%". Two
// results are equal only if their rows come in the same order, so the selections given to it are
// sorted.
QByteArray allRows(const QString& database, const QByteArray& selection) {
    QByteArray text;
    for (const QByteArrayList& row : queryFixtureDatabase(database, selection))
        text += row.join(" | ") + '\n';
    return text;
}

// The generator copied into a folder of its own, so that the Update.ini it writes beside
// itself lands in the test's temporary folder.
class Generator {
  public:
    Generator() {
        program = QDir(dir.path()).filePath(QStringLiteral("updatetax-demo"));
        // QFile::copy takes over the permissions too, so the copy can be run.
        QVERIFY(QFile::copy(QStringLiteral(UPDATETAX_DEMO_EXECUTABLE), program));
        iniPath = QDir(dir.path()).filePath(QStringLiteral("Update.ini"));
        // No folder is passed to the program in run(), so this has to be the one it chooses by
        // itself: "demo-shop" beside the executable.
        layout = std::make_unique<demo::DemoLayout>(QDir(dir.path()).filePath("demo-shop"));
    }

    // Runs it with a small catalogue; returns its exit code, its output in `output`.
    int run(QStringList arguments) {
        QProcess process;
        // Error messages arrive in the same output, where foreignFolderNeverReplaced looks for the
        // reason of a refusal.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The list was passed by value, so the caller's own is not extended. "--force" becomes
        // "--force --items 300".
        process.start(program, arguments << QStringLiteral("--items") << QStringLiteral("300"));
        // Two minutes at most. A program that does not start or does not finish gives -1, which
        // differs from the 0 and 1 the tests expect.
        if (!process.waitForFinished(120000))
            return -1;
        output = process.readAll();
        // After a crash the exit code means nothing, so that is -1 as well.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString labelsPath(bool varnel7) const {
        return (varnel7 ? layout->varnel7FrontPos : layout->varnel8FrontPos) +
               QStringLiteral("/varnelpos.ini");
    }

    // The folder of this one generator, removed with everything in it when the object goes. Each
    // test has its own and can alter the demo freely.
    QTemporaryDir dir;
    QString program;
    QString iniPath;
    QByteArray output;
    std::unique_ptr<demo::DemoLayout> layout;
};

// One row for each price level of an item, so an item with three levels appears three times. The
// order is by item and then by the ninth column, the level, which makes it the same for every
// build.
const QByteArray v7Stock = "SELECT s.M_PLULINKID, s.M_DESC, s.M_TAX1, s.M_TAX2, s.M_TAX3, "
                           "s.M_TAX4, s.M_ACTIVE, s.M_UNITCOST, p.M_LEVEL, p.M_TAX_INCLUSIVE, "
                           "p.M_PRICE, p.M_DISCPRICE, p.M_DISCPRICE2, p.M_TAX_AMT, p.M_SUBTOTAL "
                           "FROM Mas_Stock s JOIN Mas_Stock_Price p ON p.M_PLULINKID = "
                           "s.M_PLULINKID ORDER BY 1, 9";
// Takes in every column, so a column added to the table is compared without a change here.
const QByteArray v8Stock = "SELECT * FROM Mas_Stock ORDER BY M_STOCK_ID";

} // namespace

class TestDemo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void catalogueHasWhatAShopHas_data();
    void catalogueHasWhatAShopHas();
    void taxMasterAndLabels();
    void sameCatalogueEveryTime();
    void updateIniWrittenOnlyWhenMissing();
    void existingDemoKeptUnlessForced();
    void foreignFolderNeverReplaced();
    void bothWindowsRunOnTheDemo_data();
    void bothWindowsRunOnTheDemo();

  private:
    // Holds the demo that initTestCase builds once. The tests only read it; those that run the
    // tool or the generator make their own, so the order of the tests does not matter.
    QTemporaryDir shared_;
    std::unique_ptr<demo::DemoLayout> demo_;
};

void TestDemo::initTestCase() {
    QVERIFY(shared_.isValid());
    demo_ = std::make_unique<demo::DemoLayout>(QDir(shared_.path()).filePath("demo"));
    // Built by calling the library, not the program. The number of items is the one the catalogue
    // rows expect, and sameCatalogueEveryTime has to build with the same number to compare equal.
    demo::buildDemo(*demo_, 2000);
    QVERIFY(demo::demoExists(*demo_));
}

void TestDemo::catalogueHasWhatAShopHas_data() {
    QTest::addColumn<bool>("varnel7");
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<QByteArray>("expected"); // empty: any count above 0

    QTest::newRow("v7 items") << true << QByteArray("SELECT COUNT(*) FROM Mas_Stock")
                              << QByteArray("2000");
    QTest::newRow("v8 items") << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock")
                              << QByteArray("2000");
    // Eight rows, one for each tax column in either back office: every column must be borne by
    // some item.
    for (const char* column : {"M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4"}) {
        const QByteArray count =
            "SELECT COUNT(*) FROM Mas_Stock WHERE " + QByteArray(column) + " = 'T'";
        QTest::addRow("v7 items on %s", column) << true << count << QByteArray();
        QTest::addRow("v8 items on %s", column) << false << count << QByteArray();
    }
    for (bool varnel7 : {true, false}) {
        const char* name = varnel7 ? "v7" : "v8";
        QTest::addRow("%s inactive items", name)
            << varnel7 << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE M_ACTIVE = 'F'")
            << QByteArray();
        // The cost column is spelt differently in the two schemas, so its name is put in for each.
        QTest::addRow("%s items costing nothing", name)
            << varnel7
            << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE ") +
                   (varnel7 ? "M_UnitCost" : "M_Unit_Cost") + " = 0"
            << QByteArray();
        // Adds up the flags of an item and counts the items whose sum is not 1. Flags in M_TAX1
        // and M_TAX3 give 2 and none at all gives 0, so both would be counted. A null flag adds 0.
        QTest::addRow("%s flags in one tax column only", name)
            << varnel7
            << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE (CASE M_TAX1 WHEN 'T' THEN 1 "
                          "ELSE 0 END) + (CASE M_TAX2 WHEN 'T' THEN 1 ELSE 0 END) + (CASE "
                          "M_TAX3 WHEN 'T' THEN 1 ELSE 0 END) + (CASE M_TAX4 WHEN 'T' THEN 1 "
                          "ELSE 0 END) <> 1")
            << QByteArray("0");
    }
    // The start of a selection that first counts the price rows of each item and then the items by
    // that number. The rows below append the comparison, as in "levels = 2".
    const QByteArray levelCounts = "SELECT COUNT(*) FROM (SELECT M_PLULINKID, COUNT(*) AS levels "
                                   "FROM Mas_Stock_Price GROUP BY M_PLULINKID) WHERE levels ";
    QTest::newRow("v7 items with two levels") << true << levelCounts + "= 2" << QByteArray();
    QTest::newRow("v7 items with three levels") << true << levelCounts + "= 3" << QByteArray();
    QTest::newRow("v7 items with other level counts")
        << true << levelCounts + "NOT IN (2, 3)" << QByteArray("0");
    // Both values must occur, as the tool reprices only the tax-inclusive prices.
    for (const char* flag : {"'T'", "'F'"}) {
        QTest::addRow("v7 prices with flag %s", flag)
            << true
            << "SELECT COUNT(*) FROM Mas_Stock_Price WHERE M_TAX_INCLUSIVE = " + QByteArray(flag)
            << QByteArray();
        QTest::addRow("v8 items with flag %s", flag)
            << false << "SELECT COUNT(*) FROM Mas_Stock WHERE M_TAX_INCLUSIVE = " + QByteArray(flag)
            << QByteArray();
    }
    // In Varnel 8 the flag can also be null, which bothWindowsRunOnTheDemo counts as
    // tax-inclusive. The demo must have such items for that case to be run through.
    QTest::newRow("v8 items with a null flag")
        << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE M_TAX_INCLUSIVE IS NULL")
        << QByteArray();
    QTest::newRow("v7 first discount prices")
        << true << QByteArray("SELECT COUNT(*) FROM Mas_Stock_Price WHERE M_DISCPRICE > 0")
        << QByteArray();
    QTest::newRow("v7 second discount prices")
        << true << QByteArray("SELECT COUNT(*) FROM Mas_Stock_Price WHERE M_DISCPRICE2 > 0")
        << QByteArray();
    // A single discount at or above its price is enough to be counted. Null discounts are not,
    // since a comparison with null is never true in SQL.
    QTest::newRow("v7 discount prices below the price")
        << true
        << QByteArray("SELECT COUNT(*) FROM Mas_Stock_Price WHERE M_DISCPRICE >= M_Price OR "
                      "M_DISCPRICE2 >= M_Price")
        << QByteArray("0");
    QTest::newRow("v8 first sub-prices set")
        << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE M_P1_S1 > 0") << QByteArray();
    QTest::newRow("v8 later sub-prices set")
        << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE M_P1_S3 > 0 OR M_P1_S9 > 0")
        << QByteArray();
    QTest::newRow("v8 sub-prices null")
        << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE M_P1_S2 IS NULL")
        << QByteArray();
    // Counts the prices that are not a multiple of 0.05. A price of 12.35 gives 1235 with
    // remainder 0 and passes; 12.37 gives 1237 with remainder 2 and would be counted.
    QTest::newRow("v8 prices off the shelf step")
        << false << QByteArray("SELECT COUNT(*) FROM Mas_Stock WHERE MOD(M_Price * 100, 5) <> 0")
        << QByteArray("0");
}

void TestDemo::catalogueHasWhatAShopHas() {
    QFETCH(bool, varnel7);
    QFETCH(QByteArray, selection);
    QFETCH(QByteArray, expected);
    const QByteArray count =
        single(varnel7 ? demo_->varnel7Database : demo_->varnel8Database, selection);
    // Exact counts are asked for only where the catalogue's rules fix them. Elsewhere the case
    // just has to occur, so the mix of items can be changed without touching the test.
    if (expected.isEmpty())
        QVERIFY2(count.toLongLong() > 0, selection.constData());
    else
        QCOMPARE(count, expected);
}

void TestDemo::taxMasterAndLabels() {
    // The whole table is compared, so a further tax code would fail the test as well.
    QCOMPARE(allRows(demo_->varnel7Database,
                     "SELECT M_Tax_Code, M_rate, M_Status FROM Mas_Tax ORDER BY 1"),
             QByteArray("SR | 6.0000 | GST @ 6%\nZR | 0.0000 | GST @ 0%\n"));
    // The join ties the rate to that of the group. A code without a group row would drop out of
    // the result and fail the comparison.
    QCOMPARE(allRows(demo_->varnel8Database,
                     "SELECT t.M_TAX_Code, t.M_rate, t.M_Status, g.M_rate FROM Mas_Tax t JOIN "
                     "Mas_Tax_Group g ON g.M_Code = t.M_TAX_Code ORDER BY 1"),
             QByteArray("SR | 6.0000 | GST @ 6% | 6.0000\nZR | 0.0000 | GST @ 0% | 0.0000\n"));
    for (const QString& folder : {demo_->varnel7FrontPos, demo_->varnel8FrontPos}) {
        const QString path = folder + QStringLiteral("/varnelpos.ini");
        // The labels must start with the rate of SR in the tax master, 6 %. They are the ones the
        // run in bothWindowsRunOnTheDemo turns to 0 %.
        QCOMPARE(profile::readValue(path, "TAX", "TAXABLE AMOUNT 1"), QByteArray("S - 6%"));
        QCOMPARE(profile::readValue(path, "TAX", "TAX 1"), QByteArray("Tax - 6%"));
        // Only its presence counts: the file also has settings that have nothing to do with tax.
        QVERIFY(profile::readValue(path, "PRINTER", "PORT").has_value());
    }
}

void TestDemo::sameCatalogueEveryTime() {
    QTemporaryDir other;
    // Built in another folder and at a later time, so rows that depended on the path, the clock or
    // an unseeded random number would show up as a difference.
    const demo::DemoLayout again(QDir(other.path()).filePath("demo"));
    demo::buildDemo(again, 2000);
    QCOMPARE(allRows(again.varnel7Database, v7Stock), allRows(demo_->varnel7Database, v7Stock));
    QCOMPARE(allRows(again.varnel8Database, v8Stock), allRows(demo_->varnel8Database, v8Stock));
}

void TestDemo::updateIniWrittenOnlyWhenMissing() {
    Generator generator;
    QCOMPARE(generator.run({}), 0);
    QVERIFY(demo::demoExists(*generator.layout));
    const QString path = generator.iniPath;
    // The two sections differ in kind: DB_PATH is the folder of the databases for VARNEL7, but the
    // database file itself for VARNEL8.
    QCOMPARE(profile::readValue(path, "VARNEL7", "DB_PATH"),
             generator.layout->varnel7DbFolder.toUtf8());
    QCOMPARE(profile::readValue(path, "VARNEL7", "FRONTPOS"),
             generator.layout->varnel7FrontPos.toUtf8());
    QCOMPARE(profile::readValue(path, "VARNEL8", "DB_PATH"),
             generator.layout->varnel8Database.toUtf8());
    QCOMPARE(profile::readValue(path, "VARNEL8", "FRONTPOS"),
             generator.layout->varnel8FrontPos.toUtf8());

    // Stands for the settings of a real shop. It is deliberately incomplete, with no FRONTPOS and
    // no VARNEL8 section, so that a generator filling in what it lacks would be noticed.
    const QByteArray own = "[VARNEL7]\r\nDB_PATH=C:\\Shop\\Db\r\n";
    writeFile(path, own);
    // Even "--force" replaces only the demo. The settings are compared byte for byte, line ends
    // included.
    QCOMPARE(generator.run({QStringLiteral("--force")}), 0);
    QCOMPARE(readFile(path), own);
}

void TestDemo::existingDemoKeptUnlessForced() {
    Generator generator;
    QCOMPARE(generator.run({}), 0);
    const QByteArray fresh = readFile(generator.labelsPath(true));
    QVERIFY(fresh.contains("S - 6%"));

    // As the tool leaves it after a run from 6 % to 0 %.
    const QByteArray afterRun = QByteArray(fresh).replace("- 6%", "- 0%");
    writeFile(generator.labelsPath(true), afterRun);
    // Finding a demo already there is no failure: the program ends with 0 and leaves the changed
    // labels alone.
    QCOMPARE(generator.run({}), 0);
    QCOMPARE(readFile(generator.labelsPath(true)), afterRun);

    QCOMPARE(generator.run({QStringLiteral("--force")}), 0);
    // The forced build gives back exactly the first labels, so the demo can be reset after each
    // trial run.
    QCOMPARE(readFile(generator.labelsPath(true)), fresh);
    QVERIFY(demo::demoExists(*generator.layout));
    // Nothing of the build or of the replaced demo is left beside it.
    QCOMPARE(QDir(generator.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"demo-shop"});
}

void TestDemo::foreignFolderNeverReplaced() {
    Generator generator;
    // The folder stands exactly where the program wants its demo, but holds nothing that it made.
    QVERIFY(QDir().mkpath(generator.layout->folder));
    const QString someoneElses = generator.layout->folder + QStringLiteral("/accounts.xls");
    writeFile(someoneElses, "ledger");

    // Neither way of calling it may touch the folder; "--force" covers only the program's own
    // demos.
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("--force")}}) {
        QCOMPARE(generator.run(arguments), 1);
        QVERIFY2(generator.output.contains("was not made by updatetax-demo"),
                 generator.output.constData());
        QCOMPARE(readFile(someoneElses), QByteArray("ledger"));
        // Nothing may have been added either: a refusal that came after part of the demo was
        // written would show here.
        QCOMPARE(QDir(generator.layout->folder)
                     .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"accounts.xls"});
    }
}

void TestDemo::bothWindowsRunOnTheDemo_data() {
    QTest::addColumn<bool>("varnel7");
    QTest::newRow("Varnel 7") << true;
    QTest::newRow("Varnel 8") << false;
}

// A newcomer opens the window on the demo, presses "Execute", gives any password, and the
// prices change.
void TestDemo::bothWindowsRunOnTheDemo() {
    QFETCH(bool, varnel7);
    QTemporaryDir dir;
    // A demo of its own, since the run changes prices and labels that other tests read from the
    // shared one.
    const demo::DemoLayout layout(QDir(dir.path()).filePath("demo"));
    demo::buildDemo(layout, 2000);
    const QString appFolder = QDir(dir.path()).filePath("tool");
    QVERIFY(QDir().mkpath(appFolder));
    // Written before the main window is made, which is given this folder to work from. The folder
    // is apart from the demo, so the tool can find the databases only through the paths in
    // Update.ini.
    QVERIFY(demo::writeDemoSettings(appFolder + QStringLiteral("/Update.ini"), layout));

    const QString database = varnel7 ? layout.varnel7Database : layout.varnel8Database;
    // The tax-inclusive prices of active items bearing SR, which the run recomputes.
    const QByteArray repriced =
        varnel7 ? "SELECT p.M_PLULINKID, p.M_LEVEL, p.M_PRICE, p.M_TAX_RATE FROM "
                  "Mas_Stock_Price p JOIN Mas_Stock s ON s.M_PLULINKID = p.M_PLULINKID WHERE "
                  "s.M_TAX1 = 'T' AND s.M_ACTIVE = 'T' AND p.M_TAX_INCLUSIVE = 'T' ORDER BY 1, 2"
                : "SELECT M_STOCK_ID, M_PRICE, M_TAX_RATE FROM Mas_Stock WHERE M_TAX1 = 'T' AND "
                  "M_ACTIVE = 'T' AND COALESCE(M_TAX_INCLUSIVE, 'T') = 'T' ORDER BY 1";
    // Prices the run leaves alone: other taxes, and (active filter on) inactive items.
    const QByteArray untouched =
        varnel7 ? "SELECT p.M_PLULINKID, p.M_LEVEL, p.M_PRICE FROM Mas_Stock_Price p JOIN "
                  "Mas_Stock s ON s.M_PLULINKID = p.M_PLULINKID WHERE s.M_TAX1 = 'F' OR "
                  "s.M_ACTIVE = 'F' ORDER BY 1, 2"
                : "SELECT M_STOCK_ID, M_PRICE FROM Mas_Stock WHERE M_TAX1 = 'F' OR M_ACTIVE = "
                  "'F' ORDER BY 1";
    // Both forms of the selection end with the price and the rate, which the loop below relies on.
    // They are sorted by their keys, so a row keeps its place from before to after the run.
    const QList<QByteArrayList> before = queryFixtureDatabase(database, repriced);
    const QByteArray untouchedBefore = allRows(database, untouched);
    // Makes sure that there is enough to compare, so that the share of changed prices below says
    // something.
    QVERIFY(before.size() > 100);

    ScriptedPrompts prompts;
    Tfrm_Main main(prompts, appFolder);
    (varnel7 ? main.rbtnVarnel7 : main.rbtnVarnel8)->setChecked(true);
    UpdateWindow* window = main.checkedWindow();
    QVERIFY(window);
    // The answers are laid in beforehand because the questions come up during the click: the
    // confirmation, the password and the review.
    prompts.answerConfirm(true);
    prompts.answerPassword(QStringLiteral("whatever the newcomer types"));
    prompts.answerReview(true);
    window->btnExecuteClick();
    // Exactly one message, the one of success: a warning or an error along the way would add a
    // headline.
    QCOMPARE(prompts.headlines(), QStringList{"info: Update Completed"});
    // The run asked nothing beyond the three answers given above.
    QVERIFY(!prompts.unscriptedQuestion());

    const QList<QByteArrayList> after = queryFixtureDatabase(database, repriced);
    // Checked ahead of the loop, which reads both lists with the same index. It also shows that
    // the run left the flags the selection filters on as they were.
    QCOMPARE(after.size(), before.size());
    int changed = 0;
    for (qsizetype row = 0; row < after.size(); ++row) {
        QCOMPARE(after[row].last().toDouble(), 0.0); // the new rate
        // The price is the last column but one: index 2 of 4 in Varnel 7, where the level comes
        // before it, and index 1 of 3 in Varnel 8.
        const double oldPrice = before[row][before[row].size() - 2].toDouble();
        const double newPrice = after[row][after[row].size() - 2].toDouble();
        // Taking a tax out can lower an inclusive price but never raise it. A price may stay the
        // same, as one of 0 does.
        QVERIFY2(newPrice <= oldPrice, after[row].first().constData());
        changed += newPrice < oldPrice ? 1 : 0;
    }
    // More than nine tenths of the prices must have dropped. The division is in whole numbers: of
    // 105 rows, 105 * 9 / 10 gives 94, so at least 95 have to change.
    QVERIFY(changed > before.size() * 9 / 10);
    // Prices and row count together, as one text, so a single price changed by mistake fails the
    // test and is shown.
    QCOMPARE(allRows(database, untouched), untouchedBefore);

    const QString labels = (varnel7 ? layout.varnel7FrontPos : layout.varnel8FrontPos) +
                           QStringLiteral("/varnelpos.ini");
    // The labels of the front end follow the new rate; before the run they read "S - 6%" and "Tax
    // - 6%".
    QCOMPARE(profile::readValue(labels, "TAX", "TAXABLE AMOUNT 1"), QByteArray("S - 0%"));
    QCOMPARE(profile::readValue(labels, "TAX", "TAX 1"), QByteArray("Tax - 0%"));
}

// With the GUI, unlike a test of the database alone, since the tool's windows are created and
// their buttons used.
QTEST_MAIN(TestDemo)
#include "test_demo.moc"
