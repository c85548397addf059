#pragma once

#include "pricelist/pricerows.h"

#include <QByteArrayList>
#include <QString>

#include <optional>
#include <vector>

// The shelf labels a run changed: one per price that changed, as the person relabelling the
// shelves goes through them. An item's labels stay together under its name: on Varnel 7 its
// price levels ("Level 2"), on Varnel 8 its price, then the sub-prices that changed
// ("Sub-price 3"). The printed list and the label file both read them from here.

enum class PriceListOrder { ByCode, ByName };

struct PriceListOptions {
    PriceListOrder order = PriceListOrder::ByCode;
    // Varnel 7's levels to keep ("1", "2"); empty keeps every level. Varnel 8 has none.
    QByteArrayList levels;
};

struct ShelfLabel {
    const PriceRow* row = nullptr;
    int subPrice = -1;        // 0..8 for Varnel 8's sub-prices; -1 for the price itself
    bool firstOfItem = false; // the first label of its item, which carries the code and name

    const PricePair& pair() const { return subPrice < 0 ? row->price : row->subPrices[subPrice]; }
    // "Level 2", "Sub-price 3"; empty for Varnel 8's own price.
    QString what() const;
};

// The labels to change, items in the order asked, an item's labels together.
std::vector<ShelfLabel> shelfLabels(const PriceList& prices, const PriceListOptions& options);

// The levels of the rows whose price changed, in the order of their numbers; none on Varnel 8.
QByteArrayList repricedLevels(const PriceList& prices);

// "1,2" as typed after --price-list-levels: the levels, or nothing when the text is not a list
// of level numbers.
std::optional<QByteArrayList> levelsFromText(const QString& text);

// The label file for label printers: UTF-8, a header, one record per shelf label (code, name,
// level or sub-price, old price, new price), the codes quoted as text. Throws
// Failure("The label file could not be written to PATH: ...").
void writeShelfLabelsCsv(const QString& path, const PriceList& prices,
                         const PriceListOptions& options);
