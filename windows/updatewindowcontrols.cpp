// The update window's controls: where each stands, its caption, font and name, and what it
// is connected to. What they do is in updatewindow.cpp.
#include "windows/updatewindow.h"

#include "generations/generation.h"
#include "settings/validation.h"
#include "windows/keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

// "Prices" stands right of the rates, in the part of their frame that held nothing, as wide
// as the longest rule needs: every other control keeps its place and the window its size.
// Disabled until prices are to be recomputed; inside it, a field is enabled only under the
// rules it acts for.
void UpdateWindow::buildPricesGroup(QWidget* parent) {
    grpPrices = place(new QGroupBox(QStringLiteral("Prices"), parent), 302, 75, 325, 97);
    grpPrices->setFont(pixelFont(11));
    const auto field = [this](const QString& caption, int x, int y, int labelWidth, int width,
                              const QStringList& items) {
        QLabel* label = place(new QLabel(caption, grpPrices), x, y + 3, labelWidth, 16);
        auto* box = place(new QComboBox(grpPrices), x + labelWidth, y, width, 22);
        box->addItems(items);
        box->setFont(pixelFont(13));
        label->setFont(pixelFont(11));
        // The list opens as wide as its longest entry.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
        labelFor(label, box);
        box->setAccessibleName(label->text().remove(QLatin1Char('&')));
        return box;
    };
    cbPriceMode = field(QStringLiteral("&Round"), 8, 16, 48, 261, windowPriceNames().modes);
    cbPriceStep = field(QStringLiteral("S&tep"), 8, 42, 48, 64, pricing::offeredSteps());
    cbPriceStep->setEditable(true);
    cbRounding =
        field(QStringLiteral("&Direction"), 128, 42, 62, 127, windowPriceNames().roundings);
    cbPriceEnding = field(QStringLiteral("&Ending"), 8, 68, 48, 64,
                          QStringList{QString()} + pricing::offeredEndings());
    cbPriceEnding->setEditable(true);
    cbPriceMode->setToolTip(QStringLiteral("Which price goes onto the step: the net price (the "
                                           "new tax then put on top), the new shelf price, or "
                                           "none (every shelf price kept as it is)"));
    cbPriceStep->setToolTip(QStringLiteral("The price step, from 0.01 to 100"));
    cbRounding->setToolTip(QStringLiteral("Which way a price goes onto the step"));
    cbPriceEnding->setToolTip(
        QStringLiteral("Shelf price only: what every new shelf price from 1.00 up ends in "
                       "(0.99, 0.95, 0.90), by whole units in the chosen direction; empty for "
                       "none"));
    cbPriceMode->setCurrentIndex(0);
    cbPriceStep->setCurrentText(QStringLiteral("0.05"));
    cbRounding->setCurrentIndex(0);
    cbPriceEnding->setCurrentText(QString());
    grpPrices->setEnabled(false);
    updatePriceFields();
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
        place(new QGroupBox(groupBox1), look.groupBox2Pos.x(), look.groupBox2Pos.y(), 270, 97);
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

    buildPricesGroup(groupBox1);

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

    // The Prices group right after the option it belongs to, the rest in the original order.
    QWidget* order[] = {edDBPath,   chkUpdRate,     edTaxCode,        edOldRate,   edNewRate,
                        cbTax,      chkUpdSP,       chkUpdActiveItem, cbPriceMode, cbPriceStep,
                        cbRounding, cbPriceEnding,  chkReview,        chkBackup,   btnBrowse,
                        edFrontPOS, btnFrontBrowse, btnExecute,       btnClose,    btnSave,
                        btnUndo};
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
    grpPrices->setObjectName(QStringLiteral("grpPrices"));
    cbPriceMode->setObjectName(QStringLiteral("cbPriceMode"));
    cbPriceStep->setObjectName(QStringLiteral("cbPriceStep"));
    cbRounding->setObjectName(QStringLiteral("cbRounding"));
    cbPriceEnding->setObjectName(QStringLiteral("cbPriceEnding"));

    connect(chkUpdSP, &QCheckBox::toggled, this, [this] { chkUpdSPClick(); });
    connect(cbPriceMode, &QComboBox::currentIndexChanged, this, [this] { updatePriceFields(); });
    connect(btnFrontBrowse, &QPushButton::clicked, this, [this] { btnFrontBrowseClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
}
