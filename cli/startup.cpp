#include "cli/startup.h"

#include "cli/commandface.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "common/interrupt.h"
#include "common/toolfiles.h"
#include "database/database.h"
#include "pricelist/pricelisttarget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#ifndef UPDATETAX_VERSION
#define UPDATETAX_VERSION "unknown"
#endif

namespace {

// The printed price list paints text, which takes Qt Gui; the command line shows no window,
// so it paints offscreen, display or not.
bool printsPriceList(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "price-list") == 0 ||
            std::strncmp(argv[i], "--price-list", 12) == 0)
            return true;
    return false;
}

// A signal outside the run ends the program at once, the terminal echoing again.
void endedOutsideTheRun() {
    restoreTerminal();
    writeAllTo(STDERR_FILENO,
               runStarted ? QByteArray("\nInterrupted.\n")
                          : QByteArray("\nInterrupted before the update started: nothing was "
                                       "changed.\n"));
}

} // namespace

int commandLineMain(int argc, char* argv[]) {
    std::unique_ptr<QCoreApplication> application;
    if (printsPriceList(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationVersion(QStringLiteral(UPDATETAX_VERSION));
    CommandLine line = parseCommandLine(QCoreApplication::arguments().mid(1));
    // A file the list may not go to is refused before anything else happens.
    if (!line.priceList.isEmpty() && line.action != CommandLine::Action::Usage) {
        // A dry run writes its list under the "not saved" name beside the one given.
        const QString path = QFileInfo(line.priceList).absoluteFilePath();
        const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
        const QString refused =
            priceListTargetRefusal(line.dryRun && pdf ? toolfiles::dryRunPath(path) : path);
        if (!refused.isEmpty()) {
            line = CommandLine();
            line.action = CommandLine::Action::Usage;
            line.usageError = refused;
        }
    }
    switch (line.action) {
    case CommandLine::Action::Help:
        toStream(STDOUT_FILENO, helpText(programName()));
        return kSaved;
    case CommandLine::Action::Version:
        toStream(STDOUT_FILENO, QStringLiteral("%1 %2\n").arg(
                                    programName(), QCoreApplication::applicationVersion()));
        return kSaved;
    case CommandLine::Action::Usage:
    case CommandLine::Action::Window:
        toStream(STDERR_FILENO, QStringLiteral("%1: %2\n%3Try '%1 --help' for more.\n")
                                    .arg(programName(), line.usageError, usageText(programName())));
        return kUsage;
    case CommandLine::Action::PriceList:
        return priceListCommand(line);
    case CommandLine::Action::Run:
    case CommandLine::Action::Undo:
        break;
    }
    // Before the engine's first thread: the run takes SIGINT, SIGTERM and SIGHUP on its road
    // (rolled back, labels put back, said); outside it they end the program at once.
    interrupt::install(interrupt::IdleExit::AtOnceAsSignalled, &endedOutsideTheRun);
    int status = line.action == CommandLine::Action::Run ? runCommand(line) : undoCommand(line);
    // A run that committed keeps its status 0 whatever signal came after the commit.
    if (interrupt::requested() && interrupt::exitStatus() != 0)
        status = interrupt::exitStatus();
    if (detachWasAbandoned()) {
        // The engine may never let go of a damaged database: end without waiting for it.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
