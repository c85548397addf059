/*
 * Builds a SELECT of the change's columns, with its key parts joined by AND and each key value put
 * through pricing::quoted, and returns the opened selection for the caller to read.
 */
#include "runs/rows/rownow.h"

#include "changes/changeset.h"
#include "database/database.h"
#include "pricing/numbertext.h"

std::unique_ptr<Selection> readRowNow(Transaction& transaction, const RowChange& row) {
    QByteArray select = "SELECT ";
    for (int i = 0; i < row.columns.size(); ++i)
        select += (i ? ", " : "") + row.columns[i].column;
    select += " FROM " + row.table + " WHERE ";
    for (int i = 0; i < row.key.size(); ++i)
        select +=
            (i ? " AND " : "") + row.key[i].first + " = " + pricing::quoted(row.key[i].second);
    return transaction.OpenSelection(select, Reading::Quiet);
}
