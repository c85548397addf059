// The price rules end to end, through the window, on real databases of both generations:
// a decimal rate change under every mode and direction, the rows compared with figures worked
// out here from the definitions, in exact integer arithmetic on the decimals.
#include "changes/changeset.h"
#include "changes/report.h"
#include "changes/reviewtext.h"
#include "tests/runs/runfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <charconv>
#include <cstdint>

namespace {

using Count = std::int64_t; // ten-thousandths

// num / den rounded to the nearest whole number, ties to even (den > 0).
Count halfEven(Count num, Count den) {
    const bool negative = num < 0;
    const Count magnitude = negative ? -num : num;
    Count q = magnitude / den;
    const Count r = magnitude % den;
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    return negative ? -q : q;
}

// The step rounding as the operator was told it: NEAREST to cents first (ties to even), then
// to the nearest multiple, half a step away from zero; DOWN towards zero; UP away from it.
Count onStep(Count value, Count step, const QString& rounding) {
    const bool negative = value < 0;
    Count magnitude = negative ? -value : value;
    if (rounding == "NEAREST") {
        magnitude = halfEven(magnitude, 100) * 100;
        const Count below = magnitude / step * step;
        magnitude = 2 * (magnitude - below) >= step ? below + step : below;
    } else if (rounding == "DOWN") {
        magnitude = magnitude / step * step;
    } else {
        magnitude = (magnitude + step - 1) / step * step;
    }
    return negative ? -magnitude : magnitude;
}

struct Expected {
    Count net;   // ten-thousandths, exact
    Count gross; // hundred-millionths: N x (10000 + rate) exactly, or G x 10000
};

// From the definitions: P the price, the rates in hundredths of a percent.
Expected expected(Count price, Count oldRate, Count newRate, const QString& mode, Count step,
                  const QString& rounding) {
    const Count oldFactor = 10000 + oldRate, newFactor = 10000 + newRate;
    if (mode == "NET") {
        const Count net = onStep(halfEven(price * 10000, oldFactor), step, rounding);
        return {net, net * newFactor};
    }
    const Count gross =
        mode == "KEEP" ? price : onStep(halfEven(price * newFactor, oldFactor), step, rounding);
    return {halfEven(gross * 10000, newFactor), gross * 10000};
}

// A NUMERIC(15,4) as Firebird gives it back: four decimals, from hundred-millionths rounded
// half away from zero (as the statement's literal was).
QByteArray numeric4(Count hundredMillionths) {
    const bool negative = hundredMillionths < 0;
    Count magnitude = negative ? -hundredMillionths : hundredMillionths;
    magnitude = (magnitude + 5000) / 10000;
    return (negative && magnitude ? "-" : "") + QByteArray::number(magnitude / 10000) + '.' +
           QByteArray::number(10000 + magnitude % 10000).mid(1);
}

// A DOUBLE as Firebird gives it back: the shortest text that reads back to the double nearest
// to the decimal.
QByteArray double8(Count hundredMillionths) {
    const double value = static_cast<double>(hundredMillionths) / 1e8;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QByteArray(text, end - text);
}

Count countOf(const QByteArray& decimal) {
    const qsizetype point = decimal.indexOf('.');
    const QByteArray whole = point < 0 ? decimal : decimal.left(point);
    const QByteArray fraction =
        (point < 0 ? QByteArray() : decimal.mid(point + 1)).leftJustified(4, '0').left(4);
    const Count magnitude =
        whole.mid(whole.startsWith('-') ? 1 : 0).toLongLong() * 10000 + fraction.toLongLong();
    return whole.startsWith('-') ? -magnitude : magnitude;
}

const QByteArrayList kPrices = {"3.85", "10.77",      "12.34", "999.99",
                                "0.02", "1234567.89", "5.55",  "1.06e0 * 10"};

QList<QByteArray> shop(Schema schema) {
    QList<QByteArray> rows;
    if (schema == Schema::Varnel7) {
        rows << "INSERT INTO Mas_Tax VALUES ('SR', 'SR 7.7%', 7.7, 'GST @ 7.7%')";
        for (int i = 0; i < kPrices.size(); ++i) {
            const QByteArray id = "'P" + QByteArray::number(i) + "'";
            rows << "INSERT INTO Mas_Stock VALUES (" + id + ", 'Item', 'T', 'F', 'F', 'F', 'T', 1)";
            rows << "INSERT INTO Mas_Stock_Price (M_PLULINKID, M_LEVEL, M_TAX_INCLUSIVE, M_Price) "
                    "VALUES (" +
                        id + ", 1, 'T', " + kPrices[i] + ")";
        }
        return rows;
    }
    rows << "INSERT INTO Mas_Tax VALUES ('SR', 'SR 7.7%', 'Standard 7.7%', 7.7, 'GST @ 7.7%')"
         << "INSERT INTO Mas_Tax_Group VALUES ('SR', 'Standard rated', 7.7)";
    for (int i = 0; i < kPrices.size(); ++i) {
        // Sub-prices: the next price, a negative one and a null one.
        const QByteArray sub = kPrices[(i + 1) % kPrices.size()];
        rows << "INSERT INTO Mas_Stock (M_STOCK_ID, M_Desc, M_TAX1, M_TAX2, M_TAX3, M_TAX4, "
                "M_ACTIVE, M_TAX_INCLUSIVE, M_Price, M_P1_S1, M_P1_S2, M_P1_S3, M_Unit_Cost) "
                "VALUES ('P" +
                    QByteArray::number(i) + "', 'Item', 'T', 'F', 'F', 'F', 'T', 'T', " +
                    kPrices[i] + ", " + sub + ", -1.5, NULL, 1)";
    }
    return rows;
}

void choose(BackOffice& office, const QString& mode, const QString& step, const QString& rounding) {
    office.window->edOldRate->setText("7.7");
    office.window->edNewRate->setText("8.1");
    office.window->cbPriceMode->setCurrentIndex(QStringList{"NET", "SHELF", "KEEP"}.indexOf(mode));
    office.window->cbPriceStep->setCurrentText(step);
    office.window->cbRounding->setCurrentIndex(
        QStringList{"NEAREST", "DOWN", "UP"}.indexOf(rounding));
}

const QByteArray kV7Prices =
    "SELECT M_PLULINKID, M_PRICE, M_SUBTOTAL, M_TAX_AMT, M_TAX_RATE FROM Mas_Stock_Price "
    "ORDER BY 1";
const QByteArray kV8Prices =
    "SELECT M_STOCK_ID, M_PRICE, M_PRICE_BF_TAX, M_TAX_AMT, M_TAX_RATE, M_PRICE_AF_TAX, "
    "M_P1_S1, M_P1_S2, M_P1_S3 FROM Mas_Stock ORDER BY 1";

} // namespace

class TestRunPrices : public QObject {
    Q_OBJECT
  private slots:
    void everyModeAndDirection_data();
    void everyModeAndDirection();
    void undoOfShelfAndKeep_data();
    void undoOfShelfAndKeep();
};

void TestRunPrices::everyModeAndDirection_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("rounding");
    const QList<QStringList> rules = {
        {"NET", "0.05", "NEAREST"},   {"NET", "0.10", "DOWN"},   {"NET", "0.01", "UP"},
        {"SHELF", "0.05", "NEAREST"}, {"SHELF", "0.05", "DOWN"}, {"SHELF", "0.50", "UP"},
        {"KEEP", "0.05", "NEAREST"},  {"KEEP", "1.00", "DOWN"},  {"KEEP", "0.05", "UP"}};
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        for (const QStringList& r : rules)
            QTest::addRow("Varnel %d, %s %s %s", schema == Schema::Varnel7 ? 7 : 8,
                          qPrintable(r[0]), qPrintable(r[1]), qPrintable(r[2]))
                << schema << r[0] << r[1] << r[2];
    }
}

void TestRunPrices::everyModeAndDirection() {
    QFETCH(Schema, schema);
    QFETCH(QString, mode);
    QFETCH(QString, step);
    QFETCH(QString, rounding);
    const bool v7 = schema == Schema::Varnel7;

    BackOffice office(schema, shop(schema));
    office.writeLabels("[TAX]\r\nTAXABLE AMOUNT 1=S - 7.7%\r\nTAX 1=Tax - 7.7%\r\n");
    const QList<QByteArrayList> before = office.query(v7 ? kV7Prices : kV8Prices);
    choose(office, mode, step, rounding);
    office.execute();
    QVERIFY2(office.prompts.headlines() == QStringList{"info: Update Completed"},
             qPrintable(office.prompts.messages().join('\n')));
    if (mode != "NET" || step != "0.05" || rounding != "NEAREST")
        QVERIFY2(office.prompts.messages().first().contains("\nPrice rules: "),
                 qPrintable(office.prompts.messages().first()));

    // The rate as its shortest decimal text in the tax master, the statements and the labels.
    QCOMPARE(office.query("SELECT M_RATE, M_DESC FROM Mas_Tax"),
             (QList<QByteArrayList>{{"8.1000", "SR 8.1%"}}));
    QCOMPARE(office.labels(),
             QByteArray("[TAX]\r\nTAXABLE AMOUNT 1=S - 8.1%\r\nTAX 1=Tax - 8.1%\r\n"));
    QVERIFY(office.statements.first().startsWith("UPDATE Mas_Tax set M_rate = 8.1, "));

    const Count stepCount = countOf(step.toLatin1());
    const QList<QByteArrayList> after = office.query(v7 ? kV7Prices : kV8Prices);
    QCOMPARE(after.size(), kPrices.size());
    for (int i = 0; i < after.size(); ++i) {
        const QByteArrayList& row = after[i];
        const Count price = countOf(before[i][1]);
        const Expected e = expected(price, 770, 810, mode, stepCount, rounding);
        const QByteArray what = row[0] + " from " + before[i][1];
        QCOMPARE(row[4], QByteArray("8.1000"));
        if (v7) {
            QVERIFY2(row[1] == numeric4(e.gross), what + ": price " + row[1]);
            QVERIFY2(row[2] == numeric4(e.net * 10000), what + ": net " + row[2]);
            // The tax amount is the difference of two doubles, given to 15 digits: within the
            // last decimal of the column.
            QVERIFY2(qAbs(countOf(row[3]) - countOf(numeric4(e.gross - e.net * 10000))) <= 1,
                     what + ": tax " + row[3]);
        } else {
            // (Kept prices are compared byte for byte below.)
            QVERIFY2(mode == "KEEP" || row[1] == double8(e.gross), what + ": price " + row[1]);
            QCOMPARE(row[5], row[1]); // the after-tax price takes the same value
            QVERIFY2(row[2] == double8(e.net * 10000), what + ": net " + row[2]);
            QVERIFY2(qAbs(row[3].toDouble() - (e.gross - e.net * 10000) / 1e8) < 1e-9,
                     what + ": tax " + row[3]);
            // Sub-prices: the positive one follows the mode; the negative and the null one are
            // written as 0, unless shelf prices are kept.
            const Expected sub =
                expected(countOf(before[i][6]), 770, 810, mode, stepCount, rounding);
            QVERIFY2(mode == "KEEP" ||
                         row[6] == double8(mode == "NET" && sub.net <= 0 ? 0 : sub.gross),
                     what + ": sub-price " + row[6]);
            if (mode == "KEEP") {
                QCOMPARE(row[7], before[i][7]);
                QCOMPARE(row[8], QByteArray("<null>"));
            } else {
                QCOMPARE(row[7], QByteArray("0"));
                QCOMPARE(row[8], QByteArray("0"));
            }
        }
        // Kept shelf prices keep their stored bytes; rounded shelf prices are multiples of the
        // step, and rounded down never above the exact new shelf price.
        if (mode == "KEEP") {
            QCOMPARE(row[1], before[i][1]);
            if (!v7)
                QCOMPARE(row[6], before[i][6]);
        }
        if (mode == "SHELF") {
            const Count shelf = countOf(row[1]);
            QVERIFY2(shelf % stepCount == 0, what + ": " + row[1]);
            if (rounding == "DOWN")
                QVERIFY2(shelf * 10770 <= price * 10810, what + ": " + row[1]);
        }
    }

    // Run again, prices only: the guard sees prices already at 8.1 % in every mode.
    office.prompts.clear();
    office.window->chkUpdRate->setChecked(false);
    const QByteArray afterRun = office.everything();
    office.prompts.answerAsk(false);
    office.execute();
    const QList<ScriptedPrompts::Shown> shown = office.prompts.shown();
    QVERIFY2(shown.size() == 3 && shown[2].kind == "ask" &&
                 shown[2].text.startsWith(QByteArray::number(kPrices.size()) + " of the " +
                                          QByteArray::number(kPrices.size()) +
                                          " tax-inclusive prices to recompute already carry the "
                                          "new rate of 8.1 %"),
             qPrintable(shown.value(2).text));
    QCOMPARE(office.prompts.messages(), QStringList());
    QCOMPARE(office.everything(), afterRun);
}

void TestRunPrices::undoOfShelfAndKeep_data() {
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rounding");
    for (const Schema schema : {Schema::Varnel7, Schema::Varnel8}) {
        const int generation = schema == Schema::Varnel7 ? 7 : 8;
        QTest::addRow("Varnel %d, SHELF DOWN", generation) << schema << "SHELF"
                                                           << "DOWN";
        QTest::addRow("Varnel %d, KEEP", generation) << schema << "KEEP"
                                                     << "NEAREST";
    }
}

void TestRunPrices::undoOfShelfAndKeep() {
    QFETCH(Schema, schema);
    QFETCH(QString, mode);
    QFETCH(QString, rounding);

    BackOffice office(schema, shop(schema));
    const QByteArray labels = "[TAX]\r\nTAXABLE AMOUNT 1=S - 7.7%\r\nTAX 1=Tax - 7.7%\r\n";
    office.writeLabels(labels);
    const QByteArray before = office.everything();
    choose(office, mode, "0.05", rounding);
    // The review's heading says which rules the run followed.
    QString heading;
    office.window->chkReview->setChecked(true);
    office.prompts.onReview = [&](const ChangeSet& changes) {
        heading = reviewHeading(changes.header);
    };
    office.prompts.answerReview(true);
    office.execute();
    QCOMPARE(office.prompts.headlines(), QStringList{"info: Update Completed"});
    QVERIFY(office.everything() != before);
    QVERIFY2(heading.endsWith(
                 QStringLiteral(": 7.7 % to 8.1 %\nPrices: ") +
                 (mode == "KEEP" ? "shelf prices kept" : "shelf price to the 0.05 step, down")),
             qPrintable(heading));

    const QDir reports(QDir(office.appFolder).filePath("reports"));
    const QStringList names = reports.entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY2(names.first().contains("_7.7-to-8.1"), qPrintable(names.first()));
    // The report's header keeps the rates and the rules, and reads them back.
    const ChangeHeader header = ReportReader(reports.filePath(names.first())).header();
    QCOMPARE(header.newRate.text(), QByteArray("8.1"));
    QCOMPARE(pricing::modeKey(header.prices.mode), mode);
    QCOMPARE(pricing::roundingKey(header.prices.rounding), rounding);
    office.prompts.clear();
    office.window->chkReview->setChecked(false);
    office.prompts.answerFile(reports.filePath(names.first()));
    office.prompts.answerConfirm(true);
    office.prompts.answerPassword(QStringLiteral("any"));
    office.window->btnUndo->click();
    QVERIFY2(office.prompts.headlines() == QStringList{"info: Undo Completed"},
             qPrintable(office.prompts.messages().join('\n')));
    QCOMPARE(office.everything(), before);
    QCOMPARE(office.labels(), labels);
}

QTEST_MAIN(TestRunPrices)
#include "test_run_prices.moc"
