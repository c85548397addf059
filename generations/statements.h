#pragma once

#include "common/sqlvalue.h"
#include "pricing/figures.h"
#include "pricing/rate.h"

#include <QByteArray>
#include <QByteArrayList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Every statement text the runs send, one function each. Values from the database (row
// keys) and the tax code go in only as quoted text; the tax column is one of cbTax's
// fixed entries (or empty when none is selected, which the database then refuses).
//
// The row statements, run once per selected row, also come parameterised: prepared once
// and executed with the values bound, the same number texts as the literal's (so the stored
// values are the literal's to the bit), keyed by the same row key. They return every written
// column's value before and after, in the order written: OLD.column, NEW.column, ...
namespace statements {

using pricing::Rate;

// The prices a run that keeps shelf prices writes back as they are stored: the price's stored
// text and each sub-price's (nothing for a null one), bound as stored values so that not a
// bit of them changes.
struct KeptPrices {
    QByteArray price;
    std::array<std::optional<QByteArray>, 9> subPrices;
};

// Varnel 7.
QByteArray v7TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode);
QByteArray v7TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v7ActiveFilter(bool activeOnly);
QByteArray v7PriceSelection(const QByteArray& taxColumn, bool activeOnly);
QByteArray v7PriceRow(Rate newRate, const pricing::PriceRowFigures& figures,
                      const QByteArray& level, const QByteArray& pluLinkId,
                      const KeptPrices* kept = nullptr);
// The columns the price row statement writes, in order.
const QByteArrayList& v7PriceRowColumns();
// UPDATE Mas_Stock_Price SET M_Tax_Rate = ?, ... WHERE M_LEVEL = ? AND M_PLULINKID = ?
// RETURNING OLD.M_Tax_Rate, NEW.M_Tax_Rate, ...
const QByteArray& v7PriceRowSql();
// Replaces values with those of v7PriceRowSql for this row.
void v7PriceRowValues(Rate newRate, const pricing::PriceRowFigures& figures,
                      const QByteArray& level, const QByteArray& pluLinkId,
                      std::vector<SqlValue>& values, const KeptPrices* kept = nullptr);

// How many of the price rows the selection would recompute there are, and how many of them
// already carry the rate in their tax rate column: "SELECT COUNT(*), COUNT(rate match)".
QByteArray v7PricesAtRate(const QByteArray& taxColumn, bool activeOnly, Rate rate);

// Varnel 8.
QByteArray v8TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode);
QByteArray v8TaxGroup(Rate newRate, const QByteArray& taxCode);
QByteArray v8TaxInclusiveFlag(const QByteArray& taxColumn);
QByteArray v8TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v8ActiveFilter(bool activeOnly);
QByteArray v8ItemSelection(const QByteArray& taxColumn, bool activeOnly);
QByteArray v8PricesAtRate(const QByteArray& taxColumn, bool activeOnly, Rate rate);
QByteArray v8Item(Rate newRate, const pricing::ItemFigures& figures, const QByteArray& stockId,
                  const KeptPrices* kept = nullptr);
// The columns the item statement writes, in order.
const QByteArrayList& v8ItemColumns();
// UPDATE Mas_Stock SET M_Tax_Rate = ?, ... WHERE M_Stock_ID = ?
// RETURNING OLD.M_Tax_Rate, NEW.M_Tax_Rate, ...
const QByteArray& v8ItemSql();
// Replaces values with those of v8ItemSql for this item.
void v8ItemValues(Rate newRate, const pricing::ItemFigures& figures, const QByteArray& stockId,
                  std::vector<SqlValue>& values, const KeptPrices* kept = nullptr);

} // namespace statements
