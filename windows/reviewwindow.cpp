/*
 * Shows a finished but unsaved change set and returns the user's decision as the dialog's result:
 * accepted for "Apply", rejected for "Discard" or Escape. The constructor fills the labels, puts
 * two models behind the tables and runs the price check once, whose result sets the amounts'
 * decimals, the check's text and the filter list. After that, filter choices and heading clicks go
 * to ReviewModel, and the window only rewords the line above the table. Saving is left to the
 * caller. The change set has to outlive the window, as the models refer to it.
 */
#include "windows/reviewwindow.h"

#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "changes/reviewtext.h"
#include "windows/reviewmodel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Plain text keeps a "<" or "&" in the data from being read as markup. The text can be selected
// with the mouse for copying.
QLabel* textLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A table over a large model: the view never measures rows, and rows are one line each.
void setUpTable(QTableView* table, const QString& accessibleName) {
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    // Tab leaves the table for the buttons; the arrow keys move between its cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, a text line plus 6 pixels, spares the view from asking the
    // model for row sizes.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

ReviewWindow::ReviewWindow(const ChangeSet& changes, QWidget* parent,
                           std::function<void()> savePriceList)
    : QDialog(parent), priceModel_(new ReviewModel(changes, this)),
      skippedModel_(new SkippedRowsModel(changes, this)) {
    setObjectName(QStringLiteral("frm_Review"));
    setWindowTitle(QStringLiteral("Review the update"));
    setSizeGripEnabled(true);
    const ChangeHeader& header = changes.header;

    lblHeading = textLabel(QStringLiteral("lblHeading"), this);
    lblHeading->setText(reviewHeading(header));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);

    lblCounts = textLabel(QStringLiteral("lblCounts"), this);
    lblCounts->setText(reviewCounts(changes));
    lblCounts->setAccessibleName(QStringLiteral("What the update changed"));

    lblLabels = textLabel(QStringLiteral("lblLabels"), this);
    lblLabels->setText(reviewLabels(header));
    lblLabels->setVisible(!lblLabels->text().isEmpty());

    const PriceCheck check = checkPrices(changes);
    // Done before the table gets its model, so the first rows it draws already have lined-up
    // amounts.
    priceModel_->setAmountDecimals(check.decimals);
    lblCheck = textLabel(QStringLiteral("lblCheck"), this);
    lblCheck->setText(checkText(check, header));
    lblCheck->setAccessibleName(QStringLiteral("Check of the new shelf prices"));
    lblCheck->setVisible(!lblCheck->text().isEmpty());

    // Taken while no filter is set, so this is the full number of repriced rows. It decides below
    // which widgets are shown, how large the window is and where the focus goes.
    const int priceRows = priceModel_->rowCount();
    lblPrices = textLabel(QStringLiteral("lblPrices"), this);
    const QString everyRow =
        QStringLiteral("Every repriced row (click a column heading to sort by it):");
    lblPrices->setText(priceRows > 0 ? everyRow : QStringLiteral("No price was changed."));
    // A run that was meant to update prices but changed none says so. One that was not meant to
    // shows no line at all.
    lblPrices->setVisible(priceRows > 0 || header.updatePrices);

    cbShow = new QComboBox(this);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    cbShow->setAccessibleName(QStringLiteral("Show"));
    // Each entry carries its flag as item data; 0 is the value showOnly() takes for no filter.
    cbShow->addItem(QStringLiteral("Every repriced row"), 0u);
    for (const PriceFlag flag : kPriceFlags) {
        // The step means nothing where shelf prices are kept; the check leaves it out too.
        if (flag == PriceFlag::OffStep && header.prices.mode == pricing::PriceMode::Keep)
            continue;
        cbShow->addItem(
            QStringLiteral("%1 (%2)").arg(flagName(flag, header), countText(check.count(flag))),
            static_cast<unsigned>(flag));
    }
    cbShow->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* lblShow = new QLabel(QStringLiteral("&Show:"), this);
    lblShow->setBuddy(cbShow);
    // Connected after the entries are added: the first addItem() moves the current index from -1
    // to 0 and would call this for nothing.
    connect(cbShow, &QComboBox::currentIndexChanged, this, [this, everyRow](int index) {
        const unsigned flag = cbShow->itemData(index).toUInt();
        // Must come before the text is built, because rowCount() gives the filtered number only
        // afterwards. The entry's own count is cut off at " (", so "Some flag (12)" ends up as
        // "some flag".
        priceModel_->showOnly(flag);
        lblPrices->setText(
            flag == 0
                ? everyRow
                : QStringLiteral("%1 of %2 repriced rows: %3 (click a column heading to "
                                 "sort by it):")
                      .arg(countText(static_cast<std::uint64_t>(priceModel_->rowCount())),
                           countText(static_cast<std::uint64_t>(priceModel_->totalRows())),
                           cbShow->itemText(index).section(QStringLiteral(" ("), 0, 0).toLower()));
    });
    lblShow->setVisible(priceRows > 0);
    cbShow->setVisible(priceRows > 0);

    tblPrices = new QTableView(this);
    tblPrices->setObjectName(QStringLiteral("tblPrices"));
    setUpTable(tblPrices, QStringLiteral("Repriced rows"));
    tblPrices->setModel(priceModel_);
    // Where the rows are keyed by item alone, the level column would be blank throughout.
    tblPrices->setColumnHidden(ReviewModel::Level, !priceModel_->hasLevels());
    // Column widths are counted in digits of the table's font, so they grow with the user's font
    // size.
    const int digits = tblPrices->fontMetrics().horizontalAdvance(QStringLiteral("0"));
    tblPrices->setColumnWidth(ReviewModel::Key, 22 * digits);
    tblPrices->setColumnWidth(ReviewModel::Level, 7 * digits);
    for (int column : {ReviewModel::OldPrice, ReviewModel::NewPrice, ReviewModel::OldTax})
        tblPrices->setColumnWidth(column, 16 * digits);
    // No column is sorted at first: sorting reads every row, and the order the run wrote
    // them in is the selection's own. A third click on a heading brings that order back.
    tblPrices->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblPrices->horizontalHeader()->setSortIndicatorClearable(true);
    // Turning sorting on sorts at once by the header's current indicator. With the indicator
    // already at -1 the model gets an out-of-range column and reads no rows.
    tblPrices->setSortingEnabled(true);
    tblPrices->setVisible(priceRows > 0);

    const auto skipped = changes.skippedSize();
    lblSkipped = textLabel(QStringLiteral("lblSkipped"), this);
    lblSkipped->setText(
        QStringLiteral("Rows changed since the run, left alone: %1").arg(countText(skipped)));
    tblSkipped = new QTableView(this);
    tblSkipped->setObjectName(QStringLiteral("tblSkipped"));
    setUpTable(tblSkipped, QStringLiteral("Rows left alone"));
    tblSkipped->setModel(skippedModel_);
    tblSkipped->setColumnWidth(SkippedRowsModel::Table, 18 * digits);
    tblSkipped->setColumnWidth(SkippedRowsModel::Key, 22 * digits);
    tblSkipped->setColumnWidth(SkippedRowsModel::Level, 7 * digits);
    // Ten row heights at most, the heading included, so a long list of skipped rows scrolls and
    // leaves the room to the prices.
    tblSkipped->setMaximumHeight(10 * tblSkipped->verticalHeader()->defaultSectionSize());
    lblSkipped->setVisible(skipped > 0);
    tblSkipped->setVisible(skipped > 0);

    lblReport = textLabel(QStringLiteral("lblReport"), this);
    lblReport->setText(reviewReportLine());
    lblReport->setVisible(!header.reportPath.isEmpty());

    lblLocked = textLabel(QStringLiteral("lblLocked"), this);
    lblLocked->setText(QStringLiteral(
        "Nothing is saved yet. \"Apply\" saves these changes; \"Discard\" leaves the database "
        "and the front POS labels as they were. Until you choose, the database stays locked "
        "for other users' changes to these rows."));

    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAccessibleName(QStringLiteral("Apply"));
    btnApply->setAccessibleDescription(QStringLiteral("Save the changes shown"));
    btnDiscard = new QPushButton(QStringLiteral("&Discard"), this);
    btnDiscard->setObjectName(QStringLiteral("btnDiscard"));
    btnDiscard->setAccessibleName(QStringLiteral("Discard"));
    btnDiscard->setAccessibleDescription(QStringLiteral("Leave everything as it was"));
    // In a dialog, push buttons are auto-default, and Enter pressed in the table or the filter
    // list could then trigger "Apply". With both properties off, Enter acts only on a focused
    // button, through eventFilter().
    for (QPushButton* button : {btnApply, btnDiscard}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnDiscard, &QPushButton::clicked, this, &QDialog::reject);
    // Made after the two, so that Tab from the table still reaches "Apply" first.
    btnPriceList = new QPushButton(QStringLiteral("&Price list\u2026"), this);
    btnPriceList->setObjectName(QStringLiteral("btnPriceList"));
    btnPriceList->setAccessibleName(QStringLiteral("Price list"));
    btnPriceList->setAccessibleDescription(
        QStringLiteral("Save the printed list of the shelf prices that change, before deciding"));
    btnPriceList->setAutoDefault(false);
    btnPriceList->setDefault(false);
    btnPriceList->installEventFilter(this);
    // Has to be read before the connect below, which moves savePriceList into its lambda and
    // leaves the parameter unspecified.
    btnPriceList->setVisible(savePriceList && priceRows > 0);
    // The button neither accepts nor rejects, so the window stays open and the decision is still
    // to be made.
    connect(btnPriceList, &QPushButton::clicked, this, [savePriceList = std::move(savePriceList)] {
        if (savePriceList)
            savePriceList();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPriceList);
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnDiscard);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblCounts);
    layout->addWidget(lblLabels);
    layout->addWidget(lblCheck);
    auto* pricesRow = new QHBoxLayout;
    pricesRow->addWidget(lblPrices, 1);
    pricesRow->addWidget(lblShow);
    pricesRow->addWidget(cbShow);
    layout->addLayout(pricesRow);
    // Spare height is shared 3 to 1 between the price table and the skipped rows.
    layout->addWidget(tblPrices, 3);
    layout->addWidget(lblSkipped);
    layout->addWidget(tblSkipped, 1);
    layout->addWidget(lblReport);
    layout->addWidget(lblLocked);
    layout->addLayout(buttons);
    // With both tables hidden nothing else takes up spare height, so a stretch at the end keeps
    // the labels and buttons together at the top.
    if (priceRows == 0 && skipped == 0)
        layout->addStretch(1);

    // With prices to show, the window opens 40 text lines high; otherwise it is as high as its
    // contents ask. Without prices the focus starts on "Discard", so a stray Enter saves nothing.
    resize(100 * digits, priceRows > 0 ? 40 * fontMetrics().height() : sizeHint().height());
    (priceRows > 0 ? static_cast<QWidget*>(tblPrices) : btnDiscard)->setFocus();
}

bool ReviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // Without auto-default, a push button ignores Enter; a focused button still takes it.
    if (event->type() == QEvent::KeyPress &&
        (watched == btnApply || watched == btnDiscard || watched == btnPriceList)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries the keypad modifier, so that one is masked out.
        // Ctrl, Shift or Alt with Enter is not a click and goes on to the usual handling.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier) {
            static_cast<QPushButton*>(watched)->click();
            // Reports the key as handled, so neither the button nor the dialog acts on the same
            // press again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
