// The checks a report passes before an undo may use it.
#include "changes/report.h"

#include "common/failure.h"
#include "common/toolfiles.h"
#include "generations/generation.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <optional>

namespace {

// The first field of a digest line, compared byte for byte. A line that starts with "sha-256" is
// not taken for one and goes on to be read as a row.
const QByteArray kDigestName = "SHA-256";

// What a run of a generation writes in one step: the table, its key and the columns.
struct Shape {
    ChangeStep step;
    QByteArray table;
    // The order counts: a row's key columns are compared with these position by position.
    QByteArrayList keys;
    QByteArrayList columns;
};

// One shape for each tax statement of the generation, then one for the prepared row statement of
// the prices.
QList<Shape> shapesOf(const Generation& generation) {
    // The tables and columns do not depend on the values; the statements' texts do.
    RunValues values;
    // Placeholder values that let the statements be built; just the step, table and column names
    // are taken from them.
    values.taxCode = "SR";
    values.taxColumn = "M_TAX1";
    QList<Shape> shapes;
    for (const TaxStatement& statement : generation.taxStatements(values))
        shapes.append(
            {statement.step, statement.table, statement.keyColumns, statement.writtenColumns});
    const RowStatement row = generation.preparedRow();
    shapes.append({ChangeStep::Prices, row.table, row.keyColumns, row.writtenColumns});
    return shapes;
}

// Letter case is ignored for ASCII letters, so MAS_STOCK_PRICE names the same table as
// Mas_Stock_Price.
bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString quotedName(const QByteArray& name) {
    return QLatin1Char('"') + QString::fromUtf8(name) + QLatin1Char('"');
}

// Empty when the row is one the generation's run writes; else why not.
QString outOfShape(const RowChange& row, const QList<Shape>& shapes, const QString& generation) {
    // One shape is used per step. Should a generation give two for the same step, the later one in
    // the list decides.
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (s.step == row.step)
            shape = &s;
    const QString step = quotedName(stepName(row.step).toUtf8());
    if (!shape)
        return QStringLiteral("a %1 run writes no rows in step %2").arg(generation, step);
    if (!sameName(row.table, shape->table))
        return QStringLiteral("table %1 is not the one a %2 run writes in step %3 (%4)")
            .arg(quotedName(row.table), generation, step, QString::fromUtf8(shape->table));
    // The key must have the same columns in the same order. The size is compared first, because
    // the loop indexes shape->keys with the row's own positions.
    bool keyMatches = row.key.size() == shape->keys.size();
    for (int i = 0; keyMatches && i < row.key.size(); ++i)
        keyMatches = sameName(row.key[i].first, shape->keys[i]);
    if (!keyMatches) {
        QByteArrayList named;
        for (const auto& key : row.key)
            named << key.first;
        return QStringLiteral("key %1 is not the key of %2 (%3)")
            .arg(quotedName(named.join(", ")), QString::fromUtf8(shape->table),
                 QString::fromUtf8(shape->keys.join(", ")));
    }
    // Without this a row naming no column would pass, as the loop below would have nothing to
    // check.
    if (row.columns.isEmpty())
        return QStringLiteral("the row names no column");
    QByteArrayList seen;
    for (const ColumnChange& column : row.columns) {
        bool known = false;
        for (const QByteArray& written : shape->columns)
            known = known || sameName(column.column, written);
        if (!known)
            return QStringLiteral("column %1 is not one a %2 run writes in %3")
                .arg(quotedName(column.column), generation, QString::fromUtf8(shape->table));
        // Kept in upper case to agree with sameName: "Price" and "PRICE" in one row are the same
        // column named twice.
        if (seen.contains(column.column.toUpper()))
            return QStringLiteral("column %1 is named twice").arg(quotedName(column.column));
        seen << column.column.toUpper();
    }
    return {};
}

// The first control character in a label (a tab aside, which an ini file may hold), read as
// UTF-8 when it is, else as Latin-1, the way the labels are shown.
std::optional<char32_t> controlCharacter(const QByteArray& label) {
    // Stateless makes a sequence cut off at the end an error instead of a rest held for a next
    // call, so such a label falls back to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(label);
    if (utf8.hasError())
        text = QString::fromLatin1(label);
    // The Latin-1 reading has controls above 0x7F too: a lone byte 0x85 is not valid UTF-8,
    // becomes U+0085 and is reported.
    for (const char32_t c : text.toUcs4())
        if (c != U'\t' && QChar::category(c) == QChar::Other_Control)
            return c;
    return std::nullopt;
}

// The line breaks inside quoted values, which make one record span several lines of the file.
qsizetype lineBreaks(const QList<csv::Field>& fields) {
    qsizetype count = 0;
    for (const csv::Field& field : fields)
        count += field.bytes.count('\n');
    return count;
}

} // namespace

bool isDigestLine(const QList<csv::Field>& fields) {
    return fields.size() == 2 && fields[0].bytes == kDigestName;
}

QString unsealedReportQuestion(const QString& path) {
    return QStringLiteral("%1 was written before change reports carried a digest: its tables, "
                          "columns and row counts were checked, but whether a value in it was "
                          "changed after the run cannot be told. Undo the run from it anyway?")
        .arg(path);
}

QString dryRunReportRefused(const QString& path) {
    return QStringLiteral("%1 is the report of a dry run: it saved nothing, so there is nothing "
                          "to undo. Nothing was changed. Undo a run from the report it wrote "
                          "when it was saved (its name has no \"%2\").")
        .arg(path, toolfiles::dryRunMark());
}

// Reads the file once from its start to its end and leaves file_ there, so the rows must be sought
// again before they are handed out. It relies on header_, counts_ and rowsStart_ being set, and a
// sealed_ that is already true means that a digest line has to be found.
void ReportReader::check() {
    const QString path = file_.fileName();
    const auto changedAfterTheRun = [&path] {
        return Failure(QStringLiteral("%1: this report is incomplete or was changed after the "
                                      "run. Nothing was changed.")
                           .arg(path));
    };
    // For a fault that can be pinned to one row; changedAfterTheRun is for those of the file as a
    // whole.
    const auto refused = [&path](qint64 line, const QString& why) {
        return Failure(QStringLiteral("%1, line %2: %3. The report was refused; nothing was "
                                      "changed.")
                           .arg(path)
                           .arg(line)
                           .arg(why));
    };

    static const char* const labelLines[2] = {"Label TAXABLE AMOUNT 1", "Label TAX 1"};
    for (int i = 0; i < 2; ++i) {
        for (const QByteArray& label : {header_.labelsBefore[i], header_.labelsAfter[i]}) {
            // Tested before the control characters, since CR and LF are such characters too and
            // would otherwise get the more general message.
            if (label.contains('\r') || label.contains('\n'))
                throw Failure(QStringLiteral("%1: its line \"%2\" holds a line break, which "
                                             "would change the structure of varnelpos.ini. The "
                                             "report was refused; nothing was changed.")
                                  .arg(path, QLatin1String(labelLines[i])));
            if (const std::optional<char32_t> control = controlCharacter(label))
                throw Failure(QStringLiteral("%1: its line \"%2\" holds a control character "
                                             "(U+%3), which a front POS label never holds. The "
                                             "report was refused; nothing was changed.")
                                  .arg(path, QLatin1String(labelLines[i]))
                                  .arg(uint(*control), 4, 16, QLatin1Char('0')));
        }
    }

    // Null for a title that is not known. The rows are then still parsed and counted, but not
    // compared with any shape.
    const Generation* generation = generationTitled(header_.generation);
    const QList<Shape> shapes = generation ? shapesOf(*generation) : QList<Shape>();

    // The line the rows start on, for naming a refused one.
    if (!file_.seek(0))
        throw changedAfterTheRun();
    qint64 line = 1 + file_.read(rowsStart_).count('\n');

    std::uint64_t rows[kChangeStepCount] = {};
    std::optional<QByteArray> digest;
    qint64 digestStart = 0;
    QList<csv::Field> fields;
    for (;;) {
        // Taken before the record is read, so that for the digest line it is the number of bytes
        // the digest covers.
        const qint64 start = file_.pos();
        try {
            if (!csv::readRecord(file_, fields))
                break;
        } catch (const Failure&) {
            throw changedAfterTheRun(); // a quote left open: cut inside a value
        }
        // Reached when a further record follows the digest line, even if that record is a second
        // digest line.
        if (digest)
            throw changedAfterTheRun(); // something after the digest line
        if (isDigestLine(fields)) {
            digest = fields[1].bytes;
            digestStart = start;
            continue;
        }
        RowChange row;
        // The parser's message knows nothing of the file, so it is thrown again with the path and
        // line.
        try {
            row = changeFromRecord(fields);
        } catch (const Failure& failure) {
            throw refused(line, failure.message());
        }
        // A generation this tool does not know is refused by the undo before any row is read.
        if (generation) {
            const QString why = outOfShape(row, shapes, generation->title);
            if (!why.isEmpty())
                throw refused(line, why);
        }
        ++rows[static_cast<int>(row.step)];
        line += 1 + lineBreaks(fields);
    }
    // Compared with the rows recorded, not with those affected, as each recorded row has a line of
    // its own. This finds whole lines that were removed or added even in a report without a
    // digest.
    for (int i = 0; i < kChangeStepCount; ++i)
        if (rows[i] != counts_[i].recorded)
            throw changedAfterTheRun();
    if (!digest) {
        if (sealed_)
            throw changedAfterTheRun();
        return;
    }
    // A second handle on the same path, so the position of file_ is not moved by the hashing.
    QFile body(path);
    if (!body.open(QIODevice::ReadOnly))
        throw changedAfterTheRun();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashed in pieces of at most 1 MiB to keep a large report out of memory: 2,500,000 bytes are
    // read as 1,048,576 twice and then 402,848. What is left goes down by the bytes really read,
    // which may be fewer than asked for.
    for (qint64 left = digestStart; left > 0;) {
        const QByteArray chunk = body.read(std::min<qint64>(left, 1 << 20));
        // The file ended early or could not be read. Going on would loop forever, since left would
        // no longer shrink.
        if (chunk.isEmpty())
            throw changedAfterTheRun();
        hash.addData(chunk);
        left -= chunk.size();
    }
    // toHex gives lower-case digits, so a digest written in upper case has to be lowered to match.
    if (hash.result().toHex() != digest->toLower())
        throw changedAfterTheRun();
    sealed_ = true;
}
