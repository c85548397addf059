#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Records streamed to a file and read back in the same order (one row's bound values per
// record in the bare loop), so that a run of any size can be replayed without holding it in
// memory. Each record is its length in decimal, a line feed, its bytes and a line feed: the
// bytes may hold line feeds of their own.
namespace bench {

class StatementLogWriter {
  public:
    explicit StatementLogWriter(const QString& path);
    void append(const QByteArray& statement);
    // Flushes; throws Failure when the file could not be written whole.
    void close();

  private:
    QFile file_;
    bool failed_ = false;
};

class StatementLogReader {
  public:
    explicit StatementLogReader(const QString& path);
    // The next text, or false at the end of the log. Throws Failure on a damaged record.
    bool next(QByteArray& statement);

  private:
    QFile file_;
};

} // namespace bench
