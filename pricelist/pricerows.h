#pragma once

#include "changes/changeset.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The shelf prices a run (or an undo) repriced, one row per repriced row, as the workbook
// and the printed price list show them: read from the change set (or a saved report), never
// recomputed.

// Varnel 8 keeps nine sub-prices beside an item's price (M_P1_S1..M_P1_S9).
constexpr int kSubPrices = 9;

struct PricePair {
    std::optional<double> before; // empty when null
    std::optional<double> after;
    // The shelf price changed: compared as numbers, as the run's up/down/unchanged counts.
    bool changed() const { return before != after; }
};

struct PriceRow {
    QByteArray code;  // the item's key, its bytes as stored
    QByteArray level; // Varnel 7's price level; empty on Varnel 8
    QByteArray name;  // the back office's description of the item (M_Desc), its bytes
    PricePair price;  // M_PRICE
    // Varnel 8's sub-prices; empty on Varnel 7.
    std::vector<PricePair> subPrices;
};

// Item code to the item's description, as the back office keeps them.
using ItemNames = QHash<QByteArray, QByteArray>;

struct PriceList {
    ChangeHeader header;
    std::vector<PriceRow> rows; // sorted by item code, then level
    // How many sub-price columns hold a value other than zero in some row (1..9 shown).
    int subPricesShown = 0;
    // The change set named no items (a saved report read back): names are empty.
    bool namesKnown = true;
    // The column the rows' codes are keys of ("M_PLULINKID", "M_STOCK_ID"); empty when
    // nothing was repriced.
    QByteArray keyColumn;
    // Printed from the review, before the operator chose: the run is not saved yet.
    bool beforeSave = false;
};

// The price rows of the change set's Prices step, named from `names`.
PriceList priceListOf(const ChangeSet& changes, const ItemNames& names);
// The same from a saved report; the report holds no names, so they stay empty. Throws
// Failure naming the file when it is not a change report.
PriceList priceListOfReport(const QString& reportPath);

// The key column the price rows of the change set are found by ("M_PLULINKID",
// "M_STOCK_ID"); empty when the run repriced nothing.
QByteArray itemKeyColumn(const ChangeSet& changes);

// A price as the lists print it: two decimals (3.80), more only where the stored value has
// them (0.0003); empty for a null.
QString priceText(const std::optional<double>& price);
// Bytes of a name or code as the operator reads them (UTF-8 where valid, else Latin-1).
QString itemText(const QByteArray& bytes);
// The heading every page and sheet carries: "Varnel 7, tax code SR (M_TAX1): 6 % to 0 %,
// run of 2026-12-16 11:51" (", not saved" after a dry run's, or when `notSaved`).
QString runHeading(const ChangeHeader& header, bool notSaved = false);
