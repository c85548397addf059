/*
 * Tests the new shelf prices of a change set's Prices rows and turns the findings into text.
 * checkPrices walks those rows once, asks priceFlags for a bit set per row, and gathers counts,
 * examples and column widths in a PriceCheck; checkText and flagName then word that result and
 * need the header of the same change set. The cent and step tests work on decimal digits taken
 * from the stored text, while the sign and direction tests compare doubles. largestChanges stands
 * apart and walks the same rows for its own ranking.
 */
#include "changes/pricecheck.h"

#include "changes/changeset.h"
#include "changes/reviewtext.h"
#include "pricing/numbertext.h"
#include "pricing/pricerules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

const char* const kPrice = "M_PRICE";
const char* const kTaxAmount = "M_TAX_AMT";
const QString kArrow = QStringLiteral(" \u2192 ");

// A stored number as exact decimal digits: NUMERIC's "10.7250", DOUBLE's shortest "14.1155" or
// "1e+15". Nothing for a text that is no number.
struct Decimal {
    bool negative = false;
    QByteArray whole;    // digits before the point, at least one
    QByteArray fraction; // digits after it, maybe none
};

// Gathers the digits without their point, keeps the point as an index into them, and lets an
// exponent shift that index. "1e+15" gives digits "1" with the point at 1, then at 16, so fifteen
// zeros are appended. "2.5e-3" gives "25" with the point at 1, then at -2, so two zeros go in
// front: whole "0", fraction "0025".
std::optional<Decimal> decimalOf(const QByteArray& text) {
    QByteArray digits;
    qsizetype point = -1;
    qsizetype at = 0;
    Decimal decimal;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        decimal.negative = text[at++] == '-';
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '.' && point < 0)
            point = digits.size();
        else
            break;
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (point < 0)
        point = digits.size();
    // What stopped the loop must be an exponent; a second point or a stray letter or blank makes
    // the text no number.
    if (at < text.size()) {
        if (text[at] != 'e' && text[at] != 'E')
            return std::nullopt;
        int exponent = 0;
        const char* begin = text.constData() + at + 1;
        const char* end = text.constData() + text.size();
        // std::from_chars takes a minus sign but no plus, so the plus of "e+15" is stepped over
        // first.
        if (begin < end && *begin == '+')
            ++begin;
        const auto [stop, error] = std::from_chars(begin, end, exponent);
        // The exponent must use up the rest of the text. Its bound also limits how many zeros the
        // padding below can add.
        if (error != std::errc() || stop != end || std::abs(exponent) > 400)
            return std::nullopt;
        point += exponent;
    }
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QByteArray(point - digits.size(), '0'));
    // With the point in front of all digits, as in ".5", the whole part still gets its one digit.
    decimal.whole = point == 0 ? QByteArray("0") : digits.left(point);
    decimal.fraction = digits.mid(point);
    return decimal;
}

// True as well when `from` lies past the end, so a short fraction such as "5" counts as having
// zeros in its later places.
bool zerosFrom(const QByteArray& digits, qsizetype from) {
    for (qsizetype i = from; i < digits.size(); ++i)
        if (digits[i] != '0')
            return false;
    return true;
}

// On the grid of `step` ten-thousandths: no digit past the fourth decimal, and the count of
// ten-thousandths a multiple of the step.
bool onStep(const Decimal& value, pricing::MoneyCount step) {
    // No positive step means no grid to be off, and it would also break the remainder below.
    if (step <= 0)
        return true;
    if (!zerosFrom(value.fraction, 4))
        return false;
    // Takes the remainder digit by digit, so a long whole part never has to fit an integer. With a
    // step of 500, 10.75 is 107500 and leaves 0, while 10.725 is 107250 and leaves 250. The sign
    // plays no part, as a multiple stays one when negated.
    const auto unsignedStep = static_cast<std::uint64_t>(step);
    std::uint64_t rest = 0;
    for (const char digit : value.whole)
        rest = (rest * 10 + static_cast<std::uint64_t>(digit - '0')) % unsignedStep;
    // Exactly four fraction digits are fed in, with 0 for those not there, which brings the value
    // to ten-thousandths.
    for (qsizetype i = 0; i < 4; ++i)
        rest = (rest * 10 + static_cast<std::uint64_t>(
                                i < value.fraction.size() ? value.fraction[i] - '0' : 0)) %
               unsignedStep;
    return rest == 0;
}

// 1 when the new rate is higher, -1 when it is lower, 0 when both are equal; at 0 no price can
// count as moved against the change.
int rateDirection(const ChangeHeader& header) {
    const auto from = header.oldRate.hundredths();
    const auto to = header.newRate.hundredths();
    return to > from ? 1 : to < from ? -1 : 0;
}

QString withExamples(const QString& line, const QStringList& examples) {
    return examples.isEmpty()
               ? line
               : line + QStringLiteral(" (e.g. %1)").arg(examples.join(QStringLiteral("; ")));
}

// Asked by both priceFlags and checkText, so the step line is left out of the text in the same
// mode in which its flag is never set.
bool stepChecked(const ChangeHeader& header) {
    return header.prices.mode != pricing::PriceMode::Keep;
}

} // namespace

// Only zeros are dropped or added, so no digit is rounded away: "10.7250" gives "10.725", "7"
// gives "7.00" and "1e+15" is written out in full.
QString amountText(const QByteArray& stored) {
    const std::optional<Decimal> decimal = decimalOf(stored);
    if (!decimal)
        return QString::fromLatin1(stored);
    QByteArray fraction = decimal->fraction;
    while (fraction.size() > 2 && fraction.endsWith('0'))
        fraction.chop(1);
    while (fraction.size() < 2)
        fraction += '0';
    QByteArray whole = decimal->whole;
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    // A negative zero loses its sign, so "-0.0000" reads "0.00".
    const bool zero = zerosFrom(whole, 0) && zerosFrom(fraction, 0);
    return QString::fromLatin1((decimal->negative && !zero ? "-" : "") + whole + '.' + fraction);
}

unsigned priceFlags(const RowChange& row, const ChangeHeader& header) {
    const ColumnChange* price = row.column(kPrice);
    // A null new price leaves nothing to judge; checkPrices leaves such a row out of its total by
    // the same test.
    if (!price || price->after.null)
        return 0;
    unsigned flags = 0;
    const auto set = [&flags](PriceFlag flag) { flags |= static_cast<unsigned>(flag); };
    // The digits decide here because a double cannot hold most decimal fractions exactly. A text
    // that is no number skips both tests.
    if (const std::optional<Decimal> after = decimalOf(price->after.text)) {
        // Looks from the third decimal on: 10.7250 has a 5 there and is flagged, 10.7000 is not.
        if (!zerosFrom(after->fraction, 2))
            set(PriceFlag::OffCent);
        if (stepChecked(header) && !onStep(*after, header.prices.step))
            set(PriceFlag::OffStep);
    }
    const std::optional<double> after = price->after.number();
    const std::optional<double> before = price->before.number();
    if (after && *after <= 0)
        set(PriceFlag::ZeroOrBelow);
    // Needs a readable price on both sides. On a rise, 10.00 to 9.95 sets the flag; an unchanged
    // price does not, whichever way the rate went.
    if (after && before) {
        const int direction = rateDirection(header);
        if ((direction > 0 && *after < *before) || (direction < 0 && *after > *before))
            set(PriceFlag::AgainstChange);
    }
    return flags;
}

QString priceExample(const RowChange& row, const QByteArray& name) {
    // The first key part leads the text and a second one, if there is one, is shown as the level;
    // a row without a key starts with an empty text.
    QString what = row.key.isEmpty() ? QString() : shownBytes(row.key[0].second).trimmed();
    if (!name.trimmed().isEmpty())
        what += QLatin1Char(' ') + shownBytes(name).trimmed();
    if (row.key.size() > 1)
        what += QStringLiteral(" level ") + shownBytes(row.key[1].second).trimmed();
    const ColumnChange* price = row.column(kPrice);
    // Without a price column the text ends at the label, with no arrow.
    if (!price)
        return what;
    const auto shown = [](const StoredValue& value) {
        return value.null ? QStringLiteral("(none)") : amountText(value.text);
    };
    return what + QStringLiteral(": ") + shown(price->before) + kArrow + shown(price->after);
}

// The arrays of PriceCheck follow the order of kPriceFlags, so a flag's place there is its index
// here.
std::uint64_t PriceCheck::count(PriceFlag flag) const {
    for (std::size_t i = 0; i < kPriceFlags.size(); ++i)
        if (kPriceFlags[i] == flag)
            return counts[i];
    return 0;
}

// Returns a reference into this object, which must therefore outlive the use of the result.
const QStringList& PriceCheck::examplesOf(PriceFlag flag) const {
    for (std::size_t i = 0; i < kPriceFlags.size(); ++i)
        if (kPriceFlags[i] == flag)
            return examples[i];
    return examples[0];
}

namespace {

// The row's amounts, as stored, widen the decimals their columns are shown with.
void widenDecimals(const RowChange& row, std::array<int, 4>& decimals) {
    std::size_t at = 0;
    for (const char* column : {kPrice, kTaxAmount}) {
        const ColumnChange* written = row.column(column);
        // A column that was not written still takes up its two places, so the tax amounts land at
        // 2 and 3 and not in the price's places.
        if (!written) {
            at += 2;
            continue;
        }
        for (const StoredValue* value : {&written->before, &written->after}) {
            // The width only grows; a value that gives no number leaves it as it was.
            if (const std::optional<double> number = value->number())
                decimals[at] = std::max(decimals[at], pricing::shownDecimals(*number));
            ++at;
        }
    }
}

} // namespace

PriceCheck checkPrices(const ChangeSet& changes) {
    PriceCheck check;
    const std::uint64_t first = changes.firstOf(ChangeStep::Prices);
    // The range is half open and sized by the recorded count, not the affected one.
    const std::uint64_t end = first + changes.count(ChangeStep::Prices).recorded;
    for (std::uint64_t i = first; i < end; ++i) {
        const RowChange row = changes.at(i);
        // Comes before the skip below, so a row with a null new price still widens the columns it
        // is shown in.
        widenDecimals(row, check.decimals);
        const ColumnChange* price = row.column(kPrice);
        if (!price || price->after.null)
            continue;
        ++check.checked;
        const unsigned flags = priceFlags(row, changes.header);
        // One row can raise several counts: a price of -0.005 is both off the cent and below zero.
        // The counts may therefore add up to more than `checked`.
        for (std::size_t f = 0; f < kPriceFlags.size(); ++f) {
            if (!hasFlag(flags, kPriceFlags[f]))
                continue;
            ++check.counts[f];
            // Keeps the first few in row order; counting goes on after the list is full.
            if (check.examples[f].size() < kCheckExamples)
                check.examples[f] << priceExample(row);
        }
    }
    return check;
}

QString flagName(PriceFlag flag, const ChangeHeader& header) {
    switch (flag) {
    case PriceFlag::OffCent:
        return QStringLiteral("Not on whole cents");
    case PriceFlag::OffStep:
        return QStringLiteral("Off the %1 step").arg(pricing::stepText(header.prices.step));
    case PriceFlag::AgainstChange: {
        const int direction = rateDirection(header);
        return direction > 0   ? QStringLiteral("Moved against the change (down on a rise)")
               : direction < 0 ? QStringLiteral("Moved against the change (up on a cut)")
                               : QStringLiteral("Moved against the change");
    }
    case PriceFlag::ZeroOrBelow:
        return QStringLiteral("Zero or below");
    }
    return {};
}

QString checkText(const PriceCheck& check, const ChangeHeader& header) {
    // Also the case when rows exist but none of them has a new price that is not null.
    if (check.checked == 0)
        return {};
    QStringList lines{
        QStringLiteral("Check of %1:")
            .arg(check.checked == 1
                     ? QStringLiteral("1 new shelf price")
                     : QStringLiteral("%1 new shelf prices").arg(countText(check.checked)))};
    for (const PriceFlag flag : kPriceFlags) {
        if (flag == PriceFlag::OffStep && !stepChecked(header))
            continue;
        const std::uint64_t count = check.count(flag);
        // A count of zero is written out as "none", so every test that was made has its line.
        lines << withExamples(
            QStringLiteral("%1: %2").arg(flagName(flag, header),
                                         count == 0 ? QStringLiteral("none") : countText(count)),
            check.examplesOf(flag));
    }
    if (header.prices.mode == pricing::PriceMode::Net && check.count(PriceFlag::OffCent) > 0)
        lines << QStringLiteral(
            "The price rule \"Net price, then new tax on top\" puts the net price on the step "
            "and adds the new tax, which leaves shelf prices off the cent; Round: \"Shelf "
            "price\" puts the shelf prices themselves on the step.");
    return lines.join(QLatin1Char('\n'));
}

QStringList largestChanges(const ChangeSet& changes, int count) {
    struct Moved {
        double by;
        std::uint64_t index;
    };
    std::vector<Moved> largest;
    const std::uint64_t first = changes.firstOf(ChangeStep::Prices);
    const std::uint64_t end = first + changes.count(ChangeStep::Prices).recorded;
    // Equal moves are ordered by row index, which keeps the result the same from run to run.
    const auto larger = [](const Moved& a, const Moved& b) {
        return a.by > b.by || (a.by == b.by && a.index < b.index);
    };
    // A count of zero or less reads no rows, and so never reaches the cast to size_t below, where
    // a negative number would turn huge.
    for (std::uint64_t i = first; i < end && count > 0; ++i) {
        const RowChange row = changes.at(i);
        const ColumnChange* price = row.column(kPrice);
        if (!price)
            continue;
        const std::optional<double> before = price->before.number();
        const std::optional<double> after = price->after.number();
        if (!before || !after || *before == *after)
            continue;
        // The list never holds more than count + 1 entries, however many rows there are. With a
        // count of 2, moves of 0.55, 0.10 and 0.30 sort to 0.55, 0.30, 0.10, and the last is
        // dropped.
        largest.push_back({std::fabs(*after - *before), i});
        std::sort(largest.begin(), largest.end(), larger);
        if (largest.size() > static_cast<std::size_t>(count))
            largest.pop_back();
    }
    QStringList lines;
    for (const Moved& moved : largest) {
        // Only the indexes were kept, so the few rows that remain are fetched again for their
        // text.
        const RowChange row = changes.at(moved.index);
        lines << priceExample(row, row.key.isEmpty() ? QByteArray()
                                                     : changes.itemNames.value(row.key[0].second));
    }
    return lines;
}
