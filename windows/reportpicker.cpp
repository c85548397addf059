/*
 * Lets the user choose one run report from a grouped tree, or ask for the file dialog instead. The
 * constructor fills the tree, wires the buttons and preselects the first report that can be
 * undone. An accepted dialog does not say which way it was accepted, so the caller has to look at
 * otherAsked() before picked(): a selection stays in place when "Other report..." is pressed.
 */
#include "windows/reportpicker.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ReportPicker::ReportPicker(QWidget* parent, const QList<Prompts::ReportChoice>& reports)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Undo a run"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pick the run to undo, newest first:"), this));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("reports"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(true);
    list_->setAccessibleName(QStringLiteral("Runs to undo"));
    list_->setMinimumSize(520, 300);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);

    using Group = Prompts::ReportChoice::Group;
    const std::pair<Group, QString> groups[] = {
        {Group::Saved, QStringLiteral("Saved runs")},
        {Group::Undo, QStringLiteral("Undos")},
        {Group::DryRun, QStringLiteral("Dry runs (not saved: nothing to undo)")}};
    QTreeWidgetItem* first = nullptr;
    // Within a group the reports keep the order of the given list. Nothing is sorted here, so
    // newest first depends on the caller.
    for (const auto& [group, caption] : groups) {
        auto* top = new QTreeWidgetItem(list_, {caption});
        // A heading is enabled so that it can be folded, but it cannot be selected and so never
        // counts as a pick.
        top->setFlags(Qt::ItemIsEnabled);
        for (const Prompts::ReportChoice& report : reports) {
            if (report.group != group)
                continue;
            auto* item = new QTreeWidgetItem(top, {report.text});
            item->setData(0, Qt::UserRole, report.path);
            item->setToolTip(0, report.path);
            // A dry run changed nothing that stayed: listed, not to be picked.
            item->setFlags(group == Group::DryRun ? Qt::NoItemFlags
                                                  : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Saved runs are filled in before undos, so an undo is preselected only when there is
            // no saved run.
            if (!first && group != Group::DryRun)
                first = item;
        }
        if (top->childCount() == 0)
            top->setText(0, caption + QStringLiteral(": none"));
        top->setExpanded(group != Group::DryRun);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* undo = buttons->addButton(QStringLiteral("Undo..."), QDialogButtonBox::AcceptRole);
    QPushButton* other =
        buttons->addButton(QStringLiteral("Other report..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(other, &QPushButton::clicked, this, [this] {
        other_ = true;
        accept();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->flags() & Qt::ItemIsSelectable)
            accept();
    });
    const auto enableUndo = [this, undo] { undo->setEnabled(!picked().isEmpty()); };
    connect(list_, &QTreeWidget::itemSelectionChanged, this, enableUndo);
    if (first)
        list_->setCurrentItem(first);
    // With nothing to preselect no selection signal comes, so the button's first state is set by
    // hand.
    enableUndo();
}

QString ReportPicker::picked() const {
    // An empty string means that nothing is selected; enableUndo relies on this.
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}
