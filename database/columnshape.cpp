/*
 * Looks one column up in Firebird's system tables and turns its type codes into the limits and the
 * declaration text of a ColumnShape. The query joins the column to the field definition behind it,
 * and the type then decides which limit is filled in. A column that is not there comes back with
 * found still false.
 */
#include "database/columnshape.h"

#include "database/transaction.h"

#include <memory>

namespace {

// Quoted as a text literal; the names are the tool's own, never typed by anyone.
QByteArray literal(const QByteArray& name) {
    // The system tables hold unquoted names in upper case, so the name is raised to match.
    return '\'' + name.toUpper() + '\'';
}

// RDB$FIELD_TYPE values.
constexpr int kSmallint = 7;
constexpr int kInteger = 8;
constexpr int kBigint = 16;
constexpr int kInt128 = 26;
constexpr int kChar = 14;
constexpr int kVarchar = 37;

QByteArray wholeTypeName(int type) {
    switch (type) {
    case kSmallint:
        return "SMALLINT";
    case kInteger:
        return "INTEGER";
    case kBigint:
        return "BIGINT";
    default:
        return "INT128";
    }
}

} // namespace

ColumnShape columnShape(Transaction& transaction, const QByteArray& table,
                        const QByteArray& column) {
    // The precision may be null and then counts as 18; a missing character length falls back to
    // the length in bytes.
    const std::unique_ptr<Selection> open = transaction.OpenSelection(
        "SELECT F.RDB$FIELD_TYPE AS T, F.RDB$FIELD_SCALE AS S, F.RDB$FIELD_SUB_TYPE AS K, "
        "COALESCE(F.RDB$FIELD_PRECISION, 18) AS P, COALESCE(F.RDB$CHARACTER_LENGTH, "
        "F.RDB$FIELD_LENGTH) AS L "
        "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE R.RDB$RELATION_NAME = " +
            literal(table) + " AND R.RDB$FIELD_NAME = " + literal(column),
        Reading::Quiet);
    Selection& row = *open;
    ColumnShape shape;
    if (row.eof())
        return shape;
    shape.found = true;
    const int type = row.text("T").toInt();
    const int scale = row.text("S").toInt();
    switch (type) {
    case kSmallint:
    case kInteger:
    case kBigint:
    case kInt128: {
        // Firebird stores the scale as a negative power of ten: -4 means 4 decimals.
        shape.decimals = -scale;
        const int subType = row.text("K").toInt();
        // Sub-type 1 marks NUMERIC and 2 DECIMAL, so a NUMERIC(9,0) column keeps that spelling
        // although it has no decimals.
        if (scale == 0 && subType == 0) {
            shape.declared = wholeTypeName(type);
        } else {
            shape.declared = (subType == 2 ? "DECIMAL(" : "NUMERIC(") + row.text("P").trimmed() +
                             ',' + QByteArray::number(-scale) + ')';
        }
        break;
    }
    case kChar:
    case kVarchar:
        shape.characters = row.text("L").toInt();
        shape.declared =
            (type == kChar ? "CHAR(" : "VARCHAR(") + QByteArray::number(shape.characters) + ')';
        break;
    // Other types count as found, with both limits left at -1 and no declaration text.
    default:
        break;
    }
    return shape;
}
