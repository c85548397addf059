/*
 * Feeds the review's two tables straight from a change set, without copying its rows. ReviewModel
 * works with three numberings: the shown row, the row within the price step, and the index in the
 * whole change set. order_ leads from the first to the second, and adding first_ gives the third.
 * Sorting fills sorted_, filtering fills flags_, and shownOrder() combines the two into a new
 * order_, so either can change while the other stays in force. Both models keep a reference to the
 * change set, which has to outlive them.
 */
#include "windows/reviewmodel.h"

#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "changes/reviewtext.h"
#include "common/failure.h"
#include "pricelist/pricerows.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// A screenful is a few dozen rows; past this many the remembered texts start afresh.
constexpr int kRememberedLines = 1024;

const char* const kPrice = "M_PRICE";
const char* const kTaxAmount = "M_TAX_AMT";

// Level counts as a number too, so level 10 sorts after level 9 and the column is right-aligned.
bool isNumberColumn(int column) {
    return column != ReviewModel::Key;
}

// The stored value behind a cell; null when the run did not write it.
StoredValue storedValue(const RowChange& row, int column) {
    switch (column) {
    case ReviewModel::Key:
        return row.key.isEmpty() ? StoredValue() : StoredValue::of(row.key[0].second);
    case ReviewModel::Level:
        return row.key.size() < 2 ? StoredValue() : StoredValue::of(row.key[1].second);
    case ReviewModel::OldPrice:
    case ReviewModel::NewPrice:
    case ReviewModel::OldTax:
    case ReviewModel::NewTax: {
        const bool price = column == ReviewModel::OldPrice || column == ReviewModel::NewPrice;
        const ColumnChange* written = row.column(price ? kPrice : kTaxAmount);
        if (!written)
            return {};
        const bool before = column == ReviewModel::OldPrice || column == ReviewModel::OldTax;
        return before ? written->before : written->after;
    }
    default:
        return {};
    }
}

// NaN stands for both a null and a text that is no number, so the sort keys need no separate null
// marker.
double numberOf(const StoredValue& value) {
    return value.number().value_or(std::numeric_limits<double>::quiet_NaN());
}

// A null (or a text that is no number) comes before every number.
bool numberLess(double a, double b) {
    // A plain a < b is false both ways for NaN, which would make it equal to every number and
    // break the ordering std::stable_sort requires. Here two NaNs are equal, and NaN against 1.5
    // is less.
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

// Fixed-width key columns (CHAR) pad with blanks; they only make a key look longer.
QByteArray withoutPadding(const QByteArray& bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    return bytes.left(end);
}

// Shows the wait cursor while a sort reads every row.
class WaitCursor {
  public:
    // Without a QGuiApplication there is no cursor to set. shown_ remembers that, so the
    // destructor takes off exactly the override put on here; copying is barred for the same
    // reason.
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (shown_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

} // namespace

ReviewModel::ReviewModel(const ChangeSet& changes, QObject* parent)
    : QAbstractTableModel(parent), changes_(changes), first_(changes.firstOf(ChangeStep::Prices)) {
    // The cap is 4294967295 / 2 = 2147483647, the largest row number an int holds. It also lets
    // every row of the step fit the 32-bit entries of order_ and sorted_.
    const std::uint64_t recorded = changes.count(ChangeStep::Prices).recorded;
    total_ = static_cast<int>(
        std::min<std::uint64_t>(recorded, std::numeric_limits<std::uint32_t>::max() / 2));
    rows_ = total_;
    // The first row's key speaks for the whole step: two parts or more mean item and level. With
    // no rows there is nothing to read, and hasLevels_ stays false.
    if (rows_ > 0)
        hasLevels_ = changes.at(first_).key.size() > 1;
}

int ReviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ReviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

std::uint64_t ReviewModel::changeIndex(int row) const {
    // With first_ = 100 and order_ = {5, 2, 9}, shown row 1 is row 2 of the step and index 102 of
    // the change set. The row is not checked here, so it must be below rows_.
    const std::uint32_t inStep = identity() ? static_cast<std::uint32_t>(row) : order_[row];
    return first_ + inStep;
}

const ReviewModel::Line& ReviewModel::line(int row) const {
    // Lines are remembered by change set index, not by shown row, so a sort or a filter leaves
    // them valid. The returned reference lasts only until the next call, which may clear or grow
    // the hash.
    const std::uint64_t index = changeIndex(row);
    auto found = lines_.constFind(index);
    if (found != lines_.constEnd())
        return *found;
    if (lines_.size() >= kRememberedLines)
        lines_.clear();
    Line line;
    try {
        const RowChange change = changes_.at(index);
        for (int column = 0; column < ColumnCount; ++column) {
            const StoredValue value = storedValue(change, column);
            if (value.null)
                continue;
            line.stored[column] =
                shownBytes(column == Key ? withoutPadding(value.text) : value.text);
            // Both generations alike: NUMERIC's 10.6000 and DOUBLE's 10.6 both read 10.60.
            const double number = numberOf(value);
            // Keys, levels and texts that are no number are shown as stored. For amounts, column -
            // OldPrice picks the entry of decimals_: OldPrice gives 0 and NewTax gives 3. With 2
            // decimals there, a stored 10.6 reads 10.60.
            if (column == Key || column == Level || std::isnan(number))
                line.texts[column] = line.stored[column];
            else if (decimals_)
                line.texts[column] =
                    QString::number(number, 'f', (*decimals_)[std::size_t(column - OldPrice)]);
            else
                line.texts[column] = priceText(number);
        }
    } catch (const Failure& failure) {
        // A row the disk will not give back shows why in place of its key.
        line.texts[Key] = failure.message();
    }
    // A line holding a failure message is remembered as well, so the disk is not asked again for
    // that row until the hash is cleared.
    return *lines_.insert(index, line);
}

void ReviewModel::setAmountDecimals(const std::array<int, 4>& decimals) {
    decimals_ = decimals;
    // The remembered texts were made with the former decimals and would otherwise go on showing
    // them.
    lines_.clear();
    if (rows_ > 0)
        emit dataChanged(index(0, OldPrice), index(rows_ - 1, NewTax), {Qt::DisplayRole});
}

QVariant ReviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return line(index.row()).texts[index.column()];
    if (role == Qt::ToolTipRole)
        return line(index.row()).stored[index.column()];
    if (role == Qt::TextAlignmentRole && isNumberColumn(index.column()))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ReviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Key:
        return hasLevels_ ? QStringLiteral("PLU") : QStringLiteral("Item");
    case Level:
        return QStringLiteral("Level");
    case OldPrice:
        return QStringLiteral("Old price");
    case NewPrice:
        return QStringLiteral("New price");
    case OldTax:
        return QStringLiteral("Old tax amount");
    case NewTax:
        return QStringLiteral("New tax amount");
    default:
        return {};
    }
}

void ReviewModel::readSortKeys(int column) {
    // Set to none before anything is read: if a row fails halfway, the partial keys must not pass
    // for a finished column. Swapping with empty vectors also gives the former column's memory
    // back.
    keyColumn_ = -1;
    std::vector<double>().swap(numbers_);
    std::vector<char>().swap(keyBytes_);
    std::vector<std::uint32_t>().swap(keyEnds_);
    if (isNumberColumn(column))
        numbers_.reserve(total_);
    else
        keyEnds_.reserve(total_);
    // Reads the whole step even under a filter, so the keys are indexed by row of the step and
    // stay good when the filter changes.
    for (int row = 0; row < total_; ++row) {
        const StoredValue value = storedValue(changes_.at(first_ + row), column);
        if (isNumberColumn(column)) {
            numbers_.push_back(numberOf(value));
        } else {
            // The keys "12" and "7" become the bytes "127" with the ends 2 and 3; row 1 then runs
            // from 2 to 3. Padding blanks are kept here, unlike in the shown text.
            keyBytes_.insert(keyBytes_.end(), value.text.cbegin(), value.text.cend());
            keyEnds_.push_back(static_cast<std::uint32_t>(keyBytes_.size()));
        }
    }
    keyColumn_ = column;
}

void ReviewModel::sort(int column, Qt::SortOrder order) {
    // The header sends -1 when its sort indicator is cleared. An empty sorted_ stands for the
    // order written, and an active filter still applies.
    if (column < 0 || column >= ColumnCount) {
        if (!sorted_.empty()) {
            sorted_.clear();
            reorder(shownOrder());
        }
        return;
    }
    if (total_ == 0)
        return;
    if (keyColumn_ != column) {
        const WaitCursor wait;
        try {
            readSortKeys(column);
        } catch (const Failure& failure) {
            // The order shown so far stays, since sorted_ and order_ have not been touched yet.
            qWarning("The review cannot sort: %s", qPrintable(failure.message()));
            return;
        }
    }

    const auto key = [this](std::uint32_t row) {
        const std::uint32_t begin = row == 0 ? 0 : keyEnds_[row - 1];
        return std::pair<const char*, std::size_t>(keyBytes_.data() + begin, keyEnds_[row] - begin);
    };
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        if (isNumberColumn(column))
            return numberLess(numbers_[a], numbers_[b]);
        const auto [aBytes, aSize] = key(a);
        const auto [bBytes, bSize] = key(b);
        // Keys compare byte by byte, so "10" comes before "9". When one key begins with the other,
        // the shorter comes first.
        const int compared = std::memcmp(aBytes, bBytes, std::min(aSize, bSize));
        return compared < 0 || (compared == 0 && aSize < bSize);
    };
    std::vector<std::uint32_t> sorted(static_cast<std::size_t>(total_));
    std::iota(sorted.begin(), sorted.end(), 0u);
    // Descending swaps the arguments instead of reversing the ascending result, which would also
    // turn round rows of equal value.
    if (order == Qt::AscendingOrder)
        std::stable_sort(sorted.begin(), sorted.end(), less);
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return less(b, a); });
    sorted_ = std::move(sorted);
    reorder(shownOrder());
}

std::vector<std::uint32_t> ReviewModel::shownOrder() const {
    // Without a filter sorted_ is the answer as it stands, even when empty: identity() then maps
    // each shown row to itself.
    if (shownFlag_ == 0)
        return sorted_;
    std::vector<std::uint32_t> shown;
    // Walks the sorted order and keeps the flagged rows. With sorted_ = {3, 0, 2, 1} and rows 0
    // and 3 flagged, the result is {3, 0}.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(total_); ++i) {
        const std::uint32_t row = sorted_.empty() ? i : sorted_[i];
        if ((flags_[row] & shownFlag_) != 0)
            shown.push_back(row);
    }
    return shown;
}

// The same rows in another order (a sort keeps the filter, so the count stays).
void ReviewModel::reorder(std::vector<std::uint32_t> order) {
    // Views save their selection and current cell as persistent indexes on this signal, so the
    // list must be fetched after it. order_ must keep its former content until those indexes have
    // been translated.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const bool wasIdentity = identity();
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // Where each row of the step is shown after the change.
        std::vector<std::uint32_t> shownAt(static_cast<std::size_t>(total_));
        for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(rows_); ++row)
            shownAt[order.empty() && shownFlag_ == 0 ? row : order[row]] = row;
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // Goes from the former shown row to the row of the step, then to its new place. Coming
            // from the written order to {2, 0, 1}, an index on row 0 moves to row 1.
            const std::uint32_t inStep = wasIdentity ? index.row() : order_[index.row()];
            after.append(this->index(static_cast<int>(shownAt[inStep]), index.column()));
        }
        changePersistentIndexList(before, after);
    }
    order_ = std::move(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReviewModel::showOnly(unsigned flag) {
    if (flag == shownFlag_)
        return;
    if (flag != 0 && flags_.empty() && total_ > 0) {
        const WaitCursor wait;
        // Read into a local first: after a failure flags_ is still empty, the filter is unchanged,
        // and a later call tries again.
        std::vector<unsigned char> flags;
        flags.reserve(static_cast<std::size_t>(total_));
        try {
            for (int row = 0; row < total_; ++row)
                flags.push_back(static_cast<unsigned char>(
                    priceFlags(changes_.at(first_ + row), changes_.header)));
        } catch (const Failure& failure) {
            qWarning("The review cannot filter: %s", qPrintable(failure.message()));
            return;
        }
        flags_ = std::move(flags);
    }
    // The number of rows changes, so this is a reset and not a reorder(); views drop their
    // selection. shownFlag_ has to be set before shownOrder(), which reads it.
    beginResetModel();
    shownFlag_ = flag;
    order_ = shownOrder();
    // A filter that matches nothing leaves order_ empty as well. identity() therefore also looks
    // at shownFlag_, and the count comes out as 0 and not total_.
    rows_ = shownFlag_ == 0 ? total_ : static_cast<int>(order_.size());
    endResetModel();
}

SkippedRowsModel::SkippedRowsModel(const ChangeSet& changes, QObject* parent)
    : QAbstractTableModel(parent), changes_(changes) {}

int SkippedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(changes_.skippedSize());
}

int SkippedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SkippedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Fetched anew for each cell and role asked for; nothing is remembered here. The tooltip
    // repeats the cell's text, which helps where a column is too narrow for it.
    const auto [row, why] = changes_.skipped(static_cast<std::uint64_t>(index.row()));
    switch (index.column()) {
    case Table:
        return shownBytes(row.table);
    case Key:
        return row.key.isEmpty() ? QString() : shownBytes(withoutPadding(row.key[0].second));
    case Level:
        return row.key.size() < 2 ? QString() : shownBytes(row.key[1].second);
    case Why:
        return why;
    default:
        return {};
    }
}

QVariant SkippedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Table:
        return QStringLiteral("Table");
    case Key:
        return QStringLiteral("Key");
    case Level:
        return QStringLiteral("Level");
    case Why:
        return QStringLiteral("Left alone because");
    default:
        return {};
    }
}
