#include "pricing/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pricing {

namespace {

constexpr int kExpansionDigits = 18;
constexpr int kGeneralDigits = 15;
constexpr int kFixedFromExponent = -4;  // 0.0001
constexpr int kFixedBelowExponent = 15; // 10^15

// A finite non-zero value as its first 18 significant digits: value = d.ddd... x 10^exponent.
struct Expansion {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Expansion expand(long double value) {
    // to_chars is locale-independent and exact, so the 18 digits are those of the binary value.
    char buffer[64];
    // Most values are doubles in fact; their digits come out the same through the double
    // overload, which is many times faster than the extended one.
    const long double magnitude = std::fabs(value);
    const double narrow = static_cast<double>(magnitude);
    const auto end = (static_cast<long double>(narrow) == magnitude
                          ? std::to_chars(buffer, buffer + sizeof buffer, narrow,
                                          std::chars_format::scientific, kExpansionDigits - 1)
                          : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                          std::chars_format::scientific, kExpansionDigits - 1))
                         .ptr;
    const std::string text(buffer, end);
    const auto e = text.find('e');
    Expansion expansion;
    expansion.negative = std::signbit(value);
    expansion.digits = text.substr(0, 1) + text.substr(2, e - 2);
    expansion.exponent = std::stoi(text.substr(e + 1));
    return expansion;
}

// Adds one unit in the last place of a digit string; returns false when the carry ran out of
// the front (the digits were all nines and are now all zeros).
bool incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

QByteArray nonFinite(long double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

} // namespace

QByteArray plainInteger(std::int64_t value) {
    return QByteArray::number(qint64{value});
}

QByteArray generalForm(long double value) {
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return "0";

    Expansion expansion = expand(value);
    // Half away from zero on the 18-digit expansion, not on the binary value.
    const bool roundUp = expansion.digits[kGeneralDigits] >= '5';
    std::string digits = expansion.digits.substr(0, kGeneralDigits);
    int exponent = expansion.exponent;
    if (roundUp && !incrementDigits(digits)) {
        digits.insert(digits.begin(), '1');
        ++exponent;
    }
    digits.erase(digits.find_last_not_of('0') + 1);

    std::string text = expansion.negative ? "-" : "";
    if (exponent < kFixedFromExponent || exponent >= kFixedBelowExponent) {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= wholeDigits)
            text += digits + std::string(wholeDigits - digits.size(), '0');
        else
            text += digits.substr(0, wholeDigits) + '.' + digits.substr(wholeDigits);
    }
    return QByteArray::fromStdString(text);
}

QByteArray twoDecimals(long double value) {
    if (!std::isfinite(value))
        return nonFinite(value);

    // The value in hundredths, as a digit string, rounded half away from zero on the
    // 18-digit expansion.
    std::string hundredths = "0";
    bool negative = false;
    if (value != 0) {
        const Expansion expansion = expand(value);
        negative = expansion.negative;
        const int kept = expansion.exponent + 3; // digits down to the hundredths
        if (kept >= kExpansionDigits) {
            hundredths = expansion.digits + std::string(kept - kExpansionDigits, '0');
        } else if (kept >= 0) {
            hundredths = "0" + expansion.digits.substr(0, static_cast<std::size_t>(kept));
            if (expansion.digits[static_cast<std::size_t>(kept)] >= '5')
                incrementDigits(hundredths);
        }
        hundredths.erase(0, std::min(hundredths.find_first_not_of('0'), hundredths.size()));
    }
    if (hundredths.empty()) {
        // A negative amount that rounds to nothing is written without a sign.
        negative = false;
        hundredths = "0";
    }
    if (hundredths.size() < 3)
        hundredths.insert(0, 3 - hundredths.size(), '0');
    const std::size_t point = hundredths.size() - 2;
    const std::string text =
        (negative ? "-" : "") + hundredths.substr(0, point) + '.' + hundredths.substr(point);
    return QByteArray::fromStdString(text);
}

QByteArray quoted(const QByteArray& text) {
    QByteArray result = text;
    result.replace('\'', "''");
    return '\'' + result + '\'';
}

} // namespace pricing
