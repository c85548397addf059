// Rates with two decimals: read from their text, compared with what the database stores, and
// turned into the nearest doubles of their factors.
#include "pricing/figures.h"
#include "pricing/numbertext.h"
#include "pricing/rate.h"

#include <QtTest>

#include <cstdlib>

using pricing::Rate;

namespace {

// Seventeen significant digits tell any two different doubles apart, so comparing these texts is
// an exact comparison. QCOMPARE on the doubles themselves tolerates a small relative difference
// and would accept a neighbouring value. The nearest double of 1.14, for example, comes out as
// 1.1399999999999999.
QByteArray exact(double value) {
    return QByteArray::number(value, 'g', 17);
}

double decimal(const char* text) {
    return std::strtod(text, nullptr);
}

// For rates a test row takes for granted. A text that readRate refuses ends the whole test program
// through qFatal, since a function that returns a value can't use QCOMPARE, which returns without
// one on failure.
Rate rateOf(const char* text) {
    Rate rate;
    if (pricing::readRate(QString::fromLatin1(text), &rate) != pricing::RateText::Valid)
        qFatal("not a rate: %s", text);
    return rate;
}

} // namespace

// QTest runs each private slot as a test and takes its rows from the slot of the same name ending
// in _data, so the two names must change together.
class TestRate : public QObject {
    Q_OBJECT

  private slots:
    void readRate_data();
    void readRate();
    void storedRateIs_data();
    void storedRateIs();
    void factorsAreTheNearestDoubles_data();
    void factorsAreTheNearestDoubles();
};

void TestRate::readRate_data() {
    QTest::addColumn<QString>("text");
    // The verdict travels as an int, which QTest can store and print without further declarations.
    QTest::addColumn<int>("verdict");
    // Looked at only in the rows expected to be valid; the 0 in the others is a filler.
    QTest::addColumn<qint64>("hundredths");
    const int valid = int(pricing::RateText::Valid);
    const int notNumber = int(pricing::RateText::NotANumber);
    const int tooLarge = int(pricing::RateText::TooLarge);

    QTest::newRow("8.1") << "8.1" << valid << qint64{810};
    QTest::newRow("25.5") << "25.5" << valid << qint64{2550};
    QTest::newRow("16.25") << "16.25" << valid << qint64{1625};
    QTest::newRow("06") << "06" << valid << qint64{600};
    QTest::newRow("7.70") << "7.70" << valid << qint64{770};
    QTest::newRow("0") << "0" << valid << qint64{0};
    // The upper limit itself is still a rate; the row 1000.01, one hundredth more, is the first
    // one refused.
    QTest::newRow("1000") << "1000" << valid << qint64{100000};
    QTest::newRow("leading zeros then 1000") << "0001000.00" << valid << qint64{100000};
    QTest::newRow("comma") << "6,5" << notNumber << qint64{0};
    QTest::newRow("three decimals") << "6.555" << notNumber << qint64{0};
    QTest::newRow("minus") << "-6" << notNumber << qint64{0};
    QTest::newRow("plus") << "+6" << notNumber << qint64{0};
    QTest::newRow("percent") << "6%" << notNumber << qint64{0};
    QTest::newRow("blank inside") << "1 0" << notNumber << qint64{0};
    QTest::newRow("point alone") << "." << notNumber << qint64{0};
    QTest::newRow("no digit after the point") << "6." << notNumber << qint64{0};
    QTest::newRow("no digit before the point") << ".5" << notNumber << qint64{0};
    QTest::newRow("letters") << "abc" << notNumber << qint64{0};
    QTest::newRow("two points") << "1.2.3" << notNumber << qint64{0};
    // A digit to Unicode, and so to QChar::isDigit, but not one of the ASCII digits 0 to 9 that a
    // rate is made of.
    QTest::newRow("arabic digit") << QString(QChar(0x0666)) << notNumber << qint64{0};
    QTest::newRow("1000.01") << "1000.01" << tooLarge << qint64{0};
    QTest::newRow("1001") << "1001" << tooLarge << qint64{0};
    QTest::newRow("beyond 32 bits") << "2147483648" << tooLarge << qint64{0};
    // Too long for any 64-bit integer, yet the verdict must be TooLarge and not NotANumber: a
    // failed conversion alone can't decide between the two.
    QTest::newRow("beyond 64 bits") << "99999999999999999999999" << tooLarge << qint64{0};
}

void TestRate::readRate() {
    QFETCH(QString, text);
    QFETCH(int, verdict);
    QFETCH(qint64, hundredths);
    // No row expects -1, so finding it afterwards shows that a refused text left the caller's rate
    // untouched.
    Rate rate = Rate::fromHundredths(-1);
    QCOMPARE(int(pricing::readRate(text, &rate)), verdict);
    if (verdict == int(pricing::RateText::Valid))
        QCOMPARE(rate.hundredths(), hundredths);
    else
        QCOMPARE(rate.hundredths(), qint64{-1});
}

void TestRate::storedRateIs_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<bool>("equal");

    // The column's four decimals must not matter: 7.7000 and 7.7 differ as text but are equal as
    // values.
    QTest::newRow("NUMERIC 7.7000") << QByteArray("7.7000") << QByteArray("7.7") << true;
    QTest::newRow("NUMERIC 6.0000") << QByteArray("6.0000") << QByteArray("6") << true;
    QTest::newRow("plain 8.1") << QByteArray("8.1") << QByteArray("8.1") << true;
    // Rounded to hundredths, 7.7001 would become 7.70 and pass as equal, so the extra decimals
    // have to count.
    QTest::newRow("a ten-thousandth off") << QByteArray("7.7001") << QByteArray("7.7") << false;
    QTest::newRow("a hundredth off") << QByteArray("7.71") << QByteArray("7.7") << false;
    QTest::newRow("whole vs decimal") << QByteArray("8") << QByteArray("8.1") << false;
    QTest::newRow("negative") << QByteArray("-6.0000") << QByteArray("6") << false;
    // Compared with 0 on purpose: a conversion that yields 0 on failure would make this row, and
    // the empty one below, look equal.
    QTest::newRow("not a number") << QByteArray("abc") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray("0") << false;
}

void TestRate::storedRateIs() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, rate);
    QFETCH(bool, equal);
    QCOMPARE(pricing::storedRateIs(stored, rateOf(rate.constData())), equal);
}

void TestRate::factorsAreTheNearestDoubles_data() {
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<QByteArray>("shortest");
    // The factor is 1 + rate / 100 and the fraction rate / 100, both written as decimals: 8.1
    // gives 1.081 and 0.081.
    QTest::addColumn<QByteArray>("factor");
    QTest::addColumn<QByteArray>("fraction");

    // None of these is exact in binary; strtod gives the nearest double of the decimal.
    QTest::newRow("8.1") << QByteArray("8.1") << QByteArray("8.1") << QByteArray("1.081")
                         << QByteArray("0.081");
    // Read as 25.50 and expected back as 25.5, so text() has to drop the trailing zero.
    QTest::newRow("25.5") << QByteArray("25.50") << QByteArray("25.5") << QByteArray("1.255")
                          << QByteArray("0.255");
    QTest::newRow("16.25") << QByteArray("16.25") << QByteArray("16.25") << QByteArray("1.1625")
                           << QByteArray("0.1625");
    QTest::newRow("7.7") << QByteArray("7.7") << QByteArray("7.7") << QByteArray("1.077")
                         << QByteArray("0.077");
    QTest::newRow("0.01") << QByteArray("0.01") << QByteArray("0.01") << QByteArray("1.0001")
                          << QByteArray("0.0001");
    // Adding 1 to the double of 0.14 rounds a second time and misses the nearest double of 1.14,
    // so this row catches a factor computed that way.
    QTest::newRow("14 (1 + 0.14 in doubles is off)")
        << QByteArray("14") << QByteArray("14") << QByteArray("1.14") << QByteArray("0.14");
    QTest::newRow("0") << QByteArray("0") << QByteArray("0") << QByteArray("1") << QByteArray("0");
}

void TestRate::factorsAreTheNearestDoubles() {
    QFETCH(QByteArray, rate);
    QFETCH(QByteArray, shortest);
    QFETCH(QByteArray, factor);
    QFETCH(QByteArray, fraction);
    const Rate r = rateOf(rate.constData());
    QCOMPARE(r.text(), shortest);
    // The same rate goes in once as the old and once as the new one, with 0 in the other place, so
    // both factors are held to the same expected value.
    const pricing::RunFactors asOld = pricing::computeFactors(r, 0);
    const pricing::RunFactors asNew = pricing::computeFactors(0, r);
    QCOMPARE(exact(asOld.oldFactor), exact(decimal(factor)));
    QCOMPARE(exact(asNew.newFactor), exact(decimal(factor)));
    QCOMPARE(exact(asNew.taxFraction), exact(decimal(fraction)));
    // The fraction column serves twice, parsed as a number above and compared as text here, so a
    // new row must spell it just as generalForm does, such as 0.0001 for the rate 0.01.
    QCOMPARE(pricing::generalForm(asNew.taxFraction), fraction);
}

QTEST_GUILESS_MAIN(TestRate)
#include "test_rate.moc"
