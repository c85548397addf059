/*
 * Checks the fixed-point money type: the conversion of an amount into a whole number of
 * ten-thousandths, and the rounding of such a count to a price step. Each test takes its rows from
 * the table built by the slot with the suffix _data. toMoney rounds to the nearest count with ties
 * to even, and RoundToValue rounds a count first to hundredths and then to the step, giving a
 * double. Values outside the range of either function must throw a Failure with one fixed message.
 */
#include "common/failure.h"
#include "pricing/money.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>

// Lets long double be a column type in addColumn and QFETCH. The declaration has to stand at
// global scope, ahead of the first use of the type in a table.
Q_DECLARE_METATYPE(long double)

using pricing::MoneyCount;

namespace {

// Doubles compared bit for bit: QCOMPARE would compare them fuzzily.
QByteArray exact(double value) {
    // Seventeen significant digits are enough to give any two different doubles different texts.
    return QByteArray::number(value, 'g', 17);
}

// 0.05 in counts of one ten-thousandth: 0.05 x 10000 = 500.
constexpr MoneyCount kPriceStep = 500;

} // namespace

// The tables with accepted input and those with refused input are kept apart, because the first
// compare a result and the second expect an exception.
class TestMoney : public QObject {
    Q_OBJECT

  private slots:
    void toMoneyRoundsToNearestTiesToEven_data();
    void toMoneyRoundsToNearestTiesToEven();
    void toMoneyRefusesWhatNoCountHolds_data();
    void toMoneyRefusesWhatNoCountHolds();

    void roundToValue_data();
    void roundToValue();
    void roundToValueFailsBeyondTheLargestStep_data();
    void roundToValueFailsBeyondTheLargestStep();
};

void TestMoney::toMoneyRoundsToNearestTiesToEven_data() {
    QTest::addColumn<long double>("value");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("tie"); // value x 10000 lies exactly halfway between two counts

    QTest::newRow("whole amount") << 10.0L << qint64{100000} << false;
    QTest::newRow("four decimals") << 12.3456L << qint64{123456} << false;
    // The double nearest to 0.05 is not exactly 0.05; the rounding to whole counts removes the
    // difference and gives 500.
    QTest::newRow("price step 0.05 as a double")
        << static_cast<long double>(0.05) << qint64{500} << false;
    // The quotient is formed in long double from two inexact doubles, so it misses 10 by a tiny
    // amount that must not reach the count.
    QTest::newRow("net 10.60 / 1.06")
        << static_cast<long double>(10.60) / 1.06 << qint64{100000} << false;
    // Ties go to the even neighbour, so 0.5 and 2.5 go down while 1.5 and 3.5 go up. Rounding
    // halves upwards would give 1 and 3 for the first two.
    QTest::newRow("tie 0.5 goes down to 0") << 0.00005L << qint64{0} << true;
    QTest::newRow("tie 1.5 goes up to 2") << 0.00015L << qint64{2} << true;
    QTest::newRow("tie 2.5 goes down to 2") << 0.00025L << qint64{2} << true;
    QTest::newRow("tie 3.5 goes up to 4") << 0.00035L << qint64{4} << true;
    QTest::newRow("tie 10000.5 goes down") << 1.00005L << qint64{10000} << true;
    QTest::newRow("negative tie -2.5 goes to -2") << -0.00025L << qint64{-2} << true;
    QTest::newRow("negative tie -1.5 goes to -2") << -0.00015L << qint64{-2} << true;
    // 0.000051 is 0.51 of a count and 0.000049 is 0.49, so the two rows enclose the tie from both
    // sides.
    QTest::newRow("just above a half") << 0.000051L << qint64{1} << false;
    QTest::newRow("just below a half") << 0.000049L << qint64{0} << false;
    // 9 x 10^18 counts is still below the 64-bit limit of about 9.22 x 10^18.
    QTest::newRow("large amount") << 9e14L << qint64{9000000000000000000} << false;
    QTest::newRow("large negative amount") << -9e14L << qint64{-9000000000000000000} << false;
}

void TestMoney::toMoneyRoundsToNearestTiesToEven() {
    QFETCH(long double, value);
    QFETCH(qint64, count);
    QFETCH(bool, tie);
    const long double scaled = value * 10000;
    // Checks the row before the function: a value meant as a tie has to lie exactly on a half once
    // scaled in long double, or the row would prove nothing about ties. It holds for negative
    // values too, since the floor of -2.5 is -3 and the distance is again 0.5.
    QCOMPARE(scaled - std::floor(scaled) == 0.5L, tie);
    QCOMPARE(pricing::toMoney(value), count);
}

void TestMoney::toMoneyRefusesWhatNoCountHolds_data() {
    QTest::addColumn<long double>("value");

    // A NaN compares false with any limit, so a range check written as two plain comparisons would
    // let it through.
    QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<long double>::infinity();
    QTest::newRow("negative infinity") << -std::numeric_limits<long double>::infinity();
    QTest::newRow("1e300") << 1e300L;
    QTest::newRow("-1e300") << -1e300L;
    QTest::newRow("1e15, ten times beyond the range") << 1e15L;
    // 2^63 is the first count above the largest 64-bit value, 2^63 - 1. It marks the edge of the
    // range, where the rows above lie far outside.
    QTest::newRow("2^63 counts") << std::ldexp(1.0L, 63) / 10000;
}

void TestMoney::toMoneyRefusesWhatNoCountHolds() {
    QFETCH(long double, value);
    try {
        pricing::toMoney(value);
        // Reached when toMoney returns normally. QFAIL then records the failure, so a missing
        // exception cannot pass unnoticed.
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), QStringLiteral("Invalid floating point operation"));
    }
}

void TestMoney::roundToValue_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<double>("result");

    // By the hundredths digit of the value.
    QTest::newRow("12.30 on the grid") << "N" << qint64{123000} << 12.30;
    // The multiples around this value are 12.30 and 12.35, with the middle at 12.325. Whole cents
    // never fall on that middle, so after the rounding to hundredths 12.31 and 12.32 go down, and
    // 12.33 goes up.
    QTest::newRow("12.31 down") << "N" << qint64{123100} << 12.30;
    QTest::newRow("12.32 down") << "N" << qint64{123200} << 12.30;
    QTest::newRow("12.33 to the half") << "N" << qint64{123300} << 12.35;
    QTest::newRow("12.35 on the grid") << "N" << qint64{123500} << 12.35;
    QTest::newRow("12.37 to the half") << "N" << qint64{123700} << 12.35;
    QTest::newRow("12.38 up") << "N" << qint64{123800} << 12.40;
    QTest::newRow("12.39 up") << "N" << qint64{123900} << 12.40;
    // The next multiple above 12.95 is 13.00, so the carry has to reach the whole part.
    QTest::newRow("12.98 carries into the whole part") << "N" << qint64{129800} << 13.00;
    QTest::newRow("9.99 carries into a new digit") << "N" << qint64{99900} << 10.00;

    // The third and fourth decimals act through the pre-rounding to hundredths only.
    QTest::newRow("12.3249") << "N" << qint64{123249} << 12.30;
    QTest::newRow("12.3250 tie to the even 12.32") << "N" << qint64{123250} << 12.30;
    // One count more than 12.3250 makes 12.33 instead of 12.32, and with it the next step, 12.35.
    QTest::newRow("12.3251") << "N" << qint64{123251} << 12.35;
    QTest::newRow("12.3350 tie to the even 12.34") << "N" << qint64{123350} << 12.35;
    QTest::newRow("12.7250 tie to the even 12.72") << "N" << qint64{127250} << 12.70;
    // 12.7749 goes to 12.77 and then 12.75, whereas one count more is a tie that goes to 12.78 and
    // then 12.80.
    QTest::newRow("12.7749") << "N" << qint64{127749} << 12.75;
    QTest::newRow("12.7750 tie to the even 12.78") << "N" << qint64{127750} << 12.80;
    QTest::newRow("0.0050 tie to zero") << "N" << qint64{50} << 0.0;
    QTest::newRow("0.0250 tie to the even 0.02") << "N" << qint64{250} << 0.0;
    // 0.0251 goes to 0.03 and so to 0.05, while the tie 0.0250 goes to 0.02 and so to 0.
    QTest::newRow("0.0251") << "N" << qint64{251} << 0.05;
    QTest::newRow("zero") << "N" << qint64{0} << 0.0;

    // Negative values mirror the positive ones.
    QTest::newRow("-12.34") << "N" << qint64{-123400} << -12.35;
    // The sign does not change the size of the result: -12.38 goes to -12.40 just as 12.38 goes to
    // 12.40.
    QTest::newRow("-12.38") << "N" << qint64{-123800} << -12.40;
    QTest::newRow("-12.32") << "N" << qint64{-123200} << -12.30;
    QTest::newRow("-0.03") << "N" << qint64{-300} << -0.05;
    QTest::newRow("-0.02 to zero") << "N" << qint64{-200} << 0.0;
    QTest::newRow("-12.3250 tie to the even -12.32") << "N" << qint64{-123250} << -12.30;
    QTest::newRow("-0.0050 tie to zero") << "N" << qint64{-50} << 0.0;

    // The lower-case letter selects the same rounding, including the way ties go.
    QTest::newRow("mode n as N") << "n" << qint64{123300} << 12.35;
    QTest::newRow("mode n tie") << "n" << qint64{123250} << 12.30;

    // This count is itself a multiple of 500 and has to come back unchanged. A value one hundredth
    // higher is refused in the failure table.
    QTest::newRow("largest accepted") << "N" << qint64{922337203685477500} << 92233720368547.75;
    QTest::newRow("largest accepted, negative")
        << "N" << qint64{-922337203685477500} << -92233720368547.75;
    // Beyond 2^53 counts the result is still the double nearest to the decimal; dividing
    // the count converted to a double by 10000 would give ...547.640625.
    QTest::newRow("large result rounded once")
        << "N" << qint64{922337203685476500} << 92233720368547.65;
}

void TestMoney::roundToValue() {
    QFETCH(QString, mode);
    QFETCH(qint64, value);
    QFETCH(double, result);
    // The exact text is needed for the large rows, where a fuzzy comparison would accept a
    // neighbouring double.
    QCOMPARE(exact(pricing::RoundToValue(mode, value, kPriceStep)), exact(result));
}

void TestMoney::roundToValueFailsBeyondTheLargestStep_data() {
    QTest::addColumn<qint64>("value");

    // The limit applies after the rounding to hundredths: .7550 is a tie that goes to the even
    // .76. That is refused even though .76 lies nearer to the step .75 than to .80.
    QTest::newRow("92,233,720,368,547.7550 pre-rounds to .76") << qint64{922337203685477550};
    QTest::newRow("92,233,720,368,547.76") << qint64{922337203685477600};
    QTest::newRow("negative beyond") << qint64{-922337203685477600};
    // The ends of the 64-bit range also put intermediate results at risk: the most negative count
    // has no positive counterpart, so negating it would overflow.
    QTest::newRow("largest count") << std::numeric_limits<qint64>::max();
    QTest::newRow("most negative count") << std::numeric_limits<qint64>::min();
}

void TestMoney::roundToValueFailsBeyondTheLargestStep() {
    QFETCH(qint64, value);
    try {
        // Mode and step are fixed here, which leaves the size of the value as the one reason to
        // fail.
        pricing::RoundToValue(QStringLiteral("N"), value, kPriceStep);
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), QStringLiteral("Invalid floating point operation"));
    }
}

// A plain console run under QCoreApplication; the meta-object code included after it belongs to
// the class above.
QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
