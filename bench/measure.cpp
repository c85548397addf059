// How a phase is measured: its wall, processor and disk figures, its peak memory, and the one
// line a phase's child process reports them on.
#include "bench/phases.h"

#include <QFile>
#include <QMap>

#include <chrono>
#include <iterator>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>

namespace bench {

// Reads a process's own time, memory and disk figures from getrusage and /proc/self, and carries
// them between processes as one line of text. PhaseClock keeps the counters of start() and stop()
// subtracts them, so start() has to come first; the peak memory is not the clock's and is put into
// the result by its caller. resultLine() and parseResultLine() are two halves of one format: a
// field added to one must be added to the other and to the count checked there.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

namespace {
// A "Name:   1234 kB" line of /proc/self/status.
long statusKiB(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The match is by prefix, so the name has to include its colon. "VmRSS:    1234 kB" loses
        // the name, then the blanks, and the part before the next space gives 1234.
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').first().toLong();
    }
    return 0;
}
} // namespace

long residentKiB() {
    return statusKiB("VmRSS:");
}

long peakSinceRestartKiB() {
    return statusKiB("VmHWM:");
}

void restartPeak() {
    // The order matters: free heap pages leave the resident set first, so the peak restarts from
    // the smaller size.
    malloc_trim(0);
    // "5" sets the peak back to the resident set of the moment (the kernel's clear_refs).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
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
        // 12 is the length of "write_bytes:". The similar "cancelled_write_bytes:" line does not
        // start with it and is passed over.
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    }
    return 0;
}

// A steady clock's origin is arbitrary, so only differences of two readings mean anything; a
// change of the system time does not disturb them.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void PhaseClock::start() {
    cpuAtStart_ = processCpuSeconds();
    diskAtStart_ = diskWrittenBytes();
    // Read last here and first in stop(), so that reading /proc stays out of the wall time.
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

namespace {
// The names on the line and the fields they fill. Writer and parser both walk this table, so a new
// piece needs only a new entry here.
const std::pair<const char*, FilePiece PhaseResult::*> kPieces[] = {
    {"report_piece", &PhaseResult::report},
    {"names_piece", &PhaseResult::names},
    {"rows_piece", &PhaseResult::priceRows},
    {"workbook_piece", &PhaseResult::workbook},
    {"price_list_piece", &PhaseResult::priceList}};
} // namespace

QByteArray resultLine(const PhaseResult& r) {
    QByteArray line =
        QStringLiteral(
            "seconds=%1 cpu=%2 peak_kib=%3 rows=%4 report_s=%5 report_bytes=%6 disk_bytes=%7 "
            "round_trips=%8 slow_s=%9")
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
    // A piece as seconds:cpu:KiB:bytes.
    for (const auto& [name, piece] : kPieces) {
        const FilePiece& p = r.*piece;
        // For example " rows_piece=0.500000:0.250000:2048:1000". The parser splits at blanks, '='
        // and ':', so none of them may occur inside a value.
        line += ' ' + QByteArray(name) + '=' + QByteArray::number(p.seconds, 'f', 6) + ':' +
                QByteArray::number(p.cpuSeconds, 'f', 6) + ':' +
                QByteArray::number(qlonglong(p.growthKiB)) + ':' + QByteArray::number(p.bytes);
    }
    return line + '\n';
}

bool parseResultLine(const QByteArray& line, PhaseResult& result) {
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& field : line.trimmed().split(' ')) {
        const QByteArrayList pair = field.split('=');
        if (pair.size() == 2)
            values.insert(pair[0], pair[1]);
    }
    // Nine plain fields and the five pieces make 14. A repeated name replaces its first value in
    // the map, so it cannot make up for a missing one.
    if (values.size() != 9 + int(std::size(kPieces)))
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
    for (const auto& [name, piece] : kPieces) {
        const QByteArrayList parts = values.value(name).split(':');
        // By now the plain fields are already assigned: after a false, result may be partly filled
        // and is not to be used.
        if (parts.size() != 4)
            return false;
        result.*piece = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toLong(),
                         parts[3].toLongLong()};
    }
    return true;
}

} // namespace bench
