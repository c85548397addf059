#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class ChangeSet;
struct ChangeHeader;
struct RowChange;
struct StoredValue;

// What the new shelf prices of a change set look like before the operator lets them count:
// which are not on whole cents, off the price step, moved against the change (down on a rise,
// up on a cut) or zero or below. Read from the rows as stored (M_PRICE of each repriced row,
// as the review's table shows them), never recomputed.

enum class PriceFlag : unsigned {
    OffCent = 1u << 0,
    OffStep = 1u << 1,
    AgainstChange = 1u << 2,
    ZeroOrBelow = 1u << 3,
};
inline constexpr std::array<PriceFlag, 4> kPriceFlags{
    PriceFlag::OffCent, PriceFlag::OffStep, PriceFlag::AgainstChange, PriceFlag::ZeroOrBelow};

// The flags of one repriced row (a bit set of PriceFlag); none when its price was not written.
unsigned priceFlags(const RowChange& row, const ChangeHeader& header);
inline bool hasFlag(unsigned flags, PriceFlag flag) {
    return (flags & static_cast<unsigned>(flag)) != 0;
}

// One repriced row as the check shows it: "ABC001 level 2: 10.35 → 10.725"; with the item's
// name after its code when given ("ABC001 Milo 1kg level 2: ...").
QString priceExample(const RowChange& row, const QByteArray& name = {});

// A stored amount as the review reads it: at least two decimals, more only where the stored
// value has them ("10.60" for 10.6000, "10.725" for 10.7250); the text as stored otherwise.
QString amountText(const QByteArray& stored);

struct PriceCheck {
    std::uint64_t checked = 0; // repriced rows whose new price was written
    std::array<std::uint64_t, kPriceFlags.size()> counts{};
    std::array<QStringList, kPriceFlags.size()> examples; // the first few of each, as written
    // The decimals each amount of the review's table is shown with, the same down a column:
    // the most any repriced row needs (pricing::shownDecimals), for the price before and
    // after, then the tax amount before and after.
    std::array<int, 4> decimals{2, 2, 2, 2};

    std::uint64_t count(PriceFlag flag) const;
    const QStringList& examplesOf(PriceFlag flag) const;
};

inline constexpr int kCheckExamples = 3;

// Reads the Prices step of the change set once.
PriceCheck checkPrices(const ChangeSet& changes);

// The "Check" part of the review and the end message: a count for each flag with a few
// examples, and, when the net price rule left shelf prices off the cent, the line that says
// so and names the rule that avoids it. Empty when the run repriced nothing.
QString checkText(const PriceCheck& check, const ChangeHeader& header);

// What a flag is called in the check and the review's "Show" choice ("Not on whole cents",
// "Off the 0.05 step", "Moved against the change (down on a rise)", "Zero or below").
QString flagName(PriceFlag flag, const ChangeHeader& header);

// The rows of the Prices step whose price moved most (by how much, either way), largest
// first, at most `count`, as "ABC001 Milo 1kg: 9.55 → 9.00" with the item's name when the
// change set knows it.
QStringList largestChanges(const ChangeSet& changes, int count);
