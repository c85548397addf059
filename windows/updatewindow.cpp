#include "windows/updatewindow.h"

#include "changes/savedruns.h"
#include "common/interrupt.h"
#include "generations/generation.h"
#include "runs/failureface.h"
#include "runs/prompts.h"
#include "runs/undo/undorun.h"
#include "settings/runquestion.h"
#include "settings/settings.h"
#include "windows/pickers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

UpdateWindow::UpdateWindow(const Generation& generation, const WindowLook& look, Prompts& prompts,
                           const QString& appFolder, QWidget* parent)
    : QDialog(parent), generation_(generation), prompts_(prompts), appFolder_(appFolder),
      dbPickerIsFile_(look.dbPickerIsFile) {
    buildControls(look);
    FormCreate();
}

template <typename Handler> void UpdateWindow::guard(Handler handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        tell(prompts_, failureFace(failure));
    }
}

void UpdateWindow::FormCreate() {
    guard([this] {
        AppPath =
            appFolder_.endsWith(QLatin1Char('/')) ? appFolder_ : appFolder_ + QLatin1Char('/');
        IniPath = AppPath + QStringLiteral("Update.ini");
        PriceStep = generation_.priceStep;
        btnSave->setToolTip(
            QStringLiteral("Settings are kept in %1").arg(QDir::toNativeSeparators(IniPath)));
        applySettings(LoadSettings(IniPath, generation_.section, generation_.defaults));
    });
}

void UpdateWindow::applySettings(const WindowSettings& s) {
    edFrontPOS->setText(s.frontPos);
    edDBPath->setText(s.dbPath);
    edTaxCode->setText(s.taxCode);
    edOldRate->setText(s.oldRate);
    edNewRate->setText(s.newRate);
    cbTax->setCurrentIndex(s.taxIndex >= 0 && s.taxIndex < cbTax->count() ? s.taxIndex : -1);
    chkUpdRate->setChecked(s.taxCheck);
    chkUpdSP->setChecked(s.priceCheck); // a change of state runs chkUpdSPClick
    chkUpdActiveItem->setChecked(s.itemCheck);
    chkReview->setChecked(s.review);
    chkBackup->setChecked(s.backup);
    const std::optional<pricing::PriceMode> mode = pricing::modeFromKey(s.priceMode);
    cbPriceMode->setCurrentIndex(mode ? static_cast<int>(*mode) : -1);
    cbPriceStep->setCurrentText(s.priceStep);
    const std::optional<pricing::Rounding> rounding = pricing::roundingFromKey(s.rounding);
    cbRounding->setCurrentIndex(rounding ? static_cast<int>(*rounding) : -1);
    cbPriceEnding->setCurrentText(s.priceEnding);
}

WindowSettings UpdateWindow::currentSettings() const {
    WindowSettings s;
    s.frontPos = edFrontPOS->text();
    s.dbPath = edDBPath->text();
    s.taxCode = edTaxCode->text();
    s.oldRate = edOldRate->text();
    s.newRate = edNewRate->text();
    s.taxIndex = cbTax->currentIndex();
    s.taxCheck = chkUpdRate->isChecked();
    s.priceCheck = chkUpdSP->isChecked();
    s.itemCheck = chkUpdActiveItem->isChecked();
    s.review = chkReview->isChecked();
    s.backup = chkBackup->isChecked();
    const auto key = [](const QComboBox* box, const QStringList& keys) {
        return box->currentIndex() >= 0 ? keys.value(box->currentIndex()) : QString();
    };
    s.priceMode = key(cbPriceMode, pricing::modeKeys());
    s.priceStep = cbPriceStep->currentText();
    s.rounding = key(cbRounding, pricing::roundingKeys());
    // A disabled ending does not act: the run and the file get none, the field keeps its text.
    if (cbPriceEnding->isEnabledTo(grpPrices))
        s.priceEnding = cbPriceEnding->currentText().trimmed();
    return s;
}

void UpdateWindow::updatePriceFields() {
    const int mode = cbPriceMode->currentIndex();
    const bool rounds = mode != static_cast<int>(pricing::PriceMode::Keep);
    cbPriceStep->setEnabled(rounds);
    cbRounding->setEnabled(rounds);
    cbPriceEnding->setEnabled(mode == static_cast<int>(pricing::PriceMode::Shelf));
    // Their labels go grey with them.
    for (QComboBox* box : {cbPriceStep, cbRounding, cbPriceEnding})
        for (QLabel* label : grpPrices->findChildren<QLabel*>())
            if (label->buddy() == box)
                label->setEnabled(box->isEnabledTo(grpPrices));
}

void UpdateWindow::chkUpdSPClick() {
    chkUpdActiveItem->setEnabled(chkUpdSP->isChecked());
    grpPrices->setEnabled(chkUpdSP->isChecked());
}

void UpdateWindow::btnFrontBrowseClick() {
    guard([this] {
        if (!running_)
            pickFolderInto(edFrontPOS, prompts_);
    });
}

void UpdateWindow::btnBrowseClick() {
    guard([this] {
        if (running_)
            return;
        if (dbPickerIsFile_)
            pickDatabaseFileInto(edDBPath, prompts_);
        else
            pickFolderInto(edDBPath, prompts_);
    });
}

void UpdateWindow::btnSaveClick() {
    guard([this] {
        if (running_)
            return;
        SaveSettings(IniPath, generation_.section, currentSettings());
        prompts_.info(QStringLiteral("Setting Saved"));
    });
}

bool UpdateWindow::validate(CheckedInput* found) {
    const ValidationInput input{edDBPath->text(), edFrontPOS->text(), edTaxCode->text(),
                                edOldRate->text(), edNewRate->text()};
    return ::validate(input, generation_.checks, prompts_, found);
}

bool UpdateWindow::validatePrices(CheckedInput& found) {
    if (!chkUpdSP->isChecked())
        return true;
    return ::validatePrices({cbPriceMode->currentText(), cbPriceStep->currentText(),
                             cbRounding->currentText(), currentSettings().priceEnding},
                            windowPriceNames(), prompts_, &found.prices);
}

std::optional<RunRequest> UpdateWindow::prepareRun() {
    CheckedInput checked;
    const bool inputPassed = validate(&checked);
    // The price checks come after the nine, whatever those found.
    if (!validatePrices(checked) || !inputPassed)
        return std::nullopt;
    RunRequest request = runRequestFrom(currentSettings(), checked, IniPath);
    // The rule the window showed stays with the file for the next run, from here or the
    // command line.
    request.keepPriceRule = chkUpdSP->isChecked();
    return request;
}

void UpdateWindow::btnExecuteClick() {
    if (running_)
        return;
    guard([this] {
        if (!prompts_.confirm(runQuestion(generation_.title, currentSettings())))
            return;
        const std::optional<RunRequest> request = prepareRun();
        if (!request)
            return;

        setRunning(true);
        struct EndOfRun {
            UpdateWindow* window;
            ~EndOfRun() { window->setRunning(false); }
        } endOfRun{this};
        UpdateRun(generation_, database_, prompts_, *this).execute(*request);
    });
    // After a run, a failed check or a cancelled login the operator is back on "Execute"
    // (the run disabled it, which sent the focus on to a field).
    btnExecute->setFocus();
    // A run broken off by a signal to end the program: its message was shown, now it ends.
    interrupt::exitIfRequested();
}

// Picks a change report of the window's generation, and undoes that run on the database and
// front POS file the window names now, after the same checks as a run.
void UpdateWindow::btnUndoClick() {
    if (running_)
        return;
    guard([this] {
        const QString reports = reportsFolder(IniPath);
        QList<Prompts::ReportChoice> choices;
        for (const ReportEntry& entry : reportsOf(reports, generation_.title)) {
            using Group = Prompts::ReportChoice::Group;
            static const Group groups[] = {Group::Saved, Group::DryRun, Group::Undo};
            choices.append(
                {entry.path, describeReport(entry), groups[static_cast<int>(entry.kind)]});
        }
        const std::optional<QString> report = prompts_.pickReport(reports, choices);
        if (report)
            undoReport(*report);
    });
    btnExecute->setFocus();
    // A run broken off by a signal to end the program: its message was shown, now it ends.
    interrupt::exitIfRequested();
}

// The newest saved update of the window's generation: never a dry run nor an undo.
void UpdateWindow::btnUndoLastClick() {
    if (running_)
        return;
    guard([this] {
        const QString reports = reportsFolder(IniPath);
        const std::optional<ReportEntry> last = lastSavedRun(reports, generation_.title);
        if (!last) {
            prompts_.info(noSavedRunText(generation_.title, reports));
            return;
        }
        undoReport(last->path);
    });
    btnExecute->setFocus();
    interrupt::exitIfRequested();
}

void UpdateWindow::undoReport(const QString& report) {
    if (!prompts_.confirm(undoQuestion(reportEntry(report))))
        return;
    UndoRequest request;
    if (!validate(&request.checked))
        return;
    request.reportPath = report;
    request.iniPath = IniPath;
    request.review = chkReview->isChecked();

    setRunning(true);
    struct EndOfRun {
        UpdateWindow* window;
        ~EndOfRun() { window->setRunning(false); }
    } endOfRun{this};
    UndoRun(database_, prompts_, *this).execute(request);
}

void UpdateWindow::btnCloseClick() {
    if (running_)
        return;
    guard([this] {
        database_.Disconnect();
        accept();
    });
}

void UpdateWindow::setRunning(bool running) {
    // The run needs the connection and its queries to itself until it ends: no second run,
    // no disconnect and no settings change may start from inside it.
    running_ = running;
    for (QPushButton* button :
         {btnSave, btnExecute, btnClose, btnBrowse, btnFrontBrowse, btnUndo, btnUndoLast})
        button->setEnabled(!running);
}

void UpdateWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes nothing and Enter presses nothing in this window.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // The close box only hides the window; during a run it does nothing.
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void UpdateWindow::setPhase(const QString& text, int maximum) {
    phase_ = text;
    counting_ = maximum > 0;
    if (counting_) {
        ProgressBar1->setMaximum(maximum);
        done_ = 0;
    }
    showProgress();
}

void UpdateWindow::setPosition(int position) {
    done_ = position;
    ProgressBar1->setValue(position);
    if (!phase_.isEmpty())
        ProgressBar1->setFormat(
            phaseText(phase_, counting_ ? done_ : 0, counting_ ? ProgressBar1->maximum() : 0));
    sinceRepaint_.start();
}

void UpdateWindow::setMaximum(int maximum) {
    ProgressBar1->setMaximum(maximum);
    counting_ = true;
}

// Repainting and handling the window's messages costs more than a row: both happen on time,
// about every 30 ms, and once at the end.
void UpdateWindow::advance() {
    ++done_;
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= 30)
        showProgress();
}

void UpdateWindow::finish() {
    showProgress();
}

void UpdateWindow::showProgress() {
    if (counting_) // a phase that counts nothing leaves the bar where the last one did
        ProgressBar1->setValue(done_);
    ProgressBar1->setFormat(phase_.isEmpty() ? QStringLiteral("%p%")
                                             : phaseText(phase_, counting_ ? done_ : 0,
                                                         counting_ ? ProgressBar1->maximum() : 0));
    QCoreApplication::processEvents();
    sinceRepaint_.start();
}
