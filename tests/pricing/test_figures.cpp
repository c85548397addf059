/*
 * Checks the arithmetic that turns a price, its discount prices or sub-prices and a cost into the
 * figures of a price row or an item, and the reading of a rate and its factors. Qt Test calls a
 * slot with the suffix _data once to build a table, then runs the slot without the suffix once per
 * row, fetching the columns by name. Two rates go through computeFactors, whose result is handed
 * to priceRowFigures or itemFigures together with the price step. Results are compared as text or
 * at full precision, and refused input by the message of the Failure it throws.
 */
#include "common/failure.h"
#include "pricing/figures.h"
#include "pricing/numbertext.h"

#include <QtTest>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using pricing::generalForm;
using pricing::twoDecimals;

namespace {

// The window's price step.
constexpr double kPriceStep = 0.05;

// Seventeen significant digits tell any two different doubles apart, so comparing these texts is
// stricter than QCOMPARE on the doubles themselves, which accepts a small relative difference.
QByteArray exact(double value) {
    return QByteArray::number(value, 'g', 17);
}

// The double nearest to hundredths / 100, read from its decimal text.
double nearestToHundredths(std::int64_t hundredths) {
    // Adding 100 to the remainder and cutting off the leading 1 keeps the zero padding: for 106
    // the remainder 6 becomes 106 and then "06", which gives "1.06". The argument must not be
    // negative, because the remainder would then be negative as well and the digits would come out
    // wrong.
    const std::string text =
        std::to_string(hundredths / 100) + '.' + std::to_string(100 + hundredths % 100).substr(1);
    double result = 0;
    // from_chars ignores the locale and yields the double nearest to the text, so the expected
    // value is rounded once and does not pass through a division or addition of doubles.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Turns a thrown Failure into a value that QCOMPARE can check. An empty result means that nothing
// was thrown, so a row that expects a message also fails when the computation succeeds. Exceptions
// of other types pass through.
QString failureOf(const std::function<void()>& compute) {
    try {
        compute();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return QString();
}

// Positions without a given value stay 0, so a table row lists its sub-prices just up to the last
// one it needs. The list must hold at most nine values, as the loop writes one array element for
// each value without checking the bound.
std::array<double, 9> subPricesFrom(const QList<double>& given) {
    std::array<double, 9> subPrices{};
    for (int k = 0; k < given.size(); ++k)
        subPrices[static_cast<std::size_t>(k)] = given[k];
    return subPrices;
}

} // namespace

// Qt Test finds the tests through the meta-object, so they have to be private slots. A table is
// tied to its test by name: when one of the two is renamed, the other has to follow.
class TestFigures : public QObject {
    Q_OBJECT

  private slots:
    void convertRate_data();
    void convertRate();
    void convertRateRefusesWhatNoIntegerHolds_data();
    void convertRateRefusesWhatNoIntegerHolds();

    void factors_data();
    void factors();
    void factorsAreTheNearestDoubles();

    void priceRow_data();
    void priceRow();
    void priceRowFailures_data();
    void priceRowFailures();

    void item_data();
    void item();
    void itemFailures_data();
    void itemFailures();
};

void TestFigures::convertRate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rate");

    QTest::newRow("6") << "6" << 6;
    QTest::newRow("leading zero") << "06" << 6;
    // Thirteen characters for the value 6: the limit lies in the number, not in the length of its
    // text.
    QTest::newRow("twelve leading zeros") << "0000000000006" << 6;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("above 100") << "150" << 150;
    // The largest 32-bit signed integer, 2^31 - 1; the refusals below begin one above it.
    QTest::newRow("largest") << "2147483647" << 2147483647;
}

void TestFigures::convertRate() {
    QFETCH(QString, text);
    QFETCH(int, rate);
    QCOMPARE(pricing::convertRate(text), rate);
}

void TestFigures::convertRateRefusesWhatNoIntegerHolds_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("just beyond the largest") << "2147483648";
    QTest::newRow("far beyond") << "99999999999999999999999";
    QTest::newRow("empty") << "";
    QTest::newRow("not digits") << "6%";
}

void TestFigures::convertRateRefusesWhatNoIntegerHolds() {
    QFETCH(QString, text);
    // The message repeats the refused text between quotes, so the empty text has to give two
    // adjacent quotes.
    QCOMPARE(failureOf([&] { pricing::convertRate(text); }),
             QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void TestFigures::factors_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("fraction");

    QTest::newRow("0 gives exactly 1 and 0") << 0 << 1.0 << 0.0;
    QTest::newRow("6") << 6 << 1.06 << 0.06;
    QTest::newRow("8") << 8 << 1.08 << 0.08;
    QTest::newRow("14, the double nearest to 1.14") << 14 << 1.14 << 0.14;
    // A rate above 100 is not capped: 1 + 150 / 100 is 2.5, and the fraction alone is 1.5.
    QTest::newRow("150") << 150 << 2.5 << 1.5;
    QTest::newRow("largest rate") << 2147483647 << 21474837.47 << 21474836.47;
}

void TestFigures::factors() {
    QFETCH(int, rate);
    QFETCH(double, factor);
    QFETCH(double, fraction);
    // Setting one rate to 0 at a time shows which factor depends on which rate. Here the new
    // factor must stay exactly 1 and the tax fraction exactly 0, whatever the old rate is.
    const pricing::RunFactors old = pricing::computeFactors(rate, 0);
    QCOMPARE(exact(old.oldFactor), exact(factor));
    QCOMPARE(exact(old.newFactor), exact(1.0));
    QCOMPARE(exact(old.taxFraction), exact(0.0));
    // The reverse case: the tax fraction belongs to the new rate, so it follows the new factor
    // while the old factor stays 1.
    const pricing::RunFactors next = pricing::computeFactors(0, rate);
    QCOMPARE(exact(next.oldFactor), exact(1.0));
    QCOMPARE(exact(next.newFactor), exact(factor));
    QCOMPARE(exact(next.taxFraction), exact(fraction));
}

void TestFigures::factorsAreTheNearestDoubles() {
    // In double arithmetic 1 + 14 / 100 is one unit in the last place above 1.14.
    volatile double fourteen = 14;
    QVERIFY(1.0 + fourteen / 100 != 1.14);

    // Passing the same rate twice checks all three results in one call. For rate 14 the expected
    // values are read from "1.14" and "0.14".
    for (int rate = 0; rate <= 100000; ++rate) {
        const pricing::RunFactors factors = pricing::computeFactors(rate, rate);
        const double factor = nearestToHundredths(100 + std::int64_t{rate});
        const double fraction = nearestToHundredths(rate);
        // Plain comparison of doubles is intended here: a result one unit in the last place away
        // must fail, and QCOMPARE would let it pass.
        if (factors.oldFactor != factor || factors.newFactor != factor ||
            factors.taxFraction != fraction)
            QFAIL(qPrintable(QStringLiteral("rate %1").arg(rate)));
    }
}

void TestFigures::priceRow_data() {
    QTest::addColumn<int>("oldRate");
    QTest::addColumn<int>("newRate");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discPrice1");
    QTest::addColumn<double>("discPrice2");
    QTest::addColumn<double>("cost");
    // The texts the row statement carries: tax amount, net, gross, profit, mark-up,
    // mark-down, first discount amount and percentage, second discount amount and percentage.
    QTest::addColumn<QByteArrayList>("texts");

    using L = QByteArrayList;
    // The net is 10.60 / 1.06 = 10. The profit is 10 - 7 = 3, the mark-up 3 / 7 = 42.86 % of the
    // cost and the mark-down 3 / 10 = 30 % of the net. The first discount is 10 - 9.50 = 0.5, or 5
    // % of the net.
    QTest::newRow("6 to 0, price 10.60")
        << 6 << 0 << 10.60 << 9.50 << 0.0 << 7.0
        << L{"0", "10", "10", "3", "42.86", "30.00", "0.5", "5.00", "0", "0.00"};
    // The tax amount is the gross less the net as stored, and the double 10.8 lies slightly above
    // its decimal value. The difference therefore shows a 1 in the fifteenth digit, which the
    // expected text has to keep.
    QTest::newRow("new rate 8 on a net of 10")
        << 0 << 8 << 10.0 << 0.0 << 0.0 << 7.0
        << L{"0.800000000000001", "10", "10.8", "3", "42.86", "30.00", "0", "0.00", "0", "0.00"};
    // With 1 + 0.14 in double arithmetic the tax amount would read 0.0700000000000001.
    QTest::newRow("new rate 14 on a net of 0.50")
        << 0 << 14 << 0.50 << 0.0 << 0.0 << 0.0
        << L{"0.07", "0.5", "0.57", "0.5", "100.00", "0.00", "0", "0.00", "0", "0.00"};
    // 10 x 2.5 is 25, so the tax amount of 15 exceeds the net.
    QTest::newRow("rate above 100")
        << 0 << 150 << 10.0 << 0.0 << 0.0 << 5.0
        << L{"15", "10", "25", "5", "100.00", "50.00", "0", "0.00", "0", "0.00"};
    // 10 - 9.54 leaves the same kind of trace in the fifteenth digit as the tax amount does, while
    // the percentage, written with two decimals, hides it.
    QTest::newRow("first discount 9.54 on a net of 10")
        << 0 << 0 << 10.0 << 9.54 << 0.0 << 7.0
        << L{"0", "10", "10", "3", "42.86", "30.00", "0.460000000000001", "4.60", "0", "0.00"};
    QTest::newRow("second discount")
        << 0 << 0 << 10.0 << 0.0 << 9.0 << 7.0
        << L{"0", "10", "10", "3", "42.86", "30.00", "0", "0.00", "1", "10.00"};
    // A discount price of 0 or below counts as no discount: amount and percentage are both 0, not
    // 10 - (-1) = 11.
    QTest::newRow("negative and null discount prices")
        << 0 << 0 << 10.0 << -1.0 << 0.0 << 7.0
        << L{"0", "10", "10", "3", "42.86", "30.00", "0", "0.00", "0", "0.00"};
    // With cost 0 there is nothing to divide the profit by, so the mark-up is set to 100 and the
    // mark-down to 0.
    QTest::newRow("cost 0") << 0 << 0 << 10.0 << 0.0 << 0.0 << 0.0
                            << L{"0", "10", "10", "10", "100.00", "0.00", "0", "0.00", "0", "0.00"};
    // A loss keeps its sign in the mark-up, -2 / 12 = -16.67 %, but gives a mark-down of 0.
    QTest::newRow("cost 12 on a net of 10")
        << 0 << 0 << 10.0 << 0.0 << 0.0 << 12.0
        << L{"0", "10", "10", "-2", "-16.67", "0.00", "0", "0.00", "0", "0.00"};
    QTest::newRow("cost equal to the net")
        << 0 << 0 << 10.0 << 0.0 << 0.0 << 10.0
        << L{"0", "10", "10", "0", "0.00", "0.00", "0", "0.00", "0", "0.00"};
    // A negative cost raises the profit above the net: 10 + 2 = 12. The mark-up is 12 / -2 = -600
    // % and the mark-down 12 / 10 = 120 %.
    QTest::newRow("negative cost")
        << 0 << 0 << 10.0 << 0.0 << 0.0 << -2.0
        << L{"0", "10", "10", "12", "-600.00", "120.00", "0", "0.00", "0", "0.00"};
    // With a net of 0 the discount amount is still worked out, 0 - 9.5 = -9.5, but its percentage
    // is 0 because the net cannot be the divisor.
    QTest::newRow("price 0 with a discount price")
        << 0 << 0 << 0.0 << 9.5 << 0.0 << 7.0
        << L{"0", "0", "0", "-7", "-100.00", "0.00", "-9.5", "0.00", "0", "0.00"};
    QTest::newRow("old rate 0 brings the price to the step")
        << 0 << 0 << 12.34 << 0.0 << 0.0 << 0.0
        << L{"0", "12.35", "12.35", "12.35", "100.00", "0.00", "0", "0.00", "0", "0.00"};
    QTest::newRow("net 12.3250 goes to the even 12.32, then 12.30")
        << 0 << 0 << 12.325 << 0.0 << 0.0 << 0.0
        << L{"0", "12.3", "12.3", "12.3", "100.00", "0.00", "0", "0.00", "0", "0.00"};
    QTest::newRow("net 12.7750 goes to the even 12.78, then 12.80")
        << 0 << 0 << 12.775 << 0.0 << 0.0 << 0.0
        << L{"0", "12.8", "12.8", "12.8", "100.00", "0.00", "0", "0.00", "0", "0.00"};
    // Equal rates do not short-cut the work: the price is still divided by 1.06 and multiplied by
    // it again.
    QTest::newRow("equal rates")
        << 6 << 6 << 10.60 << 0.0 << 0.0 << 0.0
        << L{"0.600000000000001", "10", "10.6", "10", "100.00", "0.00", "0", "0.00", "0", "0.00"};
}

void TestFigures::priceRow() {
    QFETCH(int, oldRate);
    QFETCH(int, newRate);
    QFETCH(double, price);
    QFETCH(double, discPrice1);
    QFETCH(double, discPrice2);
    QFETCH(double, cost);
    QFETCH(QByteArrayList, texts);

    const pricing::PriceRowFigures f =
        pricing::priceRowFigures({price, discPrice1, discPrice2, cost},
                                 pricing::computeFactors(oldRate, newRate), kPriceStep);
    // This order has to match the one given for the texts column, as the two lists are compared
    // position by position. Amounts use the general form and percentages two decimals.
    const QByteArrayList actual{generalForm(f.taxAmount), generalForm(f.net),
                                generalForm(f.gross),     generalForm(f.profit),
                                twoDecimals(f.markUp),    twoDecimals(f.markDown),
                                generalForm(f.discAmt1),  twoDecimals(f.discPerc1),
                                generalForm(f.discAmt2),  twoDecimals(f.discPerc2)};
    QCOMPARE(actual, texts);
}

void TestFigures::priceRowFailures_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discPrice1");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("message");

    const QString divisionByZero = QStringLiteral("Floating point division by zero");
    const QString invalid = QStringLiteral("Invalid floating point operation");
    // The profit is 0 - (-1) = 1, and the mark-down would measure that 1 against a net of 0.
    QTest::newRow("negative cost on a net of 0") << 0.0 << 0.0 << -1.0 << divisionByZero;
    QTest::newRow("negative cost on a price the step brings to 0")
        << 0.02 << 0.0 << -1.0 << divisionByZero;
    QTest::newRow("price beyond the fixed point") << 1e300 << 0.0 << 7.0 << invalid;
    // The largest multiple of 0.05 that the rounding accepts is 92233720368547.75, and this price
    // lies one hundredth above it.
    QTest::newRow("net beyond the largest step") << 92233720368547.76 << 0.0 << 7.0 << invalid;
    QTest::newRow("price not a number")
        << std::numeric_limits<double>::quiet_NaN() << 0.0 << 7.0 << invalid;
    // The amount 10 - 1e308 still fits in a double, but as a percentage of 10 it is about -1e309,
    // beyond the largest double of about 1.8e308.
    QTest::newRow("discount percentage beyond a double") << 10.0 << 1e308 << 7.0 << invalid;
}

void TestFigures::priceRowFailures() {
    QFETCH(double, price);
    QFETCH(double, discPrice1);
    QFETCH(double, cost);
    QFETCH(QString, message);
    QCOMPARE(failureOf([&] {
                 // The old rate 0 passes the price on undivided, so the value in the row is the
                 // one that meets the step rounding.
                 pricing::priceRowFigures({price, discPrice1, 0.0, cost},
                                          pricing::computeFactors(0, 6), kPriceStep);
             }),
             message);
}

void TestFigures::item_data() {
    QTest::addColumn<int>("oldRate");
    QTest::addColumn<int>("newRate");
    QTest::addColumn<double>("price");
    QTest::addColumn<QList<double>>("subPrices");
    QTest::addColumn<double>("cost");
    // The texts the item statement carries: tax amount, net, gross, mark-up, mark-down,
    // then the nine gross sub-prices.
    QTest::addColumn<QByteArrayList>("texts");
    // The nets of the sub-prices, which feed their gross prices only.
    QTest::addColumn<QByteArrayList>("subNets");

    using L = QByteArrayList;
    // Eight zeros, one fewer than the nine sub-prices, because each row that uses them puts the
    // text of its first sub-price in front.
    const L zeros{"0", "0", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("6 to 0, price 10.60 and sub-price 9.54")
        << 6 << 0 << 10.60 << QList<double>{9.54} << 7.0
        << L{"0", "10", "10", "42.86", "30.00", "9"} + zeros << L{"9"} + zeros;
    QTest::newRow("new rate 6 on a net of 10")
        << 0 << 6 << 10.0 << QList<double>{} << 7.0
        << L{"0.600000000000001", "10", "10.6", "42.86", "30.00", "0"} + zeros << L{"0"} + zeros;
    // Each sub-price is divided by 1.06, rounded to cents and then to the step. 0.03 gives 0.0283,
    // then 0.03 and 0.05, and a gross of 0.053. 0.024 gives 0.0226, then 0.02 and 0. Zero and
    // negative sub-prices give 0.
    QTest::newRow("sub-prices null, negative, brought to 0, and positive")
        << 6 << 6 << 10.60 << QList<double>{10.60, 0.0, -1.06, 0.02, 0.03, 0.024, 0.0, 0.0, 5.30}
        << 0.0
        << L{"0.600000000000001",
             "10",
             "10.6",
             "100.00",
             "0.00",
             "10.6",
             "0",
             "0",
             "0",
             "0.053",
             "0",
             "0",
             "0",
             "5.3"}
        << L{"10", "0", "0", "0", "0.05", "0", "0", "0", "5"};
    // The sub-price takes the same new factor as the price: 4 x 2.5 = 10.
    QTest::newRow("rate above 100")
        << 0 << 150 << 10.0 << QList<double>{4.0} << 12.0
        << L{"15", "10", "25", "-16.67", "0.00", "10"} + zeros << L{"4"} + zeros;
    QTest::newRow("cost 0") << 0 << 0 << 10.0 << QList<double>{} << 0.0
                            << L{"0", "10", "10", "100.00", "0.00", "0"} + zeros << L{"0"} + zeros;
    QTest::newRow("cost equal to the net")
        << 0 << 0 << 10.0 << QList<double>{} << 10.0
        << L{"0", "10", "10", "0.00", "0.00", "0"} + zeros << L{"0"} + zeros;
    QTest::newRow("net 12.7750 goes to the even 12.78, then 12.80")
        << 0 << 0 << 12.775 << QList<double>{12.775} << 0.0
        << L{"0", "12.8", "12.8", "100.00", "0.00", "12.8"} + zeros << L{"12.8"} + zeros;
}

void TestFigures::item() {
    QFETCH(int, oldRate);
    QFETCH(int, newRate);
    QFETCH(double, price);
    QFETCH(QList<double>, subPrices);
    QFETCH(double, cost);
    QFETCH(QByteArrayList, texts);
    QFETCH(QByteArrayList, subNets);

    const pricing::ItemFigures f =
        pricing::itemFigures({price, subPricesFrom(subPrices), cost},
                             pricing::computeFactors(oldRate, newRate), kPriceStep);
    // The first five texts come from the main price; the loop appends the nine gross sub-prices,
    // which makes the fourteen entries of a row.
    QByteArrayList actual{generalForm(f.taxAmount), generalForm(f.net), generalForm(f.gross),
                          twoDecimals(f.markUp), twoDecimals(f.markDown)};
    QByteArrayList actualSubNets;
    for (std::size_t k = 0; k < 9; ++k) {
        actual << generalForm(f.subGross[k]);
        actualSubNets << generalForm(f.subNets[k]);
    }
    QCOMPARE(actual, texts);
    QCOMPARE(actualSubNets, subNets);
}

void TestFigures::itemFailures_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<QList<double>>("subPrices");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("message");

    const QString divisionByZero = QStringLiteral("Floating point division by zero");
    const QString invalid = QStringLiteral("Invalid floating point operation");
    QTest::newRow("negative cost on a net of 0")
        << 0.0 << QList<double>{} << -1.0 << divisionByZero;
    QTest::newRow("price beyond the fixed point") << 1e300 << QList<double>{} << 7.0 << invalid;
    // The price itself is fine and the third sub-price is not, so one unusable sub-price makes the
    // whole item fail.
    QTest::newRow("sub-price beyond the fixed point")
        << 10.0 << QList<double>{0.0, 0.0, 1e300} << 7.0 << invalid;
    QTest::newRow("sub-price beyond the largest step")
        << 10.0 << QList<double>{92233720368547.76} << 7.0 << invalid;
}

void TestFigures::itemFailures() {
    QFETCH(double, price);
    QFETCH(QList<double>, subPrices);
    QFETCH(double, cost);
    QFETCH(QString, message);
    QCOMPARE(failureOf([&] {
                 pricing::itemFigures({price, subPricesFrom(subPrices), cost},
                                      pricing::computeFactors(0, 6), kPriceStep);
             }),
             message);
}

// Runs the slots under a QCoreApplication, so no display is needed. The include that follows
// brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order to
// link.
QTEST_GUILESS_MAIN(TestFigures)
#include "test_figures.moc"
