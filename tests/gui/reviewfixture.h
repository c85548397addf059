#pragma once

// Change sets as a run leaves them for the review, built from plain values: the review
// window needs no database.
#include "changes/changeset.h"

#include <QList>
#include <QString>

#include <memory>

// A price row as a run captures it; a null pointer is a null value.
struct Price {
    QByteArray key;
    int level; // 0: the generation keys by item alone
    const char* oldPrice;
    const char* newPrice;
    const char* oldTax;
    const char* newTax;
};

inline StoredValue value(const char* text) {
    return text ? StoredValue::of(text) : StoredValue();
}

inline RowChange row(ChangeStep step, const QByteArray& table,
                     QList<QPair<QByteArray, QByteArray>> key, QList<ColumnChange> columns) {
    RowChange change;
    change.step = step;
    change.table = table;
    change.key = std::move(key);
    change.columns = std::move(columns);
    return change;
}

// The run's column names keep the schema's mixed case; the table finds them all the same.
inline RowChange priceRow(const Price& price) {
    QList<QPair<QByteArray, QByteArray>> key;
    if (price.level > 0)
        key = {{"M_PLULINKID", price.key}, {"M_LEVEL", QByteArray::number(price.level)}};
    else
        key = {{"M_STOCK_ID", price.key}};
    return row(ChangeStep::Prices, price.level > 0 ? "Mas_Stock_Price" : "Mas_Stock", key,
               {{"M_Tax_Rate", value("6"), value("0")},
                {"M_Tax_Amt", value(price.oldTax), value(price.newTax)},
                {"M_SubTotal", value("1.0000"), value("1.0000")},
                {"M_Price", value(price.oldPrice), value(price.newPrice)}});
}

struct Steps {
    int taxMaster = 0;
    int taxGroup = 0;
    int taxInclusive = 0;
    int taxAmounts = 0;
};

// A change set as a run leaves it for the review: rows of each step in order, each step's
// affected count as the database gave it.
inline std::unique_ptr<ChangeSet> changeSet(const QString& folder, const QString& generation,
                                            const Steps& steps, const QList<Price>& prices) {
    auto changes = std::make_unique<ChangeSet>(folder);
    ChangeHeader& header = changes->header;
    header.generation = generation;
    header.taxCode = "SR";
    header.taxColumn = "M_TAX1";
    header.oldRate = 6;
    header.newRate = 0;
    header.updateTaxRate = steps.taxMaster > 0;
    header.updatePrices = !prices.isEmpty();
    header.labelsBefore = {"S - 6%", "Tax - 6%"};
    header.labelsAfter = {"S - 0%", "Tax - 0%"};
    const auto add = [&changes](ChangeStep step, int count, const RowChange& sample) {
        for (int i = 0; i < count; ++i)
            changes->add(sample);
        if (count > 0)
            changes->countAffected(step, count);
    };
    add(ChangeStep::TaxMaster, steps.taxMaster,
        row(ChangeStep::TaxMaster, "Mas_Tax", {{"M_Tax_Code", "SR"}},
            {{"M_rate", value("6"), value("0")}, {"M_Desc", value("SR 6%"), value("SR 0%")}}));
    add(ChangeStep::TaxGroup, steps.taxGroup,
        row(ChangeStep::TaxGroup, "Mas_Tax_Group", {{"M_Code", "SR"}},
            {{"M_rate", value("6"), value("0")}}));
    add(ChangeStep::TaxInclusive, steps.taxInclusive,
        row(ChangeStep::TaxInclusive, "Mas_Stock", {{"M_STOCK_ID", "X"}},
            {{"M_TAX_INCLUSIVE", value(nullptr), value("T")}}));
    add(ChangeStep::TaxAmount, steps.taxAmounts,
        row(ChangeStep::TaxAmount, "Mas_Stock", {{"M_STOCK_ID", "Y"}},
            {{"M_Tax_Amt", value("0.6"), value("0")}}));
    for (const Price& price : prices)
        changes->add(priceRow(price));
    if (!prices.isEmpty())
        changes->countAffected(ChangeStep::Prices, prices.size());
    return changes;
}

// Varnel 7 price rows whose prices sort differently as numbers and as texts, with a tie
// (kept in the order written), a null, and keys whose bytes sort apart from their letters.
inline const QList<Price> kVarnel7Prices = {
    {"B", 1, "10.6000", "10.0000", "0.6000", "0.0000"},
    {"a", 1, "10.0000", "9.5000", "0.5700", "0.0000"},
    {"A                   ", 2, "106.0000", "100.0000", "6.0000", "0.0000"},
    {"\xC3\xA9t\xC3\xA9", 1, "9.5000", "9.5000", "0.5400", "0.0000"},
    {"C", 3, "12.0000", nullptr, "0.6800", nullptr},
    {"\xE9t\xE9", 1, "9.0000", "9.5000", "0.5100", "0.0000"},
};
