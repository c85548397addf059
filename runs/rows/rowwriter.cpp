/*
 * Works out each row's new prices, writes them in batches and records in the ChangeSet what the
 * database returned. write() queues a row's values in the BatchWriter and its key in `keys_`; the
 * batch later calls written() for each row in the same order, which takes the front key. Rows can
 * stay queued after write(), so finish() has to follow the last one.
 */
#include "runs/rows/rowwriter.h"

#include "database/database.h"
#include "generations/generation.h"
#include "runs/failureface.h"

namespace {

// An item as the operator knows it: its code, and its price level where prices have levels.
QString itemName(const QByteArrayList& keys) {
    // Keys "4711" and "2" read "4711, level 2"; a single key is the bare code.
    QString name = QString::fromUtf8(keys.value(0));
    for (qsizetype i = 1; i < keys.size(); ++i)
        name += QStringLiteral(", level %1").arg(QString::fromUtf8(keys[i]));
    return name;
}

} // namespace

RowWriter::RowWriter(Transaction& transaction, const Generation& generation,
                     const RunValues& values, ChangeSet& changes, std::function<void()> rowWritten)
    : generation_(generation), values_(values), changes_(changes),
      rowWritten_(std::move(rowWritten)), transaction_(transaction) {
    const RowStatement shape = generation.preparedRow();
    keyColumns_.assign(shape.keyColumns.begin(), shape.keyColumns.end());
    // `change_` is a template: table and column names are set once here, and written() fills in
    // the values for each row.
    change_.step = ChangeStep::Prices;
    change_.table = shape.table;
    for (const QByteArray& column : shape.keyColumns)
        change_.key.append({column, QByteArray()});
    for (const QByteArray& column : shape.writtenColumns)
        change_.columns.append({column, StoredValue(), StoredValue()});
    rowStatement_ = shape.text;
    try {
        // The callback captures `this`, so the writer must stay at its address while batches can
        // still report.
        batches_ = std::make_unique<BatchWriter>(
            transaction, shape.text,
            statements::RowUpdate{shape.table, shape.writtenColumns, shape.keyParameters, {}},
            [this](const BatchWriter::Written& result) { written(result); });
    } catch (const DatabaseConflict&) {
        // Caught ahead of DatabaseError so that it leaves with its own type and not as StepFailed.
        throw; // told as another program's
    } catch (const DatabaseError& error) {
        throw StepFailed(QString::fromLatin1(kSellingPriceFailure) + error.message());
    }
}

RowWriter::~RowWriter() = default;

void RowWriter::write(const Selection& row) {
    try {
        generation_.rowValues(row, values_, bound_);
    } catch (const DatabaseError&) {
        // Rows queued earlier go first: if one of them fails, its failure is thrown from here
        // instead, as it would be had each row been written at once.
        flush();
        throw;
    } catch (const Failure& failure) {
        flush(); // the rows before this one are written, as one by one they would have been
        // The figures of one item went beyond what the arithmetic holds: which one says
        // where to look.
        QByteArrayList keys;
        for (const auto& column : change_.key)
            keys << row.text(column.first.constData()).trimmed();
        throw Failure(QStringLiteral("%1. The new prices of item %2 could not be worked out from "
                                     "its price of %3: correct the item's prices in the back "
                                     "office, then run the update again. Nothing was changed")
                          .arg(failure.message(), itemName(keys),
                               QString::fromUtf8(row.text("M_PRICE").trimmed())));
    } catch (...) {
        flush();
        throw;
    }
    transaction_.observeRow(rowStatement_, bound_);
    QByteArrayList keys;
    for (const QByteArray& column : keyColumns_)
        keys << row.text(column.constData());
    // Queued before add(), which may write a full batch at once and call written() for this very
    // row.
    keys_.push_back(std::move(keys));
    try {
        batches_->add(std::move(bound_));
    } catch (const DatabaseConflict&) {
        throw; // told as another program's
    } catch (const DatabaseError& error) {
        throw StepFailed(QString::fromLatin1(kSellingPriceFailure) + error.message());
    }
}

void RowWriter::finish() {
    // With batches of 100, the last 50 of 250 rows are written only here.
    flush();
}

void RowWriter::flush() {
    try {
        batches_->flush();
    } catch (const DatabaseConflict&) {
        throw; // told as another program's
    } catch (const DatabaseError& error) {
        throw StepFailed(QString::fromLatin1(kSellingPriceFailure) + error.message());
    }
}

void RowWriter::written(const BatchWriter::Written& result) {
    const QByteArrayList keys = std::move(keys_.front());
    // Taken off even when the row changed nothing; otherwise later rows would be recorded under
    // the wrong key.
    keys_.pop_front();
    changes_.countAffected(ChangeStep::Prices, result.changed);
    // A row that changed nothing has an empty `returned`, so its values must not be read.
    if (result.changed > 0) {
        for (qsizetype i = 0; i < change_.key.size(); ++i)
            change_.key[i].second = keys[i];
        for (qsizetype i = 0; i < change_.columns.size(); ++i) {
            ColumnChange& column = change_.columns[i];
            // Values come in pairs, old then new: column 0 has entries 0 and 1, column 1 has 2 and
            // 3.
            column.before = result.returned[static_cast<std::size_t>(2 * i)];
            column.after = result.returned[static_cast<std::size_t>(2 * i + 1)];
        }
        changes_.add(change_);
    }
    // Called for unchanged rows as well, and only once the batch has reported the row, not when
    // write() queues it.
    if (rowWritten_)
        rowWritten_();
}
