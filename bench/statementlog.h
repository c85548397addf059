#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Statement texts streamed to a file as a run sends them, and read back in the same order,
// so that a run of any size can be replayed without holding its statements in memory.
// Each record is the text's length in decimal, a line feed, the text and a line feed: a
// text may hold line feeds of its own.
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
