#include "windows/reviewwindow.h"

#include "backoffice/changeset.h"
#include "windows/reviewmodel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

QString number(std::uint64_t value) {
    return QString::number(value);
}

QString rates(const ChangeHeader& header) {
    return QStringLiteral("%1 % to %2 %").arg(header.oldRate).arg(header.newRate);
}

QString heading(const ChangeHeader& header) {
    const QString what =
        QStringLiteral("%1, tax code %2 (%3)")
            .arg(header.generation, shownBytes(header.taxCode), shownBytes(header.taxColumn));
    if (header.kind == QLatin1String("undo")) {
        const QString undone = QFileInfo(header.undoneReport).fileName();
        return (undone.isEmpty() ? QStringLiteral("Undo of a run")
                                 : QStringLiteral("Undo of the run in %1").arg(undone)) +
               QStringLiteral("\n") + what;
    }
    return what + QStringLiteral(": ") + rates(header);
}

// A step is listed when it changed something, or when the options asked for it and the
// generation has it (Varnel 7 keeps no tax groups and sets no tax-inclusive flags).
bool listed(const ChangeSet& changes, ChangeStep step) {
    const StepCount count = changes.count(step);
    if (count.affected > 0 || count.recorded > 0)
        return true;
    const ChangeHeader& header = changes.header;
    if (step == ChangeStep::Prices)
        return header.updatePrices;
    if (header.generation == QLatin1String("Varnel 7") &&
        (step == ChangeStep::TaxGroup || step == ChangeStep::TaxInclusive))
        return false;
    return header.updateTaxRate;
}

QString countLine(const ChangeSet& changes, ChangeStep step) {
    const std::uint64_t affected = changes.count(step).affected;
    switch (step) {
    case ChangeStep::TaxMaster:
        return QStringLiteral("Tax master rows: %1").arg(number(affected));
    case ChangeStep::TaxGroup:
        return QStringLiteral("Tax group rows: %1").arg(number(affected));
    case ChangeStep::TaxInclusive:
        return QStringLiteral("Tax-inclusive flags: %1").arg(number(affected));
    case ChangeStep::TaxAmount:
        return QStringLiteral("Tax-exclusive tax amounts: %1").arg(number(affected));
    case ChangeStep::Prices: {
        const PriceCount prices = changes.prices();
        return QStringLiteral("Repriced rows: %1 (price up: %2, down: %3, unchanged: %4)")
            .arg(number(affected), number(prices.up), number(prices.down), number(prices.same));
    }
    }
    return {};
}

QString counts(const ChangeSet& changes) {
    QStringList lines;
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        if (listed(changes, step))
            lines.append(countLine(changes, step));
    }
    if (lines.isEmpty())
        return QStringLiteral("Nothing was changed.");
    return lines.join(QLatin1Char('\n'));
}

QString labels(const ChangeHeader& header) {
    if (!header.labelsWritten && !header.updateTaxRate)
        return {};
    static const char* const keys[2] = {"TAXABLE AMOUNT 1", "TAX 1"};
    const QString file = header.frontPosFile.isEmpty() ? QStringLiteral("varnelpos.ini")
                                                       : QFileInfo(header.frontPosFile).fileName();
    QStringList lines = {QStringLiteral("Front POS labels (%1):").arg(file)};
    for (int i = 0; i < 2; ++i) {
        const QString before = shownBytes(header.labelsBefore[i]);
        const QString after = shownBytes(header.labelsAfter[i]);
        lines.append(QStringLiteral("%1: %2").arg(
            QLatin1String(keys[i]),
            before == after ? before + QStringLiteral(" (unchanged)") : before + kArrow + after));
    }
    return lines.join(QLatin1Char('\n'));
}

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
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

ReviewWindow::ReviewWindow(const ChangeSet& changes, QWidget* parent)
    : QDialog(parent), priceModel_(new ReviewModel(changes, this)),
      skippedModel_(new SkippedRowsModel(changes, this)) {
    setObjectName(QStringLiteral("frm_Review"));
    setWindowTitle(QStringLiteral("Review the update"));
    setSizeGripEnabled(true);
    const ChangeHeader& header = changes.header;

    lblHeading = textLabel(QStringLiteral("lblHeading"), this);
    lblHeading->setText(heading(header));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);

    lblCounts = textLabel(QStringLiteral("lblCounts"), this);
    lblCounts->setText(counts(changes));
    lblCounts->setAccessibleName(QStringLiteral("What the update changed"));

    lblLabels = textLabel(QStringLiteral("lblLabels"), this);
    lblLabels->setText(labels(header));
    lblLabels->setVisible(!lblLabels->text().isEmpty());

    const int priceRows = priceModel_->rowCount();
    lblPrices = textLabel(QStringLiteral("lblPrices"), this);
    lblPrices->setText(priceRows > 0 ? QStringLiteral("Every repriced row (click a column "
                                                      "heading to sort by it):")
                                     : QStringLiteral("No price was changed."));
    lblPrices->setVisible(priceRows > 0 || header.updatePrices);

    tblPrices = new QTableView(this);
    tblPrices->setObjectName(QStringLiteral("tblPrices"));
    setUpTable(tblPrices, QStringLiteral("Repriced rows"));
    tblPrices->setModel(priceModel_);
    tblPrices->setColumnHidden(ReviewModel::Level, !priceModel_->hasLevels());
    const int digits = tblPrices->fontMetrics().horizontalAdvance(QStringLiteral("0"));
    tblPrices->setColumnWidth(ReviewModel::Key, 22 * digits);
    tblPrices->setColumnWidth(ReviewModel::Level, 7 * digits);
    for (int column : {ReviewModel::OldPrice, ReviewModel::NewPrice, ReviewModel::OldTax})
        tblPrices->setColumnWidth(column, 16 * digits);
    // No column is sorted at first: sorting reads every row, and the order the run wrote
    // them in is the selection's own. A third click on a heading brings that order back.
    tblPrices->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblPrices->horizontalHeader()->setSortIndicatorClearable(true);
    tblPrices->setSortingEnabled(true);
    tblPrices->setVisible(priceRows > 0);

    const auto skipped = changes.skippedSize();
    lblSkipped = textLabel(QStringLiteral("lblSkipped"), this);
    lblSkipped->setText(
        QStringLiteral("Rows changed since the run, left alone: %1").arg(number(skipped)));
    tblSkipped = new QTableView(this);
    tblSkipped->setObjectName(QStringLiteral("tblSkipped"));
    setUpTable(tblSkipped, QStringLiteral("Rows left alone"));
    tblSkipped->setModel(skippedModel_);
    tblSkipped->setColumnWidth(SkippedRowsModel::Table, 18 * digits);
    tblSkipped->setColumnWidth(SkippedRowsModel::Key, 22 * digits);
    tblSkipped->setColumnWidth(SkippedRowsModel::Level, 7 * digits);
    tblSkipped->setMaximumHeight(10 * tblSkipped->verticalHeader()->defaultSectionSize());
    lblSkipped->setVisible(skipped > 0);
    tblSkipped->setVisible(skipped > 0);

    lblReport = textLabel(QStringLiteral("lblReport"), this);
    lblReport->setText(QStringLiteral("Report: %1").arg(header.reportPath));
    lblReport->setVisible(!header.reportPath.isEmpty());

    lblLocked = textLabel(QStringLiteral("lblLocked"), this);
    lblLocked->setText(QStringLiteral(
        "Nothing is saved yet. \"Apply\" saves these changes; \"Discard\" leaves the database "
        "and the front POS labels as they were. Until you choose, the database stays locked "
        "for other users' changes to these rows."));

    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAccessibleName(QStringLiteral("Apply"));
    btnApply->setAccessibleDescription(QStringLiteral("Save the changes shown"));
    btnDiscard = new QPushButton(QStringLiteral("Discard"), this);
    btnDiscard->setObjectName(QStringLiteral("btnDiscard"));
    btnDiscard->setAccessibleName(QStringLiteral("Discard"));
    btnDiscard->setAccessibleDescription(QStringLiteral("Leave everything as it was"));
    for (QPushButton* button : {btnApply, btnDiscard}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnDiscard, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnDiscard);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblCounts);
    layout->addWidget(lblLabels);
    layout->addWidget(lblPrices);
    layout->addWidget(tblPrices, 3);
    layout->addWidget(lblSkipped);
    layout->addWidget(tblSkipped, 1);
    layout->addWidget(lblReport);
    layout->addWidget(lblLocked);
    layout->addLayout(buttons);
    if (priceRows == 0 && skipped == 0)
        layout->addStretch(1);

    resize(100 * digits, priceRows > 0 ? 40 * fontMetrics().height() : sizeHint().height());
    (priceRows > 0 ? static_cast<QWidget*>(tblPrices) : btnDiscard)->setFocus();
}

bool ReviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // Without auto-default, a push button ignores Enter; a focused button still takes it.
    if (event->type() == QEvent::KeyPress && (watched == btnApply || watched == btnDiscard)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            modifiers == Qt::NoModifier) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
