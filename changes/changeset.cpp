/*
 * Keeps a run's changed rows in a temporary file, in the same text form the report uses, and their
 * counts in memory. add turns a row into a line, appends it and updates the counts; at finds the
 * row's block through a small index, parses that block and keeps it for the next call. Writing and
 * reading share one file and one position, so add seeks back to the end when a read has moved it.
 * Even const methods move that position or fill the cache, so a change set is not for two threads
 * at once.
 */
#include "changes/changeset.h"

#include "common/csv.h"
#include "common/failure.h"
#include "common/files.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

namespace {

// Every this many rows the file offset is remembered: reading a row back seeks to its
// block and parses forward, so the index stays small at a million rows.
constexpr std::uint64_t kBlockRows = 64;

// Indexed by the value of ChangeStep, so the order has to follow it. The names are also written
// into change lines and matched by stepFromName, so a renamed step makes earlier lines unreadable.
const char* const kStepNames[kChangeStepCount] = {"Tax master", "Tax group", "Tax inclusive",
                                                  "Tax amounts", "Prices"};

// Gives 0 for a null or a text that does not start with a number, and ignores whatever follows the
// number. StoredValue::number is the strict form.
double numberOf(const StoredValue& value) {
    double result = 0;
    if (!value.null)
        std::from_chars(value.text.constData(), value.text.constData() + value.text.size(), result);
    return result;
}

// Tells a null from an empty text by the quotes alone, the counterpart of appendValue.
StoredValue valueOf(const csv::Field& field) {
    if (field.bytes.isEmpty() && !field.quoted)
        return {};
    return StoredValue::of(field.bytes);
}

} // namespace

std::optional<double> StoredValue::number() const {
    if (null)
        return std::nullopt;
    double parsed = 0;
    const char* end = text.constData() + text.size();
    const auto [at, error] = std::from_chars(text.constData(), end, parsed);
    // The whole text has to be used up: "12.50" gives 12.5, while "12.50 " gives nothing because
    // parsing stops before the blank.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return parsed;
}

QString stepName(ChangeStep step) {
    return QString::fromLatin1(kStepNames[static_cast<int>(step)]);
}

// Compares exactly, case included, and leaves `step` untouched when no name matches.
bool stepFromName(const QByteArray& name, ChangeStep& step) {
    for (int i = 0; i < kChangeStepCount; ++i) {
        if (name == kStepNames[i]) {
            step = static_cast<ChangeStep>(i);
            return true;
        }
    }
    return false;
}

namespace {

void appendValue(QByteArray& record, const StoredValue& value) {
    if (!value.null)
        csv::appendField(record, value.text, true);
}

// The line of changeRecord, appended to `record`: built in place, since a run writes one per
// repriced row.
void appendChangeRecord(QByteArray& record, const RowChange& row) {
    record.append(kStepNames[static_cast<int>(row.step)]).append(',');
    csv::appendField(record, row.table);
    // Two key places are always written, so the columns start at field 6 whatever the table. A
    // single key leaves fields 4 and 5 empty; a third key pair would not be written.
    for (int i = 0; i < 2; ++i) {
        record.append(',');
        if (i < row.key.size()) {
            csv::appendField(record, row.key[i].first);
            record.append(',');
            csv::appendField(record, row.key[i].second, true);
        } else {
            record.append(',');
        }
    }
    for (const ColumnChange& column : row.columns) {
        record.append(',');
        csv::appendField(record, column.column);
        record.append(',');
        appendValue(record, column.before);
        record.append(',');
        appendValue(record, column.after);
    }
    record.append("\r\n");
}

} // namespace

QByteArray changeRecord(const RowChange& row) {
    QByteArray record;
    record.reserve(64 + 48 * row.columns.size());
    appendChangeRecord(record, row);
    return record;
}

RowChange changeFromRecord(const QList<csv::Field>& fields) {
    // Six fixed fields, then three for each column: a row with eleven columns has 6 + 33 = 39.
    if (fields.size() < 6 || (fields.size() - 6) % 3 != 0)
        throw Failure(QStringLiteral("A change line has %1 fields").arg(fields.size()));
    RowChange row;
    if (!stepFromName(fields[0].bytes, row.step))
        throw Failure(
            QStringLiteral("Unknown step \"%1\"").arg(QString::fromUtf8(fields[0].bytes)));
    row.table = fields[1].bytes;
    for (int i = 0; i < 2; ++i) {
        const csv::Field& name = fields[2 + 2 * i];
        // An empty name marks the unused second key place.
        if (!name.bytes.isEmpty())
            row.key.append({name.bytes, fields[3 + 2 * i].bytes});
    }
    for (int i = 6; i + 2 < fields.size(); i += 3)
        row.columns.append({fields[i].bytes, valueOf(fields[i + 1]), valueOf(fields[i + 2])});
    return row;
}

const ColumnChange* RowChange::column(const char* name) const {
    for (const ColumnChange& c : columns)
        if (qstricmp(c.column.constData(), name) == 0)
            return &c;
    return nullptr;
}

struct ChangeSet::Impl {
    QTemporaryFile file;
    // Entry b is the file offset of row 64 * b, so row 130 is reached from entry 2.
    std::vector<qint64> blockOffsets;
    std::uint64_t rows = 0;
    // Where the next line goes, kept apart from the file's own position, which reading moves.
    qint64 end = 0;
    StepCount counts[kChangeStepCount];
    // Holds a row index only where `seen` is set; firstOf checks that first.
    std::uint64_t firsts[kChangeStepCount] = {};
    bool seen[kChangeStepCount] = {};
    PriceCount prices;
    QList<QPair<RowChange, QString>> skipped;

    // The last block read, so that reading rows in order parses each line once.
    mutable std::uint64_t cachedBlock = UINT64_MAX;
    mutable std::vector<RowChange> cachedRows;

    QByteArray line; // the line being added, its buffer kept from row to row
};

ChangeSet::ChangeSet(const QString& folder) : impl_(std::make_unique<Impl>()) {
    QDir().mkpath(folder);
    impl_->file.setFileTemplate(QDir(folder).filePath(QStringLiteral(".changes-XXXXXX")));
    if (!impl_->file.open())
        throw Failure(QStringLiteral("Unable to write to %1").arg(impl_->file.fileTemplate()));
}

ChangeSet::~ChangeSet() = default;

void ChangeSet::add(const RowChange& row) {
    const int step = static_cast<int>(row.step);
    // Only the step's first row is noted, so a step's rows have to be added together for firstOf
    // and count to describe its range.
    if (!impl_->seen[step]) {
        impl_->seen[step] = true;
        impl_->firsts[step] = impl_->rows;
    }
    // Noted before the line is written, while `end` is still the start of this row: rows 0, 64,
    // 128 and so on.
    if (impl_->rows % kBlockRows == 0)
        impl_->blockOffsets.push_back(impl_->end);
    QByteArray& line = impl_->line;
    // Empties the line but keeps its buffer, so that later rows need no new allocation.
    line.resize(0);
    appendChangeRecord(line, row);
    // Reading rows back moves the file's position; a seek flushes the buffer, so only then.
    if (impl_->file.pos() != impl_->end)
        impl_->file.seek(impl_->end);
    if (impl_->file.write(line) != line.size())
        throw Failure(QStringLiteral("Unable to write to %1: %2")
                          .arg(impl_->file.fileName(), writeFailure(impl_->file, errno)));
    impl_->end += line.size();
    ++impl_->rows;
    ++impl_->counts[step].recorded;
    // The cached block may be the last one, which has just grown; without this, at would look for
    // the new row in a list that lacks it.
    impl_->cachedBlock = UINT64_MAX;

    if (row.step == ChangeStep::Prices) {
        // Matches "M_Price" too, since column ignores case. A null price counts as 0 here, so a
        // change from null to 5 is counted as up.
        if (const ColumnChange* price = row.column("M_PRICE")) {
            const double before = numberOf(price->before);
            const double after = numberOf(price->after);
            if (after > before)
                ++impl_->prices.up;
            else if (after < before)
                ++impl_->prices.down;
            else
                ++impl_->prices.same;
        }
    }
}

void ChangeSet::countAffected(ChangeStep step, std::uint64_t rows) {
    impl_->counts[static_cast<int>(step)].affected += rows;
}

void ChangeSet::addSkipped(const RowChange& row, const QString& why) {
    impl_->skipped.append({row, why});
}

void ChangeSet::clearRows() {
    Impl& d = *impl_;
    if (!d.file.resize(0) || !d.file.seek(0))
        throw Failure(QStringLiteral("Unable to write to %1: %2")
                          .arg(d.file.fileName(), d.file.errorString()));
    // The offsets and the cache describe the text just cut off, so they have to go along with it.
    d.blockOffsets.clear();
    d.rows = 0;
    d.end = 0;
    std::fill(std::begin(d.counts), std::end(d.counts), StepCount());
    std::fill(std::begin(d.firsts), std::end(d.firsts), 0);
    std::fill(std::begin(d.seen), std::end(d.seen), false);
    d.prices = PriceCount();
    d.skipped.clear();
    d.cachedBlock = UINT64_MAX;
    d.cachedRows.clear();
}

StepCount ChangeSet::count(ChangeStep step) const {
    return impl_->counts[static_cast<int>(step)];
}

PriceCount ChangeSet::prices() const {
    return impl_->prices;
}

std::uint64_t ChangeSet::size() const {
    return impl_->rows;
}

std::uint64_t ChangeSet::firstOf(ChangeStep step) const {
    const int s = static_cast<int>(step);
    // A step with no rows starts at the end, which gives callers an empty range.
    return impl_->seen[s] ? impl_->firsts[s] : impl_->rows;
}

// With 150 rows, index 130 lies in block 2, which holds min(64, 150 - 128) = 22 rows, and is entry
// 2 of it. The row is returned as a copy, so it outlasts the next change of block.
RowChange ChangeSet::at(std::uint64_t index) const {
    if (index >= impl_->rows)
        throw Failure(QStringLiteral("Change %1 of %2 asked for").arg(index).arg(impl_->rows));
    const std::uint64_t block = index / kBlockRows;
    if (impl_->cachedBlock != block) {
        impl_->cachedRows.clear();
        // Lines still in the write buffer have to reach the file before they can be read back.
        impl_->file.flush();
        impl_->file.seek(impl_->blockOffsets[block]);
        const std::uint64_t count = std::min(kBlockRows, impl_->rows - block * kBlockRows);
        QList<csv::Field> fields;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!csv::readRecord(impl_->file, fields))
                throw Failure(QStringLiteral("Unable to read %1").arg(impl_->file.fileName()));
            impl_->cachedRows.push_back(changeFromRecord(fields));
        }
        impl_->cachedBlock = block;
    }
    return impl_->cachedRows[index % kBlockRows];
}

std::uint64_t ChangeSet::skippedSize() const {
    return static_cast<std::uint64_t>(impl_->skipped.size());
}

// The index has to be below skippedSize; unlike at, this throws no Failure for one that is not.
QPair<RowChange, QString> ChangeSet::skipped(std::uint64_t index) const {
    return impl_->skipped.at(static_cast<qsizetype>(index));
}

// The position is wherever the last read or write left it, so a caller that wants all rows has to
// seek to 0 first.
QIODevice& ChangeSet::rowsFile() const {
    impl_->file.flush();
    return impl_->file;
}

qint64 ChangeSet::rowsBytes() const {
    // Taken from the running total, so it includes lines not yet flushed.
    return impl_->end;
}
