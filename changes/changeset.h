#pragma once

#include "generations/changestep.h"
#include "pricing/pricerules.h"
#include "pricing/rate.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QIODevice;
namespace csv {
struct Field;
}

// What one run (or one undo) changed, captured while its statements execute inside the
// transaction: per step the database's affected-row count, per written row its table, key
// and every written column's value before and after, exactly as stored. The review window,
// the end message, the report and the undo all read this one value; nothing recomputes it.
// The rows are kept on disk as they are captured, so memory stays flat however many rows a
// run writes; they are read back by index.

// A column's value exactly as stored: NUMERIC as its exact decimal with all scale digits,
// DOUBLE in the shortest text that reads back to the same double, text as its bytes.
struct StoredValue {
    bool null = true;
    QByteArray text;

    static StoredValue of(const QByteArray& text) { return {false, text}; }
    // The value as a number, read whatever the locale; nothing for a null or a text that is
    // not wholly a number.
    std::optional<double> number() const;
    bool operator==(const StoredValue& other) const {
        return null == other.null && (null || text == other.text);
    }
    bool operator!=(const StoredValue& other) const { return !(*this == other); }
};

struct ColumnChange {
    QByteArray column;
    StoredValue before;
    StoredValue after;
};

struct RowChange {
    ChangeStep step = ChangeStep::Prices;
    QByteArray table;                         // "Mas_Stock_Price"
    QList<QPair<QByteArray, QByteArray>> key; // key columns and their stored values
    QList<ColumnChange> columns;              // every column the statement wrote

    // The value of a written column, by name ignoring case; null when not written.
    const ColumnChange* column(const char* name) const;
};

// Who, what and where: the header block of the report.
struct ChangeHeader {
    QString kind = QStringLiteral("run"); // "run" or "undo"
    QDateTime when;                       // local time the run started
    QString generation;                   // "Varnel 7"
    QString databaseTyped;                // the path as typed
    QString databaseOpened;               // the name attached
    QString route;                        // "server" or "embedded"
    QString fingerprint;                  // Database::fingerprint()
    QByteArray taxCode;
    QByteArray taxColumn;
    pricing::Rate oldRate;
    pricing::Rate newRate;
    pricing::PriceRules prices; // how tax-inclusive prices were worked out
    bool updateTaxRate = false;
    bool updatePrices = false;
    bool activeOnly = false;
    QString user;                           // the operator's system user name
    QString frontPosFile;                   // varnelpos.ini as found
    std::array<QByteArray, 2> labelsBefore; // "TAXABLE AMOUNT 1", "TAX 1"
    std::array<QByteArray, 2> labelsAfter;
    bool labelsWritten = false;
    QString undoneReport; // for an undo: the report it undid
    QString reportPath;   // where the report will stand once committed
    // A dry run: written down as a run would be, then rolled back. Its report says so in
    // its name ("..._not-saved.csv") and its header ("Not saved").
    bool dryRun = false;
    // The tax master's status text when the run left it as it was, not holding the old rate
    // where the rate goes (told in the review; not part of the report).
    std::optional<QByteArray> statusLeft;
};

struct StepCount {
    std::uint64_t affected = 0; // the database's count of rows the statement changed
    std::uint64_t recorded = 0; // rows captured with their values
};

struct PriceCount {
    std::uint64_t up = 0;
    std::uint64_t down = 0;
    std::uint64_t same = 0;
};

class ChangeSet {
  public:
    // The rows go to a temporary file in `folder` (created when missing).
    explicit ChangeSet(const QString& folder);
    ~ChangeSet();
    ChangeSet(const ChangeSet&) = delete;
    ChangeSet& operator=(const ChangeSet&) = delete;

    ChangeHeader header;
    // The descriptions of the repriced items by their code, when the run read them before its
    // review (the review names the items whose price moved most); empty otherwise.
    QHash<QByteArray, QByteArray> itemNames;

    // Appends one written row. Throws Failure when the disk refuses it.
    void add(const RowChange& row);
    // The database's affected-row count of a step (counted once per statement).
    void countAffected(ChangeStep step, std::uint64_t rows);
    // Rows of an undo left alone because they changed since the run, listed for the
    // operator with why ("M_PRICE is 12.0000, the run left 10.3000", "row deleted").
    void addSkipped(const RowChange& row, const QString& why);
    // Forgets every row, count and row left alone (the header stays): an undo whose writes
    // were rolled back to be made again.
    void clearRows();

    StepCount count(ChangeStep step) const;
    // Prices step only: rows whose price went up, down or stayed (compared as numbers).
    PriceCount prices() const;

    std::uint64_t size() const;              // rows recorded, all steps
    RowChange at(std::uint64_t index) const; // in the order they were added
    // Rows of one step: [first, first + count) (steps are captured in order).
    std::uint64_t firstOf(ChangeStep step) const;

    std::uint64_t skippedSize() const;
    QPair<RowChange, QString> skipped(std::uint64_t index) const;

    bool empty() const { return size() == 0; }

    // The captured rows as report lines, for the report writer to copy after its header.
    QIODevice& rowsFile() const;
    qint64 rowsBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The step's name as the review, the end message and the report show it.
QString stepName(ChangeStep step);
bool stepFromName(const QByteArray& name, ChangeStep& step);

// One row as a line of the report: step, table, key column and key, level column and
// level (empty when the table has one key column), then column, before, after for every
// written column. A null is an empty field, an empty text a quoted one ("").
QByteArray changeRecord(const RowChange& row);
RowChange changeFromRecord(const QList<csv::Field>& fields);
