#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pricing {

// A tax rate in percent with at most two decimals, held exactly as a count of hundredths of
// a percent, so that rates compare as the decimals the operator typed (7.7 is 770).
class Rate {
  public:
    Rate() = default;
    // A whole-percent rate: 6 is 6 %.
    Rate(std::int32_t wholePercent) : hundredths_(std::int64_t{wholePercent} * 100) {}
    static Rate fromHundredths(std::int64_t hundredths) {
        Rate rate;
        rate.hundredths_ = hundredths;
        return rate;
    }

    std::int64_t hundredths() const { return hundredths_; }
    // The shortest decimal text with a point: "6", "8.1", "16.25", "-7".
    QByteArray text() const;
    QString shown() const { return QString::fromLatin1(text()); }

    friend bool operator==(Rate a, Rate b) { return a.hundredths_ == b.hundredths_; }
    friend bool operator!=(Rate a, Rate b) { return a.hundredths_ != b.hundredths_; }

  private:
    std::int64_t hundredths_ = 0;
};

// The largest rate the input checks let through, in percent.
inline constexpr int kLargestRate = 1000;

enum class RateText {
    Valid,
    NotANumber, // not digits with at most two decimals after a point
    TooLarge,   // digits with at most two decimals, above kLargestRate
};

// Reads a trimmed rate text: digits, optionally a point and one or two more digits ("8.1",
// "25.50", "06"). Sets `rate` when the text is Valid.
RateText readRate(const QString& trimmedText, Rate* rate = nullptr);

// Whether a rate as the database keeps it ("7.7000", "6", "8.1") is exactly this rate, as
// decimals; a text that holds no decimal number is no rate.
bool storedRateIs(const QByteArray& stored, Rate rate);

// The double nearest to the decimal count / 10^scale (exact decimal, one rounding).
double nearestDouble(std::int64_t count, int scale);

} // namespace pricing
