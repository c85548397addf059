/*
 * Extends Qt's save dialog with rows for the order and the price levels of a list. The constructor
 * sets up the file part, then appends the rows to the dialog's own grid, filled from the suggested
 * options. After the dialog is accepted, the caller reads the path from QFileDialog and the
 * choices from options().
 */
#include "windows/pricelistdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

PriceListDialog::PriceListDialog(QWidget* parent, const QString& suggestedPath,
                                 const PriceListOptions& suggested, const QByteArrayList& levels,
                                 Saves saves)
    : QFileDialog(parent,
                  saves == Saves::LabelFile ? QStringLiteral("Save the label file")
                                            : QStringLiteral("Save the price list"),
                  suggestedPath,
                  saves == Saves::LabelFile ? QStringLiteral("CSV (*.csv)")
                                            : QStringLiteral("PDF (*.pdf)")) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(saves == Saves::LabelFile ? QStringLiteral("csv") : QStringLiteral("pdf"));
    // Qt's own dialog, so that the choices can stand in it.
    setOption(QFileDialog::DontUseNativeDialog);
    selectFile(suggestedPath);

    // The grid belongs to Qt's own dialog, so the option above must be set first. Without a grid
    // the rows are not placed, yet their buttons exist and options() can still read them.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const auto addRow = [&](const QString& caption, QWidget* row) {
        if (!grid)
            return;
        const int at = grid->rowCount();
        grid->addWidget(new QLabel(caption, this), at, 0);
        // The row takes the columns right of the caption: two in a grid of three.
        grid->addWidget(row, at, 1, 1, grid->columnCount() - 1);
    };

    auto* order = new QWidget(this);
    auto* orderRow = new QHBoxLayout(order);
    orderRow->setContentsMargins(0, 0, 0, 0);
    auto* byCode = new QRadioButton(QStringLiteral("By item code"), order);
    byCode->setObjectName(QStringLiteral("byCode"));
    byName_ = new QRadioButton(QStringLiteral("By name"), order);
    byName_->setObjectName(QStringLiteral("byName"));
    auto* group = new QButtonGroup(order);
    group->addButton(byCode);
    group->addButton(byName_);
    (suggested.order == PriceListOrder::ByName ? byName_ : byCode)->setChecked(true);
    orderRow->addWidget(byCode);
    orderRow->addWidget(byName_);
    orderRow->addStretch();
    addRow(QStringLiteral("Order:"), order);

    // A single level leaves nothing to choose, so levels_ stays empty.
    if (levels.size() > 1) {
        auto* boxes = new QWidget(this);
        auto* boxesRow = new QHBoxLayout(boxes);
        boxesRow->setContentsMargins(0, 0, 0, 0);
        for (const QByteArray& level : levels) {
            auto* box = new QCheckBox(QStringLiteral("Level ") + QString::fromLatin1(level), boxes);
            box->setObjectName(QStringLiteral("level") + QString::fromLatin1(level));
            // An empty suggestion stands for all levels and ticks each box.
            box->setChecked(suggested.levels.isEmpty() || suggested.levels.contains(level));
            boxesRow->addWidget(box);
            levels_.append({level, box});
        }
        boxesRow->addStretch();
        addRow(QStringLiteral("Levels:"), boxes);
    }
}

PriceListOptions PriceListDialog::options() const {
    PriceListOptions options;
    options.order = byName_->isChecked() ? PriceListOrder::ByName : PriceListOrder::ByCode;
    for (const auto& [level, box] : levels_)
        if (box->isChecked())
            options.levels << level;
    // All levels ticked is returned as an empty list, the form the constructor also takes. Of
    // levels 1, 2 and 3, ticking 1 and 3 gives those two; ticking all three gives an empty list.
    // Without boxes the sizes are 0 and 0, and the list is empty too.
    if (options.levels.size() == levels_.size())
        options.levels.clear();
    return options;
}
