// A run that dies where a crash or a power cut would hurt most: after the front POS labels
// were rewritten and before the commit. Arguments: the tool's folder (Update.ini, whose
// section gives the input), the generation, 7 or 8, and optionally the stop to die at
// ("labels written" unless given) and how: "kill" (the default) or "stop", which halts the
// process there, alive, until it is killed.
#include "database/database.h"
#include "generations/generation.h"
#include "runs/updaterun.h"
#include "settings/settings.h"
#include "tests/common/noprogress.h"
#include "tests/common/scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc < 3 || argc > 5)
        return 2;
    const QByteArray where = argc > 3 ? argv[3] : "labels written";
    const int how = argc > 4 && std::strcmp(argv[4], "stop") == 0 ? SIGSTOP : SIGKILL;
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
    UpdateRun run(generation, database, prompts, progress);
    run.onStop = [&where, how](const char* stop) {
        if (where == stop) {
            std::fprintf(stderr, "%s\n", stop);
            std::fflush(stderr);
            std::raise(how);
        }
    };
    run.execute(request);
    return 4;
}
