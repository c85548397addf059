/*
 * Puts a run's questions and messages to the operator as modal dialogs and returns the answers,
 * with std::nullopt or false for a cancelled one. A dialog is typically built on the stack, given
 * its parent by dialogParent(), marked by prompt() and run by exec(), and its result is read
 * before it goes out of scope. The mark lets closeOpenPrompts() end a dialog while its caller is
 * still blocked in exec(). Both login prompts share login(), and both list-saving prompts share
 * PriceListDialog.
 */
#include "windows/prompts.h"

#include "common/dblocation.h"
#include "common/text.h"
#include "windows/pricelistdialog.h"
#include "windows/reportpicker.h"
#include "windows/reviewwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>

#include <utility>

namespace {

// Marks the dialogs these prompts open, so that closeOpenPrompts finds them.
const char* const kPromptProperty = "updatetaxPrompt";

// Returns the dialog it was given, so that marking and running chain as prompt(box).exec(). The
// mark has to be set first, because exec() does not return until the dialog is closed.
template <typename Dialog> Dialog& prompt(Dialog& dialog) {
    dialog.setProperty(kPromptProperty, true);
    return dialog;
}

// A message box sizes itself to its text; a short text leaves too little room for the title
// and the frame's buttons ("Up…tax"). Room for the title in the title bar's font, the icon
// and the buttons of the frame, whatever the text.
void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    // With a title 90 pixels wide and a title bar 24 high, the width asked for is 90 + 4 * 24 =
    // 186 pixels.
    const int frameButtons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + frameButtons;
    // An invisible item in a new last row, across all columns, so the box's own rows keep their
    // places and the grid cannot become narrower than this width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The end message as rich text in which the named paths break only after a separator, never
// inside a name: a long path moves to its own line whole, or splits at a "/".
QString keepingPathsWhole(const QString& text, const QStringList& paths) {
    // Escaping comes first: a "<" in the message then shows as itself, while the markup added
    // below stays markup.
    QString html = text.toHtmlEscaped();
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // The path is escaped just as the message was, or one holding "&" would not be found in
        // it.
        QString whole = path.toHtmlEscaped();
        whole.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        whole.replace(QLatin1Char('-'), QStringLiteral("&#8209;")); // a hyphen that holds
        // A zero-width space after each separator permits a break there. In "/srv/my shop/a-b.csv"
        // a line can end after any "/", but "my shop" and "a-b.csv" stay whole.
        whole.replace(QLatin1Char('/'), QStringLiteral("/&#8203;"));
        html.replace(path.toHtmlEscaped(), whole);
    }
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

} // namespace

// Meant to run while a prompt's exec() is waiting. reject() hides the dialog and ends its event
// loop, but exec() returns only after control has gone back to it, so dialogs on the waiting
// callers' stacks are not destroyed during this loop. The waiting method then goes on as after a
// cancel.
void closeOpenPrompts() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->property(kPromptProperty).toBool())
            dialog->reject();
    }
}

QString applicationTitle() {
    return programTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// An open modal window comes first, so that a prompt raised from within a dialog stands above that
// dialog and not behind it. The result may be null when there is no modal window, no parent_ and
// no active window; the prompt then has no parent.
QWidget* QtPrompts::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return parent_ ? parent_ : QApplication::activeWindow();
}

void QtPrompts::info(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, dialogParent());
    fitTitle(box);
    prompt(box).exec();
}

// Enter answers Yes and Escape answers No. Use ask() where a careless Enter must not agree.
bool QtPrompts::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                    dialogParent());
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    fitTitle(box);
    prompt(box).exec();
    // Only a click on Yes counts; when the box was closed without a button, the answer is no.
    return box.clickedButton() == yes;
}

// The counterpart of confirm() for warnings: No is both the default and the escape button, so
// neither Enter nor Escape agrees.
bool QtPrompts::ask(const QString& text) {
    QMessageBox box(QMessageBox::Warning, applicationTitle(), text, QMessageBox::NoButton,
                    dialogParent());
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    fitTitle(box);
    prompt(box).exec();
    return box.clickedButton() == yes;
}

void QtPrompts::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                    dialogParent());
    fitTitle(box);
    prompt(box).exec();
}

namespace {

struct Typed {
    QString user;
    Secret password;
};

// A login dialog naming the database (its server on a line of its own), the user and a
// password field; the user fixed unless editable, a note above when given.
std::optional<Typed> login(QWidget* parent, const QString& title, const QString& note,
                           const QString& database, const QString& user, bool editableUser) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QFormLayout(&dialog);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, &dialog);
        noteLabel->setObjectName(QStringLiteral("note"));
        noteLabel->setWordWrap(true);
        layout->addRow(noteLabel);
    }
    // A database on a server: the server on a line of its own, where the operator looks
    // for whose password is asked.
    const DatabaseLocation location = parseDatabaseLocation(database);
    if (location.remote) {
        auto* serverLabel = new QLabel(serverOf(location), &dialog);
        serverLabel->setObjectName(QStringLiteral("server"));
        serverLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(QStringLiteral("Server:"), serverLabel);
    }
    auto* databaseLabel = new QLabel(location.path, &dialog);
    databaseLabel->setObjectName(QStringLiteral("database"));
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(QStringLiteral("Database:"), databaseLabel);
    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setObjectName(QStringLiteral("user"));
    userEdit->setReadOnly(!editableUser);
    // A read-only edit would still take the focus; without this, Tab would stop at a field that
    // cannot be changed.
    if (!editableUser)
        userEdit->setFocusPolicy(Qt::NoFocus);
    layout->addRow(QStringLiteral("User Name:"), userEdit);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Password:"), passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A login needs a user.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QObject::connect(userEdit, &QLineEdit::textChanged, ok,
                     [ok](const QString& text) { ok->setEnabled(!trimmedText(text).isEmpty()); });
    // textChanged reports only later changes, so the starting state is set here. A fixed user must
    // not be blank, since nothing could then enable OK.
    ok->setEnabled(!trimmedText(user).isEmpty());
    layout->addRow(buttons);
    passwordEdit->setObjectName(QStringLiteral("password"));
    passwordEdit->setAccessibleName(QStringLiteral("Password"));
    // The user is fixed or already suggested, so typing can start with the password.
    passwordEdit->setFocus();
    if (prompt(dialog).exec() != QDialog::Accepted)
        return std::nullopt;
    QString typed = passwordEdit->text();
    Secret password = Secret::take(typed); // wipes the edit's text too: the buffer is shared
    passwordEdit->clear();
    // The user is trimmed, but the password is kept as typed, because spaces may belong to it. An
    // empty password is accepted.
    return Typed{trimmedText(userEdit->text()), std::move(password)};
}

} // namespace

// The user is shown but cannot be changed, so only the password is returned.
std::optional<Secret> QtPrompts::password(const QString& database, const QString& user) {
    std::optional<Typed> typed =
        login(dialogParent(), QStringLiteral("Database Login"), QString(), database, user, false);
    if (!typed)
        return std::nullopt;
    return std::move(typed->password);
}

// Here the operator may log in as someone else, so the user comes back with the password and can
// differ from suggestedUser.
std::optional<Prompts::BackupLogin> QtPrompts::backupLogin(const QString& database,
                                                           const QString& suggestedUser) {
    std::optional<Typed> typed =
        login(dialogParent(), QStringLiteral("Backup Login"),
              QStringLiteral("Firebird lets only SYSDBA or the database's owner back up this "
                             "database. Log in as one of them for the backup before the update, "
                             "or Cancel."),
              database, suggestedUser, true);
    if (!typed)
        return std::nullopt;
    return BackupLogin{typed->user, std::move(typed->password)};
}

std::optional<QString> QtPrompts::pickFolder(const QString& caption, const QString& startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(dialogParent(), caption, startFolder);
    // getExistingDirectory() reports a cancel as an empty string.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtPrompts::pickFile(const QString& initialDir, const QString& filter) {
    QFileDialog dialog(nullptr, QString(), initialDir, filter);
    // AnyFile also accepts a typed name that does not exist, so a returned path does not prove
    // that there is a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The back office names its files in capitals on a system that ignores case; match
    // "*.FDB" against "pos_plmr.fdb" too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (prompt(dialog).exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Reports only which button was pressed; opening or saving is left to the caller. The report and
// list buttons exist only when the completion offers them, and their pointers otherwise stay null.
// Enter and Escape both mean OK.
Prompts::EndChoice QtPrompts::completed(const Completion& completion) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), QString(), QMessageBox::NoButton,
                    dialogParent());
    box.setTextFormat(Qt::RichText);
    box.setText(keepingPathsWhole(completion.text, completion.paths));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (QWidget* parent = dialogParent())
        box.setWindowIcon(parent->window()->windowIcon());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* report = nullptr;
    QPushButton* folder = nullptr;
    QPushButton* priceList = nullptr;
    QPushButton* labelFile = nullptr;
    if (!completion.reportPath.isEmpty()) {
        report = box.addButton(QStringLiteral("Open report"), QMessageBox::ActionRole);
        report->setObjectName(QStringLiteral("openReport"));
        folder = box.addButton(QStringLiteral("Open folder"), QMessageBox::ActionRole);
        folder->setObjectName(QStringLiteral("openFolder"));
    }
    if (completion.priceList) {
        priceList = box.addButton(QStringLiteral("Price list\u2026"), QMessageBox::ActionRole);
        priceList->setObjectName(QStringLiteral("priceList"));
        labelFile = box.addButton(QStringLiteral("Label file\u2026"), QMessageBox::ActionRole);
        labelFile->setObjectName(QStringLiteral("labelFile"));
    }
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    fitTitle(box);
    prompt(box).exec();
    // clickedButton() can be null, as after closeOpenPrompts(). Without the test of clicked below,
    // a null result would equal the null pointer of a button that was not added, and would be
    // taken for a press of it.
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == report)
        return EndChoice::OpenReport;
    if (clicked && clicked == folder)
        return EndChoice::OpenFolder;
    if (clicked && clicked == priceList)
        return EndChoice::PriceList;
    if (clicked && clicked == labelFile)
        return EndChoice::LabelFile;
    return EndChoice::Ok;
}

std::optional<QString> QtPrompts::pickSaveFile(const QString& caption, const QString& suggestedPath,
                                               const QString& filter) {
    QFileDialog dialog(dialogParent(), caption, suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "PDF (*.pdf)" gives "pdf": a name typed without its extension gets the filter's.
    const qsizetype dot = filter.lastIndexOf(QStringLiteral("*."));
    // In "PDF (*.pdf)" the last "*." is at 5, so mid(7) gives "pdf)" and the cut at ")" leaves
    // "pdf". With several patterns the last one wins: "Text (*.txt *.csv)" gives "csv". A filter
    // without "*." sets no suffix.
    if (dot >= 0)
        dialog.setDefaultSuffix(filter.mid(dot + 2).section(QLatin1Char(')'), 0, 0).trimmed());
    dialog.selectFile(suggestedPath);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (prompt(dialog).exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Only asks for a path and the choices; no list is written here. options() reads the dialog's own
// buttons, so it must be called before the dialog goes out of scope.
std::optional<Prompts::PriceListChoice> QtPrompts::pickPriceList(const QString& suggestedPath,
                                                                 const PriceListOptions& suggested,
                                                                 const QByteArrayList& levels) {
    PriceListDialog dialog(dialogParent(), suggestedPath, suggested, levels);
    if (prompt(dialog).exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PriceListChoice{dialog.selectedFiles().constFirst(), dialog.options()};
}

std::optional<QString> QtPrompts::pickReport(const QString& folder,
                                             const QList<ReportChoice>& reports) {
    ReportPicker picker(dialogParent(), reports);
    if (prompt(picker).exec() != QDialog::Accepted)
        return std::nullopt;
    // Asking for another file also accepts the picker, so this has to be tested before picked() is
    // used. Cancelling the file dialog that follows cancels the whole choice and does not lead
    // back to the list.
    if (picker.otherAsked())
        return pickFile(folder, QStringLiteral("Change reports (*.csv)"));
    return picker.picked();
}

// Works as pickPriceList() does, but LabelFile switches the dialog's title, filter and default
// suffix to those of a CSV file.
std::optional<Prompts::PriceListChoice> QtPrompts::pickLabelFile(const QString& suggestedPath,
                                                                 const PriceListOptions& suggested,
                                                                 const QByteArrayList& levels) {
    PriceListDialog dialog(dialogParent(), suggestedPath, suggested, levels,
                           PriceListDialog::Saves::LabelFile);
    if (prompt(dialog).exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return PriceListChoice{dialog.selectedFiles().constFirst(), dialog.options()};
}

// fromLocalFile() keeps characters such as "#" and "%" as part of the name, where parsing the path
// as a URL would give them a meaning. True means that the desktop took the request, not that the
// document was opened.
bool QtPrompts::openPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Blocks until the operator decides; only accepting the window returns true, so closing it counts
// as a refusal. savePriceList is handed to the window, and whatever it refers to must stay valid
// until this returns.
bool QtPrompts::review(const ChangeSet& changes, const std::function<void()>& savePriceList) {
    ReviewWindow window(changes, dialogParent(), savePriceList);
    return prompt(window).exec() == QDialog::Accepted;
}
