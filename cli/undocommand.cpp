/*
 * Undoes a saved run, given by its report or taken as the newest one of a generation. The settings
 * file, the report and its generation are settled first, so a refusal there comes before the
 * database is touched. After that an interrupted run is mended, the operator confirms, the
 * settings are checked and the undo is carried out. Success prints the path of the undo's report
 * on standard output; a refused input and a declined question each return a status of their own.
 */
#include "cli/commands.h"

#include "changes/report.h"
#include "changes/savedruns.h"
#include "cli/commandface.h"
#include "generations/generation.h"
#include "runs/startup/recovery.h"
#include "runs/undo/undorun.h"
#include "settings/settings.h"

#include <QFileInfo>

#include <unistd.h>

int undoCommand(const CommandLine& line) {
    const QString iniPath = iniPathOf(line);
    QString reportPath = QFileInfo(line.report).absoluteFilePath();
    Face face(line);
    if (settingsFileMissing(line, face.prompts))
        return kInputRefused;
    if (line.last) {
        // The newest saved update of the generation beside the settings; the rest as for a
        // report named.
        const Generation& asked = line.generation == 7 ? varnel7Generation() : varnel8Generation();
        const QString reports = reportsFolder(iniPath);
        const std::optional<ReportEntry> last = lastSavedRun(reports, asked.title);
        if (!last) {
            face.prompts.info(noSavedRunText(asked.title, reports));
            return kInputRefused;
        }
        reportPath = last->path;
    }

    // The report says which generation ran, and so which section of Update.ini to check.
    const Generation* generation = nullptr;
    ReportEntry undone;
    try {
        // The newest run's report passes through here as well, so both ways of choosing one meet
        // the same checks.
        undone = reportEntry(reportPath);
        const QString ran = undone.header.generation;
        // The title in the report decides, not line.generation, which serves only to find the
        // newest run.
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
        // Done before the question, so answering No still leaves an earlier interrupted run
        // mended.
        recoverInterruptedRun(QFileInfo(iniPath).absolutePath(), face.database, face.prompts);
        if (!face.prompts.confirm(undoQuestion(undone)))
            return kDeclined;
        const WindowSettings typed =
            LoadSettings(iniPath, generation->section, generation->defaults);
        UndoRequest request;
        if (!validate(validationInput(typed), generation->checks, face.prompts, &request.checked))
            return kInputRefused;
        request.reportPath = reportPath;
        request.iniPath = iniPath;
        // The option can only switch the review off: with typed.review false there is none,
        // whatever the command line says.
        request.review = typed.review && !line.noReview;
        if (!line.priceList.isEmpty())
            request.priceListPath = QFileInfo(line.priceList).absoluteFilePath();
        if (!line.labels.isEmpty())
            request.labelsPath = QFileInfo(line.labels).absoluteFilePath();
        request.priceListOptions = listOptionsOf(line);
        request.partial = line.partial ? PartialUndo::PutBackRest : PartialUndo::Refuse;

        UndoRun undo(face.database, face.prompts, face.progress);
        // Must be set before execute(): the message for a signal outside the run reads it, and
        // would otherwise still claim that nothing was changed.
        runStarted = true;
        undo.execute(request);
        // Reached only when execute() returned; if it throws, no path is printed and guarded()
        // takes over.
        toStream(STDOUT_FILENO, undo.reportPath() + QLatin1Char('\n'));
        return kSaved;
    });
}
