#include "windows/updatewindow.h"

#include "backoffice/generation.h"
#include "backoffice/undorun.h"
#include "common/failure.h"
#include "common/interrupt.h"
#include "common/prompts.h"
#include "common/text.h"
#include "settings/settings.h"
#include "windows/keyboard.h"
#include "windows/pickers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QFont pixelFont(int pixels, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

template <typename W> W* place(W* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
    return widget;
}

// The layout's widths were measured with a narrower font than this platform's; a caption
// that needs more room gets it rather than being cut off.
void fitCaption(QWidget* widget) {
    widget->ensurePolished();
    const int needed = widget->sizeHint().width();
    if (needed > widget->width())
        widget->resize(needed, widget->height());
}

QLabel* fieldLabel(const QString& text, QWidget* parent, int x, int y, int width, int height) {
    auto* label = place(new QLabel(text, parent), x, y, width, height);
    label->setFont(pixelFont(13));
    fitCaption(label);
    return label;
}

QPushButton* pushButton(const QString& text, QWidget* parent, int x, int y, int width, int height) {
    auto* button = place(new QPushButton(text, parent), x, y, width, height);
    // No button is the window's default: Enter in a field presses nothing, Enter on a
    // button presses that button.
    button->setAutoDefault(false);
    button->setDefault(false);
    pressOnEnter(button);
    return button;
}

// The field is known to screen readers by its label's caption, and the label's mnemonic
// (if it gets one) moves to it.
void labelFor(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    field->setAccessibleName(label->text());
}

void redBold(QLabel* label, int pixels) {
    label->setFont(pixelFont(pixels, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    fitCaption(label);
}

} // namespace

UpdateWindow::UpdateWindow(const Generation& generation, const WindowLook& look, Prompts& prompts,
                           const QString& appFolder, QWidget* parent)
    : QDialog(parent), generation_(generation), prompts_(prompts), appFolder_(appFolder),
      dbPickerIsFile_(look.dbPickerIsFile) {
    buildControls(look);
    FormCreate();
}

void UpdateWindow::buildControls(const WindowLook& look) {
    setWindowTitle(QStringLiteral("Update Tax Rate and Selling Price"));
    setFont(pixelFont(11));
    setFixedSize(look.clientSize);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto* groupBox1 = place(new QGroupBox(this), 8, 8, 633, 289);
    Label1 = place(new QLabel(generation_.title, groupBox1), 8, 0, 63, 16);
    redBold(Label1, 15);
    QLabel* label7 = fieldLabel(QStringLiteral("Front POS path"), groupBox1, 24, 24, 90, 16);
    edFrontPOS = place(new QLineEdit(groupBox1), 152, 20, 417, 24);
    labelFor(label7, edFrontPOS);
    btnFrontBrowse = pushButton(QStringLiteral("..."), groupBox1, 568, 20, 25, 25);
    Label2 = fieldLabel(look.dbLabel, groupBox1, 24, 48, look.dbLabelWidth, 16);
    edDBPath = place(new QLineEdit(groupBox1), 152, 48, 417, 24);
    labelFor(Label2, edDBPath);
    btnBrowse = pushButton(QStringLiteral("..."), groupBox1, 568, 48, 25, 25);
    // "..." says nothing to a screen reader, nor which of the two it is.
    btnFrontBrowse->setAccessibleName(QStringLiteral("Browse front POS folder"));
    btnFrontBrowse->setToolTip(btnFrontBrowse->accessibleName());
    btnBrowse->setAccessibleName(QStringLiteral("Browse database"));
    btnBrowse->setToolTip(btnBrowse->accessibleName());

    GroupBox2 =
        place(new QGroupBox(groupBox1), look.groupBox2Pos.x(), look.groupBox2Pos.y(), 453, 97);
    QLabel* label3 = fieldLabel(QStringLiteral("Tax Code"), GroupBox2, 8, 12, 59, 16);
    edTaxCode = place(new QLineEdit(GroupBox2), 99, 11, 86, 24);
    labelFor(label3, edTaxCode);
    cbTax = place(new QComboBox(GroupBox2), 189, 11, 92, 24);
    // Beside the tax code, under its label: the item column that marks the items bearing it.
    // The list shows no caption of its own; on this platform a screen reader names a list
    // by the label that points to it (its own name is its selected entry), so it gets one
    // that is not shown.
    auto* taxColumnLabel = new QLabel(QStringLiteral("Tax column"), GroupBox2);
    taxColumnLabel->hide();
    labelFor(taxColumnLabel, cbTax);
    cbTax->addItems({QStringLiteral("M_TAX1"), QStringLiteral("M_TAX2"), QStringLiteral("M_TAX3"),
                     QStringLiteral("M_TAX4")});
    cbTax->setEditable(false);
    cbTax->setCurrentIndex(0);
    QLabel* label4 = fieldLabel(QStringLiteral("Old Rate %"), GroupBox2, 10, 40, 68, 16);
    edOldRate = place(new QLineEdit(GroupBox2), 99, 39, 86, 24);
    labelFor(label4, edOldRate);
    QLabel* label5 = fieldLabel(QStringLiteral("New Rate %"), GroupBox2, 10, 66, 74, 16);
    edNewRate = place(new QLineEdit(GroupBox2), 99, 67, 86, 24);
    labelFor(label5, edNewRate);

    chkUpdRate = place(new QCheckBox(QStringLiteral("Update Tax Rate"), groupBox1),
                       look.chkUpdRatePos.x(), look.chkUpdRatePos.y(), 145, 17);
    chkUpdSP = place(new QCheckBox(QStringLiteral("Remove old tax from selling price and apply "
                                                  "with new rate"),
                                   groupBox1),
                     look.chkUpdSPPos.x(), look.chkUpdSPPos.y(), 353, 17);
    chkUpdActiveItem = place(
        new QCheckBox(QStringLiteral("Exclude InActive item (Only update active item)"), groupBox1),
        look.chkUpdActiveItemPos.x(), look.chkUpdActiveItemPos.y(), 369, 17);
    chkUpdActiveItem->setEnabled(false);
    chkReview =
        place(new QCheckBox(QStringLiteral("Review the changes before they are saved"), groupBox1),
              look.chkUpdRatePos.x(), 248, 300, 17);
    chkReview->setChecked(true);
    // Beside the review, just above the reminder it answers: the backup taken through
    // Firebird before the run.
    chkBackup =
        place(new QCheckBox(QStringLiteral("Back up the database before the update"), groupBox1),
              330, 248, 290, 17);
    chkBackup->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(edFrontPOS), static_cast<QWidget*>(edDBPath),
                       static_cast<QWidget*>(edTaxCode), static_cast<QWidget*>(edOldRate),
                       static_cast<QWidget*>(edNewRate), static_cast<QWidget*>(cbTax),
                       static_cast<QWidget*>(chkUpdRate), static_cast<QWidget*>(chkUpdSP),
                       static_cast<QWidget*>(chkUpdActiveItem), static_cast<QWidget*>(chkReview),
                       static_cast<QWidget*>(chkBackup)})
        w->setFont(pixelFont(13));
    for (QWidget* w : {chkUpdRate, chkUpdSP, chkUpdActiveItem, chkReview, chkBackup})
        fitCaption(w);

    auto* label6 = place(new QLabel(QStringLiteral("IMPORTANT: Please make sure database is "
                                                   "backup before the update process."),
                                    groupBox1),
                         8, 270, 454, 13);
    redBold(label6, 11);

    ProgressBar1 = place(new QProgressBar(this), 8, 296, 633, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setAccessibleName(QStringLiteral("Update progress"));
    btnSave = pushButton(QStringLiteral("Save Setting"), this, 8, 324, 97, 33);
    btnExecute = pushButton(QStringLiteral("Execute"), this, 456, 324, 91, 33);
    btnUndo = pushButton(QStringLiteral("Undo a run..."), this, 112, 324, 97, 33);
    fitCaption(btnUndo);
    btnClose = pushButton(QStringLiteral("Close"), this, 552, 324, 91, 33);

    QWidget* order[] = {edDBPath,  chkUpdRate, edTaxCode,        edOldRate,  edNewRate,
                        cbTax,     chkUpdSP,   chkUpdActiveItem, chkReview,  chkBackup,
                        btnBrowse, edFrontPOS, btnFrontBrowse,   btnExecute, btnClose,
                        btnSave,   btnUndo};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    edFrontPOS->setObjectName(QStringLiteral("edFrontPOS"));
    edDBPath->setObjectName(QStringLiteral("edDBPath"));
    edTaxCode->setObjectName(QStringLiteral("edTaxCode"));
    edOldRate->setObjectName(QStringLiteral("edOldRate"));
    edNewRate->setObjectName(QStringLiteral("edNewRate"));
    cbTax->setObjectName(QStringLiteral("cbTax"));
    chkUpdRate->setObjectName(QStringLiteral("chkUpdRate"));
    chkUpdSP->setObjectName(QStringLiteral("chkUpdSP"));
    chkUpdActiveItem->setObjectName(QStringLiteral("chkUpdActiveItem"));
    chkReview->setObjectName(QStringLiteral("chkReview"));
    chkBackup->setObjectName(QStringLiteral("chkBackup"));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnFrontBrowse->setObjectName(QStringLiteral("btnFrontBrowse"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnUndo->setObjectName(QStringLiteral("btnUndo"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));

    connect(chkUpdSP, &QCheckBox::toggled, this, [this] { chkUpdSPClick(); });
    connect(btnFrontBrowse, &QPushButton::clicked, this, [this] { btnFrontBrowseClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
}

template <typename Handler> void UpdateWindow::guard(Handler handler) {
    try {
        handler();
    } catch (const Failure& failure) {
        if (failure.message().isEmpty())
            return; // the operator declined a question: nothing more to say
        if (failure.box() == Failure::Box::Info)
            prompts_.info(failure.message());
        else
            prompts_.error(errorBoxText(failure.message()));
    } catch (const std::exception& failure) {
        prompts_.error(errorBoxText(QString::fromLocal8Bit(failure.what())));
    }
}

void UpdateWindow::FormCreate() {
    guard([this] {
        AppPath =
            appFolder_.endsWith(QLatin1Char('/')) ? appFolder_ : appFolder_ + QLatin1Char('/');
        IniPath = AppPath + QStringLiteral("Update.ini");
        PriceStep = 0.05;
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
    return s;
}

void UpdateWindow::chkUpdSPClick() {
    chkUpdActiveItem->setEnabled(chkUpdSP->isChecked());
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

std::optional<RunRequest> UpdateWindow::prepareRun() {
    RunRequest request;
    if (!validate(&request.checked))
        return std::nullopt;
    request.typed = currentSettings();
    request.taxColumn = cbTax->currentText();
    request.review = chkReview->isChecked();
    request.iniPath = IniPath;
    request.priceStep = PriceStep;
    return request;
}

void UpdateWindow::btnExecuteClick() {
    if (running_)
        return;
    guard([this] {
        if (!prompts_.confirm(QStringLiteral("Are you sure you want to proceed the update ?")))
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

// Picks a change report, and undoes that run on the database and front POS file the window
// names now, after the same checks as a run.
void UpdateWindow::btnUndoClick() {
    if (running_)
        return;
    guard([this] {
        const QString reports = reportsFolder(IniPath);
        const std::optional<QString> report =
            prompts_.pickFile(reports, QStringLiteral("Change reports (*.csv)"));
        if (!report)
            return;
        if (!prompts_.confirm(QStringLiteral("Undo the run recorded in %1 ?").arg(*report)))
            return;
        UndoRequest request;
        if (!validate(&request.checked))
            return;
        request.reportPath = *report;
        request.iniPath = IniPath;
        request.review = chkReview->isChecked();

        setRunning(true);
        struct EndOfRun {
            UpdateWindow* window;
            ~EndOfRun() { window->setRunning(false); }
        } endOfRun{this};
        UndoRun(database_, prompts_, *this).execute(request);
    });
    btnExecute->setFocus();
    // A run broken off by a signal to end the program: its message was shown, now it ends.
    interrupt::exitIfRequested();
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
    for (QPushButton* button : {btnSave, btnExecute, btnClose, btnBrowse, btnFrontBrowse, btnUndo})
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

void UpdateWindow::setPosition(int position) {
    done_ = position;
    ProgressBar1->setValue(position);
    sinceRepaint_.start();
}

void UpdateWindow::setMaximum(int maximum) {
    ProgressBar1->setMaximum(maximum);
}

// Repainting and handling the window's messages costs more than a row: both happen on time,
// about every 30 ms, and once at the end.
void UpdateWindow::advance() {
    ++done_;
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= 30) {
        ProgressBar1->setValue(done_);
        QCoreApplication::processEvents();
        sinceRepaint_.start();
    }
}

void UpdateWindow::finish() {
    ProgressBar1->setValue(done_);
    QCoreApplication::processEvents();
    sinceRepaint_.start();
}
