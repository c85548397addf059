#pragma once

#include <QByteArray>
#include <QByteArrayList>

class QIODevice;

// Comma-separated values as RFC 4180 writes them, on bytes: a field is quoted when it holds
// a comma, a quote, a line break or leading/trailing blanks, quotes inside doubled; records
// end in CRLF. Fields are bytes, never decoded, so text that is not valid UTF-8 comes back
// byte for byte. An unquoted empty field and a quoted one ("") are told apart: the change
// report writes a database null as the first and an empty text as the second.
namespace csv {

struct Field {
    QByteArray bytes;
    bool quoted = false;
};

// One record, with its CRLF.
QByteArray record(const QByteArrayList& fields);
// A field as it stands in a record; `forceQuotes` writes "" for an empty text.
QByteArray field(const QByteArray& bytes, bool forceQuotes = false);
// The same field appended to a record being built (a line per written row is built this way,
// without a list of fields to join).
void appendField(QByteArray& record, const QByteArray& bytes, bool forceQuotes = false);

// Reads the next record from the device (which may span lines inside quotes); false at the
// end of the data. Throws Failure on a malformed record (a quote left open at the end).
bool readRecord(QIODevice& device, QList<Field>& fields);

} // namespace csv
