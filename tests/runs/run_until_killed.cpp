// A run (or an undo) that dies where a crash or a power cut would hurt most: after the front
// POS labels were rewritten and before the commit. Arguments: the tool's folder (Update.ini,
// whose section gives the input), the generation, 7 or 8, and optionally the stop to die at
// ("labels written" unless given) and how: "kill" (the default) or "stop", which halts the
// process there, alive, until it is killed, or "gate", which holds the row of COMMIT_GATE (a
// table the test made) in a connection of its own from the start, says the stop and goes on,
// taking signals as the program does; "--undo REPORT" undoes that run's report instead,
// "--partial" with it putting back the rest when rows changed since the run; "--price-list
// FILE" and "--labels FILE" have the update write the printed list and the label file too.
#include "common/failure.h"
#include "common/interrupt.h"
#include "database/database.h"
#include "generations/generation.h"
#include "runs/undo/undorun.h"
#include "runs/update/updaterun.h"
#include "settings/settings.h"
#include "tests/common/noprogress.h"
#include "tests/common/scriptedprompts.h"
#include "tests/common/testsecret.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

// How "gate" goes on at its stop.
constexpr int kGoOn = 0;

void stopAt(RunFrame& run, const QByteArray& where, int how) {
    run.onStop = [where, how](const char* stop) {
        if (where == stop) {
            std::fprintf(stderr, "%s\n", stop);
            std::fflush(stderr);
            if (how != kGoOn)
                std::raise(how);
        }
    };
}

} // namespace

int main(int argc, char* argv[]) {
    const bool gate = argc > 4 && std::strcmp(argv[4], "gate") == 0;
    if (gate)
        interrupt::install(interrupt::IdleExit::AtOnceAsSignalled);
    // The printed list is drawn with fonts, which want the application of a GUI.
    bool drawsList = false;
    for (int i = 1; i < argc; ++i)
        drawsList = drawsList || std::strcmp(argv[i], "--price-list") == 0;
    std::unique_ptr<QCoreApplication> application;
    if (drawsList)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString undoReport;
    if (const qsizetype undo = arguments.indexOf(QStringLiteral("--undo")); undo >= 0) {
        if (undo + 1 >= arguments.size())
            return 2;
        undoReport = arguments.takeAt(undo + 1);
        arguments.removeAt(undo);
    }
    const bool partial = arguments.removeAll(QStringLiteral("--partial")) > 0;
    QString priceList, labels;
    for (const auto& [option, value] : {std::pair{QStringLiteral("--price-list"), &priceList},
                                        std::pair{QStringLiteral("--labels"), &labels}})
        if (const qsizetype at = arguments.indexOf(option); at >= 0) {
            if (at + 1 >= arguments.size())
                return 2;
            *value = arguments.takeAt(at + 1);
            arguments.removeAt(at);
        }
    if (arguments.size() < 2 || arguments.size() > 4)
        return 2;
    const QByteArray where =
        arguments.size() > 2 ? arguments[2].toLocal8Bit() : QByteArray("labels written");
    const int how = gate                                                            ? kGoOn
                    : arguments.size() > 3 && arguments[3] == QLatin1String("stop") ? SIGSTOP
                                                                                    : SIGKILL;
    const QString folder = arguments[0];
    const Generation& generation =
        arguments[1] == QLatin1String("7") ? varnel7Generation() : varnel8Generation();

    RunRequest request;
    request.iniPath = QDir(folder).filePath(QStringLiteral("Update.ini"));
    request.typed = LoadSettings(request.iniPath, generation.section, generation.defaults);
    request.review = false;
    request.priceListPath = priceList;
    request.labelsPath = labels;
    request.taxColumn = QStringLiteral("M_TAX%1").arg(request.typed.taxIndex + 1);
    ScriptedPrompts prompts;
    if (!validate({request.typed.dbPath, request.typed.frontPos, request.typed.taxCode,
                   request.typed.oldRate, request.typed.newRate},
                  generation.checks, prompts, &request.checked))
        return 3;
    prompts.answerPassword(QStringLiteral("any"));

    NoProgress progress;
    Database database;
    // Whatever writes COMMIT_GATE waits for this connection, up to the lock wait of its own.
    Database holder;
    const Secret any = secretOf("any");
    std::optional<Transaction> held;
    if (gate) {
        holder.OpenConnection(
            {request.checked.databaseFile, generation.dbUser, generation.sqlDialect},
            [&any](const QString&, const QString&) { return &any; });
        held.emplace(holder.begin());
        held->RunStatement("UPDATE COMMIT_GATE SET N = 0");
    }
    if (!undoReport.isEmpty()) {
        UndoRequest undo;
        undo.reportPath = undoReport;
        undo.checked = request.checked;
        undo.iniPath = request.iniPath;
        undo.review = false;
        undo.partial = partial ? PartialUndo::PutBackRest : PartialUndo::Refuse;
        UndoRun run(database, prompts, progress);
        stopAt(run, where, how);
        try {
            run.execute(undo);
        } catch (const Failure& refused) {
            std::fprintf(stderr, "%s\n", qPrintable(refused.message()));
            return 5;
        }
        return 4;
    }
    UpdateRun run(generation, database, prompts, progress);
    stopAt(run, where, how);
    run.execute(request);
    return 4;
}
