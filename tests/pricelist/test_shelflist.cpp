// The printed list as the person relabelling the shelves reads it: names whole, every level
// and sub-price said, the order and the levels chosen in its dialog, the heading whole, a
// count of labels at each page's foot and the prices never run into the arrow.
#include "changes/report.h"
#include "pricelist/pricerows.h"
#include "tests/pricelist/filereaders.h"
#include "tests/runs/runfixture.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

namespace {

// At the 40 characters the back office keeps, the sizes at the end.
const QByteArray kLongName = "SRI MURNI MINERAL WATER 24 x 1.5L CARTON";

QByteArray v7Item(const QByteArray& code, const QByteArray& name) {
    return "INSERT INTO Mas_Stock VALUES ('" + code + "', '" + name +
           "', 'T', 'F', 'F', 'F', 'T', 1.00)";
}
QByteArray v7Price(const QByteArray& code, int level, const QByteArray& price) {
    return "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) VALUES "
           "('" +
           code + "', " + QByteArray::number(level) + ", 'T', " + price + ")";
}

// Codes in one order, names in another (one in lower case); three levels on one item, a
// price wide enough to reach the arrow were the columns fixed.
QList<QByteArray> varnel7Shop() {
    return {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')",
            v7Item("A100", kLongName),
            v7Item("B200", "Zebra crackers"),
            v7Item("C300", "apple juice 1L"),
            v7Price("A100", 1, "10.60"),
            v7Price("A100", 2, "9.55"),
            v7Price("A100", 3, "8.48"),
            v7Price("B200", 1, "123456.60"),
            v7Price("C300", 1, "4.24"),
            v7Price("C300", 2, "3.18")};
}

QByteArray v8Item(const QByteArray& code, const QByteArray& name, const QByteArray& price,
                  const QByteArray& sub1, const QByteArray& sub3) {
    return "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_ACTIVE, "
           "M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_P1_S3, M_Unit_Cost) VALUES ('" +
           code + "', '" + name + "', 'T', 'F', 'T', 'T', " + price + ", " + sub1 + ", " + sub3 +
           ", 1)";
}

QList<QByteArray> varnel8Shop() {
    return {"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
            "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)",
            v8Item("A100", kLongName, "10.60", "9.54", "4.77"),
            v8Item("B200", "Zebra crackers", "123456.60", "NULL", "NULL"),
            v8Item("C300", "apple juice 1L", "4.24", "NULL", "NULL")};
}

// One shelf label as the list prints it: the item's code (on its first label), what the
// label is of, the old and the new price from the database.
struct Label {
    QString code;
    QString what;
    QString oldPrice;
    QString newPrice;
};

QString twoDecimals(const QByteArray& stored) {
    return QString::number(stored.toDouble(), 'f', 2);
}

// The labels of the run, by code and level or sub-price, read before and after from the
// database itself.
QList<Label> labelsOf(const BackOffice& office, const QList<QByteArrayList>& before) {
    const QList<QByteArrayList> after = office.query(
        office.schema == Schema::Varnel7
            ? "SELECT M_PLULINKID, M_LEVEL, M_PRICE FROM Mas_Stock_Price ORDER BY 1, 2"
            : "SELECT M_STOCK_ID, M_PRICE, M_P1_S1, M_P1_S3 FROM Mas_Stock ORDER BY 1");
    QList<Label> labels;
    for (int i = 0; i < after.size(); ++i) {
        const QString code = QString::fromLatin1(after[i][0]);
        if (office.schema == Schema::Varnel7) {
            labels.append({code, "Level " + QString(after[i][1]), twoDecimals(before[i][2]),
                           twoDecimals(after[i][2])});
            continue;
        }
        labels.append({code, QString(), twoDecimals(before[i][1]), twoDecimals(after[i][1])});
        for (int sub : {1, 3})
            if (before[i][1 + (sub + 1) / 2] != "<null>")
                labels.append({code, QStringLiteral("Sub-price %1").arg(sub),
                               twoDecimals(before[i][1 + (sub + 1) / 2]),
                               twoDecimals(after[i][1 + (sub + 1) / 2])});
    }
    return labels;
}

QList<QByteArrayList> pricesOf(const BackOffice& office) {
    return office.query(
        office.schema == Schema::Varnel7
            ? "SELECT M_PLULINKID, M_LEVEL, M_PRICE FROM Mas_Stock_Price ORDER BY 1, 2"
            : "SELECT M_STOCK_ID, M_PRICE, M_P1_S1, M_P1_S3 FROM Mas_Stock ORDER BY 1");
}

// The words of a text in order, wherever its lines break.
bool holdsInOrder(const QString& text, const QStringList& words) {
    qsizetype from = 0;
    for (const QString& word : words) {
        from = text.indexOf(word, from);
        if (from < 0)
            return false;
        from += word.size();
    }
    return true;
}

// The items' names as the shops above store them.
QString nameOf(const QString& code) {
    if (code == QLatin1String("A100"))
        return QString::fromLatin1(kLongName);
    return code == QLatin1String("B200") ? QStringLiteral("Zebra crackers")
                                         : QStringLiteral("apple juice 1L");
}

// A stored price as a label shows it: two decimals, more only where the stored value has
// digits there ("9.0094", "9.00").
QString labelPrice(const QByteArray& stored) {
    QString text = QString::fromLatin1(stored);
    if (!text.contains('.'))
        text += '.';
    while (text.section('.', 1).size() > 2 && text.endsWith('0'))
        text.chop(1);
    while (text.section('.', 1).size() < 2)
        text += '0';
    return text;
}

} // namespace

class TestShelfList : public QObject {
    Q_OBJECT
  private slots:
    void listForRelabelling_data();
    void listForRelabelling();
    void columnsNeverCollide_data() { bothGenerations(); }
    void columnsNeverCollide();
    void labelFileFromTheEndMessage_data();
    void labelFileFromTheEndMessage();
    void labelFileThatCannotBeWritten();
};

void TestShelfList::listForRelabelling_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QByteArrayList>("levels");
    QTest::addColumn<QStringList>("order"); // the items' codes as the list prints them
    QTest::newRow("Varnel 7, by code, every level")
        << Schema::Varnel7 << false << QByteArrayList() << QStringList{"A100", "B200", "C300"};
    QTest::newRow("Varnel 7, by name, levels 1 and 2")
        << Schema::Varnel7 << true << QByteArrayList{"1", "2"}
        << QStringList{"C300", "A100", "B200"};
    QTest::newRow("Varnel 7, level 2 only")
        << Schema::Varnel7 << false << QByteArrayList{"2"} << QStringList{"A100", "C300"};
    QTest::newRow("Varnel 8, by name")
        << Schema::Varnel8 << true << QByteArrayList() << QStringList{"C300", "A100", "B200"};
}

// The end message's "Price list..." with the choices of its dialog, read back with pdftotext.
void TestShelfList::listForRelabelling() {
    QFETCH(Schema, schema);
    QFETCH(bool, byName);
    QFETCH(QByteArrayList, levels);
    QFETCH(QStringList, order);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    const QList<QByteArrayList> before = pricesOf(office);
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    office.prompts.answerEnd(Prompts::EndChoice::PriceList);
    office.prompts.answerSaveFile(pdf);
    office.prompts.answerPriceListOptions(
        {byName ? PriceListOrder::ByName : PriceListOrder::ByCode, levels});
    office.prompts.answerConfirm(true);  // "Are you sure...?"
    office.prompts.answerConfirm(false); // "Open it now?"
    office.prompts.answerPassword(QStringLiteral("any password"));
    office.window->btnExecute->click();
    QVERIFY2(!office.prompts.unscriptedQuestion(),
             qPrintable(office.prompts.messages().join('\n')));
    QVERIFY2(office.prompts.headlines().startsWith("info: Update Completed"),
             qPrintable(office.prompts.messages().join('\n')));
    QCOMPARE(office.prompts.offeredLevels(),
             schema == Schema::Varnel7 ? QByteArrayList({"1", "2", "3"}) : QByteArrayList());
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), qPrintable(pdf));

    // The name whole, over the lines it wraps to.
    QVERIFY2(holdsInOrder(text, QString::fromLatin1(kLongName).split(' ')), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("\u2026")));

    // Every label kept, once, after its item's code, in the order asked; none other.
    QList<Label> expected;
    for (const Label& label : labelsOf(office, before)) {
        if (label.oldPrice == label.newPrice)
            continue;
        if (!levels.isEmpty() && !levels.contains(label.what.mid(6).toLatin1()))
            continue;
        expected << label;
    }
    QStringList lines;
    for (const QString& line : text.split('\n'))
        lines << line.simplified();
    qsizetype at = 0;
    for (const QString& code : order) {
        const qsizetype item =
            std::find_if(lines.begin() + at, lines.end(),
                         [&](const QString& line) { return line.startsWith(code + ' '); }) -
            lines.begin();
        QVERIFY2(item < lines.size(),
                 qPrintable(code + " after line " + QString::number(at) + "\n" + text));
        at = item;
        for (const Label& label : expected) {
            if (label.code != code)
                continue;
            const QString printed = QStringLiteral("%1 %2 \u2192 %3")
                                        .arg(label.what, label.oldPrice, label.newPrice)
                                        .trimmed();
            const auto found =
                std::find_if(lines.begin() + at, lines.end(),
                             [&](const QString& line) { return line.endsWith(printed); });
            QVERIFY2(found != lines.end(), qPrintable(code + ": " + printed + "\n" + text));
            at = found - lines.begin();
        }
    }
    QCOMPARE(text.count(QStringLiteral("\u2192")), expected.size());
    if (!levels.isEmpty())
        for (const char* level : {"1", "2", "3"})
            QCOMPARE(text.contains(QStringLiteral("Level ") + level), levels.contains(level));

    // The heading whole: the change, the order and the levels, and the run's date and time.
    const ChangeHeader header = ReportReader(office.newestReport()).header();
    const QString heading = text.simplified();
    QVERIFY2(heading.contains("run of " + header.when.toString("yyyy-MM-dd HH:mm")),
             qPrintable(heading));
    QVERIFY2(heading.contains(byName ? "By name" : "By item code"), qPrintable(heading));
    if (!levels.isEmpty())
        QVERIFY2(heading.contains("levels " + QString(levels.join(", ")) + " only"),
                 qPrintable(heading));
    // The foot counts the labels on its page.
    QVERIFY2(text.contains(QStringLiteral("%1 label%2 on this page")
                               .arg(expected.size())
                               .arg(expected.size() == 1 ? "" : "s")),
             qPrintable(text));
}

// Each price stands clear of the arrow and the name of the level beside it, however wide.
void TestShelfList::columnsNeverCollide() {
    QFETCH(Schema, schema);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    const QString pdf = QDir(office.dir.path()).filePath("shelves.pdf");
    office.prompts.answerEnd(Prompts::EndChoice::PriceList);
    office.prompts.answerSaveFile(pdf);
    office.prompts.answerConfirm(true);
    office.prompts.answerConfirm(false);
    office.prompts.answerPassword(QStringLiteral("any password"));
    office.window->btnExecute->click();
    const QList<PdfWord> words = pdfWords(pdf);
    int arrows = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].text != QStringLiteral("\u2192"))
            continue;
        ++arrows;
        const PdfWord& arrow = words[i];
        // The words on the arrow's line, left and right of it.
        for (const PdfWord& word : words) {
            if (word.page != arrow.page || &word == &arrow || word.yMax < arrow.yMin ||
                word.yMin > arrow.yMax)
                continue;
            const bool left = word.xMin < arrow.xMin;
            QVERIFY2(left ? word.xMax < arrow.xMin : word.xMin > arrow.xMax,
                     qPrintable(word.text + " against the arrow"));
        }
    }
    QVERIFY(arrows > 0);
    // The widest price, whole.
    QVERIFY(pdfText(pdf).contains("123456.60"));
}

void TestShelfList::labelFileFromTheEndMessage_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QByteArrayList>("levels");
    QTest::addColumn<QStringList>("order"); // the items' codes as the file holds them
    QTest::newRow("Varnel 7, by code, every level")
        << Schema::Varnel7 << false << QByteArrayList() << QStringList{"A100", "B200", "C300"};
    QTest::newRow("Varnel 7, by name, level 2 only")
        << Schema::Varnel7 << true << QByteArrayList{"2"} << QStringList{"C300", "A100"};
    QTest::newRow("Varnel 8, by name")
        << Schema::Varnel8 << true << QByteArrayList() << QStringList{"C300", "A100", "B200"};
}

// The end message's "Label file..." writes, with the choices of its dialog, the file
// --labels writes: a header, one record per shelf label, the codes and names quoted as text;
// where it went is told, and the end message comes back.
void TestShelfList::labelFileFromTheEndMessage() {
    QFETCH(Schema, schema);
    QFETCH(bool, byName);
    QFETCH(QByteArrayList, levels);
    QFETCH(QStringList, order);
    BackOffice office(schema, schema == Schema::Varnel7 ? varnel7Shop() : varnel8Shop());
    const QList<QByteArrayList> storedBefore = pricesOf(office);
    const QString csv = QDir(office.dir.path()).filePath("shelf labels.csv");
    office.prompts.answerEnd(Prompts::EndChoice::LabelFile);
    office.prompts.answerSaveFile(csv);
    office.prompts.answerPriceListOptions(
        {byName ? PriceListOrder::ByName : PriceListOrder::ByCode, levels});
    office.prompts.answerConfirm(true);  // "Are you sure...?"
    office.prompts.answerConfirm(false); // "Open it now?"
    office.prompts.answerPassword(QStringLiteral("any password"));
    office.window->btnExecute->click();
    QVERIFY2(!office.prompts.unscriptedQuestion(),
             qPrintable(office.prompts.messages().join('\n')));
    QCOMPARE(office.prompts.offeredLevels(),
             schema == Schema::Varnel7 ? QByteArrayList({"1", "2", "3"}) : QByteArrayList());

    // Asked for under the report's name, told where it went, then the end message again.
    QList<ScriptedPrompts::Shown> shown = office.prompts.shown();
    const auto save = std::find_if(shown.begin(), shown.end(), [](const auto& s) {
        return s.kind == QLatin1String("pickSaveFile");
    });
    QVERIFY(save != shown.end() && save + 3 <= shown.end());
    QCOMPARE(save->text, QStringLiteral("Save the label file"));
    QCOMPARE(save->detail, QFileInfo(office.newestReport())
                               .absoluteFilePath()
                               .replace(QStringLiteral(".csv"), QStringLiteral("_labels.csv")));
    QCOMPARE((save - 1)->kind, QStringLiteral("info"));
    QVERIFY((save - 1)->text.startsWith("Update Completed\n"));
    QCOMPARE(*(save + 1),
             (ScriptedPrompts::Shown{
                 "confirm", "The label file is saved in " + csv + ". Open it now?", {}}));
    QCOMPARE(*(save + 2), *(save - 1));

    // Each price as stored, before and after, for the labels of the levels kept, in the order
    // asked; an item's labels together.
    const QList<QByteArrayList> storedAfter = pricesOf(office);
    QByteArray expected = "Code,Name,Level or sub-price,Old price,New price\r\n";
    for (const QString& code : order)
        for (int i = 0; i < storedAfter.size(); ++i) {
            if (QString::fromLatin1(storedAfter[i][0]) != code)
                continue;
            const auto label = [&](const QString& what, const QByteArray& was,
                                   const QByteArray& is) {
                if (was == is || was == "<null>")
                    return;
                expected += QStringLiteral("\"%1\",\"%2\",%3,%4,%5\r\n")
                                .arg(code, nameOf(code), what, labelPrice(was), labelPrice(is))
                                .toUtf8();
            };
            if (schema == Schema::Varnel7) {
                if (levels.isEmpty() || levels.contains(storedAfter[i][1]))
                    label("Level " + QString(storedAfter[i][1]), storedBefore[i][2],
                          storedAfter[i][2]);
                continue;
            }
            label(QString(), storedBefore[i][1], storedAfter[i][1]);
            label("Sub-price 1", storedBefore[i][2], storedAfter[i][2]);
            label("Sub-price 3", storedBefore[i][3], storedAfter[i][3]);
        }
    QFile file(csv);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(csv));
    QCOMPARE(file.readAll(), expected);
}

// A label file the folder refuses is told in the error box, and the end message comes back.
void TestShelfList::labelFileThatCannotBeWritten() {
    BackOffice office(Schema::Varnel7, varnel7Shop());
    const QString csv = QDir(office.dir.path()).filePath("no such folder/labels.csv");
    office.prompts.answerEnd(Prompts::EndChoice::LabelFile);
    office.prompts.answerSaveFile(csv);
    office.prompts.answerConfirm(true); // "Are you sure...?"
    office.prompts.answerPassword(QStringLiteral("any password"));
    office.window->btnExecute->click();
    QVERIFY(!office.prompts.unscriptedQuestion());
    const QStringList headlines = office.prompts.headlines();
    QCOMPARE(headlines.size(), 3);
    QCOMPARE(headlines[0], QStringLiteral("info: Update Completed"));
    QVERIFY2(headlines[1].startsWith("error: The label file could not be written to " + csv),
             qPrintable(headlines[1]));
    QCOMPARE(headlines[2], headlines[0]);
    QVERIFY(!QFileInfo::exists(csv));
}

QTEST_MAIN(TestShelfList)
#include "test_shelflist.moc"
