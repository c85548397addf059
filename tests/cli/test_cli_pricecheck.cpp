// What the new shelf prices look like before they count: the check in the review (window and
// terminal) and in the end message, its counts against those worked out here from the rows as
// stored, the review's "Show" filter, and the terminal's largest changes.
#include "tests/cli/toolfixture.h"

#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "windows/reviewmodel.h"
#include "windows/reviewwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <cmath>

namespace {

// At 6 %, a rise to 10 % with the net rule to 0.05 takes 10.35 off the cent (10.725), 0.13
// down (0.11) and 0.01 to zero; 10.60 lands on the step. No two move by the same amount.
struct Item {
    QByteArray code;
    QByteArray name;
    QByteArray price;
};
const QList<Item> kItems = {{"A100", "Kopi O 10.35", "10.35"}, {"B200", "Gula pasir", "0.13"},
                            {"C300", "Garam halus", "0.01"},   {"D400", "Teh tarik", "10.60"},
                            {"E500", "Roti bakar", "4.24"},    {"F600", "Susu pekat", "25.99"}};

QList<QByteArray> shopOf7() {
    QList<QByteArray> rows{"INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 6, 'GST @ 6%')"};
    for (const Item& item : kItems) {
        rows << "INSERT INTO Mas_Stock VALUES ('" + item.code + "', '" + item.name +
                    "', 'T', 'F', 'F', 'F', 'T', 1.00)";
        rows << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
                "VALUES ('" +
                    item.code + "', 1, 'T', " + item.price + ")";
    }
    return rows;
}

QList<QByteArray> shopOf8() {
    QList<QByteArray> rows{
        "INSERT INTO Mas_Tax VALUES ('SR', 'SR 6%', 'Standard 6%', 6, 'GST @ 6%')",
        "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 6)"};
    for (const Item& item : kItems)
        rows << "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_ACTIVE, "
                "M_TAX_INCLUSIVE, M_Price, M_Unit_Cost) VALUES ('" +
                    item.code + "', '" + item.name + "', 'T', 'F', 'T', 'T', " + item.price +
                    ", 1)";
    return rows;
}

QList<QByteArray> shop(Schema schema) {
    return schema == Schema::Varnel7 ? shopOf7() : shopOf8();
}

// Code, name, price, as stored, in the order of the codes.
QList<QByteArrayList> pricesOf(const BackOffice& office) {
    return office.query(
        office.schema == Schema::Varnel7
            ? "SELECT P.M_PLULINKID, S.M_DESC, P.M_PRICE FROM Mas_Stock_Price P JOIN Mas_Stock S "
              "ON S.M_PLULINKID = P.M_PLULINKID ORDER BY 1"
            : "SELECT M_STOCK_ID, M_DESC, M_PRICE FROM Mas_Stock ORDER BY 1");
}

// A stored amount as the review shows it: two decimals, more where the stored value has them.
QString amount(const QByteArray& stored) {
    QString text = QString::number(stored.toDouble(), 'f', 4);
    while (text.section('.', 1).size() > 2 && text.endsWith('0'))
        text.chop(1);
    return text;
}

// What the check must say, worked out from the rows before and after the run.
struct Expected {
    int checked = 0;
    QMap<QString, QSet<QString>> flagged; // line of the check -> the codes it counts
    QStringList largest;                  // "A100 Kopi O 10.35 level 1: 10.35 → 10.725"
};

const QString kOffCent = QStringLiteral("Not on whole cents");
const QString kOffStep = QStringLiteral("Off the 0.05 step");
const QString kAgainst = QStringLiteral("Moved against the change (down on a rise)");
const QString kZero = QStringLiteral("Zero or below");

Expected expectedOf(Schema schema, const QList<QByteArrayList>& before,
                    const QList<QByteArrayList>& after) {
    Expected expected;
    QList<QPair<double, QString>> moved;
    for (const QString& line : {kOffCent, kOffStep, kAgainst, kZero})
        expected.flagged[line];
    for (int i = 0; i < after.size(); ++i) {
        const QString code = QString::fromLatin1(after[i][0]);
        const double was = before[i][2].toDouble();
        const double is = after[i][2].toDouble();
        const qint64 tenThousandths = std::llround(is * 10000);
        ++expected.checked;
        if (tenThousandths % 100 != 0)
            expected.flagged[kOffCent] << code;
        if (tenThousandths % 500 != 0)
            expected.flagged[kOffStep] << code;
        if (is < was)
            expected.flagged[kAgainst] << code;
        if (is <= 0)
            expected.flagged[kZero] << code;
        if (is != was)
            moved.append({std::fabs(is - was),
                          code + ' ' + QString::fromLatin1(after[i][1]) +
                              (schema == Schema::Varnel7 ? QStringLiteral(" level 1") : QString()) +
                              ": " + amount(before[i][2]) + QStringLiteral(" \u2192 ") +
                              amount(after[i][2])});
    }
    std::sort(moved.begin(), moved.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [by, line] : moved)
        expected.largest << line;
    return expected;
}

// The check's lines as shown: its heading, then each line's count and examples.
void compareCheck(const QString& shown, const Expected& expected, Schema schema) {
    const QStringList lines = shown.split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("Check of %1 new shelf prices:").arg(expected.checked));
    const QStringList names{kOffCent, kOffStep, kAgainst, kZero};
    for (int i = 0; i < names.size(); ++i) {
        const QString& line = lines.value(1 + i);
        const QSet<QString>& codes = expected.flagged[names[i]];
        const QString count =
            codes.isEmpty() ? QStringLiteral("none") : QString::number(codes.size());
        QVERIFY2(line == names[i] + ": " + count ||
                     line.startsWith(names[i] + ": " + count + " (e.g. "),
                 qPrintable(line + "\n" + shown));
        // Each example is a row the line counts, as stored.
        const QRegularExpression example(schema == Schema::Varnel7 ? "([A-Z]\\d+) level 1: "
                                                                   : "([A-Z]\\d+): ");
        int examples = 0;
        for (auto match = example.globalMatch(line); match.hasNext(); ++examples)
            QVERIFY2(codes.contains(match.next().captured(1)), qPrintable(line));
        QCOMPARE(examples, std::min<int>(codes.size(), kCheckExamples));
    }
    // The net rule took prices off the cent: the line that names the rule that does not.
    QCOMPARE(lines.value(5).contains("Round: \"Shelf price\""),
             !expected.flagged[kOffCent].isEmpty());
}

// The review window's check and, for each choice of "Show", the codes of the rows shown.
struct Reviewed {
    QString check;
    QMap<QString, QSet<QString>> shown;
    int everyRow = 0;
    int everyRowAgain = 0; // once "Show" is back on every row
};

Reviewed reviewIn(const ChangeSet& changes) {
    Reviewed reviewed;
    ReviewWindow review(changes);
    reviewed.check = review.lblCheck->text();
    ReviewModel* model = review.prices();
    reviewed.everyRow = model->rowCount();
    for (int i = 1; i < review.cbShow->count(); ++i) {
        review.cbShow->setCurrentIndex(i);
        QSet<QString> codes;
        for (int row = 0; row < model->rowCount(); ++row)
            codes << model->index(row, ReviewModel::Key).data().toString();
        const QString item = review.cbShow->itemText(i); // "Zero or below (1)"
        reviewed.shown[item.left(item.lastIndexOf(" ("))] = codes;
    }
    review.cbShow->setCurrentIndex(0);
    reviewed.everyRowAgain = model->rowCount();
    return reviewed;
}

} // namespace

class TestCliPriceCheck : public QObject {
    Q_OBJECT
  private slots:
    void amounts_data();
    void amounts();
    void windowReviewAndEndMessage_data() { bothGenerations(); }
    void windowReviewAndEndMessage();
    void terminalReview_data() { bothGenerations(); }
    void terminalReview();
};

void TestCliPriceCheck::amounts_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("NUMERIC on the cent") << QByteArray("10.6000") << "10.60";
    QTest::newRow("NUMERIC off the cent") << QByteArray("10.7250") << "10.725";
    QTest::newRow("DOUBLE, shortest") << QByteArray("14.1155") << "14.1155";
    QTest::newRow("DOUBLE, whole") << QByteArray("11") << "11.00";
    QTest::newRow("DOUBLE, exponent") << QByteArray("1e+15") << "1000000000000000.00";
    QTest::newRow("DOUBLE, small") << QByteArray("5e-05") << "0.00005";
    QTest::newRow("negative") << QByteArray("-0.1300") << "-0.13";
    QTest::newRow("negative zero") << QByteArray("-0.0000") << "0.00";
    QTest::newRow("no number") << QByteArray("n/a") << "n/a";
}

// Amounts keep the digits stored, at least two decimals.
void TestCliPriceCheck::amounts() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QCOMPARE(amountText(stored), shown);
}

// The window's review: the check counted as the stored rows count it, "Show" keeping exactly
// the rows of each line, and the end message carrying the same check.
void TestCliPriceCheck::windowReviewAndEndMessage() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shop(schema));
    office.window->edNewRate->setText("10");
    office.window->chkReview->setChecked(true);
    const QList<QByteArrayList> before = pricesOf(office);
    Reviewed reviewed;
    office.prompts.onReview = [&](const ChangeSet& changes) { reviewed = reviewIn(changes); };
    office.prompts.answerReview(true);
    office.execute();
    QVERIFY2(!office.prompts.unscriptedQuestion(),
             qPrintable(office.prompts.messages().join('\n')));
    const Expected expected = expectedOf(schema, before, pricesOf(office));

    compareCheck(reviewed.check, expected, schema);
    QCOMPARE(reviewed.everyRow, expected.checked);
    QCOMPARE(reviewed.everyRowAgain, expected.checked);
    QCOMPARE(reviewed.shown.size(), 4);
    for (auto it = expected.flagged.cbegin(); it != expected.flagged.cend(); ++it)
        QCOMPARE(reviewed.shown.value(it.key()), it.value());
    // The end message: the run's counts, then the same check.
    const QString ended = office.prompts.messages().value(0);
    QVERIFY2(ended.startsWith("info: Update Completed\n"), qPrintable(ended));
    QVERIFY2(ended.contains("\n\n" + reviewed.check), qPrintable(ended));
}

// The terminal's review: the same check, then the largest changes with the items' names,
// largest first; the end message carries the check too.
void TestCliPriceCheck::terminalReview() {
    QFETCH(Schema, schema);
    BackOffice office(schema, shop(schema));
    office.window->edNewRate->setText("10");
    office.window->chkReview->setChecked(true);
    const QString ini = saveSettings(office);
    const QString password = writePassword(office, "any password\n");
    const QList<QByteArrayList> before = pricesOf(office);
    const Ended ended = runTool({"run", "--generation", generationArgument(schema), "--settings",
                                 ini, "--password-file", password},
                                "yes\ny\n");
    QVERIFY2(ended.status == 0, statusText(ended));
    const Expected expected = expectedOf(schema, before, pricesOf(office));
    const QString err = QString::fromUtf8(ended.err);

    const qsizetype checkAt = err.indexOf("Check of ");
    QVERIFY2(checkAt > 0, qPrintable(err));
    const QString largestHeading =
        QStringLiteral("\nThe %1 largest price changes:\n  ").arg(expected.largest.size());
    const QString reportLine = QStringLiteral("\nA report will be written when you apply.");
    const QString check = err.mid(checkAt).section(reportLine, 0, 0);
    compareCheck(check, expected, schema);
    QVERIFY2(err.contains(check + reportLine + largestHeading + expected.largest.join("\n  ") +
                          "\nNothing is saved yet"),
             qPrintable(err));
    // The end message, after the answer, has the same check.
    const qsizetype endAt = err.indexOf("Update Completed\n");
    QVERIFY2(endAt > checkAt, qPrintable(err));
    QVERIFY2(err.indexOf("\n\n" + check, endAt) > endAt, qPrintable(err));
}

QTEST_MAIN(TestCliPriceCheck)
#include "test_cli_pricecheck.moc"
