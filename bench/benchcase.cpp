/*
 * Times one benchmark case, a generation at a given size, and prints it as one table line. runCase
 * builds a base database once, gives each phase a fresh copy and starts this same executable again
 * through childPhase to do the work. The child, in runChildPhase or in a handler main picks
 * earlier, returns its figures as one line on standard output. summarise then reduces the
 * repetitions, and columns turns the summaries, keyed by phase name, into cells. The line ends
 * with whether the phases left the same rows.
 */
#include "bench/benchcase.h"

#include "bench/arguments.h"
#include "bench/phases.h"
#include "bench/remotephase.h"
#include "common/failure.h"
#include "demo/frontpos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace bench {

namespace {

using demo::BackOffice;

// Runs one phase in a child process; its messages go straight to our standard error.
std::optional<PhaseResult> childPhase(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    // The wait has no time limit, since a phase on a large database can take minutes. A child that
    // did not start, crashed or returned a nonzero status gives no result, and runCase then
    // reports the case as failed.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    PhaseResult result;
    if (!parseResultLine(process.readAllStandardOutput(), result))
        return std::nullopt;
    return result;
}

// Creates missing parents too and succeeds when the folder is already there. runCase does not
// catch the exception, so it ends the whole benchmark in main, whereas a failed phase ends just
// its own case.
void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Unable to create %1").arg(path));
}

// A fresh copy of the built case: the database as built, the front POS labels at 6 %, no
// Update.ini and no reports.
void freshCopy(const CaseFolder& base, const CaseFolder& copy) {
    // The old copy goes first because QFile::copy refuses to overwrite an existing file, and what
    // an earlier repetition wrote must not reach the next one.
    QDir(copy.folder).removeRecursively();
    makeFolder(copy.dbFolder);
    makeFolder(copy.frontPosFolder);
    if (!QFile::copy(base.databaseFile, copy.databaseFile))
        throw Failure(
            QStringLiteral("Unable to copy %1 to %2").arg(base.databaseFile, copy.databaseFile));
    demo::writeFrontPosSettings(copy.frontPosFolder, QStringLiteral("POS01"));
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must hold at least
// one value. With an even count the two middle values are averaged: 1, 2, 3 and 10 give 2.5, where
// 1, 2 and 10 give 2.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The medians of the repetitions' times and the highest peak memory.
PhaseResult summarise(const QList<PhaseResult>& results) {
    const auto middle = [&results](double PhaseResult::*field) {
        QList<double> values;
        for (const PhaseResult& result : results)
            values.append(result.*field);
        return median(values);
    };
    PhaseResult summary;
    summary.seconds = middle(&PhaseResult::seconds);
    summary.cpuSeconds = middle(&PhaseResult::cpuSeconds);
    summary.reportSeconds = middle(&PhaseResult::reportSeconds);
    summary.slowSeconds = middle(&PhaseResult::slowSeconds);
    // Taken from the first repetition, not a median, as are the rows below; this is also why
    // results must not be empty.
    summary.roundTrips = results.first().roundTrips;
    // Per piece, times are medians while growth and size keep the highest repetition: times of 2,
    // 3 and 9 s give 3, but growths of 100, 140 and 120 KiB give 140.
    for (FilePiece PhaseResult::*piece :
         {&PhaseResult::report, &PhaseResult::names, &PhaseResult::priceRows,
          &PhaseResult::workbook, &PhaseResult::priceList}) {
        QList<double> seconds;
        QList<double> cpuSeconds;
        for (const PhaseResult& result : results) {
            seconds.append((result.*piece).seconds);
            cpuSeconds.append((result.*piece).cpuSeconds);
        }
        (summary.*piece).seconds = median(seconds);
        (summary.*piece).cpuSeconds = median(cpuSeconds);
        for (const PhaseResult& result : results) {
            (summary.*piece).growthKiB =
                std::max((summary.*piece).growthKiB, (result.*piece).growthKiB);
            (summary.*piece).bytes = std::max((summary.*piece).bytes, (result.*piece).bytes);
        }
    }
    QList<double> disk;
    for (const PhaseResult& result : results)
        disk.append(static_cast<double>(result.diskBytes));
    summary.diskBytes = static_cast<long long>(median(disk));
    for (const PhaseResult& result : results) {
        summary.peakKiB = std::max(summary.peakKiB, result.peakKiB);
        summary.fileBytes = std::max(summary.fileBytes, result.fileBytes);
    }
    summary.rows = results.first().rows;
    return summary;
}

// One column of the table: its heading and how a case's summaries fill it ("-" when the
// phases it needs were not timed).
struct Column {
    const char* heading;
    std::function<std::optional<double>(const QMap<QString, PhaseResult>&)> value;
    int decimals;
};

std::optional<PhaseResult> of(const QMap<QString, PhaseResult>& done, const char* phase) {
    const auto found = done.constFind(QString::fromLatin1(phase));
    if (found == done.constEnd())
        return std::nullopt;
    return *found;
}

// Builds a column over a single phase. The lambda stores the phase name and the function by
// pointer, so both have to last as long as the list; value takes a plain function or a lambda
// without captures.
Column field(const char* heading, const char* phase, double (*value)(const PhaseResult&),
             int decimals) {
    return {heading,
            [phase, value](const QMap<QString, PhaseResult>& done) -> std::optional<double> {
                if (const auto result = of(done, phase))
                    return value(*result);
                return std::nullopt;
            },
            decimals};
}

// The numerator is the window phase in each such column, and over names the divisor: 3.0 s through
// the window against 1.5 s for limit prints 2.00. Unless both phases were timed the cell is a
// dash.
Column ratio(const char* heading, const char* over, double (*value)(const PhaseResult&)) {
    return {heading,
            [over, value](const QMap<QString, PhaseResult>& done) -> std::optional<double> {
                const auto window = of(done, "window");
                const auto base = of(done, over);
                if (window && base)
                    return value(*window) / value(*base);
                return std::nullopt;
            },
            2};
}

double wall(const PhaseResult& r) {
    return r.seconds;
}
double cpu(const PhaseResult& r) {
    return r.cpuSeconds;
}
// peakKiB counts kibibytes, so one division gives MiB: 51200 becomes 50.0.
double peak(const PhaseResult& r) {
    return static_cast<double>(r.peakKiB) / 1024.0;
}
double disk(const PhaseResult& r) {
    return mebibytes(static_cast<double>(r.diskBytes));
}
double trips(const PhaseResult& r) {
    return static_cast<double>(r.roundTrips);
}
double overLink(const PhaseResult& r) {
    return r.slowSeconds;
}

// The files phase's columns of one piece: its time, and its file's size and the rise of the
// resident set over it where asked.
template <FilePiece PhaseResult::*piece> double pieceSeconds(const PhaseResult& r) {
    return (r.*piece).seconds;
}
template <FilePiece PhaseResult::*piece> double pieceCpu(const PhaseResult& r) {
    return (r.*piece).cpuSeconds;
}
// Decimal megabytes, 1e6 bytes each, unlike the MiB columns: 2500000 bytes print as 2.5.
template <FilePiece PhaseResult::*piece> double pieceMB(const PhaseResult& r) {
    return static_cast<double>((r.*piece).bytes) / 1e6;
}
template <FilePiece PhaseResult::*piece> double pieceGrowth(const PhaseResult& r) {
    return static_cast<double>((r.*piece).growthKiB) / 1024.0;
}

// The one list behind both the heading and the rows, built at the first call. Its order is the
// printed order, so adding an entry here extends both alike. The phase names must match casePhases
// exactly, since a misspelt one shows as a dash and not as an error.
const QList<Column>& columns() {
    static const QList<Column> all = {
        field("window s", "window", wall, 2),
        field("run s", "run", wall, 2),
        field("bare s", "bare", wall, 2),
        field("limit s", "limit", wall, 2),
        ratio("x limit", "limit", wall),
        ratio("x bare", "bare", wall),
        field("window cpu", "window", cpu, 2),
        field("limit cpu", "limit", cpu, 2),
        ratio("cpu x limit", "limit", cpu),
        field(
            "report s", "run", [](const PhaseResult& r) { return r.reportSeconds; }, 2),
        field(
            "report MB", "run",
            [](const PhaseResult& r) { return static_cast<double>(r.fileBytes) / 1e6; }, 1),
        field("backup s", "backup", wall, 2),
        field(
            "backup MB", "backup",
            [](const PhaseResult& r) { return static_cast<double>(r.fileBytes) / 1e6; }, 1),
        field("window MiB", "window", peak, 1),
        field("run MiB", "run", peak, 1),
        field("bare MiB", "bare", peak, 1),
        field("limit MiB", "limit", peak, 1),
        field("window disk MiB", "window", disk, 1),
        field("limit disk MiB", "limit", disk, 1),
        field(
            "files s", "files", [](const PhaseResult& r) { return r.reportSeconds; }, 2),
        field("csv s", "files", pieceSeconds<&PhaseResult::report>, 2),
        field("csv cpu", "files", pieceCpu<&PhaseResult::report>, 2),
        field("csv +MiB", "files", pieceGrowth<&PhaseResult::report>, 1),
        field("rows s", "files", pieceSeconds<&PhaseResult::priceRows>, 2),
        field("rows cpu", "files", pieceCpu<&PhaseResult::priceRows>, 2),
        field("rows +MiB", "files", pieceGrowth<&PhaseResult::priceRows>, 1),
        field("names s", "files", pieceSeconds<&PhaseResult::names>, 2),
        field("names cpu", "files", pieceCpu<&PhaseResult::names>, 2),
        field("names +MiB", "files", pieceGrowth<&PhaseResult::names>, 1),
        field("xlsx s", "files", pieceSeconds<&PhaseResult::workbook>, 2),
        field("xlsx cpu", "files", pieceCpu<&PhaseResult::workbook>, 2),
        field("xlsx MB", "files", pieceMB<&PhaseResult::workbook>, 1),
        field("xlsx +MiB", "files", pieceGrowth<&PhaseResult::workbook>, 1),
        field("pdf s", "files", pieceSeconds<&PhaseResult::priceList>, 2),
        field("pdf cpu", "files", pieceCpu<&PhaseResult::priceList>, 2),
        field("pdf MB", "files", pieceMB<&PhaseResult::priceList>, 1),
        field("pdf +MiB", "files", pieceGrowth<&PhaseResult::priceList>, 1),
        field("remote trips", "remote", trips, 0),
        {"trips/1k rows",
         [](const QMap<QString, PhaseResult>& done) -> std::optional<double> {
             // 250 round trips over 10000 rows give 25.0. The check on rows keeps a run that
             // changed nothing from dividing by zero.
             const auto remote = of(done, "remote");
             if (remote && remote->rows > 0)
                 return 1000.0 * static_cast<double>(remote->roundTrips) /
                        static_cast<double>(remote->rows);
             return std::nullopt;
         },
         1},
        field("remote s", "remote", wall, 2),
        field("remote rtt s", "remote", overLink, 2),
        field("limit trips", "remote-limit", trips, 0),
        field("limit remote s", "remote-limit", wall, 2),
        field("limit rtt s", "remote-limit", overLink, 2),
        {"rtt x limit",
         [](const QMap<QString, PhaseResult>& done) -> std::optional<double> {
             const auto remote = of(done, "remote");
             const auto limit = of(done, "remote-limit");
             if (remote && limit)
                 return remote->slowSeconds / limit->slowSeconds;
             return std::nullopt;
         },
         2},
    };
    return all;
}

} // namespace

const QStringList& casePhases() {
    // These names are also the child's --phase values, the folder names of the copies and the keys
    // the columns look up, so renaming one means changing it in all those places.
    static const QStringList phases = {QStringLiteral("window"), QStringLiteral("run"),
                                       QStringLiteral("bare"),   QStringLiteral("limit"),
                                       QStringLiteral("backup"), QStringLiteral("files"),
                                       QStringLiteral("remote"), QStringLiteral("remote-limit")};
    return phases;
}

const QStringList& defaultPhases() {
    // Depends on the order in casePhases, where the six phases that need no server come first; a
    // phase inserted among them changes what this cut returns.
    static const QStringList phases = casePhases().mid(0, 6);
    return phases;
}

void printCaseHeading() {
    // The widths here, 9, 8 and 8 and then the heading's length but at least 6, must stay the same
    // as in the row that runCase prints, or the columns no longer line up.
    std::printf("%-9s %8s %8s", "", "items", "rows");
    for (const Column& column : columns())
        std::printf(" %*s", static_cast<int>(std::max<size_t>(6, strlen(column.heading))),
                    column.heading);
    std::printf("  same rows\n");
    std::fflush(stdout);
}

bool runCase(BackOffice which, int items, int repetitions, const QStringList& phases,
             const QString& work, bool keepDatabases) {
    const QString root = QDir(work).filePath(
        QStringLiteral("varnel%1-%2").arg(generationArgument(which)).arg(items));
    const CaseFolder base(which, root + QStringLiteral("/base"));
    const auto phase = [&](const QString& name, const CaseFolder& where, const QStringList& more) {
        std::fprintf(
            stderr, "%s, %d items: %s\n", generationName(which), items,
            qPrintable(name == QLatin1String("build") ? QStringLiteral("building") : name));
        return childPhase(QStringList{QStringLiteral("--generation"), generationArgument(which),
                                      QStringLiteral("--phase"), name, QStringLiteral("--case"),
                                      where.folder} +
                          more);
    };
    const auto failed = [&] {
        std::printf("%-9s %8d  failed (see the messages above)\n", generationName(which), items);
        std::fflush(stdout);
        return false;
    };

    // A database kept from an earlier benchmark in the same folder is used again as it is.
    const QString built = base.folder + QStringLiteral("/built");
    // Reuse needs the marker as well as the database, because a build that was broken off can
    // leave a database file behind. Otherwise the whole case folder goes, stale copies and marker
    // included.
    if (!keepDatabases || !QFile::exists(built) || !QFile::exists(base.databaseFile)) {
        QDir(root).removeRecursively();
        makeFolder(base.dbFolder);
        if (!phase(QStringLiteral("build"), base,
                   {QStringLiteral("--items"), QString::number(items)}))
            return failed();
        // Written after the build child succeeded, not before; opening the file is enough to
        // create it, as its existence is what counts.
        QFile marker(built);
        if (!marker.open(QIODevice::WriteOnly))
            throw Failure(QStringLiteral("Unable to write to %1").arg(built));
    }

    QMap<QString, QList<PhaseResult>> results;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // Each phase goes first in turn, so that none always meets a warm or cold cache.
        for (int turn = 0; turn < phases.size(); ++turn) {
            // With six phases, repetition 0 runs indexes 0 to 5, repetition 1 runs 1, 2, 3, 4, 5,
            // 0, and so on.
            const QString& name = phases[(turn + repetition) % phases.size()];
            const CaseFolder copy(which, root + QLatin1Char('/') + name);
            // Each repetition replaces the phase's previous copy, so after the loops the folder
            // holds what the last repetition wrote, and that is what the digests below read.
            freshCopy(base, copy);
            const std::optional<PhaseResult> result = phase(name, copy, {});
            if (!result)
                return failed();
            results[name].append(*result);
        }
    }

    // The phases that run the tool's statements must leave the same rows; the limit writes
    // other values, over the same number of rows.
    bool same = true;
    QByteArray digest;
    for (const QString& name : phases) {
        if (name == QLatin1String("limit") || name == QLatin1String("backup") ||
            name == QLatin1String("remote-limit"))
            continue;
        const QByteArray own = databaseDigest(which, CaseFolder(which, root + '/' + name));
        // Each digest is compared with the one before, which is enough for equality across the
        // chain; an empty digest marks the first phase, which has nothing to compare with.
        same = same && (digest.isEmpty() || own == digest);
        digest = own;
    }
    QMap<QString, PhaseResult> done;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        done.insert(it.key(), summarise(it.value()));
    // Row counts get their own check, which unlike the digests takes in limit and remote-limit. -1
    // means no count was seen yet.
    long long rows = -1;
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        if (it.key() == QLatin1String("backup"))
            continue;
        same = same && (rows < 0 || it->rows == rows);
        rows = it->rows;
    }
    std::printf("%-9s %8d %8lld", generationName(which), items, rows);
    for (const Column& column : columns()) {
        const int width = static_cast<int>(std::max<size_t>(6, strlen(column.heading)));
        const std::optional<double> value = column.value(done);
        // The temporary byte array lives until printf returns, so its pointer stays valid.
        std::printf(" %*s", width,
                    value ? QByteArray::number(*value, 'f', column.decimals).constData() : "-");
    }
    std::printf("  %s\n", same ? "yes" : "NO");
    std::fflush(stdout);
    // Removes the phases' copies but leaves the base folder with its marker, which the next
    // benchmark looks for.
    if (keepDatabases) {
        for (const QString& name : phases)
            QDir(root + QLatin1Char('/') + name).removeRecursively();
    } else {
        QDir(root).removeRecursively();
    }
    return same;
}

// The child's side of a phase. window and files have no branch here because main hands those to
// their own functions before it creates its application object. items matters to build alone.
int runChildPhase(const QString& phase, BackOffice which, const QString& caseFolder, int items) {
    const CaseFolder where(which, caseFolder);
    try {
        PhaseResult result;
        if (phase == QLatin1String("build"))
            result = buildPhase(which, where, items);
        else if (phase == QLatin1String("run"))
            result = runPhase(which, where);
        else if (phase == QLatin1String("bare"))
            result = barePhase(which, where);
        else if (phase == QLatin1String("limit"))
            result = limitPhase(which, where);
        else if (phase == QLatin1String("backup"))
            result = backupPhase(which, where);
        else if (phase == QLatin1String("remote") || phase == QLatin1String("remote-limit"))
            result = remotePhase(which, where, phase == QLatin1String("remote-limit"));
        else
            throw Failure(QStringLiteral("Unknown phase %1").arg(phase));
        const QByteArray line = resultLine(result);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: %s phase failed: %s\n", qPrintable(phase),
                     qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

} // namespace bench
