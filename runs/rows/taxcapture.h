#pragma once

#include "pricing/rate.h"

#include <QByteArray>

#include <optional>

class ChangeSet;
class Transaction;
struct TaxStatement;

// What a tax statement changed, read around it inside the run's transaction.

// The condition of a tax statement as its capture reads the rows by: the same top-level AND
// terms, those holding a subquery last, since the engine evaluates them in the order written
// and a subquery per row costs more than a column compared (Varnel 7's tax amounts: "IN
// (SELECT ...) AND M_TAX_INCLUSIVE = 'F'" read 240,000 price rows in 0.39 s, the other way
// round in 0.16 s). Unchanged when no term needs to move, or when it holds a top-level OR,
// BETWEEN or CASE, a comment, or an unbalanced quote or parenthesis.
QByteArray captureCondition(const QByteArray& condition);

// Executes one tax statement and records, for every row whose written columns it changed,
// their values before and after (read by the statement's own condition, in the table's
// record order), and its affected-row count. With `stillAt`, each row's M_RATE must hold that
// rate just before the statement writes it: another program changed it otherwise, and the
// statement is not run (DatabaseConflict naming the row). Throws DatabaseError.
void captureTaxStatement(Transaction& transaction, const TaxStatement& statement,
                         ChangeSet& changes, std::optional<pricing::Rate> stillAt = {});
