/*
 * Checks how a window's settings travel between a WindowSettings and its own section of an ini
 * file, VARNEL7 or VARNEL8. Most tests write exact bytes to a scratch Update.ini, call the load,
 * save or store functions, and compare either the loaded values as lines of text or the file byte
 * for byte. The byte comparisons matter because the file may hold the other window's section,
 * handwritten lines and unknown keys, which a save has to leave as they stand. Failed writes are
 * checked too, both for the message raised and for what is left in the file. Each test and each
 * data row starts without the file, so none depends on another.
 */
#include "common/failure.h"
#include "settings/settings.h"
#include "tests/settings/filehelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Passed to LoadSettings for the two paths; the "no file" row of load_data shows them coming back
// unchanged when the file has no FRONTPOS or DB_PATH.
const SettingsDefaults kVarnel7Defaults{QStringLiteral("C:\\QorDev\\fpos"),
                                        QStringLiteral("C:\\QorDev\\Office\\Db")};

// The window's controls as the operator would read them off, one per line.
QStringList shown(const WindowSettings& s) {
    const auto box = [](bool checked) {
        return checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
    };
    // The order of these lines is relied on: load_data replaces expected lines by index, so 5 must
    // stay cbTax and 10 must stay chkBackup. Insert a line in the middle and those indexes have to
    // move with it. The price fields are not shown here; priceKeys compares them itself.
    return {QStringLiteral("edFrontPOS ") + s.frontPos,
            QStringLiteral("edDBPath ") + s.dbPath,
            QStringLiteral("edTaxCode ") + s.taxCode,
            QStringLiteral("edOldRate ") + s.oldRate,
            QStringLiteral("edNewRate ") + s.newRate,
            QStringLiteral("cbTax ") + QString::number(s.taxIndex),
            QStringLiteral("chkUpdRate ") + box(s.taxCheck),
            QStringLiteral("chkUpdSP ") + box(s.priceCheck),
            QStringLiteral("chkUpdActiveItem ") + box(s.itemCheck),
            QStringLiteral("chkReview ") + box(s.review),
            QStringLiteral("chkBackup ") + box(s.backup)};
}

// Values for the saving tests, chosen to differ from what a missing key loads as wherever that
// helps: review and backup are off though they default to on, and the tax index is 2, not 0. The
// blanks around the old rate show that a save writes the text as typed, without trimming it.
WindowSettings typed() {
    WindowSettings s;
    s.frontPos = QStringLiteral("/shop/pos");
    s.dbPath = QStringLiteral("/shop/db/POS.FDB");
    s.taxCode = QStringLiteral("SR");
    s.oldRate = QStringLiteral(" 6 ");
    s.newRate = QStringLiteral("0");
    s.taxIndex = 2;
    s.taxCheck = true;
    s.priceCheck = false;
    s.itemCheck = true;
    s.review = false;
    s.backup = false;
    return s;
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void priceKeys();
    // Qt Test calls this before every test function and every data row. The folder is shared by
    // them all, so the file left by the previous row has to go, or a "no file" row would read it.
    void init() {
        QVERIFY(dir_.isValid());
        ini_ = dir_.filePath(QStringLiteral("Update.ini"));
        QFile::remove(ini_);
    }

    void load_data();
    void load();
    void loadThenSave_data();
    void loadThenSave();
    void saveCreatesTheSection();
    void saveKeepsTheRestOfTheFile();
    void storeRunSettingsWritesFiveKeys();
    void keepBackups_data();
    void keepBackups();
    void textRoundTrips();
    void readOnlyFileStopsAtTheFirstKey();
    void refusedKeyStopsTheSave();

  private:
    QTemporaryDir dir_;
    QString ini_;
};

// Each row pairs the bytes of an Update.ini with the control lines that loading its VARNEL7
// section must give. Rows that expect plain defaults show that the text read counts for nothing,
// or happens to mean the same as the default.
void SettingsTest::load_data() {
    QTest::addColumn<QByteArray>("file"); // null: no Update.ini at all
    QTest::addColumn<QStringList>("expected");

    // What loading gives when no key is found. Review and backup start checked and the three
    // update boxes unchecked, so a row proves something about a box only when it moves it away
    // from this state, or holds a value that could have done so.
    const QStringList defaults{"edFrontPOS C:\\QorDev\\fpos",
                               "edDBPath C:\\QorDev\\Office\\Db",
                               "edTaxCode SR",
                               "edOldRate 6",
                               "edNewRate 0",
                               "cbTax 0",
                               "chkUpdRate unchecked",
                               "chkUpdSP unchecked",
                               "chkUpdActiveItem unchecked",
                               "chkReview checked",
                               "chkBackup checked"};
    // The defaults with some controls showing other values.
    const auto with = [&](std::initializer_list<std::pair<int, QString>> changes) {
        // Works on a copy, so one row's changes do not leak into the next. For example {5, "cbTax
        // -1"} replaces the whole sixth line and leaves the other ten at their defaults.
        QStringList result = defaults;
        for (const auto& [line, text] : changes)
            result[line] = text;
        return result;
    };

    QTest::newRow("no file") << QByteArray() << defaults;
    QTest::newRow("section of the other window only")
        << QByteArray("[VARNEL8]\r\nFRONTPOS=/v8\r\nTAX=3\r\nTAXCHECK=1\r\n") << defaults;
    QTest::newRow("all keys")
        << QByteArray("[VARNEL7]\r\nFRONTPOS=/pos\r\nDB_PATH=/db\r\nTAXCODE=ZR\r\n"
                      "OLDRATE=10\r\nNEWRATE=8\r\nTAX=3\r\nTAXCHECK=1\r\nPRICECHECK=1\r\n"
                      "ITEMCHECK=1\r\nREVIEW=0\r\nBACKUP=0\r\n")
        << QStringList{"edFrontPOS /pos",     "edDBPath /db",       "edTaxCode ZR",
                       "edOldRate 10",        "edNewRate 8",        "cbTax 3",
                       "chkUpdRate checked",  "chkUpdSP checked",   "chkUpdActiveItem checked",
                       "chkReview unchecked", "chkBackup unchecked"};
    // A number with no matching entry is not pulled back to the nearest one: 7 and -2 both load as
    // -1, the index for no selection, while 3 in the row above is accepted.
    QTest::newRow("TAX 7 selects nothing")
        << QByteArray("[VARNEL7]\nTAX=7\n") << with({{5, "cbTax -1"}});
    QTest::newRow("TAX -2 selects nothing")
        << QByteArray("[VARNEL7]\nTAX=-2\n") << with({{5, "cbTax -1"}});
    // Text that is not a number reads as 0, which is also the default index. That differs from 7
    // or -2, which are numbers and select nothing.
    QTest::newRow("TAX letters") << QByteArray("[VARNEL7]\nTAX=M_TAX3\n") << defaults;
    QTest::newRow("TAX empty") << QByteArray("[VARNEL7]\nTAX=\n") << defaults;
    // Numbers may be written in hexadecimal, with either 0x or $ in front.
    QTest::newRow("TAX 0x2") << QByteArray("[VARNEL7]\nTAX=0x2\n") << with({{5, "cbTax 2"}});
    QTest::newRow("TAX $3") << QByteArray("[VARNEL7]\nTAX=$3\n") << with({{5, "cbTax 3"}});
    // A box is checked by any of the nonzero numbers tried here (2, -1, 0x1), not just by 1. The
    // word "true" is no number, so it reads as 0 and leaves the box unchecked.
    QTest::newRow("TAXCHECK 2") << QByteArray("[VARNEL7]\nTAXCHECK=2\n")
                                << with({{6, "chkUpdRate checked"}});
    QTest::newRow("TAXCHECK true") << QByteArray("[VARNEL7]\nTAXCHECK=true\n") << defaults;
    QTest::newRow("PRICECHECK -1")
        << QByteArray("[VARNEL7]\nPRICECHECK=-1\n") << with({{7, "chkUpdSP checked"}});
    QTest::newRow("ITEMCHECK 0x1")
        << QByteArray("[VARNEL7]\nITEMCHECK=0x1\n") << with({{8, "chkUpdActiveItem checked"}});
    QTest::newRow("BACKUP 0") << QByteArray("[VARNEL7]\nBACKUP=0\n")
                              << with({{10, "chkBackup unchecked"}});
    QTest::newRow("BACKUP 2") << QByteArray("[VARNEL7]\nBACKUP=2\n") << defaults;
    // A key that is present but empty is not the same as a missing one: the empty value reads as 0
    // and unchecks the box, whereas without the key the backup would default to checked. FRONTPOS
    // below follows the same rule, giving an empty text and not the default path.
    QTest::newRow("BACKUP empty") << QByteArray("[VARNEL7]\nBACKUP=\n")
                                  << with({{10, "chkBackup unchecked"}});
    QTest::newRow("BACKUP of the other window only")
        << QByteArray("[VARNEL8]\nBACKUP=0\n") << defaults;
    QTest::newRow("FRONTPOS empty")
        << QByteArray("[VARNEL7]\nFRONTPOS=\n") << with({{0, "edFrontPOS "}});
    // Blanks and tabs around a name or value are dropped first, then one pair of double or single
    // quotes. Blanks inside the quotes survive, so the old rate is " 6 " and its expected line has
    // two blanks after edOldRate.
    QTest::newRow("blanks and quotes around values")
        << QByteArray("[VARNEL7]\n  OLDRATE  =  \" 6 \"  \nNEWRATE=\t'8'\t\nTAX = 1 \n")
        << with({{3, "edOldRate  6 "}, {4, "edNewRate 8"}, {5, "cbTax 1"}});
    QTest::newRow("names in other case")
        << QByteArray("[Varnel7]\nfrontpos=/pos\nTaxCheck=1\n")
        << with({{0, "edFrontPOS /pos"}, {6, "chkUpdRate checked"}});
    // 3000 letters are stored and the first 2047 come back; the rest is dropped without a failure.
    QTest::newRow("long text cut at 2047 characters")
        << QByteArray("[VARNEL7]\nTAXCODE=" + QByteArray(3000, 'T') + "\n")
        << with({{2, "edTaxCode " + QString(2047, QLatin1Char('T'))}});
}

void SettingsTest::load() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    // Tests for null, not for empty: a null array means the file must not exist at all, while an
    // empty one would create a file of no bytes.
    if (!file.isNull())
        writeFile(ini_, file);
    QCOMPARE(shown(LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults)), expected);
    // Loading must leave no trace: it neither creates a missing file nor rewrites an existing one
    // with defaults or tidied values.
    if (file.isNull())
        QVERIFY(!QFileInfo::exists(ini_));
    else
        QCOMPARE(readFile(ini_), file);
}

// Loading and saving with nothing touched in between can still change the stored text, since the
// file gets the value as understood and not as it was spelled. 7 becomes -1, $3 becomes 3, and
// 0x10 is 16, so the box is checked and saved as 1.
void SettingsTest::loadThenSave_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("savedAgain");

    QTest::newRow("TAX 7") << QByteArray("TAX") << QByteArray("7") << QByteArray("-1");
    QTest::newRow("TAX -2") << QByteArray("TAX") << QByteArray("-2") << QByteArray("-1");
    QTest::newRow("TAX letters") << QByteArray("TAX") << QByteArray("abc") << QByteArray("0");
    QTest::newRow("TAX $3") << QByteArray("TAX") << QByteArray("$3") << QByteArray("3");
    QTest::newRow("TAXCHECK 2") << QByteArray("TAXCHECK") << QByteArray("2") << QByteArray("1");
    QTest::newRow("TAXCHECK true")
        << QByteArray("TAXCHECK") << QByteArray("true") << QByteArray("0");
    QTest::newRow("BACKUP 0x10") << QByteArray("BACKUP") << QByteArray("0x10") << QByteArray("1");
    QTest::newRow("BACKUP true") << QByteArray("BACKUP") << QByteArray("true") << QByteArray("0");
    // The quotes are lost on the first pass and the blanks are written bare. Another load would
    // then drop the blanks as well, as saveKeepsTheRestOfTheFile shows.
    QTest::newRow("OLDRATE with blanks")
        << QByteArray("OLDRATE") << QByteArray("\" 6 \"") << QByteArray(" 6 ");
}

void SettingsTest::loadThenSave() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, savedAgain);

    writeFile(ini_, "[VARNEL7]\r\n" + key + "=" + stored + "\r\n");
    SaveSettings(ini_, QStringLiteral("VARNEL7"),
                 LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults));
    // The save also adds the keys the file lacked, so only the line under test is looked for.
    // Splitting at the line feed leaves the carriage return on each line, hence the "\r" in the
    // expected text.
    const QList<QByteArray> lines = readFile(ini_).split('\n');
    QVERIFY2(lines.contains(key + "=" + savedAgain + "\r"), readFile(ini_).constData());
}

void SettingsTest::saveCreatesTheSection() {
    WindowSettings fresh; // a new Varnel 8 window: its defaults, M_TAX1, nothing checked
    fresh.frontPos = QStringLiteral("C:\\QorDev\\VarnelV8\\FrontPos");
    fresh.dbPath = QStringLiteral("C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB");
    fresh.taxCode = QStringLiteral("SR");
    fresh.oldRate = QStringLiteral("6");
    fresh.newRate = QStringLiteral("0");

    SaveSettings(ini_, QStringLiteral("VARNEL8"), fresh);

    // With no file to start from, the save creates it, with the section, CRLF line ends and the
    // keys in this fixed order. The price keys are absent because the rule is still the default
    // one; priceKeys covers when they appear.
    QCOMPARE(readFile(ini_),
             QByteArray("[VARNEL8]\r\n"
                        "FRONTPOS=C:\\QorDev\\VarnelV8\\FrontPos\r\n"
                        "DB_PATH=C:\\QorDev\\VarnelV8\\BackEnd\\Db\\POS_PLMR.FDB\r\n"
                        "TAXCODE=SR\r\n"
                        "OLDRATE=6\r\n"
                        "NEWRATE=0\r\n"
                        "TAX=0\r\n"
                        "TAXCHECK=0\r\n"
                        "PRICECHECK=0\r\n"
                        "ITEMCHECK=0\r\n"
                        "REVIEW=1\r\n"
                        "BACKUP=1\r\n"));
}

// The starting file mixes what a save must respect: a comment, the other window's section, a
// section and a key in lower case, an unknown key, and a later section holding a key of the same
// name.
void SettingsTest::saveKeepsTheRestOfTheFile() {
    const QByteArray before("; written by hand\r\n"
                            "[VARNEL8]\r\n"
                            "FRONTPOS=/v8/pos\r\n"
                            "TAX=1\r\n"
                            "\r\n"
                            "[varnel7]\r\n"
                            "taxcode = old \r\n"
                            "FRONTPOS=/old\r\n"
                            "EXTRA=kept\r\n"
                            "\r\n"
                            "[OTHER]\r\n"
                            "OLDRATE=99\r\n");
    writeFile(ini_, before);

    SaveSettings(ini_, QStringLiteral("VARNEL7"), typed());

    // Keys already there keep their place and spelling, and only what follows the equals sign is
    // replaced, so "taxcode = old " becomes "taxcode =SR". Missing keys go after the section's
    // last filled line, before the blank line. OLDRATE=99 belongs to [OTHER], so it is neither
    // changed nor taken for this section's key.
    QCOMPARE(readFile(ini_), QByteArray("; written by hand\r\n"
                                        "[VARNEL8]\r\n"
                                        "FRONTPOS=/v8/pos\r\n"
                                        "TAX=1\r\n"
                                        "\r\n"
                                        "[varnel7]\r\n"
                                        "taxcode =SR\r\n"
                                        "FRONTPOS=/shop/pos\r\n"
                                        "EXTRA=kept\r\n"
                                        "DB_PATH=/shop/db/POS.FDB\r\n"
                                        "OLDRATE= 6 \r\n"
                                        "NEWRATE=0\r\n"
                                        "TAX=2\r\n"
                                        "TAXCHECK=1\r\n"
                                        "PRICECHECK=0\r\n"
                                        "ITEMCHECK=1\r\n"
                                        "REVIEW=0\r\n"
                                        "BACKUP=0\r\n"
                                        "\r\n"
                                        "[OTHER]\r\n"
                                        "OLDRATE=99\r\n"));
    // What was saved comes back, the rate's blanks dropped on reading as the platform does.
    WindowSettings expected = typed();
    expected.oldRate = QStringLiteral("6");
    QCOMPARE(shown(LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults)),
             shown(expected));
}

// Only the two paths, the tax code and the two rates are stored. The typed values differ from the
// file in TAX, the three boxes and BACKUP too, so any extra key written would show. REVIEW is not
// added, and the file's bare line feeds stay.
void SettingsTest::storeRunSettingsWritesFiveKeys() {
    const QByteArray before("[VARNEL7]\nFRONTPOS=/a\nDB_PATH=/b\nTAXCODE=X\nOLDRATE=1\n"
                            "NEWRATE=2\nTAX=3\nTAXCHECK=0\nPRICECHECK=1\nITEMCHECK=0\nBACKUP=1\n");
    writeFile(ini_, before);

    StoreRunSettings(ini_, QStringLiteral("VARNEL7"), typed());

    QCOMPARE(readFile(ini_),
             QByteArray("[VARNEL7]\nFRONTPOS=/shop/pos\nDB_PATH=/shop/db/POS.FDB\nTAXCODE=SR\n"
                        "OLDRATE= 6 \nNEWRATE=0\nTAX=3\nTAXCHECK=0\nPRICECHECK=1\nITEMCHECK=0\n"
                        "BACKUP=1\n"));
}

// A missing key, section or file gives 5, but a key that holds letters reads as 0, not 5.
void SettingsTest::keepBackups_data() {
    QTest::addColumn<QByteArray>("file"); // null: no Update.ini at all
    QTest::addColumn<int>("keep");

    QTest::newRow("no file") << QByteArray() << 5;
    QTest::newRow("key missing") << QByteArray("[VARNEL8]\nBACKUP=1\n") << 5;
    QTest::newRow("3") << QByteArray("[VARNEL8]\nKEEPBACKUPS=3\n") << 3;
    QTest::newRow("0x10, other case") << QByteArray("[varnel8]\nKeepBackups=0x10\n") << 16;
    QTest::newRow("0") << QByteArray("[VARNEL8]\nKEEPBACKUPS=0\n") << 0;
    QTest::newRow("letters") << QByteArray("[VARNEL8]\nKEEPBACKUPS=all\n") << 0;
    QTest::newRow("the other window's") << QByteArray("[VARNEL7]\nKEEPBACKUPS=2\n") << 5;
}

void SettingsTest::keepBackups() {
    QFETCH(QByteArray, file);
    QFETCH(int, keep);

    if (!file.isNull())
        writeFile(ini_, file);
    QCOMPARE(LoadKeepBackups(ini_, QStringLiteral("VARNEL8")), keep);
    // Only read: "Save Setting" leaves it as it stands.
    SaveSettings(ini_, QStringLiteral("VARNEL8"), typed());
    QCOMPARE(LoadKeepBackups(ini_, QStringLiteral("VARNEL8")), keep);
}

// Covers an accented letter, a character beyond Latin script and one outside the 16-bit range,
// which takes two QChars. The quote inside the tax code must stay, since only quotes around a
// whole value are removed. The defaults are left empty so that they cannot stand in for a lost
// value.
void SettingsTest::textRoundTrips() {
    WindowSettings values = typed();
    values.frontPos = QStringLiteral("/caisse/d\u00E9p\u00F4t \u7A0E");
    values.taxCode = QStringLiteral("S'R \U0001F600");
    SaveSettings(ini_, QStringLiteral("VARNEL8"), values);
    const WindowSettings loaded = LoadSettings(ini_, QStringLiteral("VARNEL8"), {});
    QCOMPARE(loaded.frontPos, values.frontPos);
    QCOMPARE(loaded.taxCode, values.taxCode);
}

void SettingsTest::readOnlyFileStopsAtTheFirstKey() {
    const QByteArray before("[VARNEL7]\r\nFRONTPOS=/old\r\n");
    writeFile(ini_, before);
    QVERIFY(QFile::setPermissions(ini_, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));

    // failureOf returns an empty text when nothing is raised, so a save that failed silently would
    // not pass here. Both ways of writing must name the file in the same message.
    QCOMPARE(failureOf([&] { SaveSettings(ini_, QStringLiteral("VARNEL7"), typed()); }),
             QStringLiteral("Unable to write to ") + ini_);
    QCOMPARE(failureOf([&] { StoreRunSettings(ini_, QStringLiteral("VARNEL7"), typed()); }),
             QStringLiteral("Unable to write to ") + ini_);
    QCOMPARE(readFile(ini_), before);
}

void SettingsTest::refusedKeyStopsTheSave() {
    // The tax code is too long for the file size the system allows this process: the keys
    // before it are written, it and those after it are not.
    WindowSettings values = typed();
    values.taxCode = QString(100000, QLatin1Char('T'));
    QString message;
    {
        // The two paths fit well within 4096 bytes and the 100000 letters do not. The limit covers
        // everything this process writes to files, so the block ends it straight after the save,
        // before the test reports its results.
        FileSizeLimit limit(4096);
        if (!limit.active())
            QSKIP("the file size limit cannot be set here");
        message = failureOf([&] { SaveSettings(ini_, QStringLiteral("VARNEL7"), values); });
    }
    QCOMPARE(message, QStringLiteral("Unable to write to ") + ini_);
    // Keys are not saved as one unit: the two written before the refusal remain, and no piece of
    // the tax code's line is left behind.
    QCOMPARE(readFile(ini_),
             QByteArray("[VARNEL7]\r\nFRONTPOS=/shop/pos\r\nDB_PATH=/shop/db/POS.FDB\r\n"));
}

void SettingsTest::priceKeys() {
    // Missing keys: today's rules.
    WindowSettings loaded = LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults);
    QCOMPARE(QStringList({loaded.priceMode, loaded.priceStep, loaded.rounding}),
             QStringList({"NET", "0.05", "NEAREST"}));

    // Other rules are saved after the other keys, and read back as written.
    loaded.priceMode = QStringLiteral("SHELF");
    loaded.rounding = QStringLiteral("DOWN");
    SaveSettings(ini_, QStringLiteral("VARNEL7"), loaded);
    QByteArray file = readFile(ini_);
    // PRICESTEP is missing because it is still at its default of 0.05 and the file has no such
    // key. Only the two changed rules were added.
    QVERIFY2(file.endsWith("BACKUP=1\r\nPRICEMODE=SHELF\r\nROUNDING=DOWN\r\n"), file.constData());
    WindowSettings again = LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults);
    QCOMPARE(QStringList({again.priceMode, again.priceStep, again.rounding}),
             QStringList({"SHELF", "0.05", "DOWN"}));

    // Back to the defaults: a key already there is written back, not left saying SHELF.
    again.priceMode = QStringLiteral("NET");
    again.priceStep = QStringLiteral("0.10");
    SaveSettings(ini_, QStringLiteral("VARNEL7"), again);
    file = readFile(ini_);
    // PRICEMODE and ROUNDING keep their places, and PRICESTEP comes last because it is new to the
    // file. PRICEMODE=NET must be written although it is the default: left out, the old SHELF
    // would be read back.
    QVERIFY2(file.endsWith("PRICEMODE=NET\r\nROUNDING=DOWN\r\nPRICESTEP=0.10\r\n"),
             file.constData());
    // The five texts of a run leave the price keys alone; the window's run then keeps its
    // rule with StorePriceRule, the ending after the others.
    again.priceMode = QStringLiteral("SHELF");
    again.priceEnding = QStringLiteral("0.99");
    StoreRunSettings(ini_, QStringLiteral("VARNEL7"), again);
    // The settings passed in say SHELF by now, so finding NET still in the file proves that
    // StoreRunSettings did not touch the rule.
    QVERIFY(readFile(ini_).contains("PRICEMODE=NET\r\n"));
    StorePriceRule(ini_, QStringLiteral("VARNEL7"), again);
    file = readFile(ini_);
    QVERIFY2(file.endsWith("PRICEMODE=SHELF\r\nROUNDING=DOWN\r\nPRICESTEP=0.10\r\n"
                           "PRICEENDING=0.99\r\n"),
             file.constData());
    QCOMPARE(LoadSettings(ini_, QStringLiteral("VARNEL7"), kVarnel7Defaults).priceEnding,
             QStringLiteral("0.99"));
    // No ending again: the key already there is emptied, not left at 0.99.
    again.priceEnding.clear();
    StorePriceRule(ini_, QStringLiteral("VARNEL7"), again);
    // The key must stay with an empty value; skipping it because there is no ending would leave
    // 0.99 to be loaded next time.
    QVERIFY2(readFile(ini_).endsWith("PRICEENDING=\r\n"), readFile(ini_).constData());
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
