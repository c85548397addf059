#include "pricing/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace pricing {

namespace {

constexpr int kExpansionDigits = 18;
constexpr int kGeneralDigits = 15;
constexpr int kFixedFromExponent = -4;  // 0.0001
constexpr int kFixedBelowExponent = 15; // 10^15

// A finite non-zero value as its first 18 significant digits: value = d.ddd... x 10^exponent.
// Fixed buffers throughout: these run sixteen times per repriced row.
struct Expansion {
    bool negative = false;
    char digits[kExpansionDigits];
    int exponent = 0;
};

Expansion expand(long double value) {
    // to_chars is locale-independent and exact, so the 18 digits are those of the binary value.
    char buffer[64];
    // Most values are doubles in fact; their digits come out the same through the double
    // overload, which is many times faster than the extended one.
    const long double magnitude = std::fabs(value);
    const double narrow = static_cast<double>(magnitude);
    const char* const end =
        (static_cast<long double>(narrow) == magnitude
             ? std::to_chars(buffer, buffer + sizeof buffer, narrow, std::chars_format::scientific,
                             kExpansionDigits - 1)
             : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                             std::chars_format::scientific, kExpansionDigits - 1))
            .ptr;
    // "d.ddddddddddddddddde+XX"
    Expansion expansion;
    expansion.negative = std::signbit(value);
    expansion.digits[0] = buffer[0];
    std::memcpy(expansion.digits + 1, buffer + 2, kExpansionDigits - 1);
    const char* exponent = buffer + kExpansionDigits + 2; // after the 'e'
    if (*exponent == '+')
        ++exponent;
    std::from_chars(exponent, end, expansion.exponent);
    return expansion;
}

// Adds one unit in the last place of a digit string; returns false when the carry ran out of
// the front (the digits were all nines and are now all zeros).
bool incrementDigits(char* digits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

// Appends the exponent's decimal digits, with a minus sign when negative.
char* appendInteger(char* out, int value) {
    return std::to_chars(out, out + 16, value).ptr;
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

    const Expansion expansion = expand(value);
    // Half away from zero on the 18-digit expansion, not on the binary value.
    char digits[kGeneralDigits];
    std::memcpy(digits, expansion.digits, kGeneralDigits);
    int exponent = expansion.exponent;
    if (expansion.digits[kGeneralDigits] >= '5' && !incrementDigits(digits, kGeneralDigits)) {
        digits[0] = '1'; // all nines carried into a new digit: 1 followed by zeros
        ++exponent;
    }
    int count = kGeneralDigits;
    while (count > 1 && digits[count - 1] == '0')
        --count;

    // At most a sign, "0.", three zeros, fifteen digits and an exponent.
    char text[48];
    char* out = text;
    if (expansion.negative)
        *out++ = '-';
    if (exponent < kFixedFromExponent || exponent >= kFixedBelowExponent) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
            out += count - 1;
        }
        *out++ = 'E';
        out = appendInteger(out, exponent);
    } else if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int zeros = -exponent - 1; zeros > 0; --zeros)
            *out++ = '0';
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
    } else {
        const int wholeDigits = exponent + 1;
        if (count <= wholeDigits) {
            std::memcpy(out, digits, static_cast<std::size_t>(count));
            out += count;
            for (int zeros = wholeDigits - count; zeros > 0; --zeros)
                *out++ = '0';
        } else {
            std::memcpy(out, digits, static_cast<std::size_t>(wholeDigits));
            out += wholeDigits;
            *out++ = '.';
            std::memcpy(out, digits + wholeDigits, static_cast<std::size_t>(count - wholeDigits));
            out += count - wholeDigits;
        }
    }
    return QByteArray(text, out - text);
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
            hundredths.assign(expansion.digits, kExpansionDigits);
            hundredths.append(static_cast<std::size_t>(kept - kExpansionDigits), '0');
        } else if (kept >= 0) {
            hundredths.append(expansion.digits, static_cast<std::size_t>(kept));
            if (expansion.digits[kept] >= '5')
                incrementDigits(hundredths.data(), static_cast<int>(hundredths.size()));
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
    QByteArray text;
    text.reserve(static_cast<qsizetype>(hundredths.size()) + 2);
    if (negative)
        text.append('-');
    text.append(hundredths.data(), static_cast<qsizetype>(point))
        .append('.')
        .append(hundredths.data() + point, 2);
    return text;
}

QByteArray quoted(const QByteArray& text) {
    QByteArray result = text;
    result.replace('\'', "''");
    return '\'' + result + '\'';
}

int shownDecimals(double value) {
    for (int decimals = 2; decimals < 4; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::fabs(std::round(value * scale) - value * scale) < 1e-6 * std::max(1.0, value))
            return decimals;
    }
    return 4;
}

} // namespace pricing
