/*
 * Checks the reading and writing of INI values in `profile` against real files in a temporary
 * folder. The table-driven tests lay out a file's exact bytes, make one call and compare either
 * the value returned or the whole file afterwards, so a stray change to any byte shows. Reading
 * tests tell a missing key from an empty value; writing tests demand that everything but the one
 * value stays as it was. The last test makes writes fail and expects a `Failure`, an untouched
 * target and no leftovers. All tests share one folder and one file name, which `init` clears
 * before each run.
 */
#include "common/failure.h"
#include "common/profilefile.h"
#include "tests/settings/filehelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <optional>
#include <typeinfo>
#include <unistd.h>

using profile::readInteger;
using profile::readString;
using profile::readValue;
using profile::writeString;
using profile::writeValue;

// The test tables carry this type in a column, which needs it known to Qt's meta-type system. An
// empty optional stands for a key that was not found, an optional holding "" for a key with no
// text.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class ProfileFileTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the file of the one before. Both removals are needed: the file call does not remove a
    // folder, and the "folder" row of `refusedWrite` leaves one under this very name.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("Update.ini"));
        QFile::remove(path_);
        QDir(path_).removeRecursively();
    }

    void readsAsThePlatform_data();
    void readsAsThePlatform();
    void missingFileReadsNothing();
    void readsWholeNumbers_data();
    void readsWholeNumbers();
    void longTextIsCutWholeCharacters();

    void writesKeepingEverythingElse_data();
    void writesKeepingEverythingElse();
    void createsAMissingFile();
    void writtenValueReadsBack();
    void textRoundTripsNonAscii();
    void keepsPermissionsAndOwner();

    void refusedWrite_data();
    void refusedWrite();

  private:
    // Lives as long as the test object and is deleted with it. `refusedWrite` lists its contents
    // and accepts nothing but `Update.ini`, so a test that puts another file here has to remove it
    // again.
    QTemporaryDir dir_;
    QString path_;
};

// Each row gives a file, the section and key to ask for, and the bytes expected back; `V()` means
// not found. The rows expect names to match in any letter case and lines to end in LF or CRLF.
void ProfileFileTest::readsAsThePlatform_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    using V = std::optional<QByteArray>;
    QTest::newRow("plain") << QByteArray("[S]\r\nK=v\r\n") << QByteArray("S") << QByteArray("K")
                           << V("v");
    QTest::newRow("names in other case")
        << QByteArray("[VarNel7]\nTaxCode=v\n") << QByteArray("VARNEL7") << QByteArray("taxcode")
        << V("v");
    QTest::newRow("blanks around name and value")
        << QByteArray("[S]\n \t K \t=  v w \t\n") << QByteArray("S") << QByteArray("K") << V("v w");
    QTest::newRow("blanks around the section name")
        << QByteArray("  [ S ]  \nK=v\n") << QByteArray("S") << QByteArray("K") << V("v");
    // Order matters here: the outer blanks go first, which brings the quotes to both ends, and
    // then one pair of quotes goes. The blanks inside are not trimmed again, so `" v "` gives a v
    // with a blank on either side.
    QTest::newRow("double quotes dropped, blanks inside kept")
        << QByteArray("[S]\nK = \" v \" \n") << QByteArray("S") << QByteArray("K") << V(" v ");
    QTest::newRow("single quotes dropped")
        << QByteArray("[S]\nK='v'\n") << QByteArray("S") << QByteArray("K") << V("v");
    QTest::newRow("only one pair of quotes dropped")
        << QByteArray("[S]\nK=\"\"v\"\"\n") << QByteArray("S") << QByteArray("K") << V("\"v\"");
    QTest::newRow("quotes that do not match stay")
        << QByteArray("[S]\nK=\"v'\n") << QByteArray("S") << QByteArray("K") << V("\"v'");
    // A single quote is the first and the last character at once, so a pair may only be dropped
    // when the value has at least two characters.
    QTest::newRow("a lone quote stays")
        << QByteArray("[S]\nK=\"\n") << QByteArray("S") << QByteArray("K") << V("\"");
    // The key exists, so the caller gets the empty text and not its default. `V(QByteArray(""))`
    // and `V()` compare as different, which is what this row rests on.
    QTest::newRow("empty value is empty, not missing")
        << QByteArray("[S]\nK=\n") << QByteArray("S") << QByteArray("K") << V(QByteArray(""));
    QTest::newRow("equals sign inside the value")
        << QByteArray("[S]\nK=a=b\n") << QByteArray("S") << QByteArray("K") << V("a=b");
    QTest::newRow("last line without line break")
        << QByteArray("[S]\r\nK=v") << QByteArray("S") << QByteArray("K") << V("v");
    QTest::newRow("missing key") << QByteArray("[S]\nJ=v\n") << QByteArray("S") << QByteArray("K")
                                 << V();
    QTest::newRow("missing section")
        << QByteArray("[T]\nK=v\n") << QByteArray("S") << QByteArray("K") << V();
    // K stands both before and after the section asked for. The search has to begin at [S] and end
    // at the next header, or it would return a or b.
    QTest::newRow("key of another section") << QByteArray("[A]\nK=a\n[S]\nJ=j\n[B]\nK=b\n")
                                            << QByteArray("S") << QByteArray("K") << V();
    QTest::newRow("first key of the name wins")
        << QByteArray("[S]\nK=1\nk=2\n") << QByteArray("S") << QByteArray("K") << V("1");
    QTest::newRow("first section of the name wins")
        << QByteArray("[S]\nK=1\n[s]\nK=2\n") << QByteArray("S") << QByteArray("K") << V("1");
    QTest::newRow("comment is no key")
        << QByteArray("[S]\n;K=c\n  ; K=d\n") << QByteArray("S") << QByteArray("K") << V();
    QTest::newRow("key after a comment")
        << QByteArray("[S]\n;K=c\nK=v\n") << QByteArray("S") << QByteArray("K") << V("v");
    QTest::newRow("line without equals sign is no key")
        << QByteArray("[S]\nK\nK=v\n") << QByteArray("S") << QByteArray("K") << V("v");
    QTest::newRow("key before any section")
        << QByteArray("K=v\n[S]\n") << QByteArray("S") << QByteArray("K") << V();
    // Blanks are trimmed only around a key's name. The one inside `TAX 1` is part of it, and the
    // whole name up to the equals sign has to match.
    QTest::newRow("key names with blanks inside")
        << QByteArray("[TAX]\nTAX 1=a\nTAXABLE AMOUNT 1=b\n") << QByteArray("TAX")
        << QByteArray("TAX 1") << V("a");
    // The mark's three bytes stand before the bracket. Unless they are skipped, the first line
    // does not start like a header and its section is never found.
    QTest::newRow("byte order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n") << QByteArray("S") << QByteArray("K") << V("v");
    QTest::newRow("value cut at 2047 characters")
        << QByteArray("[S]\nK=" + QByteArray(3000, 'a') + "\n") << QByteArray("S")
        << QByteArray("K") << V(QByteArray(2047, 'a'));
    // Cutting first would keep the opening quote and 2046 letters and lose the closing quote, so
    // the pair would no longer match and the quote would stay. Dropping the pair first leaves 3000
    // letters, cut to 2047.
    QTest::newRow("quotes dropped before the cut")
        << QByteArray("[S]\nK=\"" + QByteArray(3000, 'a') + "\"\n") << QByteArray("S")
        << QByteArray("K") << V(QByteArray(2047, 'a'));
    // A lone E9 is not valid UTF-8. `readValue` has to hand back the raw byte, while `readString`
    // is expected to decode it just as `QString::fromUtf8` does, with a replacement character.
    QTest::newRow("bytes of another encoding kept")
        << QByteArray("[S]\nK=caf\xE9\n") << QByteArray("S") << QByteArray("K") << V("caf\xE9");
}

void ProfileFileTest::readsAsThePlatform() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(std::optional<QByteArray>, expected);

    writeFile(path_, file);
    QCOMPARE(readValue(path_, section, key), expected);
    // The same lookup as text: the found bytes decoded as UTF-8, and the default only where
    // `readValue` found nothing. For the empty value the result is "" and not "default".
    const QString text = readString(path_, QString::fromUtf8(section), QString::fromUtf8(key),
                                    QStringLiteral("default"));
    QCOMPARE(text, expected ? QString::fromUtf8(*expected) : QStringLiteral("default"));
}

// `init` has removed the file, so each reader has to fall back to its default without failing.
void ProfileFileTest::missingFileReadsNothing() {
    QCOMPARE(readValue(path_, "S", "K"), std::nullopt);
    QCOMPARE(readString(path_, "S", "K", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(readInteger(path_, "S", "K", 42), 42);
    // A folder of the name is no file either.
    QCOMPARE(readString(dir_.path(), "S", "K", "fallback"), QStringLiteral("fallback"));
    // Reading must not create the file as a side effect.
    QVERIFY(!QFileInfo::exists(path_));
}

// The expected numbers are for a key that exists. Text that is no whole number, or that does not
// fit 32 bits, gives 0 and not the caller's default.
void ProfileFileTest::readsWholeNumbers_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("7") << 7;
    QTest::newRow("negative") << QByteArray("-2") << -2;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("blanks around") << QByteArray("  2\t") << 2;
    QTest::newRow("quoted") << QByteArray("\"3\"") << 3;
    QTest::newRow("hex 0x") << QByteArray("0x2") << 2;
    QTest::newRow("hex 0X") << QByteArray("0X1f") << 31;
    QTest::newRow("hex $") << QByteArray("$3") << 3;
    QTest::newRow("hex $ letters") << QByteArray("$Ff") << 255;
    // Hex digits fill the 32 bits as they stand, so eight Fs set the sign bit too and read as -1.
    // One digit more, as in 0x100000000, needs 33 bits and gives 0.
    QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("smallest") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("largest") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("word true") << QByteArray("true") << 0;
    QTest::newRow("number then letters") << QByteArray("12abc") << 0;
    QTest::newRow("blank inside") << QByteArray("1 2") << 0;
    QTest::newRow("decimal point") << QByteArray("1.5") << 0;
    QTest::newRow("sign alone") << QByteArray("-") << 0;
    QTest::newRow("prefix alone 0x") << QByteArray("0x") << 0;
    QTest::newRow("prefix alone $") << QByteArray("$") << 0;
    // Sign and hex prefix exclude each other in either order, though -2 and 0x2 are both fine
    // alone.
    QTest::newRow("signed hex") << QByteArray("-0x2") << 0;
    QTest::newRow("sign after prefix") << QByteArray("$-2") << 0;
    // One above INT_MAX. It must not wrap round to the smallest number.
    QTest::newRow("above 32 bits") << QByteArray("2147483648") << 0;
    QTest::newRow("hex above 32 bits") << QByteArray("0x100000000") << 0;
}

void ProfileFileTest::readsWholeNumbers() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    writeFile(path_, "[S]\r\nK=" + value + "\r\n");
    // The default 99 is no row's expected number, so a default returned by mistake for unreadable
    // text cannot pass as the 0 that is wanted.
    QCOMPARE(readInteger(path_, "S", "K", 99), expected);
    QCOMPARE(readInteger(path_, "S", "missing", 99), 99);
}

void ProfileFileTest::longTextIsCutWholeCharacters() {
    // 2046 letters, then a character outside the basic plane: cutting at 2047 would split it.
    const QString longText = QString(2046, QLatin1Char('a')) + QStringLiteral("\U0001F600tail");
    writeString(path_, "S", "K", longText);
    QCOMPARE(readString(path_, "S", "K", {}), QString(2046, QLatin1Char('a')));

    // Each of these letters takes two bytes in UTF-8, 6000 in all. The expected 2047 letters are
    // 4094 bytes, so the limit counts characters of the text and not bytes of the file.
    const QString accents = QString(3000, QChar(0xE9));
    writeString(path_, "S", "K", accents);
    QCOMPARE(readString(path_, "S", "K", {}), QString(2047, QChar(0xE9)));
}

// Each row gives the file before, the key and value to write, and the whole file expected after.
// The section is S in all of them, set in the test itself.
void ProfileFileTest::writesKeepingEverythingElse_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("value replaced in place, CRLF kept")
        << QByteArray("; settings\r\n[A]\r\nK=a\r\n\r\n[S]\r\nK=old\r\nJ=j\r\n") << QByteArray("K")
        << QByteArray("v") << QByteArray("; settings\r\n[A]\r\nK=a\r\n\r\n[S]\r\nK=v\r\nJ=j\r\n");
    // Everything up to the equals sign stays, even the blanks before it. What follows is replaced
    // as a whole, including the blanks around the old value.
    QTest::newRow("key keeps the file's spelling")
        << QByteArray("[s]\nk \t= old \n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[s]\nk \t=v\n");
    QTest::newRow("empty value replaced") << QByteArray("[S]\nK=\nJ=j\n") << QByteArray("K")
                                          << QByteArray("v") << QByteArray("[S]\nK=v\nJ=j\n");
    // The writer does not trim or quote. The blanks reach the file, though the reader drops them
    // and would give back 6.
    QTest::newRow("value written with its blanks")
        << QByteArray("[S]\nK=6\n") << QByteArray("K") << QByteArray(" 6 ")
        << QByteArray("[S]\nK= 6 \n");
    // The new line goes right below A=1, not at the end of the section, so the blank line and the
    // comment stay with [T]. The K of [T] is another key and keeps its 2.
    QTest::newRow("key added after the section's last key")
        << QByteArray("[S]\nA=1\n\n; next\n[T]\nK=2\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\nA=1\nK=v\n\n; next\n[T]\nK=2\n");
    QTest::newRow("key added under a section without keys")
        << QByteArray("[S]\r\n[T]\r\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\r\nK=v\r\n[T]\r\n");
    // A line break has to come before the new key, or it would run into the value of A. The file
    // still ends without one, as before.
    QTest::newRow("key added after a last line without line break")
        << QByteArray("[S]\nA=1") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\nA=1\nK=v");
    QTest::newRow("commented key is not replaced")
        << QByteArray("[S]\nA=1\n;K=c\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\nA=1\nK=v\n;K=c\n");
    QTest::newRow("section added at the end, LF kept")
        << QByteArray("[A]\nX=1\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[A]\nX=1\n[S]\nK=v\n");
    QTest::newRow("section added at the end, CRLF kept")
        << QByteArray("[A]\r\nX=1\r\n\r\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[A]\r\nX=1\r\n\r\n[S]\r\nK=v\r\n");
    // The open last line is closed first so that the header starts a line of its own. Unlike the
    // added key above, the new section ends with a line break.
    QTest::newRow("section added after a last line without line break")
        << QByteArray("[A]\nX=1") << QByteArray("K") << QByteArray("v")
        << QByteArray("[A]\nX=1\n[S]\nK=v\n");
    // There is no line break to copy from the file, so CRLF is used.
    QTest::newRow("empty file") << QByteArray("") << QByteArray("K") << QByteArray("v")
                                << QByteArray("[S]\r\nK=v\r\n");
    QTest::newRow("only the first section of the name")
        << QByteArray("[S]\nK=1\n[S]\nK=2\n") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\nK=v\n[S]\nK=2\n");
    // A writer that decoded and re-encoded the file as UTF-8 would damage the lone E9, so the
    // other lines have to pass through as bytes.
    QTest::newRow("byte order mark and other bytes kept")
        << QByteArray("\xEF\xBB\xBF[A]\r\nN=caf\xE9\r\n[S]\r\nK=x\r\n") << QByteArray("K")
        << QByteArray("v") << QByteArray("\xEF\xBB\xBF[A]\r\nN=caf\xE9\r\n[S]\r\nK=v\r\n");
}

void ProfileFileTest::writesKeepingEverythingElse() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    writeFile(path_, before);
    writeValue(path_, "S", key, value);
    QCOMPARE(readFile(path_), after);
}

// The first write creates the file and its section, the second finds that section and adds its key
// below the first.
void ProfileFileTest::createsAMissingFile() {
    writeValue(path_, "VARNEL8", "FRONTPOS", "/pos");
    writeValue(path_, "VARNEL8", "DB_PATH", "/db/x.fdb");
    QCOMPARE(readFile(path_), QByteArray("[VARNEL8]\r\nFRONTPOS=/pos\r\nDB_PATH=/db/x.fdb\r\n"));
}

// Writer and reader must agree on matching names: writing to s and k has to change K in [S], not
// add a second entry that the reader would never reach.
void ProfileFileTest::writtenValueReadsBack() {
    writeFile(path_, "[S]\nK=old\n");
    writeValue(path_, "s", "k", "new value");
    QCOMPARE(readValue(path_, "S", "K"), std::optional<QByteArray>("new value"));
    QCOMPARE(readFile(path_), QByteArray("[S]\nK=new value\n"));
}

void ProfileFileTest::textRoundTripsNonAscii() {
    const QString text = QStringLiteral("Caf\u00E9 \u00FC \u7A0E \U0001F600 /d\u00E9p\u00F4t");
    writeString(path_, QStringLiteral("S"), QStringLiteral("K"), text);
    QCOMPARE(readString(path_, QStringLiteral("S"), QStringLiteral("K"), {}), text);
    // Checks the bytes too, since a reader and writer sharing the same wrong encoding would still
    // agree with each other.
    QCOMPARE(readFile(path_), "[S]\r\nK=" + text.toUtf8() + "\r\n");
}

void ProfileFileTest::keepsPermissionsAndOwner() {
    writeFile(path_, "[S]\nK=old\n");
    // Mode 0640, unlike the usual 0644 of a new file, so a file replaced without copying its
    // permissions is likely to show.
    QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup));
    // Only the superuser can give the file to someone else; the write must not take it.
    const bool canChangeOwner = geteuid() == 0;
    if (canChangeOwner)
        QCOMPARE(chown(QFile::encodeName(path_).constData(), 4242, 4343), 0);

    writeValue(path_, "S", "K", "new");

    const QFileInfo info(path_);
    QCOMPARE(readFile(path_), QByteArray("[S]\nK=new\n"));
    // The three User flags tell what the account running the test may do and so depend on who runs
    // it. They are masked out, leaving owner, group and others to compare.
    QCOMPARE(info.permissions() &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    if (canChangeOwner) {
        QCOMPARE(info.ownerId(), 4242u);
        QCOMPARE(info.groupId(), 4343u);
    }
}

// The text in `how` steers the test, which looks at how it starts and ends. A new row has to fit
// one of its branches, as unknown text falls into the last one.
void ProfileFileTest::refusedWrite_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only file") << QStringLiteral("read-only");
    // Writing the value already there would change nothing, yet it must still be refused and not
    // pass as a success.
    QTest::newRow("read-only file, value unchanged") << QStringLiteral("read-only same value");
    QTest::newRow("folder of the name") << QStringLiteral("folder");
    QTest::newRow("missing folder") << QStringLiteral("missing folder");
    QTest::newRow("refused halfway, large write") << QStringLiteral("halfway large");
    // Small enough to sit in the file's write buffer until it is committed.
    QTest::newRow("refused halfway, small write") << QStringLiteral("halfway small");
}

void ProfileFileTest::refusedWrite() {
    QFETCH(QString, how);

    const QByteArray before("; keep\r\n[S]\r\nK=old\r\n");
    QString path = path_;
    QByteArray value("new");
    if (how.startsWith(QLatin1String("read-only"))) {
        writeFile(path, before);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        if (how.endsWith(QLatin1String("same value")))
            value = "old";
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Update.ini")));
    } else if (how == QLatin1String("missing folder")) {
        path = dir_.filePath(QStringLiteral("no such folder/Update.ini"));
    } else {
        writeFile(path, before);
        // Both lengths exceed the 4096 set below, so neither write can be completed; they differ
        // in when the refusal comes to light.
        value = QByteArray(how.endsWith(QLatin1String("large")) ? 100000 : 6000, 'x');
    }

    // Set only after the fixture is written and held in an optional, so that it can be ended right
    // after the call under test.
    std::optional<FileSizeLimit> limit;
    if (how.startsWith(QLatin1String("halfway"))) {
        limit.emplace(4096);
        if (!limit->active())
            QSKIP("the file size limit cannot be set here");
    }
    // Stays empty when nothing is thrown, so a write that wrongly succeeds fails at the comparison
    // of messages below.
    QString message;
    try {
        writeValue(path, "S", "K", value);
    } catch (const Failure& failure) {
        QVERIFY(typeid(failure) == typeid(Failure)); // a plain failure: the error box
        message = failure.message();
    }
    // Ended before the checks, so that it covers the write alone.
    limit.reset();
    QCOMPARE(message, QStringLiteral("Unable to write to ") + path);

    if (how == QLatin1String("folder"))
        QVERIFY(QFileInfo(path).isDir());
    else if (how == QLatin1String("missing folder"))
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readFile(path), before);
    // No temporary file is left behind beside it.
    const QStringList entries =
        QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Here the target lay in a folder that does not exist, so the temporary folder has to be
    // empty: neither the missing folder nor a file may have been created.
    if (how == QLatin1String("missing folder"))
        QCOMPARE(entries, QStringList());
    else
        QCOMPARE(entries, QStringList{QStringLiteral("Update.ini")});
}

QTEST_GUILESS_MAIN(ProfileFileTest)
#include "test_profilefile.moc"
