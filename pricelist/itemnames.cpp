#include "pricelist/itemnames.h"

#include "database/database.h"

#include <algorithm>

void nameItems(Transaction& transaction, const QByteArray& keyColumn, PriceList& prices) {
    if (keyColumn.isEmpty() || prices.rows.empty())
        return;
    // One pass over the catalogue rather than one lookup per repriced row: the round trips
    // stay the same however many rows the run repriced. A name goes straight onto its rows,
    // found in the sorted list, so that memory follows the rows repriced, not the catalogue.
    const std::unique_ptr<Selection> selection = transaction.OpenSelection(
        "SELECT " + keyColumn + ", M_Desc FROM Mas_Stock", Reading::Quiet);
    Selection& rows = *selection;
    struct ByCode {
        bool operator()(const PriceRow& row, const QByteArray& code) const {
            return row.code < code;
        }
        bool operator()(const QByteArray& code, const PriceRow& row) const {
            return code < row.code;
        }
    };
    while (!rows.eof()) {
        if (!rows.isNull("M_Desc")) {
            const auto [first, last] = std::equal_range(prices.rows.begin(), prices.rows.end(),
                                                        rows.text(keyColumn.constData()), ByCode{});
            if (first != last) {
                const QByteArray name = rows.text("M_Desc");
                for (auto row = first; row != last; ++row)
                    row->name = name;
            }
        }
        rows.next();
    }
}
