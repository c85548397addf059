#pragma once

#include "changes/changeset.h"
#include "common/sqlvalue.h"
#include "runs/rows/batchwriter.h"

#include <QByteArray>
#include <QByteArrayList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Transaction;
class Selection;
struct Generation;
struct RunValues;

// Writes the recomputed prices through the generation's row statement, many rows to a
// statement (runs/rows/batchwriter.h), and records each row's written columns before and after
// as the statement returned them. Told once per row written, in order.
class RowWriter {
  public:
    RowWriter(Transaction& transaction, const Generation& generation, const RunValues& values,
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
    Transaction& transaction_;
    std::unique_ptr<BatchWriter> batches_;
    std::vector<QByteArray> keyColumns_;
    // The keys of the rows queued and not yet told, oldest first.
    std::deque<QByteArrayList> keys_;
    // One row's change, its table and column names set once and its values refilled per row.
    RowChange change_;
    std::vector<SqlValue> bound_;
    QByteArray rowStatement_;
};
