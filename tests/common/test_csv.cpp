// Reading comma-separated records back byte for byte, as the change set and the reports do.
#include "common/csv.h"
#include "common/failure.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

namespace {

// A record as a readable text: fields joined by "|", a quoted field in brackets.
QString shown(const QList<csv::Field>& fields) {
    QStringList parts;
    for (const csv::Field& field : fields) {
        // Percent-encoding covers commas, line breaks, quotes, and also "|" and brackets, so the
        // marks added here cannot be mistaken for data. Blanks are exempted to stay readable.
        const QString bytes = QString::fromLatin1(field.bytes.toPercentEncoding(" "));
        parts.append(field.quoted ? "[" + bytes + "]" : bytes);
    }
    return parts.join('|');
}

// Every record the device holds, then what follows the last one.
QStringList readAll(QIODevice& device) {
    QStringList records;
    QList<csv::Field> fields;
    // readRecord returns false when no record is left, so empty input gives an empty list and not
    // one empty record.
    while (csv::readRecord(device, fields))
        records.append(shown(fields));
    return records;
}

} // namespace

// Qt Test runs each slot on its own; a slot with a _data partner runs once for each row of that
// table.
class TestCsv : public QObject {
    Q_OBJECT

  private slots:
    void readsRecords_data();
    void readsRecords();
    void unclosedQuoteFails();
    void readsOnFromWhereItWasLeft();
    void writtenFieldsComeBack();
    void fieldsAsWritten_data();
    void fieldsAsWritten();
};

// The expected records are written the way shown() prints them, so "[]" is a quoted empty field
// and "" an unquoted one.
void TestCsv::readsRecords_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("nothing") << QByteArray() << QStringList();
    QTest::newRow("CRLF records") << QByteArray("a,b\r\nc,d\r\n") << QStringList({"a|b", "c|d"});
    QTest::newRow("LF records") << QByteArray("a,b\nc,d\n") << QStringList({"a|b", "c|d"});
    // A CR ends the record whether or not an LF follows; the byte after a lone CR already belongs
    // to the next record.
    QTest::newRow("lone CR ends a record")
        << QByteArray("a,b\rc,d\r\ne") << QStringList({"a|b", "c|d", "e"});
    QTest::newRow("last record without line end")
        << QByteArray("a,b\r\nc") << QStringList({"a|b", "c"});
    QTest::newRow("empty line is one empty field")
        << QByteArray("\r\na\r\n") << QStringList({"", "a"});
    QTest::newRow("empty fields") << QByteArray(",,\r\n") << QStringList({"||"});
    // Neither field has any bytes, so the quoted flag is what separates an empty text from a null.
    QTest::newRow("quoted empty and null told apart")
        << QByteArray("\"\",\r\n") << QStringList({"[]|"});
    QTest::newRow("quotes doubled inside")
        << QByteArray("\"say \"\"hi\"\"\",x\r\n") << QStringList({"[say %22hi%22]|x"});
    // Inside quotes the comma (%2C), CR (%0D) and LF (%0A) are data; the first record ends at the
    // CRLF after e.
    QTest::newRow("line breaks and commas inside quotes")
        << QByteArray("\"a,\r\nb\nc\rd\",e\r\nf\r\n")
        << QStringList({"[a%2C%0D%0Ab%0Ac%0Dd]|e", "f"});
    // A quote opens a quoted field only as the field's first byte. Here it is data, and the comma
    // after c still separates.
    QTest::newRow("quote inside an unquoted field is kept")
        << QByteArray("ab\"c,d\r\n") << QStringList({"ab%22c|d"});
    QTest::newRow("text after a closing quote is dropped")
        << QByteArray("\"ab\"cd,e\r\n") << QStringList({"[ab]|e"});
    QTest::newRow("closing quote at the end of the data")
        << QByteArray("x,\"ab\"") << QStringList({"x|[ab]"});
    QTest::newRow("closing quote before a lone CR")
        << QByteArray("\"a\"\rb") << QStringList({"[a]", "b"});
    // The second field begins with a blank, so its quotes are data as well and the field counts as
    // unquoted.
    QTest::newRow("blanks kept") << QByteArray(" a , \" b \" \r\n")
                                 << QStringList({" a | %22 b %22 "});
    // The length is given because the zero byte would otherwise end the literal; the row has 10
    // bytes with its CRLF.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("\xE9t\xE9,\"\xFF\x00\"\r\n", 10) << QStringList({"%E9t%E9|[%FF%00]"});
    const QByteArray longField(70000, 'x');
    QTest::newRow("fields longer than any buffer")
        << QByteArray("\"" + longField + "\"," + longField + "\r\nz")
        << QStringList({"[" + QString(longField) + "]|" + QString(longField), "z"});
}

void TestCsv::readsRecords() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, records);
    QBuffer buffer(&input);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(readAll(buffer), records);

    // The same bytes again from a real file, which has to be rewound since writing leaves the
    // position at its end.
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(input), input.size());
    QVERIFY(file.seek(0));
    QCOMPARE(readAll(file), records);
}

void TestCsv::unclosedQuoteFails() {
    QByteArray input("a\r\n\"b,\r\nc");
    QBuffer buffer(&input);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<csv::Field> fields;
    QVERIFY(csv::readRecord(buffer, fields));
    // The CRLF after b, lies inside the open quote, so the field runs on to the end of the data
    // without a closing quote. The complete record before it is still delivered.
    QVERIFY_THROWS_EXCEPTION(Failure, csv::readRecord(buffer, fields));
}

// A reader may stop after any record and seek; the next read starts at that record.
void TestCsv::readsOnFromWhereItWasLeft() {
    QTemporaryFile file;
    QVERIFY(file.open());
    const QByteArray input("a,1\r\nb,2\rc,3\nd,4");
    file.write(input);
    QVERIFY(file.seek(0));
    QList<csv::Field> fields;
    QVERIFY(csv::readRecord(file, fields));
    // "a,1" and its CRLF take 5 bytes, and the position must stand right there even if the reader
    // looked further ahead.
    QCOMPARE(file.pos(), 5);
    QVERIFY(csv::readRecord(file, fields));
    QCOMPARE(shown(fields), "b|2");
    // "b,2" and a lone CR add 4 bytes to 5. The reader has to look past the CR for an LF, but must
    // leave the c unread.
    QCOMPARE(file.pos(), 9);
    QCOMPARE(file.peek(3), QByteArray("c,3"));
    QVERIFY(file.seek(input.indexOf('d')));
    QVERIFY(csv::readRecord(file, fields));
    QCOMPARE(shown(fields), "d|4");
    QVERIFY(!csv::readRecord(file, fields));
}

void TestCsv::writtenFieldsComeBack() {
    const QByteArrayList values = {"",     "plain", " padded ", "a,b", "say \"hi\"", "two\r\nlines",
                                   "\xE9", "\"",    "\r",       "\n"};
    QByteArray input;
    // Each value is written with quotes forced and without; "end" shows that neither spilled into
    // the next field.
    for (const QByteArray& value : values)
        input += csv::record({csv::field(value, true), csv::field(value), "end"});
    QBuffer buffer(&input);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<csv::Field> fields;
    for (const QByteArray& value : values) {
        QVERIFY(csv::readRecord(buffer, fields));
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0].bytes, value);
        QCOMPARE(fields[1].bytes, value);
        QCOMPARE(fields[2].bytes, QByteArray("end"));
    }
    // A line break that escaped its quotes would have left extra records behind.
    QVERIFY(!csv::readRecord(buffer, fields));
}

// The bytes of a written field, whether made alone or appended to a record being built.
void TestCsv::fieldsAsWritten_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("forceQuotes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("10.3000") << false << QByteArray("10.3000");
    // Forcing quotes leaves a plain value bare. In this table it changes the empty value, written
    // as two quotes so that it does not read back as null.
    QTest::newRow("plain, quotes forced") << QByteArray("SR") << true << QByteArray("SR");
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("empty, quotes forced") << QByteArray() << true << QByteArray("\"\"");
    QTest::newRow("comma") << QByteArray("a,b") << false << QByteArray("\"a,b\"");
    // The 5 bytes become 10: three inner quotes doubled and one added at each end.
    QTest::newRow("quotes doubled")
        << QByteArray("\"a\"b\"") << false << QByteArray("\"\"\"a\"\"b\"\"\"");
    QTest::newRow("carriage return") << QByteArray("a\rb") << false << QByteArray("\"a\rb\"");
    QTest::newRow("line feed") << QByteArray("a\nb") << false << QByteArray("\"a\nb\"");
    // A blank at either end calls for quotes, while one between other characters does not.
    QTest::newRow("leading blank") << QByteArray(" a") << false << QByteArray("\" a\"");
    QTest::newRow("trailing blank") << QByteArray("a ") << false << QByteArray("\"a \"");
    QTest::newRow("blank inside") << QByteArray("a b") << false << QByteArray("a b");
    QTest::newRow("bytes beyond ASCII")
        << QByteArray("\xE9\xFF") << false << QByteArray("\xE9\xFF");
}

void TestCsv::fieldsAsWritten() {
    QFETCH(QByteArray, value);
    QFETCH(bool, forceQuotes);
    QFETCH(QByteArray, written);
    QCOMPARE(csv::field(value, forceQuotes), written);
    // Starts from a record in progress to show that appendField keeps what is there and adds no
    // comma of its own.
    QByteArray record("x,");
    csv::appendField(record, value, forceQuotes);
    QCOMPARE(record, "x," + written);
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
