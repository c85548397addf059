/*
 * Spells the UPDATE statement of one row as text, for either generation. There are two ways in:
 * rowStatement starts from values already bound, while varnel7PriceRow and varnel8Item start from
 * computed figures and choose each column's number form themselves. All of them end in update(),
 * which pairs column names with texts purely by position, so the column lists and the order of the
 * texts must change together.
 */
#include "tests/generations/literalrows.h"

#include "pricing/numbertext.h"

#include <QByteArrayList>

using pricing::generalForm;
using pricing::quoted;
using pricing::twoDecimals;

namespace literal {

namespace {

const QByteArrayList varnel7Columns = {"M_Tax_Rate", "M_Tax_Amt",  "M_SubTotal", "M_Price",
                                       "M_Profit",   "M_MarkUp",   "M_MarkDown", "M_Discamt",
                                       "M_DISCPERC", "M_Discamt2", "M_DISCPERC2"};
// Seven columns of tax and prices, then nine sub-prices: varnel8Item fills the first seven by name
// and the rest in a loop.
const QByteArrayList varnel8Columns = {
    "M_Tax_Rate",  "M_Tax_Amt", "M_Price_BF_Tax", "M_Price_AF_Tax", "M_Price", "M_Mark_Up",
    "M_Mark_Down", "M_P1_S1",   "M_P1_S2",        "M_P1_S3",        "M_P1_S4", "M_P1_S5",
    "M_P1_S6",     "M_P1_S7",   "M_P1_S8",        "M_P1_S9"};

// The key's condition as the tool writes it, a space missing before the AND included.
QByteArray varnel7Where(const QByteArray& level, const QByteArray& pluLinkId) {
    // The text still parses without the space, because the closing quote of the level ends the
    // literal.
    return "M_LEVEL = " + quoted(level) + "AND M_PLULINKID = " + quoted(pluLinkId);
}

QByteArray varnel8Where(const QByteArray& stockId) {
    return "M_Stock_ID = " + quoted(stockId);
}

// Needs one text per column: value() gives an empty text for a missing index, which would leave
// "column = " with nothing after it.
QByteArray update(const QByteArray& table, const QByteArrayList& columns,
                  const QByteArrayList& texts, const QByteArray& where) {
    QByteArray text = "UPDATE " + table + " SET ";
    for (int index = 0; index < columns.size(); ++index)
        text += (index ? ", " : "") + columns[index] + " = " + texts.value(index);
    return text + " WHERE " + where;
}

QByteArray spelt(const SqlValue& value) {
    switch (value.kind()) {
    case SqlValue::Kind::Null:
        return "NULL";
    case SqlValue::Kind::Integer:
        return QByteArray::number(static_cast<qlonglong>(value.integerValue()));
    case SqlValue::Kind::Text:
        return quoted(value.bytes());
    // Both kinds already carry their text, which goes in unquoted and unchanged, so no digit is
    // lost by formatting it again.
    case SqlValue::Kind::Number:
    case SqlValue::Kind::Stored:
        break;
    }
    return value.bytes();
}

} // namespace

QByteArray rowStatement(GenerationId generation, const std::vector<SqlValue>& values) {
    const bool varnel7 = generation == GenerationId::Varnel7;
    const QByteArrayList& columns = varnel7 ? varnel7Columns : varnel8Columns;
    const int keys = varnel7 ? 2 : 1;
    // Varnel 7 takes 11 columns and 2 keys, 13 values; Varnel 8 takes 16 and 1, so 17. Any other
    // size would shift values into the wrong columns, so the program stops.
    if (static_cast<int>(values.size()) != columns.size() + keys)
        qFatal("a row of %d values for a statement of %d", static_cast<int>(values.size()),
               static_cast<int>(columns.size() + keys));
    QByteArrayList texts;
    for (int index = 0; index < columns.size(); ++index)
        texts << spelt(values[static_cast<std::size_t>(index)]);
    // Counts from the end, where the key stands: of 13 values key(2) is index 11, the level, and
    // key(1) is index 12, the link id.
    const auto key = [&values](int index) { return values[values.size() - index].bytes(); };
    return varnel7 ? update("Mas_Stock_Price", columns, texts, varnel7Where(key(2), key(1)))
                   : update("Mas_Stock", columns, texts, varnel8Where(key(1)));
}

QByteArray varnel7PriceRow(pricing::Rate newRate, const pricing::PriceRowFigures& f,
                           const QByteArray& level, const QByteArray& pluLinkId) {
    // In the order of varnel7Columns: mark-ups, mark-downs and discount percentages get two
    // decimals, amounts the general form.
    const QByteArrayList texts = {
        newRate.text(),          generalForm(f.taxAmount), generalForm(f.net),
        generalForm(f.gross),    generalForm(f.profit),    twoDecimals(f.markUp),
        twoDecimals(f.markDown), generalForm(f.discAmt1),  twoDecimals(f.discPerc1),
        generalForm(f.discAmt2), twoDecimals(f.discPerc2)};
    return update("Mas_Stock_Price", varnel7Columns, texts, varnel7Where(level, pluLinkId));
}

QByteArray varnel8Item(pricing::Rate newRate, const pricing::ItemFigures& f,
                       const QByteArray& stockId) {
    // The gross price goes in twice, for M_Price_AF_Tax and for M_Price.
    QByteArrayList texts = {newRate.text(),         generalForm(f.taxAmount), generalForm(f.net),
                            generalForm(f.gross),   generalForm(f.gross),     twoDecimals(f.markUp),
                            twoDecimals(f.markDown)};
    for (double sub : f.subGross)
        texts << generalForm(sub);
    return update("Mas_Stock", varnel8Columns, texts, varnel8Where(stockId));
}

} // namespace literal
