/*
 * Checks the functions that write numbers and strings as text: whole numbers, a general form with
 * up to fifteen significant digits, a form with two decimals, and strings in single quotes. Each
 * test fetches an input and its expected bytes from its own table and compares them exactly, so
 * signs, trailing zeros and the shape of the exponent all count. The general form and the
 * two-decimal form both work from an expansion of the value to eighteen significant digits, and
 * several rows exist to show the effect of that first rounding.
 */
#include "pricing/numbertext.h"

#include <QtTest>

#include <cstdint>
#include <limits>

// Makes long double usable as a table column; without it addColumn and QFETCH do not compile for
// this type.
Q_DECLARE_METATYPE(long double)

class TestNumberText : public QObject {
    Q_OBJECT

  private slots:
    void plainInteger_data();
    void plainInteger();
    void generalForm_data();
    void generalForm();
    void twoDecimals_data();
    void twoDecimals();
    void quoted_data();
    void quoted();
};

void TestNumberText::plainInteger_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("rate 6") << qint64{6} << QByteArray("6");
    QTest::newRow("zero") << qint64{0} << QByteArray("0");
    QTest::newRow("negative") << qint64{-2} << QByteArray("-2");
    // The most negative value has no positive counterpart in 64 bits, so writing it by negating it
    // first would overflow.
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << QByteArray("-9223372036854775808");
}

void TestNumberText::plainInteger() {
    QFETCH(qint64, value);
    QFETCH(QByteArray, text);
    QCOMPARE(pricing::plainInteger(value), text);
}

void TestNumberText::generalForm_data() {
    QTest::addColumn<long double>("value");
    QTest::addColumn<QByteArray>("text");

    // Held in doubles on purpose: rounding 10.8 to a double puts it about 7e-16 above the decimal
    // value, and the difference row below depends on that error.
    const double grossAtEight = 10.8;
    const double net = 10.0;

    QTest::newRow("ten") << 10.0L << QByteArray("10");
    QTest::newRow("half") << 0.5L << QByteArray("0.5");
    QTest::newRow("gross 10.8 stored as a double")
        << static_cast<long double>(grossAtEight) << QByteArray("10.8");
    // The subtraction takes place in long double and keeps the error of the stored 10.8:
    // 0.80000000000000071 rounds to 0.800000000000001 at fifteen digits.
    QTest::newRow("difference of two stored doubles")
        << static_cast<long double>(grossAtEight) - net << QByteArray("0.800000000000001");
    QTest::newRow("tax fraction 0.06") << static_cast<long double>(0.06) << QByteArray("0.06");
    QTest::newRow("tax fraction 0.1") << static_cast<long double>(0.1) << QByteArray("0.1");
    QTest::newRow("negative") << -2.0L << QByteArray("-2");
    QTest::newRow("negative fraction") << -9.5L << QByteArray("-9.5");
    QTest::newRow("zero") << 0.0L << QByteArray("0");
    // The sign of a negative zero is dropped.
    QTest::newRow("negative zero") << -0.0L << QByteArray("0");
    // The sum is slightly above 0.3 as a double, but the excess lies beyond the fifteenth digit
    // and disappears.
    QTest::newRow("0.1 + 0.2 in doubles")
        << static_cast<long double>(0.1 + 0.2) << QByteArray("0.3");
    QTest::newRow("a third") << static_cast<long double>(1.0 / 3)
                             << QByteArray("0.333333333333333");
    QTest::newRow("many whole digits") << 123456789.125L << QByteArray("123456789.125");
    // Trailing zeros are cut after the decimal point, not in the whole part, so this number keeps
    // all fifteen digits.
    QTest::newRow("trailing zeros of a whole number") << 1e14L << QByteArray("100000000000000");

    // Fixed notation from 0.0001 up to below 10^15, judged on the rounded digits.
    QTest::newRow("0.0001 is fixed") << static_cast<long double>(0.0001) << QByteArray("0.0001");
    // Just below the limit the notation changes; the exponent is written without a plus sign or
    // padding zeros.
    QTest::newRow("below 0.0001") << static_cast<long double>(0.00009999) << QByteArray("9.999E-5");
    QTest::newRow("5E-5") << static_cast<long double>(0.00005) << QByteArray("5E-5");
    QTest::newRow("negative small") << static_cast<long double>(-1.5e-7) << QByteArray("-1.5E-7");
    QTest::newRow("1.5E20") << static_cast<long double>(1.5e20) << QByteArray("1.5E20");
    QTest::newRow("largest fixed") << 999999999999999.0L << QByteArray("999999999999999");
    QTest::newRow("10^15") << 1e15L << QByteArray("1E15");
    // The value itself lies below 10^15, but at fifteen digits it rounds up to 10^15. The choice
    // of notation therefore has to come after the rounding.
    QTest::newRow("rounds up across 10^15")
        << static_cast<long double>(999999999999999.875) << QByteArray("1E15");
    QTest::newRow("rounds to fifteen digits in exponent form")
        << 123456789012345678.0L << QByteArray("1.23456789012346E17");

    // Rounded to 18 digits first: ...4549|99 becomes ...455000, which then rounds up. Rounding
    // the binary value straight to 15 digits would give ...345.
    QTest::newRow("eighteen digits, then fifteen")
        << 1.234567890123454999L << QByteArray("1.23456789012346");
    // This value has exactly eighteen digits, so the first rounding changes nothing; the remaining
    // ...499 is below the half and goes down.
    QTest::newRow("below the eighteen-digit half")
        << 1.23456789012345499L << QByteArray("1.23456789012345");
    // All the digits are nines, so rounding carries through the whole number and the result has
    // one more digit before the point.
    QTest::newRow("carry into a new digit") << 9.99999999999999999L << QByteArray("10");
    QTest::newRow("carry into a new digit, negative") << -0.999999999999999999L << QByteArray("-1");
}

void TestNumberText::generalForm() {
    QFETCH(long double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(pricing::generalForm(value), text);
}

void TestNumberText::twoDecimals_data() {
    QTest::addColumn<long double>("value");
    QTest::addColumn<QByteArray>("text");

    // Stored as doubles and widened before the division, so that the quotient is formed in long
    // double.
    const double profit = -2;
    const double cost = 12;

    // 3 / 7 is 42.857 %, which gives 42.86.
    QTest::newRow("mark-up 42.857...")
        << static_cast<long double>(3.0) / 7 * 100 << QByteArray("42.86");
    QTest::newRow("zero") << 0.0L << QByteArray("0.00");
    QTest::newRow("negative -16.666...")
        << static_cast<long double>(profit) / cost * 100 << QByteArray("-16.67");
    QTest::newRow("hundred") << 100.0L << QByteArray("100.00");
    // Halves go away from zero here, unlike the ties to even of the money counts: 0.125 gives
    // 0.13, where ties to even would give 0.12. The value is exact in binary, so this is a true
    // half.
    QTest::newRow("half away from zero") << 0.125L << QByteArray("0.13");
    QTest::newRow("half away from zero, negative") << -0.125L << QByteArray("-0.13");
    QTest::newRow("below a half") << 0.124L << QByteArray("0.12");
    // The double nearest to 0.005 lies a trace above it, and at eighteen digits it is exactly the
    // half, so it goes up to 0.01.
    QTest::newRow("half a hundredth") << static_cast<long double>(0.005) << QByteArray("0.01");
    QTest::newRow("a twentieth of a hundredth")
        << static_cast<long double>(0.0005) << QByteArray("0.00");
    // The carry runs through both decimals and the whole part and adds a digit.
    QTest::newRow("carries into the whole part") << 99.995L << QByteArray("100.00");
    QTest::newRow("many whole digits") << 1234567.891L << QByteArray("1234567.89");
    // The whole part alone has twenty-one digits, more than the expansion holds; the places after
    // the eighteenth are written as zeros.
    QTest::newRow("beyond eighteen digits") << 1e20L << QByteArray("100000000000000000000.00");
    // The 18-digit expansion 1.00500000000000000 is a half; the binary value lies below it.
    QTest::newRow("half in the eighteen digits") << 1.004999999999999999L << QByteArray("1.01");
    // The double reads 1.00499999999999989 at eighteen digits. The gap to the half is large enough
    // to survive the first rounding, so the result goes down, in contrast to the row above.
    QTest::newRow("double 1.005 lies below the half")
        << static_cast<long double>(1.005) << QByteArray("1.00");
    // The sign has to be decided on the rounded digits, otherwise the text would be -0.00.
    QTest::newRow("negative rounding to zero has no sign") << -0.001L << QByteArray("0.00");
    QTest::newRow("tiny negative") << -1e-30L << QByteArray("0.00");
    QTest::newRow("negative zero") << -0.0L << QByteArray("0.00");
}

void TestNumberText::twoDecimals() {
    QFETCH(long double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(pricing::twoDecimals(value), text);
}

void TestNumberText::quoted_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("tax code") << QByteArray("SR") << QByteArray("'SR'");
    QTest::newRow("embedded quote doubled") << QByteArray("O'Brien") << QByteArray("'O''Brien'");
    // Each of the two quotes is doubled to make four, and the enclosing pair brings the total to
    // six.
    QTest::newRow("only quotes") << QByteArray("''") << QByteArray("''''''");
    // Empty input still gives the enclosing pair, not an empty text.
    QTest::newRow("empty") << QByteArray() << QByteArray("''");
}

void TestNumberText::quoted() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, result);
    QCOMPARE(pricing::quoted(text), result);
}

// Needs no window system; the .moc include after it completes the class for the linker.
QTEST_GUILESS_MAIN(TestNumberText)
#include "test_numbertext.moc"
