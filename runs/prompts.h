#pragma once

#include "common/secret.h"
#include "pricelist/shelflabels.h"
#include "settings/validation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChangeSet;

// Every way the program speaks to the operator or asks them something. Windows and runs
// never open a dialog themselves: the application hands in the Qt dialogs, tests hand in
// a scripted operator that answers in order and records what was shown.
class Prompts : public CheckMessages {
  public:
    ~Prompts() override;

    // Information box: the program's title, no icon, "OK".
    void info(const QString& text) override = 0;
    // Confirmation: title "Confirm", question icon, Yes (default) and No (also Escape).
    virtual bool confirm(const QString& text) = 0;
    // A question whose safe answer is No: the program's title, warning icon, Yes and No,
    // No the default button and the answer on Escape or the close box.
    virtual bool ask(const QString& text) = 0;
    // Error box: the program's title, error icon, "OK". The text is shown as given.
    virtual void error(const QString& text) = 0;
    // Login prompt naming the database and the (fixed) user; nothing when cancelled. What was
    // typed goes into the Secret and nowhere else.
    virtual std::optional<Secret> password(const QString& database, const QString& user) = 0;
    // Whether a password the server refused can be asked again: not when it comes from a
    // file, which would give the same one.
    virtual bool asksPasswordAgain() const;
    // Login prompt for the backup when Firebird lets the run's login not back the database
    // up (only SYSDBA or the database's owner may): the database as password() names it,
    // the user name proposed and editable, the password; nothing when cancelled (and
    // without a face of its own).
    struct BackupLogin {
        QString user;
        Secret password;
    };
    virtual std::optional<BackupLogin> backupLogin(const QString& database,
                                                   const QString& suggestedUser);
    // Folder chooser with the caption, opened at startFolder ("" preselects nothing);
    // nothing when cancelled.
    virtual std::optional<QString> pickFolder(const QString& caption,
                                              const QString& startFolder) = 0;
    // Open-file dialog starting in initialDir with one filter entry ("Desc (*.EXT)").
    virtual std::optional<QString> pickFile(const QString& initialDir, const QString& filter) = 0;
    // The review of a run's changes before they are saved (window "Review the update",
    // "Apply" and "Discard"; Escape and the close box discard). True to apply.
    // `savePriceList` is what its "Price list..." does: save the printed list of the changes
    // under review, the review staying open; a face without that button leaves it be.
    virtual bool review(const ChangeSet& changes, const std::function<void()>& savePriceList) = 0;

    // The end message of a saved run or undo: the information box with "OK" (the default,
    // also Escape), "Open report", "Open folder" and, when shelf prices changed, "Price
    // list..." and "Label file...";
    // the button pressed. `paths` are the paths the text names, each kept whole on its line.
    // Without a face of its own, the text is shown as info() and the answer is OK.
    struct Completion {
        QString text;
        QString reportPath; // empty: no "Open report" nor "Open folder"
        QStringList paths;
        bool priceList = false; // shelf prices changed: "Price list..." and "Label file..."
    };
    enum class EndChoice { Ok, OpenReport, OpenFolder, PriceList, LabelFile };
    virtual EndChoice completed(const Completion& completion);
    // Save-file chooser with the caption, proposing `suggestedPath`, one filter entry
    // ("PDF (*.pdf)", "CSV (*.csv)"), whose extension a name typed without one gets; nothing
    // when cancelled (and without a face of its own).
    virtual std::optional<QString>
    pickSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter);
    // The price list's save dialog: pickSaveFile with the list's choices besides, the order
    // and, when the run repriced several (`levels`), which levels to print; proposes
    // `suggested`. Without a face of its own: pickSaveFile, the choices as suggested.
    struct PriceListChoice {
        QString path;
        PriceListOptions options;
    };
    virtual std::optional<PriceListChoice> pickPriceList(const QString& suggestedPath,
                                                         const PriceListOptions& suggested,
                                                         const QByteArrayList& levels);
    // The label file's save dialog ("Save the label file", "CSV (*.csv)"): the same choices
    // as the price list's. Without a face of its own: pickSaveFile, the choices as suggested.
    virtual std::optional<PriceListChoice> pickLabelFile(const QString& suggestedPath,
                                                         const PriceListOptions& suggested,
                                                         const QByteArrayList& levels);
    // Opens a file or a folder with the desktop's own handler: false when no program took it
    // (always, without a desktop).
    virtual bool openPath(const QString& path);

    // The undo's picker: the reports of the window's generation in `folder`, newest first,
    // each described, in three groups: the saved runs, the undos, and the dry runs (shown
    // apart, not to be picked: nothing of them was saved). Another report can be picked from
    // the folder's files. The path picked; nothing when cancelled. Without a face of its
    // own: pickFile on the folder.
    struct ReportChoice {
        enum class Group { Saved, Undo, DryRun };
        QString path;
        QString text; // "2026-12-18 08:15:02  SR 6 → 8.1 %  2,907 rows"
        Group group = Group::Saved;
    };
    virtual std::optional<QString> pickReport(const QString& folder,
                                              const QList<ReportChoice>& reports);
};
