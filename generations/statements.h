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
// The row statements, run once per selected row, are parameterised: prepared once and
// executed with the values bound, each number as the text a literal statement would spell
// it (so the stored values are that literal's to the bit), keyed by the row key. They return
// every written column's value before and after, in the order written: OLD.column,
// NEW.column, ...
namespace statements {

using pricing::Rate;

// The prices a run that keeps shelf prices writes back as they are stored: the price's stored
// text and each sub-price's (nothing for a null one), bound as stored values so that not a
// bit of them changes.
struct KeptPrices {
    QByteArray price;
    std::array<std::optional<QByteArray>, 9> subPrices;
};

// The tax master's status text carries the rate's text from its position 7 ("GST @ 6%"): the
// status statement puts the new rate's text in exactly the old one's place, and only when the
// old one is there (the text "6" followed by no other digit); else it leaves the text alone.
bool statusHoldsRate(const QByteArray& status, Rate rate);
// The SELECT that reads the status text the tax master statement would change.
QByteArray taxMasterStatus(const QByteArray& taxCode);

// Varnel 7. statusHoldsOldRate: as statusHoldsRate found the status text; false leaves it.
QByteArray v7TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode,
                       bool statusHoldsOldRate = true);
QByteArray v7TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v7ActiveFilter(bool activeOnly);
QByteArray v7PriceSelection(const QByteArray& taxColumn, bool activeOnly);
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
QByteArray v8TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode,
                       bool statusHoldsOldRate = true);
QByteArray v8TaxGroup(Rate newRate, const QByteArray& taxCode);
// The tax master's description column as the tax statement would leave it, and its length in
// characters ("TEXT", "CHARACTERS"), for the tax code's row.
QByteArray descriptionAfter(const QByteArray& column, const QByteArray& keyColumn, Rate oldRate,
                            Rate newRate, const QByteArray& taxCode);
QByteArray v8TaxInclusiveFlag(const QByteArray& taxColumn);
QByteArray v8TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn);
QByteArray v8ActiveFilter(bool activeOnly);
QByteArray v8ItemSelection(const QByteArray& taxColumn, bool activeOnly);
QByteArray v8PricesAtRate(const QByteArray& taxColumn, bool activeOnly, Rate rate);
// The columns the item statement writes, in order.
const QByteArrayList& v8ItemColumns();
// UPDATE Mas_Stock SET M_Tax_Rate = ?, ... WHERE M_Stock_ID = ?
// RETURNING OLD.M_Tax_Rate, NEW.M_Tax_Rate, ...
const QByteArray& v8ItemSql();
// Replaces values with those of v8ItemSql for this item.
void v8ItemValues(Rate newRate, const pricing::ItemFigures& figures, const QByteArray& stockId,
                  std::vector<SqlValue>& values, const KeptPrices* kept = nullptr);

// Many row writes in one statement. A row statement of the form
// "UPDATE table SET s1 = ?, ... WHERE w1 = ? AND ... AND g1 IS NOT DISTINCT FROM ? AND ...
// RETURNING OLD.s1, NEW.s1, ..." (the guards last, as the undo writes them) for `rows` rows:
// an EXECUTE BLOCK taking the '?' values of each row in turn, in the row statement's order,
// which runs the UPDATE for each row in turn and returns one row per row written: the
// number of rows it changed (0 or 1), then the values RETURNING gives.
//
// Each '?' is declared with `types` (one per value of a row, in order): a number's type as
// the row statement describes its parameter (Database::parameterTypes), or, where empty, the
// column's own type (TYPE OF COLUMN). Either way the values go in as the row statement's do,
// and are passed on to the UPDATE without any conversion, so the stored values are the row
// statement's to the bit.
struct RowUpdate {
    QByteArray table;
    QByteArrayList set;
    QByteArrayList where;
    QByteArrayList guard;
};
QByteArray rowUpdateBlock(const RowUpdate& update, const QByteArrayList& types, int rows);
// The longest statement text Firebird 3 takes.
inline constexpr int kStatementTextLimit = 65535;

} // namespace statements
