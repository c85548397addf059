/*
 * Reads, compares and writes decimal numbers as integer counts, with no binary fraction before
 * nearestDouble. readRate is strict, for typed text, and storedRateIs is looser, for the forms a
 * database returns; both bring the text to hundredths. decimalText does the writing for both
 * Rate::text and nearestDouble.
 */
#include "pricing/rate.h"

#include <charconv>
#include <string>

namespace pricing {

namespace {

constexpr std::int64_t kHundredths = 100;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes count / 10^scale without trailing zeros: 810 at scale 2 is "8.1" and 600 is "6". The
// scale must not exceed 18, or the sum that forms the fraction may overflow.
std::string decimalText(std::int64_t count, int scale) {
    const bool negative = count < 0;
    // The magnitude of the most negative count still fits unsigned.
    std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(count)
                                       : static_cast<std::uint64_t>(count);
    std::uint64_t unit = 1;
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    // The added unit puts a 1 in front that keeps the fraction's leading zeros, and substr drops
    // it again: 805 gives 105, then "05".
    std::string fraction = std::to_string(unit + magnitude % unit).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / unit);
    if (!fraction.empty())
        text += '.' + fraction;
    return text;
}

} // namespace

QByteArray Rate::text() const {
    return QByteArray::fromStdString(decimalText(hundredths_, 2));
}

RateText readRate(const QString& trimmedText, Rate* rate) {
    const QByteArray text = trimmedText.toLatin1();
    // Characters outside Latin-1 do not survive the round trip, so such text is refused here.
    if (QString::fromLatin1(text) != trimmedText)
        return RateText::NotANumber;
    const qsizetype point = text.indexOf('.');
    const QByteArray whole = point < 0 ? text : text.left(point);
    const QByteArray decimals = point < 0 ? QByteArray() : text.mid(point + 1);
    // Both sides of a point need digits: ".5" and "8." are refused.
    if (whole.isEmpty() || (point >= 0 && (decimals.isEmpty() || decimals.size() > 2)))
        return RateText::NotANumber;
    for (const char c : whole + decimals)
        if (!isDigit(c))
            return RateText::NotANumber;

    // Leading zeros say nothing; beyond them, more than four digits is above 1000 already.
    qsizetype first = 0;
    // The last digit is kept, so "000" still reads as 0.
    while (first < whole.size() - 1 && whole[first] == '0')
        ++first;
    // Must come before the conversion: toLongLong returns 0 on overflow, and a very long number
    // would pass as rate 0.
    if (whole.size() - first > 4)
        return RateText::TooLarge;
    std::int64_t hundredths = whole.mid(first).toLongLong() * kHundredths;
    // Padded on the right, so "8.1" adds 10 hundredths and not 1, giving 810.
    if (!decimals.isEmpty())
        hundredths += decimals.leftJustified(2, '0').toLongLong();
    if (hundredths > std::int64_t{kLargestRate} * kHundredths)
        return RateText::TooLarge;
    if (rate)
        *rate = Rate::fromHundredths(hundredths);
    return RateText::Valid;
}

// Unlike readRate, takes a sign, a missing side of the point and further decimals if they are
// zeros: "7.7000" becomes 770 and equals 7.7, while "7.701" equals no rate.
bool storedRateIs(const QByteArray& stored, Rate rate) {
    QByteArray text = stored.trimmed();
    bool negative = false;
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf('.');
    const QByteArray whole = point < 0 ? text : text.left(point);
    QByteArray decimals = point < 0 ? QByteArray() : text.mid(point + 1);
    if (whole.isEmpty() && decimals.isEmpty())
        return false;
    for (const char c : whole + decimals)
        if (!isDigit(c))
            return false;
    // Beyond the hundredths every digit must be 0 for the two to be equal.
    for (qsizetype i = 2; i < decimals.size(); ++i)
        if (decimals[i] != '0')
            return false;
    decimals = decimals.left(2).leftJustified(2, '0');
    qsizetype first = 0;
    while (first < whole.size() && whole[first] == '0')
        ++first;
    // Fifteen digits times 100 still fit in 64 bits.
    if (whole.size() - first > 15)
        return false;
    std::int64_t hundredths = whole.mid(first).toLongLong() * kHundredths + decimals.toLongLong();
    if (negative)
        hundredths = -hundredths;
    return hundredths == rate.hundredths();
}

// Goes through text because a count beyond 2^53 could be rounded on conversion to double and again
// by a division.
double nearestDouble(std::int64_t count, int scale) {
    // from_chars rounds the exact decimal once and correctly, whatever the locale.
    const std::string text = decimalText(count, scale);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace pricing
