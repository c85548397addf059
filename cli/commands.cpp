#include "cli/commands.h"

#include "backoffice/database.h"
#include "backoffice/generation.h"
#include "backoffice/pendinglabels.h"
#include "backoffice/report.h"
#include "backoffice/undorun.h"
#include "backoffice/updaterun.h"
#include "cli/commandline.h"
#include "cli/interruption.h"
#include "cli/terminal.h"
#include "cli/terminalprompts.h"
#include "common/text.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>
#include <functional>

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

// The Update.ini of the command: the one named, else the one the window uses.
QString iniPathOf(const CommandLine& line) {
    return line.settingsFile.isEmpty() ? defaultIniPath()
                                       : QFileInfo(line.settingsFile).absoluteFilePath();
}

// Runs a command's steps and tells what escaped them as the window's handler would, each
// message once; the exit status says which way it ended.
template <typename Steps> int guarded(Prompts& prompts, Steps steps) {
    const auto tell = [&prompts](const Failure& failure) {
        if (failure.message().isEmpty())
            return; // the operator declined a question: nothing more to say
        if (failure.box() == Failure::Box::Info)
            prompts.info(failure.message());
        else
            prompts.error(errorBoxText(failure.message()));
    };
    try {
        return steps();
    } catch (const RunRefused& refused) {
        tell(refused);
        return kDeclined;
    } catch (const RunDeclined& declined) {
        tell(declined);
        return kDeclined;
    } catch (const ConnectionFailed& failure) {
        tell(failure);
        return kLoginFailed;
    } catch (const Failure& failure) {
        tell(failure);
        return kRunFailed;
    } catch (const std::exception& failure) {
        prompts.error(errorBoxText(QString::fromLocal8Bit(failure.what())));
        return kRunFailed;
    }
}

struct Face {
    explicit Face(const CommandLine& line) : prompts({line.yes, line.passwordFile}, &progress) {}
    TerminalProgress progress;
    TerminalPrompts prompts;
    Database database;
};

// Where the run stands: when no review comes, the changes are to be saved from its review
// stop on, and an interruption waits until they are.
std::function<void(const char*)> shieldedFromReview(bool review) {
    return [review](const char* stop) {
        if (std::strcmp(stop, "reviewing") != 0)
            return;
        interruption::check();
        if (!review)
            interruption::shield();
    };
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
        if (!face.prompts.confirm(QStringLiteral("Are you sure you want to proceed the update ?")))
            return kDeclined;
        const WindowSettings typed = LoadSettings(iniPath, generation.section, generation.defaults);
        CheckedInput checked;
        if (!validate(validationInput(typed), generation.checks, face.prompts, &checked))
            return kInputRefused;
        RunRequest request = runRequestFrom(typed, checked, iniPath);
        if (line.noReview)
            request.review = false;

        UpdateRun run(generation, face.database, face.prompts, face.progress);
        run.onStop = shieldedFromReview(request.review);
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
        face.prompts.error(errorBoxText(failure.message()));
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

        UndoRun undo(face.database, face.prompts, face.progress);
        undo.onStop = shieldedFromReview(request.review);
        undo.execute(request);
        toStream(STDOUT_FILENO, undo.reportPath() + QLatin1Char('\n'));
        return kSaved;
    });
}

int commandLineMain(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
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
    case CommandLine::Action::Run:
    case CommandLine::Action::Undo:
        break;
    }
    interruption::start();
    const int status =
        line.action == CommandLine::Action::Run ? runCommand(line) : undoCommand(line);
    if (interruption::arrived()) {
        if (status == kSaved)
            toStream(STDERR_FILENO, QStringLiteral("Interrupted once the changes were saved.\n"));
        interruption::endBySignal();
    }
    return status;
}
