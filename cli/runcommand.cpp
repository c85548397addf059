#include "cli/commands.h"

#include "cli/commandface.h"
#include "generations/generation.h"
#include "runs/startup/recovery.h"
#include "runs/update/updaterun.h"
#include "settings/runquestion.h"
#include "settings/settings.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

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
    if (line.priceEndingGiven)
        typed.priceEnding = line.priceEnding;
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
    if (line.priceEndingGiven)
        names.ending = QStringLiteral("--price-ending");
    return validatePrices({typed.priceMode, typed.priceStep, typed.rounding, typed.priceEnding},
                          names, prompts, &checked.prices);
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
        if (!face.prompts.confirm(runQuestion(generation.title, typed)))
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
        if (!line.labels.isEmpty())
            request.labelsPath = QFileInfo(line.labels).absoluteFilePath();
        request.priceListOptions = listOptionsOf(line);
        request.dryRun = line.dryRun;

        UpdateRun run(generation, face.database, face.prompts, face.progress);
        runStarted = true;
        run.execute(request);
        toStream(STDOUT_FILENO, run.reportPath() + QLatin1Char('\n'));
        return kSaved;
    });
}
