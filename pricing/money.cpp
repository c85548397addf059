#include "pricing/money.h"

#include "common/failure.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pricing {

namespace {

using Magnitude = std::uint64_t;

constexpr MoneyCount kCountsPerUnit = 10000;
constexpr MoneyCount kHundredth = 100;
// The price step 0.05: on ten times the value it is a grid of halves.
constexpr MoneyCount kHalfGridStep = 500;
constexpr MoneyCount kTenthCount = 1000;
constexpr MoneyCount kScale = 10;

[[noreturn]] void invalidOperation() {
    throw Failure(kInvalidFloatingPointOperation);
}

// The double nearest to the decimal count / 10000. Beyond 2^53 a count is no longer exact
// as a double, so the decimal text is read back, which rounds once and correctly (and,
// unlike strtod, whatever the locale).
double countToDouble(bool negative, Magnitude count) {
    const std::string text = std::to_string(count / kCountsPerUnit) + '.' +
                             std::to_string(kCountsPerUnit + count % kCountsPerUnit).substr(1);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return negative ? -result : result;
}

// The magnitude rounded to whole hundredths; a dropped part of exactly 50 goes to the even
// hundredth.
Magnitude preRoundToHundredths(Magnitude magnitude) {
    Magnitude hundredths = magnitude / kHundredth;
    const Magnitude dropped = magnitude % kHundredth;
    if (dropped > kHundredth / 2 || (dropped == kHundredth / 2 && hundredths % 2 != 0))
        ++hundredths;
    return hundredths * kHundredth;
}

// The price step on ten times the value: whole part I and tenths digit t of X; t of 1 or 2
// goes down to I, 3 to 7 to I + 1/2, 8 or 9 up to I + 1. Returns the magnitude as a count.
Magnitude halfGridOnTenfold(Magnitude preRounded) {
    const auto maxCount = static_cast<Magnitude>(std::numeric_limits<MoneyCount>::max());
    if (preRounded > maxCount / kScale)
        invalidOperation();
    const Magnitude tenfold = preRounded * kScale;
    const Magnitude whole = tenfold / kCountsPerUnit;
    const Magnitude tenthsDigit = tenfold % kCountsPerUnit / kTenthCount * kTenthCount;
    if (tenthsDigit == 0)
        return preRounded;
    Magnitude addedHalves = 0;
    if (tenthsDigit >= 8 * kTenthCount)
        addedHalves = 2;
    else if (tenthsDigit >= 3 * kTenthCount)
        addedHalves = 1;
    return (whole * 2 + addedHalves) * (kCountsPerUnit / 2) / kScale;
}

// Any other positive step: the nearest multiple, a half step away from zero.
Magnitude nearestMultiple(Magnitude preRounded, Magnitude step) {
    const Magnitude below = preRounded / step * step;
    const Magnitude rest = preRounded - below;
    if (rest * 2 < step)
        return below;
    if (below > static_cast<Magnitude>(std::numeric_limits<MoneyCount>::max()) - step)
        invalidOperation();
    return below + step;
}

} // namespace

MoneyCount toMoney(long double value) {
    const long double scaled = value * kCountsPerUnit;
    if (!std::isfinite(scaled))
        invalidOperation();
    long double rounded = std::floor(scaled);
    const long double fraction = scaled - rounded;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0))
        rounded += 1;
    // 2^63 is exact in extended precision; the signed 64-bit range is [-2^63, 2^63).
    constexpr long double limit = 9223372036854775808.0L;
    if (rounded < -limit || rounded >= limit)
        invalidOperation();
    return static_cast<MoneyCount>(rounded);
}

double moneyToDouble(MoneyCount count) {
    const bool negative = count < 0;
    return countToDouble(negative, negative ? Magnitude{0} - static_cast<Magnitude>(count)
                                            : static_cast<Magnitude>(count));
}

double RoundToValue(const QString& mode, MoneyCount value, MoneyCount step) {
    const bool negative = value < 0;
    // Two's complement: the magnitude of the most negative count still fits unsigned.
    const Magnitude magnitude =
        negative ? Magnitude{0} - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
    const Magnitude preRounded = preRoundToHundredths(magnitude);
    if (preRounded == 0)
        return 0.0;

    Magnitude result = preRounded;
    if (mode.toUpper() == QLatin1String("N")) {
        if (step == kHalfGridStep)
            result = halfGridOnTenfold(preRounded);
        else if (step > 0)
            result = nearestMultiple(preRounded, static_cast<Magnitude>(step));
    }
    return countToDouble(negative, result);
}

} // namespace pricing
