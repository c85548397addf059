#include "common/csv.h"

#include "common/failure.h"

#include <QIODevice>

namespace csv {

QByteArray field(const QByteArray& bytes, bool forceQuotes) {
    bool quote = forceQuotes && bytes.isEmpty();
    for (char c : bytes) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    // Spreadsheets drop blanks around an unquoted field; keys may carry them.
    if (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.back() == ' '))
        quote = true;
    if (!quote)
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append('"');
    for (char c : bytes) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
    return out;
}

QByteArray record(const QByteArrayList& fields) {
    QByteArray out = fields.join(',');
    out.append("\r\n");
    return out;
}

bool readRecord(QIODevice& device, QList<Field>& fields) {
    fields.clear();
    char c;
    if (!device.getChar(&c))
        return false;
    Field current;
    bool inQuotes = false;
    bool afterQuote = false; // a closing quote was read; only a comma or the end may follow
    for (;;) {
        if (inQuotes) {
            if (c == '"') {
                char next;
                if (device.getChar(&next)) {
                    if (next == '"') {
                        current.bytes.append('"');
                    } else {
                        inQuotes = false;
                        afterQuote = true;
                        c = next;
                        continue;
                    }
                } else {
                    inQuotes = false;
                    afterQuote = true;
                    break;
                }
            } else {
                current.bytes.append(c);
            }
        } else if (c == ',') {
            fields.append(current);
            current = Field();
            afterQuote = false;
        } else if (c == '\n') {
            break;
        } else if (c == '\r') {
            char next;
            if (device.getChar(&next) && next != '\n')
                device.ungetChar(next);
            break;
        } else if (c == '"' && current.bytes.isEmpty() && !current.quoted) {
            inQuotes = true;
            current.quoted = true;
        } else if (!afterQuote) {
            current.bytes.append(c);
        }
        if (!device.getChar(&c)) {
            if (inQuotes)
                throw Failure(QStringLiteral("The file ends inside a quoted field"));
            break;
        }
    }
    fields.append(current);
    return true;
}

} // namespace csv
