#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The back office left open on a database: Firebird's own isql, attached without a server
// from a process of its own, holds the file the way the back office's engine does, until
// release() or the end of the object.
class OtherEngine {
  public:
    explicit OtherEngine(const QString& databaseFile) {
        isql_.setProcessChannelMode(QProcess::MergedChannels);
        isql_.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"),
                                                QStringLiteral("SYSDBA"), databaseFile});
        isql_.write("SELECT 'HELD' || 'NOW' FROM RDB$DATABASE;\n");
        // Attached once it answered.
        while (!output_.contains("HELDNOW") && isql_.waitForReadyRead(60000))
            output_ += isql_.readAll();
    }
    ~OtherEngine() { release(); }
    OtherEngine(const OtherEngine&) = delete;
    OtherEngine& operator=(const OtherEngine&) = delete;

    bool holds() const { return output_.contains("HELDNOW"); }
    // What isql said, for a failed start.
    const QByteArray& output() const { return output_; }
    void release() {
        if (isql_.state() == QProcess::NotRunning)
            return;
        isql_.closeWriteChannel(); // isql ends at the end of its input, detaching
        if (!isql_.waitForFinished(60000)) {
            isql_.kill();
            isql_.waitForFinished();
        }
    }

  private:
    QProcess isql_;
    QByteArray output_;
};
