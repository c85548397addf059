/*
 * Reads the tables a run writes into nested maps, so that tests can look up a single field or
 * compare whole states. The column lists in shapes() drive both the SELECT that dump() sends and
 * the way each returned row is cut into key and fields.
 */
#include "tests/runs/runtables.h"

#include <QDir>

namespace {

// Keys are selected ahead of the columns, and dump() splits rows by that order.
struct TableShape {
    QByteArray table;
    QByteArrayList keys;
    QByteArrayList columns;
};

QList<TableShape> shapes(Schema schema) {
    if (schema == Schema::Varnel7)
        return {
            {"Mas_Tax", {"M_TAX_CODE"}, {"M_DESC", "M_RATE", "M_STATUS"}},
            {"Mas_Stock_Price",
             {"M_PLULINKID", "M_LEVEL"},
             {"M_TAX_INCLUSIVE", "M_TAX_RATE", "M_TAX_AMT", "M_SUBTOTAL", "M_PRICE", "M_PROFIT",
              "M_MARKUP", "M_MARKDOWN", "M_DISCAMT", "M_DISCPERC", "M_DISCAMT2", "M_DISCPERC2"}}};
    return {{"Mas_Tax", {"M_TAX_CODE"}, {"M_DESC", "M_DESC2", "M_RATE", "M_STATUS"}},
            {"Mas_Tax_Group", {"M_CODE"}, {"M_RATE"}},
            {"Mas_Stock",
             {"M_STOCK_ID"},
             {"M_TAX_INCLUSIVE", "M_TAX_RATE", "M_TAX_AMT", "M_PRICE_BF_TAX", "M_PRICE_AF_TAX",
              "M_PRICE", "M_MARK_UP", "M_MARK_DOWN", "M_P1_S1", "M_P1_S2", "M_P1_S3", "M_P1_S4",
              "M_P1_S5", "M_P1_S6", "M_P1_S7", "M_P1_S8", "M_P1_S9"}}};
}

} // namespace

// The schema must be the office's own, since the table and column names differ between
// generations.
Tables dump(const BackOffice& office, Schema schema) {
    Tables tables;
    for (const TableShape& shape : shapes(schema)) {
        // Set outside the row loop, so an empty table still has its column names here though it
        // gets no entry in rows.
        tables.columns[shape.table] = shape.columns;
        for (const QByteArrayList& row : office.query(
                 "SELECT " + (shape.keys + shape.columns).join(", ") + " FROM " + shape.table)) {
            // A Mas_Stock_Price row with link 12 and level 1 gets the key "12/1"; the remaining
            // fields line up by index with the column list.
            const QByteArray key = row.mid(0, shape.keys.size()).join('/');
            tables.rows[shape.table][key] = row.mid(shape.keys.size());
        }
    }
    return tables;
}

QByteArray dumpText(const Tables& tables) {
    QByteArray text;
    // QMap iterates in key order, so the text does not depend on the order in which the unsorted
    // SELECT returned its rows.
    for (auto table = tables.rows.begin(); table != tables.rows.end(); ++table)
        for (auto row = table->begin(); row != table->end(); ++row)
            text += table.key() + " " + row.key() + ": " + row->join(" | ") + "\n";
    return text;
}

QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const char* generationName(Schema schema) {
    return schema == Schema::Varnel7 ? "Varnel 7" : "Varnel 8";
}
