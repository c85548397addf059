// A run (or an undo) that dies where a crash or a power cut would hurt most: after the front
// POS labels were rewritten and before the commit. Arguments: the tool's folder (Update.ini,
// whose section gives the input), the generation, 7 or 8, and for an undo the report of the
// run to undo.
#include "database/database.h"
#include "generations/generation.h"
#include "runs/undorun.h"
#include "runs/updaterun.h"
#include "settings/settings.h"
#include "tests/common/noprogress.h"
#include "tests/common/scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

void killedAtTheLabels(RunFrame& run) {
    run.onStop = [](const char* stop) {
        if (std::strcmp(stop, "labels written") == 0) {
            std::fprintf(stderr, "%s\n", stop);
            std::fflush(stderr);
            std::raise(SIGKILL);
        }
    };
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const Generation& generation =
        std::strcmp(argv[2], "7") == 0 ? varnel7Generation() : varnel8Generation();

    RunRequest request;
    request.iniPath = QDir(folder).filePath(QStringLiteral("Update.ini"));
    request.typed = LoadSettings(request.iniPath, generation.section, generation.defaults);
    request.review = false;
    request.taxColumn = QStringLiteral("M_TAX%1").arg(request.typed.taxIndex + 1);
    ScriptedPrompts prompts;
    if (!validate({request.typed.dbPath, request.typed.frontPos, request.typed.taxCode,
                   request.typed.oldRate, request.typed.newRate},
                  generation.checks, prompts, &request.checked))
        return 3;
    prompts.answerPassword(QStringLiteral("any"));

    NoProgress progress;
    Database database;
    if (argc == 4) {
        UndoRequest undo;
        undo.reportPath = QString::fromLocal8Bit(argv[3]);
        undo.checked = request.checked;
        undo.iniPath = request.iniPath;
        undo.review = false;
        UndoRun run(database, prompts, progress);
        killedAtTheLabels(run);
        run.execute(undo);
        return 4;
    }
    UpdateRun run(generation, database, prompts, progress);
    killedAtTheLabels(run);
    run.execute(request);
    return 4;
}
