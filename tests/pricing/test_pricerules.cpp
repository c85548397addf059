/*
 * Checks the rules by which a new price is formed: rounding to a step or to an ending, the reading
 * and writing of those settings, and their effect on price rows and items. The tables hold decimal
 * texts, which the helpers turn into counts of ten-thousandths, rates or doubles before the call.
 * A PriceRules value combines a mode, a step, a rounding direction and an optional ending;
 * together with the factors of two rates it goes to priceRowFigures and itemFigures. Expected
 * figures are written out by hand, apart from a few checks that compare two functions with each
 * other.
 */
#include "common/failure.h"
#include "pricing/figures.h"
#include "pricing/money.h"
#include "pricing/numbertext.h"
#include "pricing/pricerules.h"
#include "pricing/rate.h"

#include <QtTest>

#include <cstdlib>

using pricing::MoneyCount;
using pricing::PriceMode;
using pricing::PriceRules;
using pricing::Rate;
using pricing::Rounding;

namespace {

// Doubles compared bit for bit: QCOMPARE would compare them fuzzily.
QByteArray exact(double value) {
    // Seventeen digits separate any two neighbouring doubles, so equal texts mean equal values.
    return QByteArray::number(value, 'g', 17);
}

// The double of a decimal text, read by the C library (not by the code under test).
double decimal(const char* text) {
    // Gives the double nearest to the decimal text, which makes it the yardstick for results that
    // must be rounded once.
    return std::strtod(text, nullptr);
}

// Goes through a double, whose small error vanishes when toMoney rounds to whole ten-thousandths:
// "3.6496" gives exactly 36496.
MoneyCount count(const char* text) {
    return pricing::toMoney(static_cast<long double>(decimal(text)));
}

// Reads a rate that the table is meant to have right. qFatal ends the whole run on a bad text, so
// a typing error in a table cannot pass for a result of the code under test.
Rate rateOf(const char* text) {
    Rate rate;
    if (pricing::readRate(QString::fromLatin1(text), &rate) != pricing::RateText::Valid)
        qFatal("not a rate: %s", text);
    return rate;
}

} // namespace

// Beyond the table-driven slots there are three plain tests, each of which states its input
// directly. The enumerations travel through the tables as int, which Qt Test can store without a
// registration of their types.
class TestPriceRules : public QObject {
    Q_OBJECT

  private slots:
    void roundToStep_data();
    void roundToStep();
    void nearestIsTodaysRoundingAtEveryCent();
    void upFailsBeyondTheLargestCount();

    void keysAndSteps_data();
    void keysAndSteps();

    void modes_data();
    void modes();
    void subPricesFollowTheMode_data();
    void subPricesFollowTheMode();

    void endings_data();
    void endings();
    void endingTexts_data();
    void endingTexts();
    void endingOnTheShelfRule();
};

void TestPriceRules::roundToStep_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QString>("result");
    // The casts back to Rounding happen in the test function, so these ints are not interpreted on
    // the way.
    const int nearest = int(Rounding::Nearest), down = int(Rounding::Down), up = int(Rounding::Up);

    // Down and Up look at all four decimals: a cent pre-rounding would lift 3.6496 to 3.65.
    QTest::newRow("down: four decimals count") << "3.6496"
                                               << "0.05" << down << "3.6";
    // Rounding to cents first would give the same 3.65 here; the row forms the set for 3.6496
    // together with its neighbours, where down gives 3.6.
    QTest::newRow("up: four decimals count") << "3.6496"
                                             << "0.05" << up << "3.65";
    // 3.6496 becomes 3.65 at whole cents and is then already a multiple of the step.
    QTest::newRow("nearest: cents first") << "3.6496"
                                          << "0.05" << nearest << "3.65";
    QTest::newRow("down: a hair above a multiple") << "3.6501"
                                                   << "0.05" << down << "3.65";
    // A single count above the multiple is enough to move up a full step, from 3.65 to 3.7.
    QTest::newRow("up: a hair above a multiple") << "3.6501"
                                                 << "0.05" << up << "3.7";
    QTest::newRow("down: exact multiple stays") << "3.65"
                                                << "0.05" << down << "3.65";
    // A value on the grid has to stay: adding a step and then cutting off would wrongly give 3.70.
    QTest::newRow("up: exact multiple stays") << "3.65"
                                              << "0.05" << up << "3.65";
    QTest::newRow("down: just below the next") << "3.6999"
                                               << "0.05" << down << "3.65";
    QTest::newRow("up: just below the next") << "3.6999"
                                             << "0.05" << up << "3.7";
    // With a step of one cent the direction still decides: 3.6499 goes down to 3.64, although the
    // nearest cent is 3.65.
    QTest::newRow("down 0.01: no cent rounding") << "3.6499"
                                                 << "0.01" << down << "3.64";
    QTest::newRow("up 0.01") << "3.6401"
                             << "0.01" << up << "3.65";
    // Nearest: whole cents with ties to even, then a halfway value goes away from zero.
    QTest::newRow("nearest 0.01: tie to even down") << "3.645"
                                                    << "0.01" << nearest << "3.64";
    // 3.655 lies between 3.65 and 3.66 and takes the even cent. Together with 3.645, which goes
    // down to 3.64, this rules out a plain rounding of halves upwards.
    QTest::newRow("nearest 0.01: tie to even up") << "3.655"
                                                  << "0.01" << nearest << "3.66";
    // Unlike the cents, the step does not send halves to the even neighbour. 3.65 is as far from
    // 3.6 as from 3.7, and an even rule would choose 3.6.
    QTest::newRow("nearest 0.10: halfway goes up") << "3.65"
                                                   << "0.10" << nearest << "3.7";
    // 3.245 becomes 3.24 at whole cents, which is below the middle of 3.2 and 3.3.
    QTest::newRow("nearest 0.10: cents tie then below half") << "3.245"
                                                             << "0.10" << nearest << "3.2";
    QTest::newRow("nearest 0.10: cents tie then halfway") << "3.255"
                                                          << "0.10" << nearest << "3.3";
    QTest::newRow("nearest 0.50: halfway") << "3.25"
                                           << "0.50" << nearest << "3.5";
    // 3.2449 becomes 3.24, one cent short of the middle 3.25, so the result is 3 and not 3.5.
    QTest::newRow("nearest 0.50: below halfway") << "3.2449"
                                                 << "0.50" << nearest << "3";
    QTest::newRow("nearest 1.00: halfway") << "2.5"
                                           << "1.00" << nearest << "3";
    QTest::newRow("nearest 100: halfway") << "150"
                                          << "100" << nearest << "200";
    QTest::newRow("down 100") << "199.99"
                              << "100" << down << "100";
    // One count above 100 already leads to 200: the size of the step does not soften the
    // direction.
    QTest::newRow("up 100") << "100.0001"
                            << "100" << up << "200";
    // Zero and below: the mirror image, directions taken from zero.
    QTest::newRow("zero down") << "0"
                               << "0.05" << down << "0";
    QTest::newRow("zero up") << "0"
                             << "0.05" << up << "0";
    QTest::newRow("zero nearest") << "0"
                                  << "0.50" << nearest << "0";
    // Down reduces the size of the number, so -3.6496 gives -3.60. A floor would give -3.65.
    QTest::newRow("negative down goes towards zero") << "-3.6496"
                                                     << "0.05" << down << "-3.6";
    // Up increases the size of the number: -3.6401 goes to -3.65, where a ceiling would give
    // -3.60.
    QTest::newRow("negative up goes away from zero") << "-3.6401"
                                                     << "0.05" << up << "-3.65";
    QTest::newRow("negative nearest halfway") << "-3.65"
                                              << "0.10" << nearest << "-3.7";
    // One count below zero is less than a step, so nothing is left of it when rounding down.
    QTest::newRow("tiny negative down is zero") << "-0.0001"
                                                << "0.05" << down << "0";
    // Large prices stay exact: the counts are whole numbers.
    QTest::newRow("1e9 down") << "999999999.9999"
                              << "0.05" << down << "999999999.95";
    // The carry crosses from nine whole digits to ten, so the result is the next round number,
    // 1000000000.
    QTest::newRow("1e9 up") << "999999999.9501"
                            << "0.05" << up << "1000000000";
    QTest::newRow("1e9 nearest") << "999999999.9749"
                                 << "0.05" << nearest << "999999999.95";
}

void TestPriceRules::roundToStep() {
    QFETCH(QString, value);
    QFETCH(QString, step);
    QFETCH(int, rounding);
    QFETCH(QString, result);
    // The expected double is read from the decimal text and compared bit for bit, so a result that
    // was rounded twice on its way to a double would show.
    QCOMPARE(exact(pricing::roundToStep(count(qPrintable(value)), count(qPrintable(step)),
                                        Rounding(rounding))),
             exact(decimal(qPrintable(result))));
}

void TestPriceRules::nearestIsTodaysRoundingAtEveryCent() {
    // Every count from -2.0000 to 2.0000 and around a large price: 0.05 to the nearest is
    // RoundToValue's result, value for value.
    const QString n = QStringLiteral("N");
    // The second base is 123456789.0000 as a count. The braces give the factor the type
    // MoneyCount, so the product is formed in that type and not in int, which it would overflow.
    for (const MoneyCount base : {MoneyCount{0}, MoneyCount{123456789} * 10000}) {
        // Steps through single counts, not cents, so the ties in the third and fourth decimals are
        // covered: 40001 values around each base.
        for (MoneyCount value = base - 20000; value <= base + 20000; ++value)
            QCOMPARE(exact(pricing::roundToStep(value, 500, Rounding::Nearest)),
                     exact(pricing::RoundToValue(n, value, 500)));
    }
}

void TestPriceRules::upFailsBeyondTheLargestCount() {
    // The next multiple of 500 above this count does not fit in the type any more, so rounding up
    // has no result to return.
    const MoneyCount largest = std::numeric_limits<MoneyCount>::max();
    // Stays empty when nothing is thrown, and the comparison after the try block then fails.
    QString message;
    try {
        pricing::roundToStep(largest, 500, Rounding::Up);
    } catch (const Failure& failure) {
        message = failure.message();
    }
    // The message is the same one that toMoney gives for an amount outside its range.
    QCOMPARE(message, QStringLiteral("Invalid floating point operation"));
    // Down never leaves the range.
    QCOMPARE(exact(pricing::roundToStep(largest, 10000, Rounding::Down)),
             exact(pricing::moneyToDouble(largest / 10000 * 10000)));
}

void TestPriceRules::keysAndSteps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("step"); // 0: refused

    QTest::newRow("0.05") << "0.05" << qint64{500};
    // Both limits are included: 100 counts at the lower end and 1000000 at the upper, with 100.01
    // refused further down.
    QTest::newRow("0.01, the smallest") << "0.01" << qint64{100};
    QTest::newRow("100, the largest") << "100" << qint64{1000000};
    QTest::newRow("0.5") << "0.5" << qint64{5000};
    // Blanks around the text are accepted, and the two zeros after the point do not change the
    // value.
    QTest::newRow("1.00 with blanks") << " 1.00 " << qint64{10000};
    QTest::newRow("0") << "0" << qint64{0};
    QTest::newRow("100.01") << "100.01" << qint64{0};
    // 0.005 is refused for its third decimal and also lies below the smallest step.
    QTest::newRow("three decimals") << "0.005" << qint64{0};
    // The decimal separator is the point; a comma makes the text invalid instead of being read as
    // a separator.
    QTest::newRow("comma") << "0,05" << qint64{0};
    QTest::newRow("negative") << "-0.05" << qint64{0};
    QTest::newRow("empty") << "" << qint64{0};
}

void TestPriceRules::keysAndSteps() {
    QFETCH(QString, text);
    QFETCH(qint64, step);
    const std::optional<MoneyCount> read = pricing::stepFromText(text);
    // 0 can stand for a refusal because 0 itself is not an accepted step, so the two cannot be
    // confused.
    QCOMPARE(read.value_or(0), step);
    // Writing an accepted step and reading it back must return the same count, which ties stepText
    // to the rules of stepFromText.
    if (read)
        QCOMPARE(pricing::stepFromText(pricing::stepText(*read)).value_or(0), step);
    // The keys read back whatever their case.
    QCOMPARE(pricing::modeFromKey(QStringLiteral(" shelf ")), PriceMode::Shelf);
    // These key checks do not depend on the row and simply run again with each one. Unknown and
    // empty keys give an empty optional, not a default mode or direction.
    QCOMPARE(pricing::roundingFromKey(QStringLiteral("Down")), Rounding::Down);
    QVERIFY(!pricing::modeFromKey(QStringLiteral("GROSS")));
    QVERIFY(!pricing::roundingFromKey(QString()));
}

namespace {

// Builds rules without an ending; the test of the endings sets that member itself afterwards.
PriceRules rules(PriceMode mode, const char* step, Rounding rounding) {
    return {mode, count(step), rounding, std::nullopt};
}

} // namespace

void TestPriceRules::modes_data() {
    QTest::addColumn<QByteArray>("price");
    QTest::addColumn<QByteArray>("oldRate");
    QTest::addColumn<QByteArray>("newRate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QByteArray>("net");
    QTest::addColumn<QByteArray>("gross");
    QTest::addColumn<QByteArray>("tax");
    // Modes and directions are stored as int and cast back by the test.
    const int net = int(PriceMode::Net), shelf = int(PriceMode::Shelf), keep = int(PriceMode::Keep);
    const int nearest = int(Rounding::Nearest), down = int(Rounding::Down), up = int(Rounding::Up);

    // Worked out by hand from the definitions: money() to four decimals with ties to even, the
    // step rounding, then the net or the shelf price from the other.
    QTest::newRow("net: the new tax lands off the step")
        << QByteArray("3.85") << QByteArray("6") << QByteArray("10") << net << QByteArray("0.05")
        << nearest << QByteArray("3.65") << QByteArray("4.015") << QByteArray("0.365");
    // 3.85 x 1.10 / 1.06 is 3.9953, which the step brings to 4.00. The net is then worked back as
    // 4 / 1.10 = 3.6364, and the tax is the remaining 0.3636.
    QTest::newRow("shelf: 3.85 at 6 % to 10 % is 4.00")
        << QByteArray("3.85") << QByteArray("6") << QByteArray("10") << shelf << QByteArray("0.05")
        << nearest << QByteArray("3.6364") << QByteArray("4") << QByteArray("0.3636");
    // 3.85 / 1.06 is 3.6321. Rounding down gives 3.60, and at a new rate of 0 % the net equals the
    // shelf price.
    QTest::newRow("shelf down: 6 % to 0 % never above price / 1.06")
        << QByteArray("3.85") << QByteArray("6") << QByteArray("0") << shelf << QByteArray("0.05")
        << down << QByteArray("3.6") << QByteArray("3.6") << QByteArray("0");
    // The price stays at 10 and the net alone moves: 10 / 1.081 = 9.2507. The step and the
    // direction have no effect in this mode.
    QTest::newRow("keep: 7.7 % to 8.1 %")
        << QByteArray("10") << QByteArray("7.7") << QByteArray("8.1") << keep << QByteArray("0.05")
        << nearest << QByteArray("9.2507") << QByteArray("10") << QByteArray("0.7493");
    // 12.34 x 1.255 / 1.24 is 12.4893, which goes up to 12.50. The net is 12.50 / 1.255 = 9.9602.
    QTest::newRow("shelf up 0.10: 24 % to 25.5 %")
        << QByteArray("12.34") << QByteArray("24") << QByteArray("25.5") << shelf
        << QByteArray("0.10") << up << QByteArray("9.9602") << QByteArray("12.5")
        << QByteArray("2.5398");
    // Here the net is rounded: 12.34 / 1.24 = 9.9516 goes down to 9.50, and 9.50 x 1.255 = 11.9225
    // is left as it is, off the step.
    QTest::newRow("net down 0.50: 24 % to 25.5 %")
        << QByteArray("12.34") << QByteArray("24") << QByteArray("25.5") << net
        << QByteArray("0.50") << down << QByteArray("9.5") << QByteArray("11.9225")
        << QByteArray("2.4225");
    // 9.99 x 1.135 / 1.1625 is 9.7537, and the nearest whole unit is 10. The net is 10 / 1.135 =
    // 8.8106.
    QTest::newRow("shelf 1.00: 16.25 % to 13.5 %")
        << QByteArray("9.99") << QByteArray("16.25") << QByteArray("13.5") << shelf
        << QByteArray("1.00") << nearest << QByteArray("8.8106") << QByteArray("10")
        << QByteArray("1.1894");
    // 1000000000 x 1.165 / 1.081 is 1077705827.937, cut down to .90. The net still has to be right
    // in its fourth decimal at this size.
    QTest::newRow("shelf down, a 1e9 price")
        << QByteArray("1000000000") << QByteArray("8.1") << QByteArray("16.5") << shelf
        << QByteArray("0.05") << down << QByteArray("925069380.1717") << QByteArray("1077705827.9")
        << QByteArray("152636447.7283");
    // -5.55 x 1.10 / 1.06 is -5.7594. Up means away from zero, so the result is -5.80 and not
    // -5.75.
    QTest::newRow("shelf up, a negative price goes away from zero")
        << QByteArray("-5.55") << QByteArray("6") << QByteArray("10") << shelf << QByteArray("0.05")
        << up << QByteArray("-5.2727") << QByteArray("-5.8") << QByteArray("-0.5273");
    // With a price of 0 nothing may be divided by it; net, gross and tax all come out as 0.
    QTest::newRow("keep: zero stays zero")
        << QByteArray("0") << QByteArray("6") << QByteArray("8.1") << keep << QByteArray("0.05")
        << nearest << QByteArray("0") << QByteArray("0") << QByteArray("0");
    // 10.81 / 1.081 is 10 exactly, but the factors are not exact in binary. Rounding to four
    // decimals before the step keeps a trace above 10 from being lifted to 10.01.
    QTest::newRow("net up 0.01: 8.1 % to 7.7 %")
        << QByteArray("10.81") << QByteArray("8.1") << QByteArray("7.7") << net
        << QByteArray("0.01") << up << QByteArray("10") << QByteArray("10.77")
        << QByteArray("0.77");
}

void TestPriceRules::modes() {
    QFETCH(QByteArray, price);
    QFETCH(QByteArray, oldRate);
    QFETCH(QByteArray, newRate);
    QFETCH(int, mode);
    QFETCH(QByteArray, step);
    QFETCH(int, rounding);
    QFETCH(QByteArray, net);
    QFETCH(QByteArray, gross);
    QFETCH(QByteArray, tax);

    // The rates pass through the reader of rate texts, so fractional rates such as 7.7 are covered
    // along with whole ones.
    const pricing::RunFactors factors =
        pricing::computeFactors(rateOf(oldRate.constData()), rateOf(newRate.constData()));
    const PriceRules priceRules = rules(PriceMode(mode), step.constData(), Rounding(rounding));

    pricing::PriceRowInput row;
    row.price = decimal(price.constData());
    // A cost other than 0 makes the profit depend on the net; with 1 it has to be the net less 1,
    // as checked below.
    row.cost = 1;
    const pricing::PriceRowFigures f = pricing::priceRowFigures(row, factors, priceRules);
    // Compared in the general form, whose fifteen digits absorb the last bits of the doubles and
    // can be set against the hand figures directly.
    QCOMPARE(pricing::generalForm(f.net), net);
    QCOMPARE(pricing::generalForm(f.gross), gross);
    // The tax amount is the difference of the two stored doubles (0.365000000000001 for
    // 4.015 - 3.65), which is the hand figure to within a double's precision.
    QVERIFY(f.taxAmount == static_cast<long double>(f.gross) - f.net);
    // QCOMPARE on doubles is wanted here for its tolerance: the difference of the two stored
    // doubles misses the hand figure in its last digits, so a bit-for-bit comparison would fail.
    QCOMPARE(static_cast<double>(f.taxAmount), decimal(tax));
    // The other figures follow the net as they always did.
    QCOMPARE(exact(f.profit), exact(static_cast<double>(static_cast<long double>(f.net) - 1)));

    // A Varnel 8 item with that price works out the same price figures.
    pricing::ItemInput item;
    item.price = row.price;
    // Uses the same factors and rules as the price row, so a change made to the price rule of one
    // function alone shows up here. Both results come from the code under test, hence the exact
    // comparison.
    const pricing::ItemFigures i = pricing::itemFigures(item, factors, priceRules);
    QCOMPARE(exact(i.net), exact(f.net));
    QCOMPARE(exact(i.gross), exact(f.gross));
    // In the keep mode the gross must be the input unchanged, not a value that was taken to counts
    // and back.
    if (PriceMode(mode) == PriceMode::Keep)
        QCOMPARE(exact(f.gross), exact(row.price)); // the price's own double
}

void TestPriceRules::subPricesFollowTheMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QList<double>>("subPrices");
    QTest::addColumn<QList<double>>("subGross");
    // The sub-prices are rounded in the same direction as the main price, so the shelf mode
    // appears with two directions.
    const int net = int(PriceMode::Net), shelf = int(PriceMode::Shelf), keep = int(PriceMode::Keep);
    const int nearest = int(Rounding::Nearest), down = int(Rounding::Down);

    // 6 % to 10 %: 3.85 is 4.015 by the net and 4.00 by the shelf price; 0.02 goes to 0 at the
    // step by the net (0.0189 -> 0.00) and, rounding down, by the shelf price too; negative
    // and zero sub-prices are written as 0 unless they are kept.
    QTest::newRow("net") << net << nearest << QList<double>{3.85, 0.02, -1.5, 0}
                         << QList<double>{4.015, 0, 0, 0};
    // 0.04 x 1.10 / 1.06 is 0.0415. At whole cents that is 0.04, which is nearer to 0.05 than to
    // 0.
    QTest::newRow("shelf") << shelf << nearest << QList<double>{3.85, 0.04, -1.5, 0}
                           << QList<double>{4, 0.05, 0, 0};
    // 3.9953 goes down to 3.95 and 0.0415 goes down to 0, where the nearest direction gave 4.00
    // and 0.05.
    QTest::newRow("shelf down") << shelf << down << QList<double>{3.85, 0.04, -1.5, 0}
                                << QList<double>{3.95, 0, 0, 0};
    // The negative sub-price survives in this mode alone, because here nothing is recalculated.
    QTest::newRow("keep") << keep << nearest << QList<double>{3.85, 0.02, -1.5, 0}
                          << QList<double>{3.85, 0.02, -1.5, 0};
}

void TestPriceRules::subPricesFollowTheMode() {
    QFETCH(int, mode);
    QFETCH(int, rounding);
    QFETCH(QList<double>, subPrices);
    QFETCH(QList<double>, subGross);

    pricing::ItemInput item;
    item.price = 10;
    // The rows fill the first four sub-prices, and the same positions are compared after the call.
    for (int k = 0; k < subPrices.size(); ++k)
        item.subPrices[k] = subPrices[k];
    const pricing::ItemFigures f = pricing::itemFigures(
        item, pricing::computeFactors(6, 10), rules(PriceMode(mode), "0.05", Rounding(rounding)));
    // Both sides go through the general form: 3.65 x 1.10 may differ from the double nearest to
    // 4.015 in its last bit, which fifteen digits do not show.
    for (int k = 0; k < subGross.size(); ++k)
        QCOMPARE(pricing::generalForm(f.subGross[k]), pricing::generalForm(subGross[k]));
}

void TestPriceRules::endings_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("nearest");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("up");

    // By hand: the ending plus whole units of (value - ending); below 1.00 the 0.05 step.
    QTest::newRow("10.73 to .99") << "10.73"
                                  << "0.99"
                                  << "10.99"
                                  << "9.99"
                                  << "10.99";
    // 10.99 - 0.99 is exactly 10 units, so the three directions agree and the value stays.
    QTest::newRow("x.99 itself stays") << "10.99"
                                       << "0.99"
                                       << "10.99"
                                       << "10.99"
                                       << "10.99";
    // One count above the ending leaves nearest and down at 10.99 but sends up a whole unit
    // further, to 11.99.
    QTest::newRow("a hair above x.99") << "10.9901"
                                       << "0.99"
                                       << "10.99"
                                       << "10.99"
                                       << "11.99";
    // One count below, down falls back a whole unit to 9.99, while the nearest ending is still
    // 10.99.
    QTest::newRow("a hair below x.99") << "10.9899"
                                       << "0.99"
                                       << "10.99"
                                       << "9.99"
                                       << "10.99";
    // Exactly halfway between two endings: up, as the step's halves go.
    QTest::newRow("exact half between 9.99 and 10.99") << "10.49"
                                                       << "0.99"
                                                       << "10.99"
                                                       << "9.99"
                                                       << "10.99";
    // 10.4849 becomes 10.48 at whole cents, and 10.48 - 0.99 = 9.49 units is below the half.
    QTest::newRow("just below the half") << "10.4849"
                                         << "0.99"
                                         << "9.99"
                                         << "9.99"
                                         << "10.99";
    // To the nearest looks at whole cents first (ties to even), as the step does.
    QTest::newRow("cents first lift 10.4899 to the half") << "10.4899"
                                                          << "0.99"
                                                          << "10.99"
                                                          << "9.99"
                                                          << "10.99";
    // 10.485 is a tie between two cents and takes the even 10.48, one cent short of the middle at
    // 10.49.
    QTest::newRow("a cent tie to even stays below the half") << "10.485"
                                                             << "0.99"
                                                             << "9.99"
                                                             << "9.99"
                                                             << "10.99";
    // 4.02 - 0.95 is 3.07 units: 3 units give 3.95, and rounding up gives 4.95.
    QTest::newRow(".95") << "4.02"
                         << "0.95"
                         << "3.95"
                         << "3.95"
                         << "4.95";
    // 4.40 - 0.90 is exactly 3.5 units, and the half goes up to 4.90.
    QTest::newRow(".90, half") << "4.40"
                               << "0.90"
                               << "4.9"
                               << "3.9"
                               << "4.9";
    // An ending of 0 is a real ending and not the absence of one: the price goes to whole units,
    // and 12.50 as a half goes to 13.
    QTest::newRow(".00: whole units") << "12.50"
                                      << "0.00"
                                      << "13"
                                      << "12"
                                      << "13";
    // 1.00 and just above: the ending below 1.00 is reachable down.
    QTest::newRow("1.00 exactly") << "1.00"
                                  << "0.99"
                                  << "0.99"
                                  << "0.99"
                                  << "1.99";
    // 1.50 - 0.99 is 0.51 of a unit, just past the half, so the nearest ending is 1.99.
    QTest::newRow("1.50") << "1.50"
                          << "0.99"
                          << "1.99"
                          << "0.99"
                          << "1.99";
    // Below 1.00 the step applies as without an ending.
    QTest::newRow("below 1.00") << "0.9999"
                                << "0.99"
                                << "1"
                                << "0.95"
                                << "1";
    // With the step of 0.05, 0.42 lies between 0.40 and 0.45; the ending would have forced it up
    // to 0.99.
    QTest::newRow("0.42") << "0.42"
                          << "0.99"
                          << "0.4"
                          << "0.4"
                          << "0.45";
    // Zero is below 1.00 and already a multiple of the step, so a price of 0 does not become 0.99.
    QTest::newRow("zero") << "0"
                          << "0.99"
                          << "0"
                          << "0"
                          << "0";
    // Negative values also count as below 1.00 and follow the step, with the directions taken from
    // zero: down gives -3.60 and up -3.65.
    QTest::newRow("negative") << "-3.6401"
                              << "0.99"
                              << "-3.65"
                              << "-3.6"
                              << "-3.65";
    // 999999999.5 - 0.95 is 999999998.55 units, which is nearer to 999999999 and so gives
    // 999999999.95.
    QTest::newRow("a large price") << "999999999.5"
                                   << "0.95"
                                   << "999999999.95"
                                   << "999999998.95"
                                   << "999999999.95";
}

void TestPriceRules::endings() {
    QFETCH(QString, value);
    QFETCH(QString, ending);
    const MoneyCount money = count(qPrintable(value));
    const MoneyCount end = count(qPrintable(ending));
    // Counts along with the column names in the loop. The cast below relies on Nearest, Down and
    // Up having the values 0, 1 and 2, so the names have to stay in the order of the enumeration.
    int direction = 0;
    for (const char* column : {"nearest", "down", "up"}) {
        // QFETCH takes a column name fixed in the source, so the loop asks for the data by a name
        // held in a variable. The type id has to be that of the declared column, as the returned
        // pointer is untyped.
        const QString expected =
            *static_cast<QString*>(QTest::qData(column, qMetaTypeId<QString>()));
        QCOMPARE(exact(pricing::roundToEnding(money, end, 500, Rounding(direction++))),
                 exact(decimal(qPrintable(expected))));
    }
}

void TestPriceRules::endingTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("ending"); // -1: none

    // An empty text is valid and means that no ending is wanted, unlike the step, where an empty
    // text is refused.
    QTest::newRow("empty: none") << "" << true << qint64{-1};
    QTest::newRow("blanks: none") << "  " << true << qint64{-1};
    QTest::newRow("0.99") << "0.99" << true << qint64{9900};
    // A single decimal means tenths: 0.9 is 9000 counts, not 0.09.
    QTest::newRow("0.9") << " 0.9 " << true << qint64{9000};
    // The count 0 is a proper ending, which is why this table marks the absence of one with -1.
    QTest::newRow("0") << "0" << true << qint64{0};
    // An ending has to be below one whole unit, so 1.00 is the first value refused.
    QTest::newRow("1.00") << "1.00" << false << qint64{-1};
    QTest::newRow("three decimals") << "0.995" << false << qint64{-1};
    QTest::newRow("comma") << "0,99" << false << qint64{-1};
    QTest::newRow("negative") << "-0.01" << false << qint64{-1};
    QTest::newRow("letters") << "x.99" << false << qint64{-1};
}

void TestPriceRules::endingTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, ending);
    // Starts with a value that no row expects. If readEnding accepted a blank text without
    // clearing the optional, -7 would remain and the comparison with -1 would fail.
    std::optional<MoneyCount> read = MoneyCount{-7};
    QCOMPARE(pricing::readEnding(text, &read), valid);
    // A refused text is judged by the return value alone; the content of the optional is not
    // examined.
    if (!valid)
        return;
    QCOMPARE(read.value_or(-1), ending);
    // Ties the text of an ending to that of a step with the same count, so both settings are
    // written alike.
    if (read)
        QCOMPARE(pricing::endingText(*read), pricing::stepText(*read));
}

// The new shelf price and every sub-price take the ending; the net is worked back from it.
void TestPriceRules::endingOnTheShelfRule() {
    // The step stays in force next to the ending, because prices under 1.00 fall back on it.
    PriceRules shelf = rules(PriceMode::Shelf, "0.05", Rounding::Nearest);
    shelf.ending = 9900;
    // 6 % to 10 %: 10.34 is 10.7302 exact; 0.50 is 0.5189, below 1.00: the step.
    pricing::ItemInput item;
    // 10.73 at whole cents is 9.74 units above 0.99, so the nearest ending is 10.99.
    item.price = 10.34;
    item.subPrices[0] = 0.5;
    // 26.36 - 0.99 is 25.37 units, which rounds to 25 and gives 25.99.
    item.subPrices[1] = 25.40; // 26.3585 exact
    const pricing::ItemFigures f =
        pricing::itemFigures(item, pricing::computeFactors(6, 10), shelf);
    QCOMPARE(pricing::generalForm(f.gross), QByteArray("10.99"));
    // The net comes from the shelf price after the ending is applied: 10.99 / 1.10 = 9.9909.
    // Dividing the unrounded 10.7302 would give 9.7547.
    QCOMPARE(pricing::generalForm(f.net), QByteArray("9.9909"));
    // 0.5189 becomes 0.52 and then 0.50 at the step, so one item can hold prices with the ending
    // and prices without it.
    QCOMPARE(pricing::generalForm(f.subGross[0]), QByteArray("0.5"));
    QCOMPARE(pricing::generalForm(f.subGross[1]), QByteArray("25.99"));
    // The price row has to reach the same shelf price as the item, through its own function.
    pricing::PriceRowInput row;
    row.price = 10.34;
    QCOMPARE(pricing::generalForm(
                 pricing::priceRowFigures(row, pricing::computeFactors(6, 10), shelf).gross),
             QByteArray("10.99"));
    // The description names the ending, the direction and the step used below 1.00, so a change to
    // any of these settings has to show in the text.
    QCOMPARE(pricing::describeRules(shelf),
             QStringLiteral("shelf price ending in 0.99, to the nearest (under 1.00: to the "
                            "0.05 step)"));
}

// Runs as a console program; the include of the .moc file has to come after the class it
// describes.
QTEST_GUILESS_MAIN(TestPriceRules)
#include "test_pricerules.moc"
