/*
 * Drives the settings checks with table rows and compares three results: the verdict, the messages
 * shown in order, and what the check hands back through its out parameter. A typical test starts
 * from an input that passes for its generation, spoils one field and runs the check with scripted
 * prompts that record messages instead of opening dialogs. One temporary back office is built
 * before the first test and shared by the tests, which leave its files alone and create their own
 * temporary folders when they need a different layout. Price rules have their own check and are
 * tested with both sets of names, the settings keys and the window labels.
 */
#include "settings/validation.h"
#include "tests/common/scriptedprompts.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Whether the root folder holds a file of the name in any case: a blank folder tests
// there, and the test must not create files in it.
bool rootHolds(const QString& fileName) {
    // Hidden files need their own flag, as QDir leaves them out of a plain file listing. The root
    // folder is only read here, so the test needs no right to write there.
    const QFileInfoList entries =
        QDir(QStringLiteral("/")).entryInfoList(QDir::Files | QDir::Hidden);
    // The comparison ignores case because the check under test also accepts these names in another
    // case: a "varnapp.gdb" in the root would already silence the "not found" message.
    for (const QFileInfo& entry : entries)
        if (entry.fileName().compare(fileName, Qt::CaseInsensitive) == 0 && entry.isFile())
            return true;
    return false;
}

// Any number other than 7 yields the Varnel 8 rules, so a row with a mistyped generation would run
// as Varnel 8 without an error.
ValidationRules rulesOf(int generation) {
    return generation == 7 ? varnel7ValidationRules() : varnel8ValidationRules();
}

// Gives expected texts the "info: " prefix under which the scripted prompts record an information
// message, so the tables can hold the bare wording. An empty list stays empty, which is how a row
// expects silence.
QStringList infos(const QStringList& messages) {
    QStringList result;
    for (const QString& message : messages)
        result << QStringLiteral("info: ") + message;
    return result;
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the same name plus "_data" first
// to fill its table. A renamed test therefore needs its data slot renamed with it, or its QFETCH
// calls find no columns.
class ValidationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void isStrANumber_data();
    void isStrANumber();
    void everyFieldBlank_data();
    void everyFieldBlank();
    void rates_data();
    void rates();
    void prices_data();
    void prices();
    void taxCode_data();
    void taxCode();
    void databaseFileOfVarnel8_data();
    void databaseFileOfVarnel8();
    void varnel7DatabaseMustBeAFile();
    void databaseOnAServer_data();
    void databaseOnAServer();
    void fileNamesInAnotherCase_data();
    void fileNamesInAnotherCase();
    void pathsTypedWithBlanks_data();
    void pathsTypedWithBlanks();
    void eachCheckLooksWhenItsTurnComes();
    void notFoundSaysWhereItLooked_data();
    void notFoundSaysWhereItLooked();

  private:
    // A back office laid out as the operator would pick it: a database folder holding
    // VarnApp.gdb, a Varnel 8 database file, a front POS folder holding varnelpos.ini.
    ValidationInput goodInput(int generation) const;

    // Deletes the folder and its contents when the test object is destroyed. The three paths below
    // point into it and are valid only that long.
    QTemporaryDir dir_;
    // The paths are empty until initTestCase() fills them. Data slots may still use them, since Qt
    // Test calls each one just before its own test and after initTestCase().
    QString dbFolder_;
    QString fdbFile_;
    QString posFolder_;
};

// If a QVERIFY fails here, Qt Test runs none of the tests, so the others can rely on the folders
// being there.
void ValidationTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // The blanks in "office db" and "front pos" are deliberate test material:
    // pathsTypedWithBlanks() relies on them to show that only the outer blanks of a path are
    // removed.
    dbFolder_ = dir_.filePath(QStringLiteral("office db"));
    fdbFile_ = dir_.filePath(QStringLiteral("POS_PLMR.FDB"));
    posFolder_ = dir_.filePath(QStringLiteral("front pos"));
    QVERIFY(QDir().mkpath(dbFolder_));
    QVERIFY(QDir().mkpath(posFolder_));
    // The content is a plain word, not a real database, and the input still has to pass: these
    // tests concern the presence and name of the file.
    writeFile(dbFolder_ + QStringLiteral("/VarnApp.gdb"), "database");
    writeFile(fdbFile_, "database");
    writeFile(posFolder_ + QStringLiteral("/varnelpos.ini"), "[TAX]\r\n");
}

// The values go in by position: database path, front POS folder, tax code, old rate, new rate. All
// are strings, so a swapped pair would still compile. The database path is a folder for Varnel 7
// but the file itself for Varnel 8.
ValidationInput ValidationTest::goodInput(int generation) const {
    return {generation == 7 ? dbFolder_ : fdbFile_, posFolder_, QStringLiteral("SR"),
            QStringLiteral("6"), QStringLiteral("0")};
}

void ValidationTest::isStrANumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // Empty text counts as a number here, because no character in it is a non-digit. A caller that
    // needs a value has to test for blank separately.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("all digits") << QStringLiteral("0123456789") << true;
    QTest::newRow("letter at the end") << QStringLiteral("12a") << false;
    QTest::newRow("blank before") << QStringLiteral(" 1") << false;
    QTest::newRow("sign") << QStringLiteral("-1") << false;
    QTest::newRow("point") << QStringLiteral("1.0") << false;
    // An Arabic-Indic digit three. QChar::isDigit() accepts it, as it does the full-width six in
    // the next row, so these two rows hold the function to the plain digits 0 to 9.
    QTest::newRow("digit of another script") << QStringLiteral("\u0663") << false;
    QTest::newRow("full-width digit") << QStringLiteral("\uFF16") << false;
}

void ValidationTest::isStrANumber() {
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsStrANumber(text), expected);
}

// The expected lists depend on the machine. A blank folder makes the check look in the root, so
// "not found" is expected only if the root lacks such a file. None of these messages carries a
// "Looked for:" line, unlike those for a path that was typed.
void ValidationTest::everyFieldBlank_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<QStringList>("expected");

    QStringList varnel7{"Please select Back Office DB path"};
    if (!rootHolds(QStringLiteral("VarnApp.gdb")))
        varnel7 << "VarnApp.gdb not found in mention path";
    varnel7 << "Please select Front POS path";
    if (!rootHolds(QStringLiteral("varnelpos.ini")))
        varnel7 << "varnelpos.ini not found in mention path";
    varnel7 << "Please input valid Tax Code"
            << "Please input old rate"
            << "Please input new rate";

    // No look at the root is needed for the database line: Varnel 8 takes a file, not a folder, so
    // a blank path leaves no name to find and "not found" follows in any case.
    QStringList varnel8{"Please select Back Office DB",
                        "Back Office Database not found in mention path",
                        "Please select Front POS path"};
    if (!rootHolds(QStringLiteral("VarnelPos.ini")))
        varnel8 << "VarnelPos.ini not found in mention path";
    varnel8 << "Please input valid Tax Code"
            << "Please input old rate"
            << "Please input new rate";

    // Characters 0 and 31 are not white space to QString::trimmed(), so a check built on that
    // alone would take this text as filled in. The rows expect the same messages as for an empty
    // field.
    const QString controls = QStringLiteral(" \t\r\n") + QChar(0) + QChar(31);
    QTest::newRow("Varnel 7, empty") << 7 << QString() << varnel7;
    QTest::newRow("Varnel 7, blanks and control characters") << 7 << controls << varnel7;
    QTest::newRow("Varnel 8, empty") << 8 << QString() << varnel8;
    QTest::newRow("Varnel 8, blanks and control characters") << 8 << controls << varnel8;
}

void ValidationTest::everyFieldBlank() {
    QFETCH(int, generation);
    QFETCH(QString, blank);
    QFETCH(QStringList, expected);

    ScriptedPrompts prompts;
    CheckedInput found;
    // A marker value: the comparison at the end shows that a refused input leaves the caller's
    // result as it was.
    found.databaseFile = QStringLiteral("untouched");
    // With all five fields blank, each check must still speak in turn. Stopping at the first
    // failure would shorten the message list and fail the comparison below.
    QVERIFY(!validate({blank, blank, blank, blank, blank}, rulesOf(generation), prompts, &found));
    QCOMPARE(prompts.messages(), infos(expected));
    QCOMPARE(found.databaseFile, QStringLiteral("untouched"));
}

void ValidationTest::rates_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("refusal"); // "" when the rate passes; else after "Old rate "

    // This refusal spans two lines in a single message, while the other two have one line. The
    // field name is put in front by the test, so one text serves both rates.
    const QString number =
        QStringLiteral("must be in number\nType digits, with a point for decimals (8.1)");
    const QString size = QStringLiteral("must be 1000 or less");
    const QString decimals = QStringLiteral("must have two decimals at most");
    QTest::newRow("blanks around") << QStringLiteral(" 6 ") << QString();
    QTest::newRow("leading zero") << QStringLiteral("06") << QString();
    // Leading zeros must not count towards the size: thirteen digits here still make 6, well
    // within 1000.
    QTest::newRow("twelve zeros then 6") << QStringLiteral("0000000000006") << QString();
    QTest::newRow("zero") << QStringLiteral("0") << QString();
    QTest::newRow("150") << QStringLiteral("150") << QString();
    QTest::newRow("1000, the largest") << QStringLiteral("1000") << QString();
    QTest::newRow("decimal point") << QStringLiteral("6.5") << QString();
    QTest::newRow("8.1") << QStringLiteral("8.1") << QString();
    QTest::newRow("25.5") << QStringLiteral("25.5") << QString();
    QTest::newRow("two decimals") << QStringLiteral("16.25") << QString();
    // Has only two decimals, so the size is the one thing wrong. Together with the row for 1000 it
    // pins the limit as inclusive.
    QTest::newRow("above 1000") << QStringLiteral("1000.01") << size;
    // One more than the largest signed 32-bit integer. It has to be refused for its size, not wrap
    // round to a negative number or fail as text that is no number.
    QTest::newRow("above 32 bits") << QStringLiteral("2147483648") << size;
    QTest::newRow("three decimals") << QStringLiteral("6.555") << decimals;
    QTest::newRow("8.125") << QStringLiteral("8.125") << decimals;
    // Three decimals and a letter at once: the form of the text is judged before the count of
    // decimals, so the "must be in number" message wins and is the only one shown.
    QTest::newRow("three decimals, then a letter") << QStringLiteral("8.125x") << number;
    QTest::newRow("decimal comma") << QStringLiteral("6,5") << number;
    QTest::newRow("point alone") << QStringLiteral(".") << number;
    QTest::newRow("minus") << QStringLiteral("-6") << number;
    QTest::newRow("plus") << QStringLiteral("+6") << number;
    QTest::newRow("percent") << QStringLiteral("6%") << number;
    QTest::newRow("blank inside") << QStringLiteral("1 0") << number;
    QTest::newRow("letters") << QStringLiteral("abc") << number;
}

void ValidationTest::rates() {
    QFETCH(QString, rate);
    QFETCH(QString, refusal);
    const bool passes = refusal.isEmpty();

    // The same table holds for both generations, so a rate rule changed for just one of them fails
    // here.
    for (const int generation : {7, 8}) {
        // Only the old rate is replaced and the new one stays valid, so any message shown must
        // name the old rate. The next block does the reverse.
        ValidationInput oldInput = goodInput(generation);
        oldInput.oldRate = rate;
        ScriptedPrompts oldPrompts;
        QCOMPARE(validate(oldInput, rulesOf(generation), oldPrompts), passes);
        QCOMPARE(oldPrompts.messages(),
                 passes ? QStringList() : infos({QStringLiteral("Old rate ") + refusal}));

        ValidationInput newInput = goodInput(generation);
        newInput.newRate = rate;
        ScriptedPrompts newPrompts;
        QCOMPARE(validate(newInput, rulesOf(generation), newPrompts), passes);
        QCOMPARE(newPrompts.messages(),
                 passes ? QStringList() : infos({QStringLiteral("New rate ") + refusal}));

        // Both wrong: each shows its own message, the old rate's first.
        ValidationInput both = goodInput(generation);
        both.oldRate = rate;
        both.newRate = rate;
        ScriptedPrompts bothPrompts;
        // Its new rate is read only if the input passed, since a refused one need not hold a
        // value. The text is compared in its shortest form: " 6 " and "06" both have to come out
        // as "6", and "16.25" as "16.25".
        CheckedInput found;
        QCOMPARE(validate(both, rulesOf(generation), bothPrompts, &found), passes);
        QCOMPARE(bothPrompts.messages(), passes ? QStringList()
                                                : infos({QStringLiteral("Old rate ") + refusal,
                                                         QStringLiteral("New rate ") + refusal}));
        // A rate that passes reaches the run as the decimal typed.
        if (passes)
            QCOMPARE(found.newRate->text(), QByteArray::number(rate.trimmed().toDouble()));
    }
}

void ValidationTest::taxCode_data() {
    QTest::addColumn<QString>("taxCode");
    QTest::addColumn<bool>("passes");
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    // Quotes are legal in a tax code, so the check must not refuse them; blanks inside the code
    // pass as well, as the next row shows.
    QTest::newRow("quotes") << QStringLiteral("S'R\"") << true;
    QTest::newRow("blank inside") << QStringLiteral(" S R ") << true;
}

void ValidationTest::taxCode() {
    QFETCH(QString, taxCode);
    QFETCH(bool, passes);
    ValidationInput input = goodInput(7);
    input.taxCode = taxCode;
    ScriptedPrompts prompts;
    QCOMPARE(validate(input, varnel7ValidationRules(), prompts), passes);
    QCOMPARE(prompts.messages(),
             passes ? QStringList() : infos({QStringLiteral("Please input valid Tax Code")}));
}

void ValidationTest::databaseFileOfVarnel8_data() {
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<bool>("passes");
    // Reading the member paths in a data slot works because initTestCase() has already run.
    QTest::newRow("the file") << fdbFile_ << true;
    QTest::newRow("a folder") << dbFolder_ << false;
    QTest::newRow("a missing file") << dir_.filePath(QStringLiteral("NONE.FDB")) << false;
    // The exact name of the file picked, not found in another case.
    QTest::newRow("the name in another case")
        << dir_.filePath(QStringLiteral("pos_plmr.fdb")) << false;
}

void ValidationTest::databaseFileOfVarnel8() {
    QFETCH(QString, dbPath);
    QFETCH(bool, passes);
    ValidationInput input = goodInput(8);
    input.dbPath = dbPath;
    ScriptedPrompts prompts;
    CheckedInput found;
    QCOMPARE(validate(input, varnel8ValidationRules(), prompts, &found), passes);
    QCOMPARE(prompts.messages(),
             passes ? QStringList()
                    : infos({QStringLiteral("Back Office Database not found in mention path\n"
                                            "Looked for: ") +
                             dbPath}));
    // After a refusal the result still has the empty path it was created with, so a caller cannot
    // pick up a file that failed the check.
    QCOMPARE(found.databaseFile, passes ? fdbFile_ : QString());
}

// A folder that bears the database's name must count as not found. A check that asked only whether
// the path exists would let it through.
void ValidationTest::varnel7DatabaseMustBeAFile() {
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkdir(QStringLiteral("VarnApp.gdb")));
    ValidationInput input = goodInput(7);
    input.dbPath = other.path();
    ScriptedPrompts prompts;
    QVERIFY(!validate(input, varnel7ValidationRules(), prompts));
    QCOMPARE(prompts.messages(),
             infos({QStringLiteral("VarnApp.gdb not found in mention path\nLooked for: ") +
                    QDir(other.path()).filePath(QStringLiteral("VarnApp.gdb"))}));
}

// A path that names a server passes with no message although no such file exists on this machine:
// it is handed on as text instead of being looked up. For Varnel 7 the check still adds the file
// name to the folder.
void ValidationTest::databaseOnAServer_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<QString>("databaseFile");
    QTest::addColumn<QStringList>("messages");

    // The blanks around the path are removed even though it is not a local one, so the expected
    // file starts directly at the host name.
    QTest::newRow("Varnel 8, host:path") << 8 << " db1:/srv/office/POS_PLMR.FDB "
                                         << "db1:/srv/office/POS_PLMR.FDB" << QStringList();
    QTest::newRow("Varnel 8, host/port:path")
        << 8 << "10.0.0.5/3051:C:\\QorDev\\POS_PLMR.FDB"
        << "10.0.0.5/3051:C:\\QorDev\\POS_PLMR.FDB" << QStringList();
    QTest::newRow("Varnel 8, inet URL") << 8 << "inet://db1:3051//srv/POS.FDB"
                                        << "inet://db1:3051//srv/POS.FDB" << QStringList();
    // The file name is joined with the separator the server's folder uses, a backslash here. The
    // rows with "/srv/office" expect a forward slash, whatever system the test runs on.
    QTest::newRow("Varnel 7, Windows folder on a server")
        << 7 << "db1:C:\\QorDev\\Office\\Db"
        << "db1:C:\\QorDev\\Office\\Db\\VarnApp.gdb" << QStringList();
    // A separator already at the end is not doubled: "/srv/office/" becomes
    // "/srv/office/VarnApp.gdb".
    QTest::newRow("Varnel 7, folder with its separator at the end")
        << 7 << "db1/3051:/srv/office/"
        << "db1/3051:/srv/office/VarnApp.gdb" << QStringList();
    QTest::newRow("Varnel 7, inet URL") << 7 << "inet://db1//srv/office"
                                        << "inet://db1//srv/office/VarnApp.gdb" << QStringList();
    // A drive letter is no server: the file is looked for on this machine, and is not there.
    QTest::newRow("Varnel 7, drive letter") << 7 << "C:\\QorDev\\Office\\Db" << QString()
                                            << QStringList{"VarnApp.gdb not found in mention path\n"
                                                           "Looked for: C:\\QorDev\\Office\\Db/"
                                                           "VarnApp.gdb"};
    // A single letter before the colon is a drive even when forward slashes follow. Reading "C" as
    // a host would pass the path unchecked, with no message.
    QTest::newRow("Varnel 8, drive letter with slashes")
        << 8 << "C:/QorDev/POS_PLMR.FDB" << QString()
        << QStringList{"Back Office Database not found in mention path\n"
                       "Looked for: C:/QorDev/POS_PLMR.FDB"};
}

void ValidationTest::databaseOnAServer() {
    QFETCH(int, generation);
    QFETCH(QString, dbPath);
    QFETCH(QString, databaseFile);
    QFETCH(QStringList, messages);
    ValidationInput input = goodInput(generation);
    input.dbPath = dbPath;
    ScriptedPrompts prompts;
    CheckedInput found;
    // A row passes exactly when it lists no messages, so the table needs no separate column for
    // the verdict.
    QCOMPARE(validate(input, rulesOf(generation), prompts, &found), messages.isEmpty());
    QCOMPARE(prompts.messages(), infos(messages));
    QCOMPARE(found.databaseFile, databaseFile);
}

// An empty database name marks the Varnel 8 row: that generation takes the exact file picked, so
// only its front POS file is looked up regardless of case.
void ValidationTest::fileNamesInAnotherCase_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QStringList>("frontPosNames");
    QTest::addColumn<QString>("frontPosFound");

    QTest::newRow("Varnel 7, upper case")
        << 7 << QStringLiteral("VARNAPP.GDB") << QStringList{"VARNELPOS.INI"}
        << QStringLiteral("VARNELPOS.INI");
    QTest::newRow("Varnel 7 finds the Varnel 8 spelling")
        << 7 << QStringLiteral("varnapp.gdb") << QStringList{"VarnelPos.ini"}
        << QStringLiteral("VarnelPos.ini");
    QTest::newRow("Varnel 8 finds the Varnel 7 spelling")
        << 8 << QString() << QStringList{"varnelpos.ini"} << QStringLiteral("varnelpos.ini");
    QTest::newRow("exact name preferred")
        << 7 << QStringLiteral("VarnApp.gdb") << QStringList{"VARNELPOS.INI", "varnelpos.ini"}
        << QStringLiteral("varnelpos.ini");
}

void ValidationTest::fileNamesInAnotherCase() {
    QFETCH(int, generation);
    QFETCH(QString, databaseName);
    QFETCH(QStringList, frontPosNames);
    QFETCH(QString, frontPosFound);

    // New folders for each row, so that files in odd spellings do not pile up or disturb the
    // shared back office.
    QTemporaryDir folders;
    const QString db = folders.filePath(QStringLiteral("db"));
    const QString pos = folders.filePath(QStringLiteral("pos"));
    QVERIFY(QDir().mkpath(db) && QDir().mkpath(pos));
    if (!databaseName.isEmpty())
        writeFile(db + QLatin1Char('/') + databaseName, "database");
    for (const QString& name : frontPosNames)
        writeFile(pos + QLatin1Char('/') + name, "[TAX]\r\n");

    ValidationInput input = goodInput(generation);
    if (generation == 7)
        input.dbPath = db;
    input.frontPos = pos;
    ScriptedPrompts prompts;
    CheckedInput found;
    QVERIFY(validate(input, rulesOf(generation), prompts, &found));
    QCOMPARE(prompts.messages(), QStringList());
    // The path found must carry the spelling on disk, not the one the rules ask for: with
    // "VARNAPP.GDB" in the folder, the result ends in "/VARNAPP.GDB". On a file system that tells
    // case apart, the other spelling would not open.
    QCOMPARE(found.databaseFile, generation == 7 ? db + QLatin1Char('/') + databaseName : fdbFile_);
    QCOMPARE(found.frontPosFolder, pos);
    QVERIFY(QFileInfo::exists(pos + QLatin1Char('/') + frontPosFound));
}

void ValidationTest::pathsTypedWithBlanks_data() {
    QTest::addColumn<int>("generation");
    QTest::newRow("Varnel 7") << 7;
    QTest::newRow("Varnel 8") << 8;
}

void ValidationTest::pathsTypedWithBlanks() {
    QFETCH(int, generation);
    const ValidationInput good = goodInput(generation);
    // The folders' names hold blanks of their own ("office db", "front pos"): those stay.
    ValidationInput typed = good;
    // Tabs and spaces are mixed on both sides. The results are compared with the clean paths, so a
    // path that passes but keeps its outer blanks still fails the test.
    typed.dbPath = QStringLiteral("  ") + good.dbPath + QStringLiteral("\t ");
    typed.frontPos = QStringLiteral("\t") + good.frontPos + QStringLiteral("  ");
    typed.taxCode = QStringLiteral(" SR ");

    ScriptedPrompts prompts;
    CheckedInput found;
    QVERIFY(validate(typed, rulesOf(generation), prompts, &found));
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(found.databaseFile,
             generation == 7 ? dbFolder_ + QStringLiteral("/VarnApp.gdb") : fdbFile_);
    QCOMPARE(found.frontPosFolder, posFolder_);
}

// The database message is the only one expected, as the front POS file exists by the time its
// check runs. If the check gathered all file results first and reported afterwards, a second
// message would appear.
void ValidationTest::eachCheckLooksWhenItsTurnComes() {
    // The operator puts the front POS file in place while the first message is open.
    QTemporaryDir pos;
    ValidationInput input = goodInput(7);
    input.dbPath = dir_.filePath(QStringLiteral("no database here"));
    input.frontPos = pos.path();
    ScriptedPrompts prompts;
    // Runs inside validate(), at the moment a message is shown. It holds the folder by reference,
    // which is sound because the folder is declared before the prompts and so outlives them.
    prompts.onInfo = [&](const QString&) {
        if (!QFileInfo::exists(pos.filePath(QStringLiteral("varnelpos.ini"))))
            writeFile(pos.filePath(QStringLiteral("varnelpos.ini")), "[TAX]\r\n");
    };
    QVERIFY(!validate(input, varnel7ValidationRules(), prompts));
    QCOMPARE(prompts.messages(),
             infos({QStringLiteral("VarnApp.gdb not found in mention path\nLooked for: ") +
                    QDir(input.dbPath).filePath(QStringLiteral("VarnApp.gdb"))}));
}

void ValidationTest::notFoundSaysWhereItLooked_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("database"); // else the front POS folder
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("lookedFor"); // under the temporary folder
    QTest::newRow("Varnel 7 database folder")
        << 7 << true << "VarnApp.gdb not found in mention path"
        << "front pos/VarnApp.gdb";
    // The right folder but the wrong extension: the file made for the tests ends in .FDB, so this
    // path names nothing.
    QTest::newRow("Varnel 8 database file")
        << 8 << true << "Back Office Database not found in mention path"
        << "POS_PLMR.GDB";
    QTest::newRow("Varnel 7 front POS") << 7 << false << "varnelpos.ini not found in mention path"
                                        << "office db/varnelpos.ini";
    // The two spellings differ on purpose: the first line shows "VarnelPos.ini", while the path
    // below it ends in "varnelpos.ini". Making them alike in this row would break the comparison.
    QTest::newRow("Varnel 8 front POS") << 8 << false << "VarnelPos.ini not found in mention path"
                                        << "office db/varnelpos.ini";
}

// A path that holds no such file: the check names the path it looked at.
void ValidationTest::notFoundSaysWhereItLooked() {
    QFETCH(int, generation);
    QFETCH(bool, database);
    QFETCH(QString, firstLine);
    QFETCH(QString, lookedFor);
    // Only one path is spoiled below, so exactly one message is expected, and it must give the
    // full path under the temporary folder.
    ValidationInput input = goodInput(generation);
    // The other folder of the back office: a slip an operator makes.
    if (database)
        input.dbPath = generation == 7 ? posFolder_ : dir_.filePath(QStringLiteral("POS_PLMR.GDB"));
    else
        input.frontPos = dbFolder_;
    ScriptedPrompts prompts;
    QVERIFY(!validate(input, rulesOf(generation), prompts));
    QCOMPARE(prompts.messages(),
             infos({firstLine + QStringLiteral("\nLooked for: ") + dir_.filePath(lookedFor)}));
}

// Steps and endings are expected as whole ten-thousandths: "0.05" becomes 500, "1" becomes 10000
// and an ending of "0.95" becomes 9500. The last column joins mode, step and rounding, plus the
// ending if there is one.
void ValidationTest::prices_data() {
    QTest::addColumn<bool>("window");
    QTest::addColumn<QStringList>("input"); // mode, step, rounding[, ending]
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("rules"); // as found, when all passed

    QTest::newRow("defaults") << false << QStringList{"NET", "0.05", "NEAREST"} << QStringList()
                              << "NET 500 NEAREST";
    QTest::newRow("keys in any case, blanks around")
        << false << QStringList{" shelf ", "1", "Down"} << QStringList() << "SHELF 10000 DOWN";
    // The window's wording has to lead to the same keys as the settings: "Keep shelf prices" gives
    // KEEP, and "Up" gives UP.
    QTest::newRow("window texts") << true << QStringList{"Keep shelf prices", "0.10", "Up"}
                                  << QStringList() << "KEEP 1000 UP";
    // All three faults are reported in one pass, in the order of the fields, each quoting the
    // refused text. The step "0.001" fails both for being under 0.01 and for its three decimals.
    QTest::newRow("every key wrong, each named with what it takes")
        << false << QStringList{"GROSS", "0.001", "SIDEWAYS"}
        << QStringList{"PRICEMODE must be NET, SHELF or KEEP, not \"GROSS\"",
                       "PRICESTEP must be an amount from 0.01 to 100 with at most two "
                       "decimals, such as 0.01, 0.05, 0.10, 0.50 or 1.00, not \"0.001\"",
                       "ROUNDING must be NEAREST, DOWN or UP, not \"SIDEWAYS\""}
        << "";
    // With the window names the message says "Step" where the settings say "PRICESTEP", so the
    // operator sees the label on screen.
    QTest::newRow("a step of 0 in the window")
        << true << QStringList{"Shelf price", "0", "Down"}
        << QStringList{"Step must be an amount from 0.01 to 100 with at most two decimals, such "
                       "as 0.01, 0.05, 0.10, 0.50 or 1.00, not \"0\""}
        << "";
    QTest::newRow("an ending with the shelf rule")
        << false << QStringList{"SHELF", "0.05", "UP", " 0.95 "} << QStringList()
        << "SHELF 500 UP ending 9500";
    QTest::newRow("an ending in the window")
        << true << QStringList{"Shelf price", "0.05", "Down", "0.99"} << QStringList()
        << "SHELF 500 DOWN ending 9900";
    // The ending is a valid amount in itself; it is refused because of the mode beside it. The
    // message quotes the amount and offers both ways out.
    QTest::newRow("an ending with the net rule, refused")
        << true << QStringList{"Net price, then new tax on top", "0.05", "To the nearest", "0.99"}
        << QStringList{"Ending 0.99 applies only with Round \"Shelf price\": choose \"Shelf "
                       "price\" or leave Ending empty"}
        << "";
    QTest::newRow("an ending with KEEP, refused")
        << false << QStringList{"KEEP", "0.05", "NEAREST", "0.90"}
        << QStringList{"PRICEENDING 0.90 applies only with PRICEMODE \"SHELF\": choose "
                       "\"SHELF\" or leave PRICEENDING empty"}
        << "";
    // The first amount beyond the range, as 0.99 is the largest ending. The step of 100.01 in the
    // next row tests its upper limit in the same way.
    QTest::newRow("an ending of 1.00") << false << QStringList{"SHELF", "0.05", "NEAREST", "1.00"}
                                       << QStringList{"PRICEENDING must be empty or an amount "
                                                      "from 0.00 to 0.99 with at most two "
                                                      "decimals, such as 0.99, 0.95 or 0.90, "
                                                      "not \"1.00\""}
                                       << "";
    QTest::newRow("a step above 100") << false << QStringList{"NET", "100.01", "UP"}
                                      << QStringList{"PRICESTEP must be an amount from 0.01 to "
                                                     "100 with at most two decimals, such as "
                                                     "0.01, 0.05, 0.10, 0.50 or 1.00, not "
                                                     "\"100.01\""}
                                      << "";
}

void ValidationTest::prices() {
    QFETCH(bool, window);
    QFETCH(QStringList, input);
    QFETCH(QStringList, messages);
    QFETCH(QString, rules);

    ScriptedPrompts prompts;
    pricing::PriceRules found;
    // A marker no valid input can produce: 1 stands for 0.0001, while the smallest step allowed,
    // 0.01, would be 100. Finding it unchanged after a refusal proves that nothing was written.
    found.step = 1;
    // The first three entries must be in each row, as they are read by index. The ending may be
    // left out: value(3) then gives an empty string, which means no ending.
    const bool passed =
        validatePrices({input[0], input[1], input[2], input.value(3)},
                       window ? windowPriceNames() : settingsPriceNames(), prompts, &found);
    QCOMPARE(passed, messages.isEmpty());
    QCOMPARE(prompts.messages(), infos(messages));
    if (passed)
        QCOMPARE(QStringLiteral("%1 %2 %3")
                         .arg(pricing::modeKey(found.mode))
                         .arg(found.step)
                         .arg(pricing::roundingKey(found.rounding)) +
                     (found.ending ? QStringLiteral(" ending %1").arg(*found.ending) : QString()),
                 rules);
    else
        QCOMPARE(found.step, pricing::MoneyCount{1}); // nothing found from a refused input
}

// Creates an application object without a GUI, so the tests run on a machine with no display. The
// .moc include has to follow because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(ValidationTest)
#include "test_validation.moc"
