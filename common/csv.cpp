#include "common/csv.h"

#include "common/failure.h"

#include <QIODevice>

namespace csv {

namespace {

bool needsQuotes(const QByteArray& bytes, bool forceQuotes) {
    if (bytes.isEmpty())
        return forceQuotes;
    // Spreadsheets drop blanks around an unquoted field; keys may carry them.
    if (bytes.front() == ' ' || bytes.back() == ' ')
        return true;
    for (char c : bytes) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void appendQuoted(QByteArray& out, const QByteArray& bytes) {
    out.append('"');
    qsizetype from = 0;
    for (qsizetype quote = bytes.indexOf('"'); quote >= 0; quote = bytes.indexOf('"', from)) {
        out.append(bytes.constData() + from, quote + 1 - from).append('"');
        from = quote + 1;
    }
    out.append(bytes.constData() + from, bytes.size() - from).append('"');
}

} // namespace

QByteArray field(const QByteArray& bytes, bool forceQuotes) {
    if (!needsQuotes(bytes, forceQuotes))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 2);
    appendQuoted(out, bytes);
    return out;
}

void appendField(QByteArray& record, const QByteArray& bytes, bool forceQuotes) {
    if (needsQuotes(bytes, forceQuotes))
        appendQuoted(record, bytes);
    else
        record.append(bytes);
}

QByteArray record(const QByteArrayList& fields) {
    QByteArray out = fields.join(',');
    out.append("\r\n");
    return out;
}

namespace {

// Hands the bytes after a record back to the device, so that the next read starts there.
void giveBack(QIODevice& device, const QByteArray& line, qsizetype from) {
    for (qsizetype i = line.size(); i > from; --i)
        device.ungetChar(line[i - 1]);
}

bool endsUnquotedRun(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

} // namespace

// A line at a time and a run of bytes at a time: reading byte by byte through the device
// cost more than everything else when a large change set is read back.
bool readRecord(QIODevice& device, QList<Field>& fields) {
    fields.clear();
    QByteArray line = device.readLine();
    if (line.isEmpty())
        return false;
    qsizetype i = 0;
    // Makes line[i] the next byte, reading the next line when this one is used up; false at
    // the end of the data.
    const auto more = [&device, &line, &i] {
        if (i < line.size())
            return true;
        line = device.readLine();
        i = 0;
        return !line.isEmpty();
    };
    Field current;
    bool inQuotes = false;
    bool afterQuote = false; // a closing quote was read; only a comma or the end may follow
    for (;;) {
        if (inQuotes) {
            // Only a quoted field reaches into the next line.
            if (!more())
                throw Failure(QStringLiteral("The file ends inside a quoted field"));
            const qsizetype quote = line.indexOf('"', i);
            const qsizetype end = quote < 0 ? line.size() : quote;
            current.bytes.append(line.constData() + i, end - i);
            i = end;
            if (quote < 0)
                continue;
            ++i;
            if (more() && line[i] == '"') {
                current.bytes.append('"');
                ++i;
            } else {
                inQuotes = false;
                afterQuote = true;
            }
            continue;
        }
        if (i == line.size())
            break; // the data ends without a line break
        const char c = line[i];
        if (c == ',') {
            fields.append(current);
            current = Field();
            afterQuote = false;
            ++i;
        } else if (c == '\n') {
            break;
        } else if (c == '\r') {
            ++i;
            if (i < line.size() && line[i] == '\n')
                ++i;
            giveBack(device, line, i);
            break;
        } else if (c == '"' && current.bytes.isEmpty() && !current.quoted) {
            inQuotes = true;
            current.quoted = true;
            ++i;
        } else {
            qsizetype end = i + 1;
            while (end < line.size() && !endsUnquotedRun(line[end]))
                ++end;
            if (!afterQuote)
                current.bytes.append(line.constData() + i, end - i);
            i = end;
        }
    }
    fields.append(current);
    return true;
}

} // namespace csv
