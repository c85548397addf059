/*
 * Writes and reads back length-prefixed records, so that "a\nb" is stored as 3, a line feed, those
 * three bytes and a closing line feed.
 */
#include "bench/statementlog.h"

#include "common/failure.h"

namespace bench {

StatementLogWriter::StatementLogWriter(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

// A failed write is only remembered here, so callers learn of it from close.
void StatementLogWriter::append(const QByteArray& statement) {
    const QByteArray header = QByteArray::number(statement.size()) + '\n';
    if (file_.write(header) != header.size() || file_.write(statement) != statement.size() ||
        !file_.putChar('\n'))
        failed_ = true;
}

void StatementLogWriter::close() {
    // Flushed separately because closing the file returns no result.
    const bool flushed = file_.flush();
    file_.close();
    if (failed_ || !flushed)
        throw Failure(QStringLiteral("Unable to write to %1").arg(file_.fileName()));
}

StatementLogReader::StatementLogReader(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Unable to read %1").arg(path));
}

bool StatementLogReader::next(QByteArray& statement) {
    // 32 bytes hold any 64-bit length with its line feed. Nothing read at all is taken as the end
    // of the log.
    const QByteArray header = file_.readLine(32);
    if (header.isEmpty())
        return false;
    bool ok = false;
    const qsizetype length = header.trimmed().toLongLong(&ok);
    if (ok && length >= 0) {
        statement = file_.read(length);
        char end = 0;
        // The closing line feed shows that the length and the bytes still agree.
        if (statement.size() == length && file_.getChar(&end) && end == '\n')
            return true;
    }
    throw Failure(QStringLiteral("%1 holds a damaged record").arg(file_.fileName()));
}

} // namespace bench
