/*
 * Translates price rules to and from text and puts money counts onto a grid of steps or endings.
 * The keys are found by position in their lists, while steps and endings are read through readRate
 * and scaled from hundredths to ten-thousandths. roundToEnding hands amounts below 1.00 to
 * roundToStep, which in turn leaves Nearest to RoundToValue. The rest is integer arithmetic,
 * turned into a double as the last step, so the result is rounded to binary once.
 */
#include "pricing/pricerules.h"

#include "common/failure.h"
#include "pricing/rate.h"

#include <limits>

namespace pricing {

namespace {

using Magnitude = std::uint64_t;

const QString kNearestMode = QStringLiteral("N");

} // namespace

QString modeKey(PriceMode mode) {
    return modeKeys().at(static_cast<int>(mode));
}

QString roundingKey(Rounding rounding) {
    return roundingKeys().at(static_cast<int>(rounding));
}

// The order must be that of PriceMode's enumerators: modeKey indexes the list with the enumerator,
// and modeFromKey casts the position found back to one. The keys must stay in upper case, since
// the text is upper-cased before the search.
const QStringList& modeKeys() {
    static const QStringList keys = {QStringLiteral("NET"), QStringLiteral("SHELF"),
                                     QStringLiteral("KEEP")};
    return keys;
}

// Tied to the order of Rounding in the same way.
const QStringList& roundingKeys() {
    static const QStringList keys = {QStringLiteral("NEAREST"), QStringLiteral("DOWN"),
                                     QStringLiteral("UP")};
    return keys;
}

std::optional<PriceMode> modeFromKey(const QString& text) {
    const qsizetype index = modeKeys().indexOf(text.trimmed().toUpper());
    if (index < 0)
        return std::nullopt;
    return static_cast<PriceMode>(index);
}

std::optional<Rounding> roundingFromKey(const QString& text) {
    const qsizetype index = roundingKeys().indexOf(text.trimmed().toUpper());
    if (index < 0)
        return std::nullopt;
    return static_cast<Rounding>(index);
}

// Digits below the cent are cut, not rounded: 500 is 5 cents and gives "0.05", and 550 gives
// "0.05" too.
QString stepText(MoneyCount step) {
    // Two decimals always: the window's list shows 0.10 and 1.00.
    const MoneyCount cents = step / 100;
    return QStringLiteral("%1.%2")
        .arg(cents / 100)
        .arg(static_cast<int>(cents % 100), 2, 10, QLatin1Char('0'));
}

std::optional<MoneyCount> stepFromText(const QString& text) {
    // The same form as a rate: digits, then at most two decimals.
    Rate asHundredths;
    if (readRate(text.trimmed(), &asHundredths) != RateText::Valid)
        return std::nullopt;
    const MoneyCount step = asHundredths.hundredths() * 100;
    // readRate lets 0 and amounts up to 1000 through, so the step's own range is checked here.
    // "0.05" is 5 hundredths, thus 500, and passes; "0" and "100.01" do not.
    if (step < kSmallestStep || step > kLargestStep)
        return std::nullopt;
    return step;
}

// Written just as stepText writes them, so a step turned back into text matches its entry here.
const QStringList& offeredSteps() {
    static const QStringList steps = {QStringLiteral("0.01"), QStringLiteral("0.05"),
                                      QStringLiteral("0.10"), QStringLiteral("0.50"),
                                      QStringLiteral("1.00")};
    return steps;
}

// The return value tells bad text from no ending, which is a valid answer. On false, *ending keeps
// what it held.
bool readEnding(const QString& text, std::optional<MoneyCount>* ending) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *ending = std::nullopt;
        return true;
    }
    Rate asHundredths;
    // An ending of 1.00 or more is refused because roundToEnding counts on it being less than one
    // unit.
    if (readRate(trimmed, &asHundredths) != RateText::Valid || asHundredths.hundredths() >= 100)
        return false;
    *ending = asHundredths.hundredths() * 100;
    return true;
}

QString endingText(MoneyCount ending) {
    return stepText(ending);
}

const QStringList& offeredEndings() {
    static const QStringList endings = {QStringLiteral("0.99"), QStringLiteral("0.95"),
                                        QStringLiteral("0.90")};
    return endings;
}

QString describeRules(const PriceRules& rules) {
    static const char* const modes[] = {"net price", "shelf price", "shelf prices kept"};
    static const char* const directions[] = {"to the nearest", "down", "up"};
    if (rules.mode == PriceMode::Keep)
        return QString::fromLatin1(modes[2]);
    // The step is still named beside an ending, since prices under 1.00 go onto it: "shelf price
    // ending in 0.99, down (under 1.00: to the 0.05 step)".
    if (rules.mode == PriceMode::Shelf && rules.ending)
        return QStringLiteral("shelf price ending in %1, %2 (under 1.00: to the %3 step)")
            .arg(endingText(*rules.ending),
                 QLatin1String(directions[static_cast<int>(rules.rounding)]), stepText(rules.step));
    return QStringLiteral("%1 to the %2 step, %3")
        .arg(QLatin1String(modes[static_cast<int>(rules.mode)]), stepText(rules.step),
             QLatin1String(directions[static_cast<int>(rules.rounding)]));
}

double roundToStep(MoneyCount value, MoneyCount step, Rounding rounding) {
    if (rounding == Rounding::Nearest)
        return RoundToValue(kNearestMode, value, step);
    if (step <= 0)
        throw Failure(kInvalidFloatingPointOperation);
    const bool negative = value < 0;
    // Negated as unsigned, because the most negative count has no positive counterpart in the
    // signed type.
    const Magnitude magnitude =
        negative ? Magnitude{0} - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
    const auto unit = static_cast<Magnitude>(step);
    // Division drops the part beyond the last multiple: 36496 with step 500 gives 72 steps, thus
    // 36000. Up then adds one step for 36500, but leaves an exact multiple alone. Working on the
    // magnitude makes Down go towards zero for negatives as well.
    Magnitude result = magnitude / unit * unit;
    if (rounding == Rounding::Up && result != magnitude)
        result += unit;
    if (result > static_cast<Magnitude>(std::numeric_limits<MoneyCount>::max()))
        throw Failure(kInvalidFloatingPointOperation);
    return moneyToDouble(negative ? -static_cast<MoneyCount>(result)
                                  : static_cast<MoneyCount>(result));
}

double roundToEnding(MoneyCount value, MoneyCount ending, MoneyCount step, Rounding rounding) {
    constexpr MoneyCount unit = 10000; // 1.00
    if (value < unit)
        return roundToStep(value, step, rounding);
    MoneyCount exact = value;
    // This can decide which ending is reached. With 0.99, the value 10.486 becomes 10.49, exactly
    // half a unit above 9.99, and goes to 10.99; unrounded it would fall to 9.99. The tie 10.485
    // stays at the even 10.48 and gives 9.99.
    if (rounding == Rounding::Nearest) {
        // To whole cents first, ties to even, as RoundToValue does before its step.
        const MoneyCount below = value % 100;
        exact = value - below;
        if (below > 50 || (below == 50 && (exact / 100) % 2 != 0))
            exact += 100;
    }
    const MoneyCount above = exact - ending; // at least 0.01, since the ending is below 1.00
    // For 10.73 with 0.99 this is 97400 / 10000: 9 units, rest 7400. Nearest and Up make it 10
    // units, thus 10.99, and Down keeps 9.99. Down can end below 1.00: 1.00 itself gives 0.99.
    MoneyCount units = above / unit;
    const MoneyCount rest = above % unit;
    if ((rounding == Rounding::Nearest && rest >= unit / 2) ||
        (rounding == Rounding::Up && rest > 0))
        ++units;
    // Compared by division, so that the test cannot overflow as the product below could.
    if (units > (std::numeric_limits<MoneyCount>::max() - ending) / unit)
        throw Failure(kInvalidFloatingPointOperation);
    return moneyToDouble(units * unit + ending);
}

} // namespace pricing
