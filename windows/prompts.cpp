#include "windows/prompts.h"

#include "common/text.h"
#include "windows/reviewwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

QString applicationTitle() {
    return programTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QWidget* QtPrompts::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return parent_ ? parent_ : QApplication::activeWindow();
}

void QtPrompts::info(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, dialogParent());
    box.exec();
}

bool QtPrompts::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                    dialogParent());
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool QtPrompts::ask(const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle(), text, QMessageBox::NoButton,
                    dialogParent());
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtPrompts::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                    dialogParent());
    box.exec();
}

std::optional<QString> QtPrompts::password(const QString& database, const QString& user) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(QStringLiteral("Database Login"));
    auto* layout = new QFormLayout(&dialog);
    auto* databaseLabel = new QLabel(database, &dialog);
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(QStringLiteral("Database:"), databaseLabel);
    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setReadOnly(true);
    userEdit->setFocusPolicy(Qt::NoFocus);
    layout->addRow(QStringLiteral("User Name:"), userEdit);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Password:"), passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    passwordEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString password = passwordEdit->text();
    passwordEdit->clear();
    return password;
}

std::optional<QString> QtPrompts::pickFolder(const QString& caption) {
    const QString folder = QFileDialog::getExistingDirectory(dialogParent(), caption, QString());
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtPrompts::pickFile(const QString& initialDir, const QString& filter) {
    QFileDialog dialog(nullptr, QString(), initialDir, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The back office names its files in capitals on a system that ignores case; match
    // "*.FDB" against "pos_plmr.fdb" too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool QtPrompts::review(const ChangeSet& changes) {
    return ReviewWindow(changes, dialogParent()).exec() == QDialog::Accepted;
}
