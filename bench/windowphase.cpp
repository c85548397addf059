/*
 * Drives a real update window from code and times one press of its button. windowChildMain sets up
 * the application and calls windowPhase, which fills in the fields, clicks, checks how the run
 * ended and returns the figures. They leave the process as one line on stdout, written only when
 * every check has passed; a Failure goes to stderr with exit code 1.
 */
#include "bench/windowphase.h"

#include "bench/arguments.h"
#include "bench/benchoperator.h"
#include "bench/phases.h"
#include "common/failure.h"
#include "runs/update/updaterun.h"
#include "windows/frmVarnel7.h"
#include "windows/frmVarnel8.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <optional>

namespace bench {

namespace {

const char* const kPhase = "window";

PhaseResult windowPhase(demo::BackOffice which, const CaseFolder& where) {
    // Declared before the window that is given it, so that it is destroyed after the window.
    BenchOperator prompts;
    std::unique_ptr<UpdateWindow> window;
    if (which == demo::BackOffice::Varnel7)
        window = std::make_unique<Tfrm_Varnel7>(prompts, where.folder);
    else
        window = std::make_unique<Tfrm_Varnel8>(prompts, where.folder);

    RunRequest typed;
    // Supplies the values that the lines below copy into the widgets, so the run takes its input
    // from the window.
    fillRunRequest(which, where, typed);
    window->edFrontPOS->setText(typed.typed.frontPos);
    window->edDBPath->setText(typed.typed.dbPath);
    window->edTaxCode->setText(typed.typed.taxCode);
    window->edOldRate->setText(typed.typed.oldRate);
    window->edNewRate->setText(typed.typed.newRate);
    window->cbTax->setCurrentIndex(typed.typed.taxIndex);
    window->chkUpdRate->setChecked(typed.typed.taxCheck);
    window->chkUpdSP->setChecked(typed.typed.priceCheck);
    window->chkUpdActiveItem->setChecked(typed.typed.itemCheck);
    window->chkReview->setChecked(typed.review);
    window->chkBackup->setChecked(typed.typed.backup);
    window->show();
    // Lets the window appear before the clock starts, so that showing it is not part of the time.
    QCoreApplication::processEvents();

    PhaseResult result;
    PhaseClock clock;
    clock.start();
    // The run goes on inside this call, so the clock can stop, and the report be read, as soon as
    // it returns.
    window->btnExecute->click();
    clock.stop(result);

    prompts.expectCompleted();
    readReport(where, result);
    // Checks the bar against the report: after 1000 rows its maximum must be 1000 and its value
    // back at 0.
    if (window->ProgressBar1->maximum() != result.rows || window->ProgressBar1->value() != 0)
        throw Failure(QStringLiteral("The progress bar ended at %1 of %2 for %3 rows")
                          .arg(window->ProgressBar1->value())
                          .arg(window->ProgressBar1->maximum())
                          .arg(result.rows));
    result.peakKiB = peakKiB();
    return result;
}

} // namespace

bool isWindowChild(int argc, char* argv[]) {
    const std::optional<QString> phase = argumentAfter(argc, argv, "--phase");
    return phase && *phase == QLatin1String(kPhase);
}

int windowChildMain(int argc, char* argv[]) {
    // What is measured is the window's own work, not a display server's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the variable is set, since it picks the platform plugin in its constructor.
    QApplication application(argc, argv);
    const demo::BackOffice which = generationFromArguments(argc, argv);
    const CaseFolder where(which, argumentAfter(argc, argv, "--case").value_or(QString()));
    try {
        const QByteArray line = resultLine(windowPhase(which, where));
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: window phase failed: %s\n",
                     qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

} // namespace bench
