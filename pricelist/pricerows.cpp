/*
 * Builds the price list from recorded row changes and words its values for print. A change set and
 * a saved report take the same path: addRow() keeps the keyed rows of the Prices step, and
 * sortRows() then brings each item's rows together, which shelfLabels() relies on to group them.
 */
#include "pricelist/pricerows.h"

#include "changes/report.h"
#include "changes/reviewtext.h"
#include "pricing/numbertext.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A null stays apart from a zero. from_chars takes a dot as the decimal point whatever the locale.
std::optional<double> numberOf(const StoredValue& value) {
    if (value.null)
        return std::nullopt;
    double number = 0;
    std::from_chars(value.text.constData(), value.text.constData() + value.text.size(), number);
    return number;
}

// A column the change does not hold gives two empty values, which count as unchanged.
PricePair pairOf(const ColumnChange* column) {
    if (!column)
        return {};
    return {numberOf(column->before), numberOf(column->after)};
}

// The order matters: the name at index i belongs to the sub-price labelled i + 1.
const char* const kSubPriceColumns[kSubPrices] = {"M_P1_S1", "M_P1_S2", "M_P1_S3",
                                                  "M_P1_S4", "M_P1_S5", "M_P1_S6",
                                                  "M_P1_S7", "M_P1_S8", "M_P1_S9"};

bool nonZero(const std::optional<double>& value) {
    return value && *value != 0;
}

// Adds one repriced row of the Prices step.
void addRow(PriceList& list, const RowChange& change, const ItemNames& names) {
    if (change.step != ChangeStep::Prices || change.key.isEmpty())
        return;
    PriceRow row;
    list.keyColumn = change.key[0].first;
    row.code = change.key[0].second;
    if (change.key.size() > 1)
        row.level = change.key[1].second;
    row.name = names.value(row.code);
    row.price = pairOf(change.column("M_PRICE"));
    // The first sub-price column stands for all nine, so subPrices holds either nothing or exactly
    // kSubPrices pairs.
    if (change.column(kSubPriceColumns[0])) {
        row.subPrices.reserve(kSubPrices);
        for (int i = 0; i < kSubPrices; ++i) {
            row.subPrices.push_back(pairOf(change.column(kSubPriceColumns[i])));
            const PricePair& sub = row.subPrices.back();
            // Keeps the highest position in use, not a count: if only the first and fourth ever
            // hold a value, the result is 4.
            if (nonZero(sub.before) || nonZero(sub.after))
                list.subPricesShown = std::max(list.subPricesShown, i + 1);
        }
    }
    list.rows.push_back(std::move(row));
}

// Codes are compared as bytes but levels as numbers, so level 10 comes after level 2.
void sortRows(std::vector<PriceRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const PriceRow& a, const PriceRow& b) {
        if (a.code != b.code)
            return a.code < b.code;
        return a.level.toLongLong() < b.level.toLongLong();
    });
}

} // namespace

PriceList priceListOf(const ChangeSet& changes, const ItemNames& names) {
    PriceList list;
    list.header = changes.header;
    // The step's rows are read as one unbroken range, starting at its first row.
    const std::uint64_t first = changes.firstOf(ChangeStep::Prices);
    const std::uint64_t end = first + changes.count(ChangeStep::Prices).recorded;
    list.rows.reserve(end - first);
    for (std::uint64_t i = first; i < end; ++i)
        addRow(list, changes.at(i), names);
    sortRows(list.rows);
    return list;
}

PriceList priceListOfReport(const QString& reportPath) {
    ReportReader report(reportPath);
    PriceList list;
    list.header = report.header();
    list.header.reportPath = reportPath;
    list.namesKnown = false;
    RowChange change;
    // The report is read from start to end; addRow() drops the rows of other steps and, given no
    // names, leaves the name empty.
    while (report.next(change))
        addRow(list, change, {});
    sortRows(list.rows);
    return list;
}

QByteArray itemKeyColumn(const ChangeSet& changes) {
    const std::uint64_t first = changes.firstOf(ChangeStep::Prices);
    // A first index at or past the end means there is no price row to read.
    if (first >= changes.size())
        return {};
    const RowChange row = changes.at(first);
    return row.key.isEmpty() ? QByteArray() : row.key[0].first;
}

QString priceText(const std::optional<double>& price) {
    if (!price)
        return {};
    // Two decimals unless that would hide a digit the stored value has (up to four).
    return QString::number(*price, 'f', pricing::shownDecimals(*price));
}

QString itemText(const QByteArray& bytes) {
    return shownBytes(bytes);
}

// Line breaks in the review's heading become commas, making it one run of text. Any kind other
// than "undo" reads as a run.
QString runHeading(const ChangeHeader& header, bool notSaved) {
    return reviewHeading(header).replace(QLatin1Char('\n'), QStringLiteral(", ")) +
           QStringLiteral(", %1 of %2")
               .arg(header.kind == QLatin1String("undo") ? QStringLiteral("undo")
                                                         : QStringLiteral("run"),
                    header.when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) +
           (header.dryRun || notSaved ? QStringLiteral(", not saved") : QString());
}
