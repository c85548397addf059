#include "cli/commands.h"

#include "changes/report.h"
#include "cli/commandline.h"
#include "cli/terminal.h"
#include "cli/terminalprompts.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "database/database.h"
#include "frontpos/pendinglabels.h"
#include "generations/generation.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/pricerows.h"
#include "runs/recovery.h"
#include "runs/undorun.h"
#include "runs/updaterun.h"
#include "settings/runquestion.h"
#include "settings/settings.h"
#include "settings/settingsfolder.h"
#include "settings/validation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#ifndef UPDATETAX_VERSION
#define UPDATETAX_VERSION "unknown"
#endif

namespace {

QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void toStream(int fd, const QString& text) {
    writeAllTo(fd, text.toUtf8());
}

ValidationInput validationInput(const WindowSettings& typed) {
    return {typed.dbPath, typed.frontPos, typed.taxCode, typed.oldRate, typed.newRate};
}

// The window's settings of the generation, with the price options given for this run.
WindowSettings runSettings(const CommandLine& line, const QString& iniPath,
                           const Generation& generation) {
    WindowSettings typed = LoadSettings(iniPath, generation.section, generation.defaults);
    if (!line.priceMode.isEmpty())
        typed.priceMode = line.priceMode;
    if (!line.priceStep.isEmpty())
        typed.priceStep = line.priceStep;
    if (!line.rounding.isEmpty())
        typed.rounding = line.rounding;
    return typed;
}

// The price settings of a run that recomputes prices, each named as where it came from: the
// option given, else the key of Update.ini.
bool checkPrices(const CommandLine& line, const WindowSettings& typed, Prompts& prompts,
                 CheckedInput& checked) {
    if (!typed.priceCheck)
        return true;
    PriceNames names = settingsPriceNames();
    if (!line.priceMode.isEmpty())
        names.mode = QStringLiteral("--price-mode");
    if (!line.priceStep.isEmpty())
        names.step = QStringLiteral("--price-step");
    if (!line.rounding.isEmpty())
        names.rounding = QStringLiteral("--rounding");
    return validatePrices({typed.priceMode, typed.priceStep, typed.rounding}, names, prompts,
                          &checked.prices);
}

// The Update.ini of the command: the one named, else the one the window uses.
QString iniPathOf(const CommandLine& line) {
    return line.settingsFile.isEmpty()
               ? QDir(toolSettingsFolder()).filePath(QStringLiteral("Update.ini"))
               : QFileInfo(line.settingsFile).absoluteFilePath();
}

// Runs a command's steps and tells what escaped them as the window's handler would, each
// message once; the exit status says which way it ended.
template <typename Steps> int guarded(Prompts& prompts, Steps steps) {
    try {
        return steps();
    } catch (const std::exception& caught) {
        const FailureFace face = failureFace(caught);
        tell(prompts, face);
        return face.exitStatus;
    }
}

struct Face {
    explicit Face(const CommandLine& line)
        : prompts({line.yes, line.passwordFile, line.backupUser, line.backupPasswordFile},
                  &progress) {}
    TerminalProgress progress;
    TerminalPrompts prompts;
    Database database;
};

// Set once the run (or the undo) starts: a signal before that found nothing to undo.
std::atomic<bool> runStarted{false};

// A signal outside the run ends the program at once, the terminal echoing again.
void endedOutsideTheRun() {
    restoreTerminal();
    writeAllTo(STDERR_FILENO,
               runStarted ? QByteArray("\nInterrupted.\n")
                          : QByteArray("\nInterrupted before the update started: nothing was "
                                       "changed.\n"));
}

bool settingsFileMissing(const CommandLine& line, Prompts& prompts) {
    if (line.settingsFile.isEmpty() || QFileInfo(line.settingsFile).isFile())
        return false;
    prompts.info(QStringLiteral("Settings file not found: %1").arg(line.settingsFile));
    return true;
}

} // namespace

int runCommand(const CommandLine& line) {
    const Generation& generation = line.generation == 7 ? varnel7Generation() : varnel8Generation();
    const QString iniPath = iniPathOf(line);
    Face face(line);
    if (settingsFileMissing(line, face.prompts))
        return kInputRefused;
    return guarded(face.prompts, [&] {
        // As the window does at its start: a run that died before its commit is mended first.
        recoverInterruptedRun(QFileInfo(iniPath).absolutePath(), face.database, face.prompts);
        const WindowSettings typed = runSettings(line, iniPath, generation);
        if (!face.prompts.confirm(runQuestion(typed.priceCheck, typed)))
            return kDeclined;
        CheckedInput checked;
        const bool inputPassed =
            validate(validationInput(typed), generation.checks, face.prompts, &checked);
        // The price checks come after the nine, whatever those found.
        if (!checkPrices(line, typed, face.prompts, checked) || !inputPassed)
            return kInputRefused;
        RunRequest request = runRequestFrom(typed, checked, iniPath);
        if (line.noReview)
            request.review = false;
        if (!line.priceList.isEmpty())
            request.priceListPath = QFileInfo(line.priceList).absoluteFilePath();
        request.dryRun = line.dryRun;

        UpdateRun run(generation, face.database, face.prompts, face.progress);
        runStarted = true;
        run.execute(request);
        toStream(STDOUT_FILENO, run.reportPath() + QLatin1Char('\n'));
        return kSaved;
    });
}

int undoCommand(const CommandLine& line) {
    const QString iniPath = iniPathOf(line);
    const QString reportPath = QFileInfo(line.report).absoluteFilePath();
    Face face(line);
    if (settingsFileMissing(line, face.prompts))
        return kInputRefused;

    // The report says which generation ran, and so which section of Update.ini to check.
    const Generation* generation = nullptr;
    try {
        const QString ran = ReportReader(reportPath).header().generation;
        for (const Generation* g : {&varnel7Generation(), &varnel8Generation()})
            if (g->title == ran)
                generation = g;
        if (!generation) {
            face.prompts.info(QStringLiteral("%1 names no generation this tool knows (\"%2\").")
                                  .arg(reportPath, ran));
            return kInputRefused;
        }
    } catch (const Failure& failure) {
        tell(face.prompts, failureFace(failure));
        return kInputRefused;
    }

    return guarded(face.prompts, [&] {
        recoverInterruptedRun(QFileInfo(iniPath).absolutePath(), face.database, face.prompts);
        if (!face.prompts.confirm(QStringLiteral("Undo the run recorded in %1 ?").arg(reportPath)))
            return kDeclined;
        const WindowSettings typed =
            LoadSettings(iniPath, generation->section, generation->defaults);
        UndoRequest request;
        if (!validate(validationInput(typed), generation->checks, face.prompts, &request.checked))
            return kInputRefused;
        request.reportPath = reportPath;
        request.iniPath = iniPath;
        request.review = typed.review && !line.noReview;
        if (!line.priceList.isEmpty())
            request.priceListPath = QFileInfo(line.priceList).absoluteFilePath();
        request.partial = line.partial ? PartialUndo::PutBackRest : PartialUndo::Refuse;

        UndoRun undo(face.database, face.prompts, face.progress);
        runStarted = true;
        undo.execute(request);
        toStream(STDOUT_FILENO, undo.reportPath() + QLatin1Char('\n'));
        return kSaved;
    });
}

int priceListCommand(const CommandLine& line) {
    Face face(line);
    return guarded(face.prompts, [&] {
        PriceList prices;
        try {
            prices = priceListOfReport(QFileInfo(line.report).absoluteFilePath());
        } catch (const Failure& failure) {
            tell(face.prompts, failureFace(failure));
            return kInputRefused;
        }
        const QString path = QFileInfo(line.priceList).absoluteFilePath();
        writePriceListPdf(path, prices,
                          line.byName ? PriceListOrder::ByName : PriceListOrder::ByCode);
        toStream(STDOUT_FILENO, path + QLatin1Char('\n'));
        return kSaved;
    });
}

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
    const CommandLine line = parseCommandLine(QCoreApplication::arguments().mid(1));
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
