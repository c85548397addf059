/*
 * Builds the SQL texts of a tax rate change as literal statements, with values spliced in through
 * the number and quoting helpers of pricing. The functions return a finished text or a fragment
 * and touch no database, so the spaces and commas between the pieces matter: a fragment carries
 * its own trailing separator. The v7 texts keep prices in Mas_Stock_Price, keyed by item link and
 * level, and look to Mas_Stock for the tax flags; the v8 texts find both in Mas_Stock.
 * Tax-exclusive prices are handled by one set-wide update, tax-inclusive ones are selected and
 * written back row by row.
 */
#include "backoffice/statements.h"

#include "pricing/numbertext.h"

using pricing::generalForm;
using pricing::plainInteger;
using pricing::quoted;
using pricing::twoDecimals;

namespace statements {

namespace {
// Filled during static initialisation, so a statement built from another file's static initialiser
// could find them still empty.
const QByteArray flagT = quoted("T");
const QByteArray flagF = quoted("F");

// Gives one SET assignment ending in a comma, so another assignment has to follow it. For M_Desc,
// 7 and 8 it turns "Tax 7%" into "Tax 8%".
QByteArray replaceRate(const char* column, std::int32_t oldRate, std::int32_t newRate) {
    return QByteArray(column) + " = replace (" + column + ",  " + quoted(plainInteger(oldRate)) +
           ", " + quoted(plainInteger(newRate)) + "), ";
}

// Without a FOR length, overlay replaces as many characters as the new text has: '10' covers
// positions 7 and 8. It ends without a comma, so it goes last in a SET list.
QByteArray overlayStatus(std::int32_t newRate) {
    return "M_Status = overlay(m_status placing " + quoted(plainInteger(newRate)) + " from 7) ";
}
} // namespace

QByteArray v7TaxMaster(std::int32_t oldRate, std::int32_t newRate, const QByteArray& taxCode) {
    return "UPDATE Mas_Tax set M_rate = " + plainInteger(newRate) + ", " +
           replaceRate("M_Desc", oldRate, newRate) + overlayStatus(newRate) +
           "WHERE M_Tax_Code = " + quoted(taxCode);
}

// The price itself stays and only the tax on top is recomputed: a fraction of 0.07 gives a price
// of 10 a tax amount of 0.7. The subquery is needed because the tax column is in the other table.
QByteArray v7TaxAmount(std::int32_t newRate, double taxFraction, const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock_Price SET M_Tax_Rate = " + plainInteger(newRate) + ", " +
           "M_Tax_Amt = M_Price *" + generalForm(taxFraction) + " " + "WHERE M_PLULINKID IN " +
           "(SELECT M_PLULINKID FROM Mas_Stock " + " WHERE " + taxColumn + "=" + flagT + ") " +
           "AND M_TAX_INCLUSIVE = " + flagF;
}

QByteArray v7ActiveFilter(bool activeOnly) {
    return activeOnly ? QByteArray(" AND Mas_Stock.M_ACTIVE = 'T' ") : QByteArray();
}

// M_PLULINKID and M_Level are the key v7PriceRow needs to write the row back. The active filter
// sits in the ON clause, which for an inner join filters just as WHERE would.
QByteArray v7PriceSelection(const QByteArray& taxColumn, bool activeOnly) {
    return "SELECT Mas_Stock_Price.M_PLULINKID, Mas_Stock_Price.M_Level, "
           "Mas_Stock_Price.M_Price, Mas_Stock_Price.M_DISCPRICE, Mas_Stock_Price.M_DISCPRICE2, "
           "Mas_Stock.M_UnitCost FROM Mas_Stock_Price INNER JOIN Mas_Stock ON "
           "Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID AND Mas_Stock." +
           taxColumn + "=" + flagT + v7ActiveFilter(activeOnly) + " " +
           "WHERE Mas_Stock_Price.M_TAX_INCLUSIVE = " + flagT;
}

// Join and filters must stay the same as in v7PriceSelection, or the counts describe other rows
// than those recomputed. The CASE has no ELSE, so other rates give null, which COUNT skips.
QByteArray v7PricesAtRate(const QByteArray& taxColumn, bool activeOnly, std::int32_t rate) {
    return "SELECT COUNT(*) AS ALL_ROWS, COUNT(CASE WHEN Mas_Stock_Price.M_Tax_Rate = " +
           plainInteger(rate) +
           " THEN 1 END) AS AT_RATE FROM Mas_Stock_Price INNER JOIN Mas_Stock ON "
           "Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID AND Mas_Stock." +
           taxColumn + "=" + flagT + v7ActiveFilter(activeOnly) + " " +
           "WHERE Mas_Stock_Price.M_TAX_INCLUSIVE = " + flagT;
}

// Both key parts are needed in the WHERE: the link id alone would give all price levels of an item
// the figures of one.
QByteArray v7PriceRow(std::int32_t newRate, const pricing::PriceRowFigures& f,
                      const QByteArray& level, const QByteArray& pluLinkId) {
    return "UPDATE Mas_Stock_Price SET M_Tax_Rate = " + plainInteger(newRate) +
           ", M_Tax_Amt = " + generalForm(f.taxAmount) + ", M_SubTotal = " + generalForm(f.net) +
           ", M_Price = " + generalForm(f.gross) + ", M_Profit = " + generalForm(f.profit) +
           ", M_MarkUp = " + twoDecimals(f.markUp) + ", M_MarkDown = " + twoDecimals(f.markDown) +
           ", M_Discamt = " + generalForm(f.discAmt1) +
           ", M_DISCPERC = " + twoDecimals(f.discPerc1) +
           ", M_Discamt2 = " + generalForm(f.discAmt2) +
           ", M_DISCPERC2 = " + twoDecimals(f.discPerc2) + " " +
           "WHERE M_LEVEL = " + quoted(level) + "AND M_PLULINKID = " + quoted(pluLinkId);
}

QByteArray v8TaxMaster(std::int32_t oldRate, std::int32_t newRate, const QByteArray& taxCode) {
    return "UPDATE Mas_Tax set M_rate = " + plainInteger(newRate) + ", " +
           replaceRate("M_Desc", oldRate, newRate) + replaceRate("M_Desc2", oldRate, newRate) +
           overlayStatus(newRate) + "WHERE M_TAX_Code = " + quoted(taxCode);
}

QByteArray v8TaxGroup(std::int32_t newRate, const QByteArray& taxCode) {
    return "UPDATE Mas_Tax_Group set M_rate = " + plainInteger(newRate) + " " +
           "WHERE M_Code = " + quoted(taxCode);
}

// Items with a null flag become 'T', while those at 'F' are left alone. A null equals neither 'T'
// nor 'F', so until this has run such items are missed by both v8TaxAmount and v8ItemSelection.
QByteArray v8TaxInclusiveFlag(const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock SET M_TAX_INCLUSIVE = " + flagT + " " + "WHERE " + taxColumn + "=" +
           flagT + " " + "AND coalesce(M_TAX_INCLUSIVE, 'T') = " + flagT;
}

QByteArray v8TaxAmount(std::int32_t newRate, double taxFraction, const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock SET M_Tax_Rate = " + plainInteger(newRate) + ", " +
           "M_Tax_Amt = M_Price *" + generalForm(taxFraction) + " " + "WHERE " + taxColumn + "=" +
           flagT + " " + "AND M_TAX_INCLUSIVE = " + flagF;
}

// Starts with AND because it follows a condition already in the WHERE clause.
QByteArray v8ActiveFilter(bool activeOnly) {
    return activeOnly ? QByteArray("AND M_ACTIVE = 'T' ") : QByteArray();
}

QByteArray v8ItemSelection(const QByteArray& taxColumn, bool activeOnly) {
    return "SELECT M_STOCK_ID, M_Tax_Amt, M_Tax_Rate, M_Price, M_Unit_Cost, M_P1_S1, M_P1_S2, "
           "M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, M_P1_S7, M_P1_S8, M_P1_S9 FROM Mas_Stock WHERE " +
           taxColumn + "=" + flagT + " " + v8ActiveFilter(activeOnly) + " " +
           "AND M_TAX_INCLUSIVE = " + flagT;
}

// Keep the conditions equal to those of v8ItemSelection, whose rows this counts.
QByteArray v8PricesAtRate(const QByteArray& taxColumn, bool activeOnly, std::int32_t rate) {
    return "SELECT COUNT(*) AS ALL_ROWS, COUNT(CASE WHEN M_Tax_Rate = " + plainInteger(rate) +
           " THEN 1 END) AS AT_RATE FROM Mas_Stock WHERE " + taxColumn + "=" + flagT + " " +
           v8ActiveFilter(activeOnly) + " " + "AND M_TAX_INCLUSIVE = " + flagT;
}

QByteArray v8Item(std::int32_t newRate, const pricing::ItemFigures& f, const QByteArray& stockId) {
    QByteArray text;
    text.reserve(512);
    text.append("UPDATE Mas_Stock SET M_Tax_Rate = ").append(plainInteger(newRate));
    text.append(", M_Tax_Amt = ").append(generalForm(f.taxAmount));
    text.append(", M_Price_BF_Tax = ").append(generalForm(f.net));
    // Formatted once and written to two columns, so M_Price and M_Price_AF_Tax get identical text.
    const QByteArray gross = generalForm(f.gross);
    text.append(", M_Price_AF_Tax = ").append(gross);
    text.append(", M_Price = ").append(gross);
    text.append(", M_Mark_Up = ").append(twoDecimals(f.markUp));
    text.append(", M_Mark_Down = ").append(twoDecimals(f.markDown));
    // k from 0 to 8 names M_P1_S1 to M_P1_S9; the single character '1' + k cannot name a tenth
    // column.
    for (int k = 0; k < 9; ++k) {
        text.append(", M_P1_S").append(char('1' + k)).append(" = ");
        text.append(generalForm(f.subGross[k]));
    }
    text.append(" WHERE M_Stock_ID = ").append(quoted(stockId));
    return text;
}

} // namespace statements
