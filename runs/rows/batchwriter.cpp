#include "runs/rows/batchwriter.h"

#include "common/interrupt.h"
#include "database/transaction.h"

#include <QStringList>

#include <algorithm>

namespace {

// Rows per batch at most. A batch of 100 price rows writes in a few milliseconds on the
// desk and takes a round trip or two over the network; the statement's text limit holds
// most rows to fewer anyway.
constexpr int kMostRows = 100;

StoredValue storedValue(bool null, const QByteArray& text) {
    return null ? StoredValue() : StoredValue::of(text);
}

} // namespace

BatchWriter::BatchWriter(Transaction& transaction, const QByteArray& rowStatement,
                         const statements::RowUpdate& update, Done done)
    : transaction_(transaction), rowStatement_(rowStatement), update_(update),
      types_(transaction.parameterTypes(rowStatement)), done_(std::move(done)) {
    // As many rows as the text limit lets in, found from the length of the longest block.
    int rows = kMostRows;
    for (;;) {
        const qsizetype length = statements::rowUpdateBlock(update_, types_, rows).size();
        if (length <= statements::kStatementTextLimit || rows == 1)
            break;
        rows = std::max(1, static_cast<int>(rows * statements::kStatementTextLimit / length));
    }
    batchRows_ = rows;
    queued_.reserve(static_cast<std::size_t>(batchRows_));
}

BatchWriter::~BatchWriter() = default;

void BatchWriter::add(std::vector<SqlValue> values) {
    queued_.push_back(std::move(values));
    if (static_cast<int>(queued_.size()) >= batchRows_)
        flush();
}

PreparedSelection& BatchWriter::blockFor(int rows) {
    if (rows == batchRows_) {
        if (!full_)
            full_ =
                transaction_.PrepareSelection(statements::rowUpdateBlock(update_, types_, rows));
        return *full_;
    }
    if (!last_ || lastRows_ != rows) {
        last_.reset();
        last_ = transaction_.PrepareSelection(statements::rowUpdateBlock(update_, types_, rows));
        lastRows_ = rows;
    }
    return *last_;
}

void BatchWriter::flush() {
    if (queued_.empty())
        return;
    const int rows = static_cast<int>(queued_.size());
    const unsigned returned = 2 * static_cast<unsigned>(update_.set.size());
    results_.resize(queued_.size());
    PreparedSelection* block = nullptr;
    if (!blocksRefused_) {
        try {
            block = &blockFor(rows);
        } catch (const DatabaseError&) {
            if (interrupt::requested())
                throw;
            // Not a statement this database takes: the rows go one by one from now on.
            blocksRefused_ = true;
        }
    }
    if (!block) {
        writeOneByOne();
        return;
    }
    try {
        bound_.clear();
        for (const std::vector<SqlValue>& values : queued_)
            bound_.insert(bound_.end(), values.begin(), values.end());
        block->open(bound_);
        int row = 0;
        for (; !block->eof(); block->next(), ++row) {
            if (row >= rows)
                throw DatabaseError(QStringLiteral("The batch returned more rows than it wrote"));
            Written& written = results_[static_cast<std::size_t>(row)];
            written.changed = block->text(0).toULongLong();
            written.returned.resize(written.changed ? returned : 0);
            for (unsigned i = 0; i < written.returned.size(); ++i)
                written.returned[i] = storedValue(block->isNull(i + 1), block->text(i + 1));
        }
        if (row != rows)
            throw DatabaseError(QStringLiteral("The batch returned fewer rows than it wrote"));
    } catch (const DatabaseConflict& conflict) {
        // Another program holds a row or changed it since the run began: the run cannot go
        // on, and written again one by one the rows would only wait for the same holder.
        throw placed(conflict);
    } catch (const DatabaseError& error) {
        if (interrupt::requested())
            throw;
        // A selectable statement that fails leaves the rows it wrote before the failing one
        // written: written again one by one, they tell no values from before. The batch
        // stays failed, as the row would have failed written alone: the row's own failure
        // when it fails again, the batch's when it does not (a lock released meanwhile).
        writeOneByOne();
        throw DatabaseError(error.message());
    }
    ++blocksWritten_;
    queued_.clear();
    for (const Written& written : results_)
        done_(written);
}

QString BatchWriter::keyOf(const std::vector<SqlValue>& values) const {
    QStringList key;
    for (qsizetype i = 0; i < update_.where.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(update_.set.size() + i);
        if (at < values.size())
            key << QString::fromUtf8(update_.where[i] + " " + values[at].bytes().trimmed());
    }
    return key.join(QStringLiteral(", "));
}

DatabaseConflict BatchWriter::placed(const DatabaseConflict& conflict) const {
    const QString key = queued_.size() == 1 ? keyOf(queued_.front()) : QString();
    return conflict.at(QString::fromUtf8(update_.table), key);
}

void BatchWriter::writeOneByOne() {
    const std::unique_ptr<PreparedStatement> prepared = transaction_.Prepare(rowStatement_);
    PreparedStatement& statement = *prepared;
    const unsigned returned = 2 * static_cast<unsigned>(update_.set.size());
    std::vector<std::vector<SqlValue>> rows;
    rows.swap(queued_);
    Written written;
    for (const std::vector<SqlValue>& values : rows) {
        try {
            written.changed = statement.execute(values);
        } catch (const DatabaseConflict& conflict) {
            queued_ = {values};
            throw placed(conflict);
        } catch (const DatabaseManyRows& many) {
            queued_ = {values};
            throw DatabaseError(
                QStringLiteral("%1. %2 holds more than one row for %3 (keys that differ only by "
                               "trailing blanks are one key to the database): make the key unique "
                               "in the back office, then run the update again. Nothing was changed")
                    .arg(many.message().trimmed(), QString::fromUtf8(update_.table),
                         keyOf(values)));
        }
        written.returned.resize(written.changed ? returned : 0);
        for (unsigned i = 0; i < written.returned.size(); ++i)
            written.returned[i] = storedValue(statement.returnedNull(i), statement.returned(i));
        done_(written);
    }
}
