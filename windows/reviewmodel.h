#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ChangeSet;
struct RowChange;

// The repriced rows of a change set as a table: key, level (Varnel 7 price rows), and the
// price and the tax amount before and after, as stored. Rows are read from the change set
// when the view asks for them (the change set keeps them on disk and caches a block), so a
// run of any size costs only what is on screen plus, once sorted, one index per row.
class ReviewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Key, Level, OldPrice, NewPrice, OldTax, NewTax, ColumnCount };

    explicit ReviewModel(const ChangeSet& changes, QObject* parent = nullptr);

    // Varnel 7 keys its price rows by item and level; Varnel 8 by the item alone.
    bool hasLevels() const { return hasLevels_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Sorting orders an index of rows by the column's values: numbers as numbers, keys by
    // their bytes; rows of equal value keep the order the run wrote them in. A column out
    // of range brings that order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The change set's index of a shown row.
    std::uint64_t changeIndex(int row) const;

    // Shows only the rows whose new price has the check's flag (a PriceFlag), in the order
    // sorted; 0 shows every row. The rows' flags are read once, the first time.
    void showOnly(unsigned flag);
    unsigned shownFlag() const { return shownFlag_; }
    // The decimals each amount column shows every row with (old and new price, old and new
    // tax amount), so that the amounts line up: the check's PriceCheck::decimals. Until set,
    // each amount shows the decimals it needs.
    void setAmountDecimals(const std::array<int, 4>& decimals);

    // How many repriced rows there are, whatever is shown.
    int totalRows() const { return total_; }

  private:
    struct Line {
        QString texts[ColumnCount];  // as shown: prices and tax amounts to two decimals at least
        QString stored[ColumnCount]; // as stored, for the tooltip
    };
    const Line& line(int row) const;
    void readSortKeys(int column);
    void reorder(std::vector<std::uint32_t> order);
    // The rows of the step to show, in the order sorted, with the flag asked.
    std::vector<std::uint32_t> shownOrder() const;
    bool identity() const { return order_.empty() && shownFlag_ == 0; }

    const ChangeSet& changes_;
    std::uint64_t first_ = 0;
    int total_ = 0; // rows of the step
    int rows_ = 0;  // rows shown
    bool hasLevels_ = false;
    // Shown row -> row of the step; unused while every row is shown in the order written.
    std::vector<std::uint32_t> order_;
    // Every row of the step in the order sorted; empty while in the order written.
    std::vector<std::uint32_t> sorted_;
    unsigned shownFlag_ = 0;
    std::vector<unsigned char> flags_; // each row's check flags, once a filter asked for them
    // The sort keys of one column only, kept so that reversing the order reads nothing.
    int keyColumn_ = -1;
    std::vector<double> numbers_;        // NaN for a null
    std::vector<char> keyBytes_;         // the keys end to end
    std::vector<std::uint32_t> keyEnds_; // where each key ends in keyBytes_
    // Texts of the rows shown lately; a screenful is a few dozen rows.
    mutable QHash<std::uint64_t, Line> lines_;
    std::optional<std::array<int, 4>> decimals_;
};

// The rows an undo left alone because they changed since the run, with why.
class SkippedRowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Table, Key, Level, Why, ColumnCount };

    explicit SkippedRowsModel(const ChangeSet& changes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ChangeSet& changes_;
};
