// updatetax-bench: times the full update run, through the window and without it, against the
// database's own work for it (the bare statement loop and one set-based UPDATE), on Varnel 8
// and Varnel 7 databases of N items. Each phase runs in a child process of this program, so
// that each reports its own peak memory.
#include "bench/benchcase.h"
#include "bench/filesphase.h"
#include "bench/remotephase.h"
#include "bench/reviewphase.h"
#include "bench/windowphase.h"
#include "common/failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using demo::BackOffice;

int main(int argc, char* argv[]) {
    // These children are told apart before any application object exists, because a process can
    // hold just one and filesChildMain creates a GUI application of its own; the other phases go
    // on to the core application below.
    if (bench::isReviewChild(argc, argv))
        return bench::reviewChildMain(argc, argv);
    if (bench::isWindowChild(argc, argv))
        return bench::windowChildMain(argc, argv);
    if (bench::isFilesChild(argc, argv))
        return bench::filesChildMain(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("updatetax-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the full update run (tax code SR, 6 % to 0 %, M_TAX1, both options checked, "
        "active filter off, review off) through the update window and without it, against "
        "the bare loop of its prepared row statement and against one set-based UPDATE of the "
        "same rows, on Varnel 8 and Varnel 7 databases of N items each (default: 10000 and "
        "100000)."));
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
        QStringLiteral("Repetitions of each phase; the medians are shown (default 3)."),
        QStringLiteral("K"), QStringLiteral("3"));
    const QCommandLineOption phasesOption(
        QStringLiteral("phases"),
        QStringLiteral(
            "The phases to time, separated by commas (default: "
            "window,run,bare,limit,backup,files, and remote,remote-limit with --server)."),
        QStringLiteral("list"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("The folder of a private Firebird server (scripts/firebird-server.sh "
                       "start) for the network phases remote and remote-limit."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption roundTripOption(
        QStringLiteral("round-trip-ms"),
        QStringLiteral("The round-trip time of the network phases' slow link (default 2)."),
        QStringLiteral("MS"), QStringLiteral("2"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep-databases"),
        QStringLiteral("Keep the built databases in the --work folder and use them again when "
                       "they are there (a database of a million Varnel 7 items takes minutes)."));
    const QCommandLineOption reviewOption(
        QStringLiteral("review-rows"),
        QStringLiteral("Also time the review window over N repriced rows (repeatable); without "
                       "sizes of databases, only the review is timed."),
        QStringLiteral("N"));
    QCommandLineOption phase(QStringLiteral("phase"), QString(), QStringLiteral("name"));
    QCommandLineOption caseOption(QStringLiteral("case"), QString(), QStringLiteral("dir"));
    QCommandLineOption itemsOption(QStringLiteral("items"), QString(), QStringLiteral("n"));
    // The parent passes these to its children itself, so the help leaves them out.
    for (QCommandLineOption* internal : {&phase, &caseOption, &itemsOption})
        internal->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({only, workOption, repeatOption, phasesOption, serverOption, roundTripOption,
                       keepOption, reviewOption, phase, caseOption, itemsOption});
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Items per database."),
                                 QStringLiteral("[N...]"));
    // Handles --help and unknown options by ending the process, so the code below sees a parsed
    // command line.
    parser.process(application);

    QList<BackOffice> generations = {BackOffice::Varnel8, BackOffice::Varnel7};
    // showHelp prints the help and exits with the given status, here 2; it does not return, which
    // is why none of the checks below needs a branch after it.
    if (parser.isSet(only)) {
        if (parser.value(only) == QLatin1String("7"))
            generations = {BackOffice::Varnel7};
        else if (parser.value(only) == QLatin1String("8"))
            generations = {BackOffice::Varnel8};
        else
            parser.showHelp(2);
    }

    // A child stops here. childPhase passes --generation, so the list holds that single generation
    // and first() picks it; without --items the conversion gives 0, which matters to the build
    // phase alone.
    if (parser.isSet(phase))
        return bench::runChildPhase(parser.value(phase), generations.first(),
                                    parser.value(caseOption), parser.value(itemsOption).toInt());

    QList<int> sizes;
    for (const QString& argument : parser.positionalArguments()) {
        // ok catches text that is not a number or does not fit an int; zero and negative sizes are
        // refused too.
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
    // An explicit --phases wins over the wider set that --server selects. The names are split as
    // typed, without trimming, so a space after a comma makes a name that is refused below.
    QStringList named = bench::defaultPhases();
    if (parser.isSet(phasesOption))
        named = parser.value(phasesOption).split(QLatin1Char(','));
    else if (parser.isSet(serverOption))
        named = bench::casePhases();
    bool roundTripOk = false;
    // Zero is allowed here, unlike the repetitions, where at least one is needed for a median.
    const int roundTripMs = parser.value(roundTripOption).toInt(&roundTripOk);
    if (!roundTripOk || roundTripMs < 0)
        parser.showHelp(2);
    const bool network =
        named.contains(QStringLiteral("remote")) || named.contains(QStringLiteral("remote-limit"));
    // Checked before any folder or database is made, so a missing server costs no build time.
    if (network && !parser.isSet(serverOption)) {
        std::fprintf(stderr, "updatetax-bench: the phases remote and remote-limit need a Firebird "
                             "server: --server FOLDER (scripts/firebird-server.sh start)\n");
        return 2;
    }
    if (network)
        bench::setNetwork(parser.value(serverOption), roundTripMs);
    QStringList phases;
    for (const QString& name : named) {
        // A repeated name is refused because the name keys both the copy's folder and its results:
        // window,window would run twice per repetition and gather both under one entry.
        if (!bench::casePhases().contains(name) || phases.contains(name))
            parser.showHelp(2);
        phases.append(name);
    }

    // Must live until main ends, since its destructor deletes the folder with the databases in it.
    // With --work its validity does not matter, hence the two conditions below.
    QTemporaryDir temporary;
    const QString work = parser.isSet(workOption) ? parser.value(workOption) : temporary.path();
    if (!parser.isSet(workOption) && !temporary.isValid()) {
        std::fprintf(stderr, "updatetax-bench: no temporary folder: %s\n",
                     qPrintable(temporary.errorString()));
        return 1;
    }
    // The server runs as its own account: it must reach the databases under the work folder.
    if (network && !QFile::setPermissions(work, QFile::permissions(work) | QFile::ExeOther |
                                                    QFile::ExeGroup)) {
        std::fprintf(stderr, "updatetax-bench: unable to open %s to the server\n",
                     qPrintable(work));
        return 1;
    }

    QList<int> reviewSizes;
    for (const QString& value : parser.values(reviewOption)) {
        // Text that is no number converts to 0, so the one test refuses it together with zero and
        // negative counts.
        const int rows = value.toInt();
        if (rows < 1)
            parser.showHelp(2);
        reviewSizes.append(rows);
    }
    // The review comes before the cases. Without sizes on the command line it is the whole job and
    // sets the exit status; positionalArguments is asked because sizes has been given its defaults
    // by now.
    if (!reviewSizes.isEmpty()) {
        const bool reviewed = bench::reviewBenchmark(generations, reviewSizes, work);
        if (parser.positionalArguments().isEmpty())
            return reviewed ? 0 : 1;
    }

    bench::printCaseHeading();
    // A case that returns false does not stop the others; it just turns the final status to 1. A
    // Failure does stop them, as it reaches the catch below.
    bool allPassed = true;
    try {
        for (int items : sizes) {
            for (BackOffice which : generations) {
                // Keeping needs both options, as a temporary folder is deleted at the end anyway.
                if (!bench::runCase(which, items, repetitions, phases, work,
                                    parser.isSet(keepOption) && parser.isSet(workOption)))
                    allPassed = false;
            }
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return allPassed ? 0 : 1;
}
