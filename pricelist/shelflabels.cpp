/*
 * Picks out the shelf labels a price list calls for and writes them as CSV. shelfLabels() groups
 * the sorted rows into items, orders the items as asked and adds a label for each changed price
 * that the level filter lets through. The level functions serve that filter: one lists the levels
 * that have changes, the other reads a choice typed as text.
 */
#include "pricelist/shelflabels.h"

#include "common/csv.h"
#include "common/failure.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

namespace {

// Always in quotes, whatever it holds.
void appendQuoted(QByteArray& out, const QString& text) {
    // A quote inside the text is doubled, as CSV wants it: 5" pipe becomes "5"" pipe".
    out += '"';
    out += text.toUtf8().replace('"', "\"\"");
    out += '"';
}

bool nonZero(const std::optional<double>& value) {
    return value && *value != 0;
}

} // namespace

QString ShelfLabel::what() const {
    // subPrice counts from 0, and -1 marks the item's own price, so 0 reads "Sub-price 1".
    if (subPrice >= 0)
        return QStringLiteral("Sub-price %1").arg(subPrice + 1);
    if (!row->level.isEmpty())
        return QStringLiteral("Level ") + itemText(row->level);
    return {};
}

// The labels point into prices.rows, so `prices` must outlive them and its rows must not be moved
// or added to meanwhile.
std::vector<ShelfLabel> shelfLabels(const PriceList& prices, const PriceListOptions& options) {
    // The rows come sorted by code, then level: an item's rows are neighbours. Each item is
    // the range of its rows, ordered as asked, then its labels are laid out in turn.
    struct Item {
        // `end` is one past the item's last row.
        std::size_t first, end;
    };
    std::vector<Item> items;
    const std::vector<PriceRow>& rows = prices.rows;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        // Only neighbours are joined: in unsorted rows, a code that came up again later would make
        // a second item.
        while (end < rows.size() && rows[end].code == rows[i].code)
            ++end;
        items.push_back({i, end});
        i = end;
    }
    if (options.order == PriceListOrder::ByName) {
        // The names are turned into text once each, not once per comparison.
        std::vector<QString> names(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            names[i] = itemText(rows[items[i].first].name);
        std::vector<std::size_t> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        // Indices are sorted, so names and items stay matched. The sort is stable: names equal but
        // for case keep their order by code, and so does the whole list when the names are all
        // empty.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return names[a].compare(names[b], Qt::CaseInsensitive) < 0;
        });
        std::vector<Item> sorted;
        sorted.reserve(items.size());
        for (std::size_t i : order)
            sorted.push_back(items[i]);
        items.swap(sorted);
    }

    std::vector<ShelfLabel> labels;
    for (const Item& item : items) {
        const std::size_t before = labels.size();
        for (std::size_t i = item.first; i < item.end; ++i) {
            const PriceRow& row = rows[i];
            // A row without a level passes whatever levels are asked for. The stored level is
            // trimmed because the chosen ones carry no blanks.
            if (!options.levels.isEmpty() && !row.level.isEmpty() &&
                !options.levels.contains(row.level.trimmed()))
                continue;
            if (row.price.changed())
                labels.push_back({&row, -1, false});
            // A sub-price never set (null) that the run left at zero is on no label.
            for (int sub = 0; sub < int(row.subPrices.size()); ++sub)
                if (row.subPrices[sub].changed() &&
                    (nonZero(row.subPrices[sub].before) || nonZero(row.subPrices[sub].after)))
                    labels.push_back({&row, sub, false});
        }
        // Marked only after filtering, as the item's first row may give no label: if level 1 is
        // unchanged and level 2 changed, level 2's label is the first. An item without labels
        // leaves nothing behind.
        if (labels.size() > before)
            labels[before].firstOfItem = true;
    }
    return labels;
}

// Lists each level once, and only where the item's own price changed.
QByteArrayList repricedLevels(const PriceList& prices) {
    QByteArrayList levels;
    for (const PriceRow& row : prices.rows)
        if (!row.level.isEmpty() && row.price.changed() && !levels.contains(row.level.trimmed()))
            levels << row.level.trimmed();
    // Sorted as numbers, so that 10 follows 9 and not 1.
    std::sort(levels.begin(), levels.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.toLongLong() < b.toLongLong();
    });
    return levels;
}

// "1, 3,1" gives 1 and 3, and "07" gives 7. An empty part is not a number, so "1,,2" and an empty
// text are turned down whole, as is a negative level.
std::optional<QByteArrayList> levelsFromText(const QString& text) {
    QByteArrayList levels;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool number = false;
        const int level = part.trimmed().toInt(&number);
        if (!number || level < 0)
            return std::nullopt;
        const QByteArray bytes = QByteArray::number(level);
        if (!levels.contains(bytes))
            levels << bytes;
    }
    return levels;
}

void writeShelfLabelsCsv(const QString& path, const PriceList& prices,
                         const PriceListOptions& options) {
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure
    // before that leaves an earlier file at `path` as it was.
    QSaveFile file(path);
    const auto refuse = [&](const QString& why) {
        throw Failure(
            QStringLiteral("The label file could not be written to %1: %2").arg(path, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        refuse(file.errorString());
    QByteArray out = csv::record({"Code", "Name", "Level or sub-price", "Old price", "New price"});
    for (const ShelfLabel& label : shelfLabels(prices, options)) {
        // Quoted, the codes stay text in the programs that take unquoted digits for numbers
        // (a 13-digit code would lose its leading zeros or turn into 9.6E+12).
        appendQuoted(out, itemText(label.row->code));
        out += ',';
        appendQuoted(out, itemText(label.row->name));
        out += ',';
        csv::appendField(out, label.what().toUtf8());
        out += ',';
        csv::appendField(out, priceText(label.pair().before).toUtf8());
        out += ',';
        csv::appendField(out, priceText(label.pair().after).toUtf8());
        out += "\r\n";
        // Written out whenever more than 65536 bytes have gathered, so a long list is never held
        // whole as text.
        if (out.size() > (1 << 16)) {
            if (file.write(out) != out.size())
                refuse(file.errorString());
            out.clear();
        }
    }
    // Writes what is left since the last full buffer, then commits; without the commit no file
    // would appear at `path`.
    if (file.write(out) != out.size() || !file.commit())
        refuse(file.errorString());
}
