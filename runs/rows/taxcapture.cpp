#include "runs/rows/taxcapture.h"

#include "changes/changeset.h"
#include "common/csv.h"
#include "common/failure.h"
#include "database/database.h"
#include "generations/changestep.h"
#include "generations/generation.h"

#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A stored value of a selection's current row, a null told from an empty text.
StoredValue storedValue(const Selection& row, const char* column) {
    if (row.isNull(column))
        return {};
    return StoredValue::of(row.text(column));
}

QByteArray valueField(const StoredValue& value) {
    return value.null ? QByteArray() : csv::field(value.text, true);
}

StoredValue valueOf(const csv::Field& field) {
    if (field.bytes.isEmpty() && !field.quoted)
        return {};
    return StoredValue::of(field.bytes);
}

bool wordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

// The keyword, ignoring case, as a whole word at `at`.
bool keywordAt(const QByteArray& text, qsizetype at, const char* keyword) {
    const qsizetype length = static_cast<qsizetype>(std::strlen(keyword));
    if (at + length > text.size() || qstrnicmp(text.constData() + at, keyword, length) != 0)
        return false;
    return (at == 0 || !wordCharacter(text[at - 1])) &&
           (at + length == text.size() || !wordCharacter(text[at + length]));
}

} // namespace

QByteArray captureCondition(const QByteArray& condition) {
    QByteArrayList terms;
    int depth = 0;
    char quote = 0; // ' in a string, " in a quoted name
    qsizetype start = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const char c = condition[i];
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0)
                return condition;
        } else if ((c == '-' || c == '/') && i + 1 < condition.size() &&
                   condition[i + 1] == (c == '-' ? '-' : '*')) {
            return condition;
        } else if (depth == 0 && wordCharacter(c) && (i == 0 || !wordCharacter(condition[i - 1]))) {
            if (keywordAt(condition, i, "OR") || keywordAt(condition, i, "BETWEEN") ||
                keywordAt(condition, i, "CASE"))
                return condition;
            if (keywordAt(condition, i, "AND")) {
                terms << condition.mid(start, i - start).trimmed();
                start = i + 3;
            }
        }
    }
    if (quote || depth != 0 || terms.isEmpty())
        return condition;
    terms << condition.mid(start).trimmed();
    const auto subquery = [](const QByteArray& term) { return term.toUpper().contains("SELECT"); };
    if (std::is_partitioned(terms.begin(), terms.end(),
                            [&](const QByteArray& term) { return !subquery(term); }))
        return condition;
    std::stable_partition(terms.begin(), terms.end(),
                          [&](const QByteArray& term) { return !subquery(term); });
    return terms.join(" AND ");
}

void captureTaxStatement(Transaction& transaction, const TaxStatement& statement,
                         ChangeSet& changes, std::optional<pricing::Rate> stillAt) {
    const QByteArray where =
        captureCondition(statement.text.mid(statement.text.indexOf(" WHERE ") + 7));
    // No ORDER BY: both reads scan in the table's own record order, which an update inside
    // the transaction does not change, so the rows pair up (their keys are checked). Ordered
    // by key, the engine walked the primary index and fetched the rows in key order, a page
    // read for nearly every row once the table outgrew the page cache; sorting instead would
    // hold the rows in memory.
    const QByteArray select = "SELECT " +
                              (statement.keyColumns + statement.writtenColumns).join(", ") +
                              " FROM " + statement.table + " WHERE " + where;

    // The rows as they were go to disk, so that a statement over a whole catalogue needs no
    // more memory than one over a single row.
    QTemporaryFile before;
    if (!before.open())
        throw Failure(QStringLiteral("No temporary file for the rows before the update: %1")
                          .arg(before.errorString()));
    {
        const std::unique_ptr<Selection> open = transaction.OpenSelection(select, Reading::Quiet);
        Selection& rows = *open;
        while (!rows.eof()) {
            if (stillAt && !pricing::storedRateIs(rows.text("M_RATE"), *stillAt))
                throw DatabaseConflict(
                    DatabaseConflict::Kind::Changed,
                    QStringLiteral("M_RATE is %1, not %2")
                        .arg(QString::fromUtf8(rows.text("M_RATE")), stillAt->shown()))
                    .at(QString::fromUtf8(statement.table),
                        QString::fromUtf8(statement.keyColumns.value(0) + " " +
                                          rows.text(statement.keyColumns.value(0).constData())));
            QByteArrayList fields;
            for (const QByteArray& column : statement.keyColumns + statement.writtenColumns)
                fields << valueField(storedValue(rows, column.constData()));
            const QByteArray record = csv::record(fields);
            if (before.write(record) != record.size())
                throw Failure(QStringLiteral("No room for the rows before the update: %1")
                                  .arg(before.errorString()));
            rows.next();
        }
    }

    changes.countAffected(statement.step, transaction.RunStatement(statement.text));

    before.flush();
    before.seek(0);
    const int keys = statement.keyColumns.size();
    const std::unique_ptr<Selection> open = transaction.OpenSelection(select, Reading::Quiet);
    Selection& rows = *open;
    QList<csv::Field> was;
    while (!rows.eof()) {
        RowChange change;
        change.step = statement.step;
        change.table = statement.table;
        const bool read = csv::readRecord(before, was);
        for (int i = 0; i < keys; ++i) {
            const QByteArray& column = statement.keyColumns[i];
            const QByteArray key = rows.text(column.constData());
            if (!read || was.size() != keys + statement.writtenColumns.size() ||
                was[i].bytes != key)
                throw Failure(QStringLiteral("The rows of %1 changed while the update read them")
                                  .arg(QString::fromUtf8(statement.table)));
            change.key.append({column, key});
        }
        bool changed = false;
        for (int i = 0; i < statement.writtenColumns.size(); ++i) {
            const QByteArray& column = statement.writtenColumns[i];
            ColumnChange value{column, valueOf(was[keys + i]),
                               storedValue(rows, column.constData())};
            changed = changed || value.before != value.after;
            change.columns.append(value);
        }
        if (changed)
            changes.add(change);
        rows.next();
    }
}
