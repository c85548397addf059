/*
 * Composes the Firebird SQL texts of a run and the values bound to its per-row statements. The tax
 * statements and selections carry their rates, codes and column names spelled into the text; the
 * row updates use ? placeholders. For those, the column list, the texts of v7Texts or v8Texts and
 * the positions in v7Kept or v8Kept must agree index by index, since values are matched by
 * position alone. Table and column names go in unquoted, so callers must pass real names.
 */
#include "generations/statements.h"

#include "pricing/numbertext.h"

#include <array>

using pricing::generalForm;
using pricing::quoted;
using pricing::twoDecimals;

namespace statements {

namespace {
const QByteArray flagT = quoted("T");
const QByteArray flagF = quoted("F");

QByteArray replaceRate(const char* column, Rate oldRate, Rate newRate) {
    return QByteArray(column) + " = replace (" + column + ",  " + quoted(oldRate.text()) + ", " +
           quoted(newRate.text()) + "), ";
}

// The assignments so far ("a = x, b = y, ") with the status text's after them, or without it.
// Rates of as many characters give the statement as it always was.
QByteArray withStatus(const QByteArray& assignments, Rate oldRate, Rate newRate,
                      bool statusHoldsOldRate) {
    // With the status left alone, the comma and space that replaceRate ends in have to go, or the
    // SET list would end in a comma before WHERE.
    if (!statusHoldsOldRate)
        return assignments.chopped(2) + " ";
    const QByteArray oldText = oldRate.text();
    const QByteArray newText = newRate.text();
    QByteArray status = "M_Status = overlay(m_status placing " + quoted(newText) + " from 7";
    // Without FOR, overlay replaces as many characters as the new text has. From "6" to "10" that
    // would swallow the character after the 6, so "for 1" is added: one character goes out and two
    // come in.
    if (newText.size() != oldText.size())
        status += " for " + QByteArray::number(oldText.size());
    return assignments + status + ") ";
}

// The value texts of a row statement, one per written column in order.
template <std::size_t N> using RowTexts = std::array<QByteArray, N>;

RowTexts<11> v7Texts(Rate newRate, const pricing::PriceRowFigures& f) {
    return {newRate.text(),          generalForm(f.taxAmount), generalForm(f.net),
            generalForm(f.gross),    generalForm(f.profit),    twoDecimals(f.markUp),
            twoDecimals(f.markDown), generalForm(f.discAmt1),  twoDecimals(f.discPerc1),
            generalForm(f.discAmt2), twoDecimals(f.discPerc2)};
}

RowTexts<16> v8Texts(Rate newRate, const pricing::ItemFigures& f) {
    const QByteArray gross = generalForm(f.gross);
    RowTexts<16> texts = {newRate.text(), generalForm(f.taxAmount), generalForm(f.net),     gross,
                          gross,          twoDecimals(f.markUp),    twoDecimals(f.markDown)};
    for (std::size_t k = 0; k < 9; ++k)
        texts[7 + k] = generalForm(f.subGross[k]);
    return texts;
}

// "UPDATE table SET a = ?, b = ? WHERE ".
QByteArray assignments(const char* table, const QByteArrayList& columns) {
    QByteArray text;
    text.reserve(512);
    text.append("UPDATE ").append(table).append(" SET ");
    for (const QByteArray& column : columns) {
        if (column != columns.front())
            text.append(", ");
        text.append(column).append(" = ?");
    }
    return text.append(" WHERE ");
}

// Old and new values alternate, so column i comes back in fields 2i and 2i + 1, counted from 0:
// for M_Price of Varnel 7, at position 3, these are 6 and 7.
QByteArray returning(const QByteArrayList& columns) {
    QByteArray text = " RETURNING ";
    for (const QByteArray& column : columns) {
        if (column != columns.front())
            text.append(", ");
        text.append("OLD.").append(column).append(", NEW.").append(column);
    }
    return text;
}

template <std::size_t N> void numbers(const RowTexts<N>& texts, std::vector<SqlValue>& values) {
    values.clear();
    for (const QByteArray& text : texts)
        values.push_back(SqlValue::number(text));
}

// The columns that keep their stored value when shelf prices are kept, by position among the
// written columns, and the stored text each takes (nothing for a null).
using KeptColumns = std::vector<std::pair<std::size_t, std::optional<QByteArray>>>;

KeptColumns v7Kept(const KeptPrices* kept) {
    if (!kept)
        return {};
    return {{3, kept->price}}; // M_Price
}

KeptColumns v8Kept(const KeptPrices* kept) {
    if (!kept)
        return {};
    KeptColumns columns = {{3, kept->price}, {4, kept->price}}; // M_Price_AF_Tax, M_Price
    for (std::size_t k = 0; k < 9; ++k)
        columns.push_back({7 + k, kept->subPrices[k]});
    return columns;
}

void keepValues(std::vector<SqlValue>& values, const KeptColumns& kept) {
    for (const auto& [index, stored] : kept)
        values[index] = stored ? SqlValue::stored(*stored) : SqlValue::null();
}
} // namespace

// Index 6 is position 7 of the SQL overlay, which counts from 1. The rate has to end there as a
// number: with rate "6", a status with "6%" at that place holds it, but "6.5%" or "65%" does not.
// A status that ends right after the rate counts as holding it.
bool statusHoldsRate(const QByteArray& status, Rate rate) {
    const QByteArray text = rate.text();
    if (status.mid(6, text.size()) != text)
        return false;
    const char after = status.size() > 6 + text.size() ? status[6 + text.size()] : ' ';
    return !(after >= '0' && after <= '9') && after != '.';
}

QByteArray taxMasterStatus(const QByteArray& taxCode) {
    return "SELECT M_STATUS FROM Mas_Tax WHERE M_TAX_CODE = " + quoted(taxCode);
}

QByteArray v7TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode,
                       bool statusHoldsOldRate) {
    // With old text "6" and new text "8" this gives: UPDATE Mas_Tax set M_rate = 8, M_Desc =
    // replace (M_Desc,  '6', '8'), M_Status = overlay(m_status placing '8' from 7) WHERE
    // M_Tax_Code = and the quoted code.
    return withStatus("UPDATE Mas_Tax set M_rate = " + newRate.text() + ", " +
                          replaceRate("M_Desc", oldRate, newRate),
                      oldRate, newRate, statusHoldsOldRate) +
           "WHERE M_Tax_Code = " + quoted(taxCode);
}

// Handles only the prices flagged 'F', whose tax the database works out from the stored price; the
// price itself is not touched. Those flagged 'T' go through v7PriceSelection and the row update
// instead.
QByteArray v7TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock_Price SET M_Tax_Rate = " + newRate.text() + ", " +
           "M_Tax_Amt = M_Price *" + generalForm(taxFraction) + " " + "WHERE M_PLULINKID IN " +
           "(SELECT M_PLULINKID FROM Mas_Stock " + " WHERE " + taxColumn + "=" + flagT + ") " +
           "AND M_TAX_INCLUSIVE = " + flagF;
}

QByteArray v7ActiveFilter(bool activeOnly) {
    return activeOnly ? QByteArray(" AND Mas_Stock.M_ACTIVE = 'T' ") : QByteArray();
}

QByteArray v7PriceSelection(const QByteArray& taxColumn, bool activeOnly) {
    return "SELECT Mas_Stock_Price.M_PLULINKID, Mas_Stock_Price.M_Level, "
           "Mas_Stock_Price.M_Price, Mas_Stock_Price.M_DISCPRICE, Mas_Stock_Price.M_DISCPRICE2, "
           "Mas_Stock.M_UnitCost FROM Mas_Stock_Price INNER JOIN Mas_Stock ON "
           "Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID AND Mas_Stock." +
           taxColumn + "=" + flagT + v7ActiveFilter(activeOnly) + " " +
           "WHERE Mas_Stock_Price.M_TAX_INCLUSIVE = " + flagT;
}

// The join and conditions repeat those of v7PriceSelection, so that both speak of the same rows; a
// change to one belongs in the other. CASE without ELSE gives null for other rates, which COUNT
// skips.
QByteArray v7PricesAtRate(const QByteArray& taxColumn, bool activeOnly, Rate rate) {
    return "SELECT COUNT(*) AS ALL_ROWS, COUNT(CASE WHEN Mas_Stock_Price.M_Tax_Rate = " +
           rate.text() +
           " THEN 1 END) AS AT_RATE FROM Mas_Stock_Price INNER JOIN Mas_Stock ON "
           "Mas_Stock.M_PLULINKID = Mas_Stock_Price.M_PLULINKID AND Mas_Stock." +
           taxColumn + "=" + flagT + v7ActiveFilter(activeOnly) + " " +
           "WHERE Mas_Stock_Price.M_TAX_INCLUSIVE = " + flagT;
}

const QByteArrayList& v7PriceRowColumns() {
    static const QByteArrayList columns = {"M_Tax_Rate", "M_Tax_Amt",  "M_SubTotal", "M_Price",
                                           "M_Profit",   "M_MarkUp",   "M_MarkDown", "M_Discamt",
                                           "M_DISCPERC", "M_Discamt2", "M_DISCPERC2"};
    return columns;
}

const QByteArray& v7PriceRowSql() {
    static const QByteArray sql = assignments("Mas_Stock_Price", v7PriceRowColumns()) +
                                  "M_LEVEL = ? AND M_PLULINKID = ?" +
                                  returning(v7PriceRowColumns());
    return sql;
}

// The order of the steps is the binding order: 11 figures, kept prices laid over them by position,
// then level and link id for the two placeholders of the WHERE, 13 values in all.
void v7PriceRowValues(Rate newRate, const pricing::PriceRowFigures& figures,
                      const QByteArray& level, const QByteArray& pluLinkId,
                      std::vector<SqlValue>& values, const KeptPrices* kept) {
    numbers(v7Texts(newRate, figures), values);
    keepValues(values, v7Kept(kept));
    values.push_back(SqlValue::text(level));
    values.push_back(SqlValue::text(pluLinkId));
}

QByteArray v8TaxMaster(Rate oldRate, Rate newRate, const QByteArray& taxCode,
                       bool statusHoldsOldRate) {
    return withStatus("UPDATE Mas_Tax set M_rate = " + newRate.text() + ", " +
                          replaceRate("M_Desc", oldRate, newRate) +
                          replaceRate("M_Desc2", oldRate, newRate),
                      oldRate, newRate, statusHoldsOldRate) +
           "WHERE M_TAX_Code = " + quoted(taxCode);
}

QByteArray v8TaxGroup(Rate newRate, const QByteArray& taxCode) {
    return "UPDATE Mas_Tax_Group set M_rate = " + newRate.text() + " " +
           "WHERE M_Code = " + quoted(taxCode);
}

// Tries the replacement in a SELECT, without writing, so that the resulting text can be measured
// first. CHAR_LENGTH counts characters, not bytes, which can differ for text outside ASCII.
QByteArray descriptionAfter(const QByteArray& column, const QByteArray& keyColumn, Rate oldRate,
                            Rate newRate, const QByteArray& taxCode) {
    const QByteArray replaced =
        "replace(" + column + ", " + quoted(oldRate.text()) + ", " + quoted(newRate.text()) + ")";
    return "SELECT " + replaced + " AS TEXT, CHAR_LENGTH(" + replaced +
           ") AS CHARACTERS FROM Mas_Tax WHERE " + keyColumn + " = " + quoted(taxCode);
}

// coalesce makes an item without a flag count as 'T', so nulls become 'T' while 'F' items stay as
// they are. v8ItemSelection compares with 'T' and would pass over a null.
QByteArray v8TaxInclusiveFlag(const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock SET M_TAX_INCLUSIVE = " + flagT + " " + "WHERE " + taxColumn + "=" +
           flagT + " " + "AND coalesce(M_TAX_INCLUSIVE, 'T') = " + flagT;
}

QByteArray v8TaxAmount(Rate newRate, double taxFraction, const QByteArray& taxColumn) {
    return "UPDATE Mas_Stock SET M_Tax_Rate = " + newRate.text() + ", " + "M_Tax_Amt = M_Price *" +
           generalForm(taxFraction) + " " + "WHERE " + taxColumn + "=" + flagT + " " +
           "AND M_TAX_INCLUSIVE = " + flagF;
}

// Unlike v7ActiveFilter it starts without a space and ends with one, so the text before it must
// already end in a space.
QByteArray v8ActiveFilter(bool activeOnly) {
    return activeOnly ? QByteArray("AND M_ACTIVE = 'T' ") : QByteArray();
}

QByteArray v8ItemSelection(const QByteArray& taxColumn, bool activeOnly) {
    return "SELECT M_STOCK_ID, M_Tax_Amt, M_Tax_Rate, M_Price, M_Unit_Cost, M_P1_S1, M_P1_S2, "
           "M_P1_S3, M_P1_S4, M_P1_S5, M_P1_S6, M_P1_S7, M_P1_S8, M_P1_S9 FROM Mas_Stock WHERE " +
           taxColumn + "=" + flagT + " " + v8ActiveFilter(activeOnly) + " " +
           "AND M_TAX_INCLUSIVE = " + flagT;
}

QByteArray v8PricesAtRate(const QByteArray& taxColumn, bool activeOnly, Rate rate) {
    return "SELECT COUNT(*) AS ALL_ROWS, COUNT(CASE WHEN M_Tax_Rate = " + rate.text() +
           " THEN 1 END) AS AT_RATE FROM Mas_Stock WHERE " + taxColumn + "=" + flagT + " " +
           v8ActiveFilter(activeOnly) + " " + "AND M_TAX_INCLUSIVE = " + flagT;
}

const QByteArrayList& v8ItemColumns() {
    static const QByteArrayList columns = {
        "M_Tax_Rate",  "M_Tax_Amt", "M_Price_BF_Tax", "M_Price_AF_Tax", "M_Price", "M_Mark_Up",
        "M_Mark_Down", "M_P1_S1",   "M_P1_S2",        "M_P1_S3",        "M_P1_S4", "M_P1_S5",
        "M_P1_S6",     "M_P1_S7",   "M_P1_S8",        "M_P1_S9"};
    return columns;
}

const QByteArray& v8ItemSql() {
    static const QByteArray sql =
        assignments("Mas_Stock", v8ItemColumns()) + "M_Stock_ID = ?" + returning(v8ItemColumns());
    return sql;
}

void v8ItemValues(Rate newRate, const pricing::ItemFigures& figures, const QByteArray& stockId,
                  std::vector<SqlValue>& values, const KeptPrices* kept) {
    numbers(v8Texts(newRate, figures), values);
    keepValues(values, v8Kept(kept));
    values.push_back(SqlValue::text(stockId));
}

// Builds one EXECUTE BLOCK that updates several rows through a local procedure u, called once per
// row. Its parameters are bound row after row, each row giving its SET values, then its WHERE
// values, then its guard values. update.where must not be empty, because the guard conditions are
// added with AND.
QByteArray rowUpdateBlock(const RowUpdate& update, const QByteArrayList& types, int rows) {
    const QByteArrayList columns = update.set + update.where + update.guard;
    const int width = columns.size();
    QByteArrayList declared;
    for (int p = 0; p < width; ++p)
        declared << (p < types.size() && !types[p].isEmpty()
                         ? types[p]
                         : "TYPE OF COLUMN " + update.table + "." + columns[p]);
    const auto columnType = [&update](const QByteArray& column) {
        return "TYPE OF COLUMN " + update.table + "." + column;
    };
    QByteArray outputs = "c INTEGER";
    QByteArray into;
    QByteArray returned;
    for (int s = 0; s < update.set.size(); ++s) {
        const QByteArray n = QByteArray::number(s);
        outputs +=
            ",o" + n + " " + columnType(update.set[s]) + ",n" + n + " " + columnType(update.set[s]);
        into += (s ? ",o" : "o") + n + ",n" + n;
        returned += (s ? ",OLD." : "OLD.") + update.set[s] + ",NEW." + update.set[s];
    }

    QByteArray text;
    text.reserve(rows * width * 32 + 2048);
    text += "EXECUTE BLOCK(";
    // j runs on across the rows while p starts again, so row r, column p is parameter r * width +
    // p: with a width of 3, the last value of the second row is a5.
    for (int r = 0, j = 0; r < rows; ++r) {
        for (int p = 0; p < width; ++p, ++j)
            text += (j ? ",a" : "a") + QByteArray::number(j) + " " + declared[p] + "=?";
    }
    text += ")RETURNS(" + outputs + ")AS\nDECLARE PROCEDURE u(";
    for (int p = 0; p < width; ++p)
        text += (p ? ",a" : "a") + QByteArray::number(p) + " " + declared[p];
    text += ")RETURNS(" + outputs + ")AS BEGIN UPDATE " + update.table + " SET ";
    // With SET columns A and B, key K and guard G this yields A=:a0,B=:a1 WHERE K=:a2 AND G IS NOT
    // DISTINCT FROM :a3. That operator treats two nulls as equal, so a guard on a null column can
    // still match, where = would not.
    for (int p = 0; p < width; ++p) {
        const QByteArray parameter = ":a" + QByteArray::number(p);
        if (p < update.set.size())
            text += (p ? "," : "") + columns[p] + "=" + parameter;
        else if (p < update.set.size() + update.where.size())
            text += (p > update.set.size() ? " AND " : " WHERE ") + columns[p] + "=" + parameter;
        else
            text += " AND " + columns[p] + " IS NOT DISTINCT FROM " + parameter;
    }
    // ROW_COUNT is read right after the UPDATE it reports on: 0 means no row met the key and
    // guard. RETURNING with INTO takes a single row, so the WHERE columns must identify at most
    // one.
    text += " RETURNING " + returned + " INTO " + into + ";c=ROW_COUNT;END\nBEGIN\n";
    // SUSPEND sends one result row per input row, in input order, even where c is 0, so results
    // can be paired with rows by position.
    for (int r = 0, j = 0; r < rows; ++r) {
        text += "EXECUTE PROCEDURE u(";
        for (int q = 0; q < width; ++q, ++j)
            text += (q ? ",:a" : ":a") + QByteArray::number(j);
        text += ")RETURNING_VALUES c," + into + ";SUSPEND;\n";
    }
    return text + "END";
}

} // namespace statements
