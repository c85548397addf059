#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "changes/changeset.h"
#include "common/sqlvalue.h"
#include "runs/batchwriter.h"

class Database;
class Selection;
struct Generation;
struct RunValues;
struct TaxStatement;

// What a run reads and records around its writes, inside its transaction.

// The tax master as the guards see it: whether the code is there, its stored rate, and
// every code the table holds (for the refusal's message).
struct TaxMasterRow {
    bool found = false;
    QByteArray rate; // M_RATE exactly as stored
    QStringList codes;
};
TaxMasterRow readTaxMaster(Database& database, const QByteArray& taxCode);

struct PriceRateCount {
    std::uint64_t all = 0;
    std::uint64_t atRate = 0;
};
// Runs a "SELECT COUNT(*), COUNT(...)" of Generation::pricesAtNewRate.
PriceRateCount countPricesAtRate(Database& database, const QByteArray& selection);

// The condition of a tax statement as its capture reads the rows by: the same top-level AND
// terms, those holding a subquery last, since the engine evaluates them in the order written
// and a subquery per row costs more than a column compared (Varnel 7's tax amounts: "IN
// (SELECT ...) AND M_TAX_INCLUSIVE = 'F'" read 240,000 price rows in 0.39 s, the other way
// round in 0.16 s). Unchanged when no term needs to move, or when it holds a top-level OR,
// BETWEEN or CASE, a comment, or an unbalanced quote or parenthesis.
QByteArray captureCondition(const QByteArray& condition);

// The columns a recorded row change wrote, as the row holds them now, read by its key (no row
// when it is gone): what the undo and the start-up check compare with the run's values.
std::unique_ptr<Selection> readRowNow(Database& database, const RowChange& row);

// Executes one tax statement and records, for every row whose written columns it changed,
// their values before and after (read by the statement's own condition, in the table's
// record order), and its affected-row count. Throws DatabaseError.
void captureTaxStatement(Database& database, const TaxStatement& statement, ChangeSet& changes);

// Writes the recomputed prices through the generation's row statement, many rows to a
// statement (runs/batchwriter.h), and records each row's written columns before and after
// as the statement returned them. Told once per row written, in order.
class RowWriter {
  public:
    RowWriter(Database& database, const Generation& generation, const RunValues& values,
              ChangeSet& changes, std::function<void()> rowWritten = {});
    ~RowWriter();
    // Computes the row's figures and queues its write; writes the queue once a batch is
    // full. Throws StepFailed with the selling-price prefix when a row's write fails (the rows
    // before it written), and the figures' own failure when the arithmetic does (the rows
    // before it written first).
    void write(const Selection& row);
    // Writes the rows still queued; throws as write().
    void finish();

  private:
    void written(const BatchWriter::Written& result);
    void flush();

    const Generation& generation_;
    const RunValues& values_;
    ChangeSet& changes_;
    std::function<void()> rowWritten_;
    Database& database_;
    std::unique_ptr<BatchWriter> batches_;
    std::vector<QByteArray> keyColumns_;
    // The keys of the rows queued and not yet told, oldest first.
    std::deque<QByteArrayList> keys_;
    // One row's change, its table and column names set once and its values refilled per row.
    RowChange change_;
    std::vector<SqlValue> bound_;
    QByteArray rowStatement_;
};
