#pragma once

#include <QByteArray>

class Transaction;

// What a column can hold, as the database's own metadata declares it: the number of
// decimals of an exact number (none for a whole-number column), the number of characters of
// a text. A column that is neither (a floating-point number, a blob) limits neither.
struct ColumnShape {
    bool found = false;
    int decimals = -1;   // -1: not an exact number
    int characters = -1; // -1: not a text
    QByteArray declared; // as a declaration spells it: "INTEGER", "NUMERIC(15,4)", "VARCHAR(40)"
};

// Reads the shape of table.column (names as the statements spell them, matched as the
// database matches unquoted names) inside the run's transaction. Throws DatabaseError.
ColumnShape columnShape(Transaction& transaction, const QByteArray& table,
                        const QByteArray& column);
