#pragma once

#include "changes/changeset.h"
#include "common/sqlvalue.h"
#include "database/transaction.h"
#include "generations/statements.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Writes the rows of one row statement many at a time: a prepared block (one for full
// batches, one for the last, shorter batch) takes the values of many rows and runs the row
// statement's UPDATE for each in turn, so that a batch costs the round trips of one
// statement instead of those of one per row. Every row's outcome is told in the order the
// rows were added, as the row statement would have given it.
//
// A batch that fails fails the writer: its rows are then written again one by one through
// the row statement itself, so that the failure is the one the failing row gives on its own
// (the rows before it told, though with no values from before, since the batch wrote them
// first). The caller then rolls everything back, as after a row statement that failed.
class BatchWriter {
  public:
    // What one row's write gave: the number of rows it changed and, when that is not 0,
    // what RETURNING gave (OLD and NEW of each column set, in order).
    struct Written {
        std::uint64_t changed = 0;
        std::vector<StoredValue> returned;
    };
    using Done = std::function<void(const Written&)>;

    // `rowStatement` is the text of `update` for one row (with its '?'), prepared here to
    // read its parameters' types. Throws DatabaseError as preparing it would.
    BatchWriter(Transaction& transaction, const QByteArray& rowStatement,
                const statements::RowUpdate& update, Done done);
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Queues one row's values, in the row statement's order; writes the batch once it is
    // full. Throws DatabaseError with the message of the row that failed; the writes of
    // the run are then to be rolled back. Another program's row in the way is a
    // DatabaseConflict naming the table (and the row when the batch held one), thrown at
    // once: the batch is not tried again row by row, which would wait on the holder again.
    void add(std::vector<SqlValue> values);
    // Writes the rows still queued.
    void flush();

    // The rows a full batch holds.
    int batchRows() const { return batchRows_; }
    // How many batches went through a block (not row by row): for tests.
    int blocksWritten() const { return blocksWritten_; }

  private:
    PreparedSelection& blockFor(int rows);
    void writeOneByOne();
    // The conflict with the table, and the key when one row was being written.
    DatabaseConflict placed(const DatabaseConflict& conflict) const;
    // The row's key as the operator reads it: "COLUMN value, …".
    QString keyOf(const std::vector<SqlValue>& values) const;

    Transaction& transaction_;
    QByteArray rowStatement_;
    statements::RowUpdate update_;
    QByteArrayList types_;
    Done done_;
    int batchRows_ = 1;
    std::unique_ptr<PreparedSelection> full_;
    std::unique_ptr<PreparedSelection> last_;
    int lastRows_ = 0;
    std::vector<std::vector<SqlValue>> queued_;
    std::vector<SqlValue> bound_;
    std::vector<Written> results_;
    int blocksWritten_ = 0;
    bool blocksRefused_ = false;
};
