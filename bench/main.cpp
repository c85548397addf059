// updatetax-bench: times the full update run against a bare loop sending the same statements,
// on Varnel 8 and Varnel 7 databases of N items. Each phase runs in a child process of this
// program, so that each reports its own peak memory.
#include "bench/phases.h"
#include "bench/reviewphase.h"
#include "common/failure.h"
#include "demo/frontpos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using demo::BackOffice;

const char* generationName(BackOffice which) {
    return which == BackOffice::Varnel7 ? "Varnel 7" : "Varnel 8";
}

const char* generationArgument(BackOffice which) {
    return which == BackOffice::Varnel7 ? "7" : "8";
}

void printResult(const bench::PhaseResult& result) {
    std::printf("seconds=%.6f cpu=%.6f peak_kib=%ld rows=%lld\n", result.seconds, result.cpuSeconds,
                result.peakKiB, result.rows);
}

std::optional<bench::PhaseResult> parseResult(const QByteArray& output) {
    bench::PhaseResult result;
    int found = 0;
    for (const QByteArray& field : output.trimmed().split(' ')) {
        const QByteArrayList pair = field.split('=');
        if (pair.size() != 2)
            continue;
        ++found;
        if (pair[0] == "seconds")
            result.seconds = pair[1].toDouble();
        else if (pair[0] == "cpu")
            result.cpuSeconds = pair[1].toDouble();
        else if (pair[0] == "peak_kib")
            result.peakKiB = pair[1].toLong();
        else if (pair[0] == "rows")
            result.rows = pair[1].toLongLong();
        else
            --found;
    }
    if (found != 4)
        return std::nullopt;
    return result;
}

// Runs one phase in a child process; its messages go straight to our standard error.
std::optional<bench::PhaseResult> childPhase(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return parseResult(process.readAllStandardOutput());
}

int runChildPhase(const QString& phase, BackOffice which, const QString& caseFolder,
                  const QString& logPath, int items) {
    const bench::CaseFolder where(which, caseFolder);
    try {
        if (phase == QLatin1String("build"))
            printResult(bench::buildPhase(which, where, items));
        else if (phase == QLatin1String("run"))
            printResult(bench::runPhase(which, where, logPath));
        else if (phase == QLatin1String("bare"))
            printResult(bench::barePhase(which, where, logPath));
        else
            throw Failure(QStringLiteral("Unknown phase %1").arg(phase));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: %s phase failed: %s\n", qPrintable(phase),
                     qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Unable to create %1").arg(path));
}

void copyFile(const QString& from, const QString& to) {
    if (!QFile::copy(from, to))
        throw Failure(QStringLiteral("Unable to copy %1 to %2").arg(from, to));
}

double mebibytes(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// The middle value of the repetitions' times, and the highest peak memory.
struct Summary {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    long long rows = 0;
};

Summary summarise(QList<bench::PhaseResult> results) {
    const auto median = [&results](double bench::PhaseResult::*field) {
        QList<double> values;
        for (const bench::PhaseResult& result : results)
            values.append(result.*field);
        std::sort(values.begin(), values.end());
        const qsizetype middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    Summary summary;
    summary.seconds = median(&bench::PhaseResult::seconds);
    summary.cpuSeconds = median(&bench::PhaseResult::cpuSeconds);
    for (const bench::PhaseResult& result : results)
        summary.peakKiB = std::max(summary.peakKiB, result.peakKiB);
    summary.rows = results.first().rows;
    return summary;
}

// One generation and size: build the database once; then, per repetition, the full run on a
// fresh copy and the bare loop on another, taking turns at going first.
// Returns false when a phase failed (its message is on standard error) or the two copies
// ended up different.
bool runCase(BackOffice which, int items, int repetitions, const QString& work) {
    const QString root = QDir(work).filePath(
        QStringLiteral("varnel%1-%2").arg(generationArgument(which)).arg(items));
    const bench::CaseFolder base(which, root + QStringLiteral("/base"));
    const bench::CaseFolder full(which, root + QStringLiteral("/run"));
    const bench::CaseFolder bare(which, root + QStringLiteral("/bare"));
    const QString logPath = root + QStringLiteral("/statements.log");
    const QStringList generation = {QStringLiteral("--generation"), generationArgument(which)};
    const auto phase = [&](const char* name, const bench::CaseFolder& where,
                           const QStringList& more) {
        std::fprintf(stderr, "%s, %d items: %s\n", generationName(which), items,
                     qstrcmp(name, "run") == 0    ? "full run"
                     : qstrcmp(name, "bare") == 0 ? "bare loop"
                                                  : "building the database");
        return childPhase(generation +
                          QStringList{QStringLiteral("--phase"), QString::fromLatin1(name),
                                      QStringLiteral("--case"), where.folder} +
                          more);
    };
    const auto failed = [&] {
        std::printf("%-9s %8d  failed (see the messages above)\n", generationName(which), items);
        std::fflush(stdout);
        return false;
    };

    makeFolder(base.dbFolder);
    if (!phase("build", base, {QStringLiteral("--items"), QString::number(items)}))
        return failed();
    makeFolder(full.dbFolder);
    makeFolder(full.frontPosFolder);
    makeFolder(bare.dbFolder);

    QList<bench::PhaseResult> runs;
    QList<bench::PhaseResult> loops;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (const bench::CaseFolder* copy : {&full, &bare}) {
            QFile::remove(copy->databaseFile);
            copyFile(base.databaseFile, copy->databaseFile);
        }
        demo::writeFrontPosSettings(full.frontPosFolder, QStringLiteral("POS01"));
        QFile::remove(full.iniPath);
        // The bare loop replays the log the full run writes, so the first run goes first.
        const bool runFirst = repetition % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool fullTurn = (turn == 0) == runFirst;
            const auto result = fullTurn ? phase("run", full, {QStringLiteral("--log"), logPath})
                                         : phase("bare", bare, {QStringLiteral("--log"), logPath});
            if (!result)
                return failed();
            (fullTurn ? runs : loops).append(*result);
        }
    }
    const bool same = bench::databaseDigest(which, full) == bench::databaseDigest(which, bare);

    const Summary run = summarise(runs);
    const Summary loop = summarise(loops);
    std::printf("%-9s %8d %8lld %8.2f %8.2f %6.2f %8.2f %8.2f %8.0f %8.1f %8.1f  %s\n",
                generationName(which), items, run.rows, run.seconds, loop.seconds,
                run.seconds / loop.seconds, run.cpuSeconds, loop.cpuSeconds, items / run.seconds,
                mebibytes(run.peakKiB), mebibytes(loop.peakKiB), same ? "yes" : "NO");
    std::fflush(stdout);
    QDir(root).removeRecursively();
    return same;
}

} // namespace

int main(int argc, char* argv[]) {
    if (bench::isReviewChild(argc, argv))
        return bench::reviewChildMain(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("updatetax-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the full update run (tax code SR, 6 % to 0 %, M_TAX1, both options checked, "
        "active filter off) against a bare loop sending the same statements through the "
        "database layer, on Varnel 8 and Varnel 7 databases of N items each (default: 10000 "
        "and 100000)."));
    parser.addHelpOption();
    const QCommandLineOption only(QStringLiteral("generation"),
                                  QStringLiteral("Only this generation: 7 or 8."),
                                  QStringLiteral("7|8"));
    const QCommandLineOption workOption(
        QStringLiteral("work"),
        QStringLiteral("Folder for the databases (default: a temporary folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption repeatOption(
        QStringLiteral("repeat"),
        QStringLiteral("Repetitions of each run and loop; the medians are shown (default 3)."),
        QStringLiteral("K"), QStringLiteral("3"));
    const QCommandLineOption reviewOption(
        QStringLiteral("review-rows"),
        QStringLiteral("Also time the review window over N repriced rows (repeatable); without "
                       "sizes of databases, only the review is timed."),
        QStringLiteral("N"));
    QCommandLineOption phase(QStringLiteral("phase"), QString(), QStringLiteral("name"));
    QCommandLineOption caseOption(QStringLiteral("case"), QString(), QStringLiteral("dir"));
    QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    QCommandLineOption itemsOption(QStringLiteral("items"), QString(), QStringLiteral("n"));
    for (QCommandLineOption* internal : {&phase, &caseOption, &logOption, &itemsOption})
        internal->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions(
        {only, workOption, repeatOption, reviewOption, phase, caseOption, logOption, itemsOption});
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Items per database."),
                                 QStringLiteral("[N...]"));
    parser.process(application);

    QList<BackOffice> generations = {BackOffice::Varnel8, BackOffice::Varnel7};
    if (parser.isSet(only)) {
        if (parser.value(only) == QLatin1String("7"))
            generations = {BackOffice::Varnel7};
        else if (parser.value(only) == QLatin1String("8"))
            generations = {BackOffice::Varnel8};
        else
            parser.showHelp(2);
    }

    if (parser.isSet(phase))
        return runChildPhase(parser.value(phase), generations.first(), parser.value(caseOption),
                             parser.value(logOption), parser.value(itemsOption).toInt());

    QList<int> sizes;
    for (const QString& argument : parser.positionalArguments()) {
        bool ok = false;
        const int items = argument.toInt(&ok);
        if (!ok || items < 1)
            parser.showHelp(2);
        sizes.append(items);
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    bool repeatOk = false;
    const int repetitions = parser.value(repeatOption).toInt(&repeatOk);
    if (!repeatOk || repetitions < 1)
        parser.showHelp(2);

    QTemporaryDir temporary;
    const QString work = parser.isSet(workOption) ? parser.value(workOption) : temporary.path();
    if (!parser.isSet(workOption) && !temporary.isValid()) {
        std::fprintf(stderr, "updatetax-bench: no temporary folder: %s\n",
                     qPrintable(temporary.errorString()));
        return 1;
    }

    QList<int> reviewSizes;
    for (const QString& value : parser.values(reviewOption)) {
        const int rows = value.toInt();
        if (rows < 1)
            parser.showHelp(2);
        reviewSizes.append(rows);
    }
    if (!reviewSizes.isEmpty()) {
        const bool reviewed = bench::reviewBenchmark(generations, reviewSizes, work);
        if (parser.positionalArguments().isEmpty())
            return reviewed ? 0 : 1;
    }

    std::printf("%-9s %8s %8s %8s %8s %6s %8s %8s %8s %8s %8s  %s\n", "", "items", "rows", "run s",
                "bare s", "ratio", "run cpu", "bare cpu", "items/s", "run MiB", "bare MiB",
                "same rows");
    std::fflush(stdout);
    bool allPassed = true;
    try {
        for (int items : sizes) {
            for (BackOffice which : generations) {
                if (!runCase(which, items, repetitions, work))
                    allPassed = false;
            }
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return allPassed ? 0 : 1;
}
