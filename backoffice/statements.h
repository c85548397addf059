#pragma once

#include "pricing/figures.h"

#include <QByteArray>

#include <cstdint>

// Every statement text the runs send, one function each. Values from the database (row
// keys) and the tax code go in only as quoted text; the tax column is one of cbTax's
// fixed entries (or empty when none is selected, which the database then refuses).
namespace statements {

// Varnel 7.
QByteArray v7TaxMaster(std::int32_t oldRate, std::int32_t newRate, const QByteArray& taxCode);
QByteArray v7TaxAmount(std::int32_t newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v7ActiveFilter(bool activeOnly);
QByteArray v7PriceSelection(const QByteArray& taxColumn, bool activeOnly);
QByteArray v7PriceRow(std::int32_t newRate, const pricing::PriceRowFigures& figures,
                      const QByteArray& level, const QByteArray& pluLinkId);

// How many of the price rows the selection would recompute there are, and how many of them
// already carry the rate in their tax rate column: "SELECT COUNT(*), COUNT(rate match)".
QByteArray v7PricesAtRate(const QByteArray& taxColumn, bool activeOnly, std::int32_t rate);

// Varnel 8.
QByteArray v8TaxMaster(std::int32_t oldRate, std::int32_t newRate, const QByteArray& taxCode);
QByteArray v8TaxGroup(std::int32_t newRate, const QByteArray& taxCode);
QByteArray v8TaxInclusiveFlag(const QByteArray& taxColumn);
QByteArray v8TaxAmount(std::int32_t newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v8ActiveFilter(bool activeOnly);
QByteArray v8ItemSelection(const QByteArray& taxColumn, bool activeOnly);
QByteArray v8PricesAtRate(const QByteArray& taxColumn, bool activeOnly, std::int32_t rate);
QByteArray v8Item(std::int32_t newRate, const pricing::ItemFigures& figures,
                  const QByteArray& stockId);

} // namespace statements
