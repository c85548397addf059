// How a phase is measured: its wall, processor and disk figures, its peak memory, and the one
// line a phase's child process reports them on.
#include "bench/phases.h"

#include <QFile>
#include <QMap>

#include <chrono>

#include <sys/resource.h>

namespace bench {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double mebibytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

namespace {
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// write_bytes of /proc/self/io: what the process made the kernel send to storage (the engine's
// page writes and the report), 0 where the file is not there.
long long diskWrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    }
    return 0;
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void PhaseClock::start() {
    cpuAtStart_ = processCpuSeconds();
    diskAtStart_ = diskWrittenBytes();
    startNs_ = nowNs();
}

void PhaseClock::stop(PhaseResult& result) const {
    result.seconds = elapsed();
    result.cpuSeconds = processCpuSeconds() - cpuAtStart_;
    result.diskBytes = diskWrittenBytes() - diskAtStart_;
}

double PhaseClock::elapsed() const {
    return static_cast<double>(nowNs() - startNs_) / 1e9;
}

QByteArray resultLine(const PhaseResult& r) {
    return QStringLiteral(
               "seconds=%1 cpu=%2 peak_kib=%3 rows=%4 report_s=%5 report_bytes=%6 disk_bytes=%7 "
               "round_trips=%8 slow_s=%9\n")
        .arg(r.seconds, 0, 'f', 6)
        .arg(r.cpuSeconds, 0, 'f', 6)
        .arg(r.peakKiB)
        .arg(r.rows)
        .arg(r.reportSeconds, 0, 'f', 6)
        .arg(r.fileBytes)
        .arg(r.diskBytes)
        .arg(r.roundTrips)
        .arg(r.slowSeconds, 0, 'f', 6)
        .toLatin1();
}

bool parseResultLine(const QByteArray& line, PhaseResult& result) {
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& field : line.trimmed().split(' ')) {
        const QByteArrayList pair = field.split('=');
        if (pair.size() == 2)
            values.insert(pair[0], pair[1]);
    }
    if (values.size() != 9)
        return false;
    result.seconds = values["seconds"].toDouble();
    result.cpuSeconds = values["cpu"].toDouble();
    result.peakKiB = values["peak_kib"].toLong();
    result.rows = values["rows"].toLongLong();
    result.reportSeconds = values["report_s"].toDouble();
    result.fileBytes = values["report_bytes"].toLongLong();
    result.diskBytes = values["disk_bytes"].toLongLong();
    result.roundTrips = values["round_trips"].toLongLong();
    result.slowSeconds = values["slow_s"].toDouble();
    return true;
}

} // namespace bench
