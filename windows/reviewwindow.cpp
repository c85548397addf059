#include "windows/reviewwindow.h"

#include "backoffice/changeset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReviewWindow::ReviewWindow(const ChangeSet& changes, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Review the update"));
    auto* layout = new QVBoxLayout(this);
    QString summary;
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        summary +=
            QStringLiteral("%1: %2 rows\n").arg(stepName(step)).arg(changes.count(step).affected);
    }
    layout->addWidget(new QLabel(summary, this));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    QPushButton* discard =
        buttons->addButton(QStringLiteral("Discard"), QDialogButtonBox::RejectRole);
    apply->setAutoDefault(false);
    discard->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
