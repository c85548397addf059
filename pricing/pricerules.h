#pragma once

#include "pricing/money.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pricing {

// Which price of a tax-inclusive item the run works out and rounds.
enum class PriceMode {
    Net,   // NET: the net price to the step, the new tax on top (the shelf price follows)
    Shelf, // SHELF: the new shelf price to the step, the net worked back from it
    Keep,  // KEEP: the shelf price kept as stored, the net and the tax inside it change
};

// Which way a price goes onto the grid of the step.
enum class Rounding {
    Nearest, // to whole cents first (ties to even), then to the nearest multiple
    Down,    // towards zero: the last multiple the money value reaches
    Up,      // away from zero: the first multiple at or beyond the money value
};

struct PriceRules {
    PriceMode mode = PriceMode::Net;
    MoneyCount step = 500; // 0.05
    Rounding rounding = Rounding::Nearest;
    // What every new shelf price from 1.00 up ends in (0.99), under the shelf rule only;
    // none by default.
    std::optional<MoneyCount> ending;

    friend bool operator==(const PriceRules& a, const PriceRules& b) {
        return a.mode == b.mode && a.step == b.step && a.rounding == b.rounding &&
               a.ending == b.ending;
    }
    friend bool operator!=(const PriceRules& a, const PriceRules& b) { return !(a == b); }
};

// The values of Update.ini's keys and of the command line's options, as written:
// PRICEMODE "NET", "SHELF", "KEEP"; ROUNDING "NEAREST", "DOWN", "UP"; PRICESTEP "0.05".
QString modeKey(PriceMode mode);
QString roundingKey(Rounding rounding);
QString stepText(MoneyCount step);
const QStringList& modeKeys();
const QStringList& roundingKeys();
// Read back without regard to case or surrounding blanks; nothing for any other text.
std::optional<PriceMode> modeFromKey(const QString& text);
std::optional<Rounding> roundingFromKey(const QString& text);
// An amount from 0.01 to 100 with at most two decimals ("0.05", "1", "0.5"), as money.
std::optional<MoneyCount> stepFromText(const QString& text);
inline constexpr MoneyCount kSmallestStep = 100;    // 0.01
inline constexpr MoneyCount kLargestStep = 1000000; // 100

// PRICEENDING: the empty text is no ending; else an amount from 0.00 to 0.99 with at most
// two decimals ("0.99", "0.9"). False for any other text.
bool readEnding(const QString& text, std::optional<MoneyCount>* ending);
// An ending as written back: "0.99".
QString endingText(MoneyCount ending);
// The endings offered in the window's list (besides none).
const QStringList& offeredEndings();

// The steps offered in the window's list.
const QStringList& offeredSteps();

// The rules in the operator's words: "shelf price to the 0.05 step, down".
QString describeRules(const PriceRules& rules);

// Puts a money value onto the grid of the step in the given direction. Nearest is
// RoundToValue's own result; Down and Up work on the money value itself, with no rounding
// to cents first (3.6496 down to 0.05 is 3.60). Returns the double nearest to the exact
// result. Fails with "Invalid floating point operation" where the result leaves the count's
// range.
double roundToStep(MoneyCount value, MoneyCount step, Rounding rounding);

// A new shelf price under an ending: the ending plus (value - ending) brought to whole units
// of money in the given direction (10.73 with 0.99: 10.99 to the nearest and up, 9.99 down).
// To the nearest rounds the value to whole cents first (ties to even), as the step does, and
// a half unit goes up; down and up work on the value itself. A value below 1.00 (zero and
// negatives included) has no ending to reach and goes onto the step instead.
double roundToEnding(MoneyCount value, MoneyCount ending, MoneyCount step, Rounding rounding);

} // namespace pricing
