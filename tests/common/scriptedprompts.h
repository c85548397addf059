#pragma once

#include "runs/prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

// An operator who answers from a script, in order, and remembers everything shown.
class ScriptedPrompts : public Prompts {
  public:
    struct Shown {
        QString kind;   // "info", "confirm", "ask", "error", "password", "backupLogin",
                        // "pickFolder", "pickFile", "review", "pickSaveFile", "open"
        QString text;   // the message, or the dialog's caption / database / initial folder
        QString detail; // the user of a password prompt (proposed, of a backup login), the filter
                        // of a file dialog, the start folder of a folder chooser, the path a save
                        // dialog proposes
        bool operator==(const Shown& other) const {
            return kind == other.kind && text == other.text && detail == other.detail;
        }
    };

    // Answers, consumed in order by the prompts that ask something. An unscripted
    // question fails the test (QFAIL-like) and is answered No / cancelled.
    void answerConfirm(bool yes) { confirms_.push_back(yes); }
    void answerPassword(std::optional<QString> password) { passwords_.push_back(password); }
    // Whether a program opens the files and folders asked for (it does unless told).
    void programOpens(bool opens) { programOpens_ = opens; }
    // The user and password typed in the backup's login prompt; nothing: cancelled.
    void answerBackupLogin(std::optional<std::pair<QString, QString>> login) {
        backupLogins_.push_back(login);
    }
    void answerFolder(std::optional<QString> folder) { folders_.push_back(folder); }
    void answerFile(std::optional<QString> file) { files_.push_back(file); }
    void answerAsk(bool yes) { asks_.push_back(yes); }
    // Apply (true) or Discard (false) in the review of a run's changes.
    void answerReview(bool apply) { reviews_.push_back(apply); }
    // The buttons pressed in the end message, in order; "OK" once none is left (the end
    // message is shown as an info box).
    void answerEnd(EndChoice choice) { ends_.push_back(choice); }
    void answerSaveFile(std::optional<QString> file) { saveFiles_.push_back(file); }
    // The choices made in the price list's (or the label file's) save dialog, beside the file
    // answered as for pickSaveFile; the ones proposed when none is left.
    void answerPriceListOptions(const PriceListOptions& options) {
        listOptions_.push_back(options);
    }
    // The levels the last price list's (or label file's) dialog offered.
    const QByteArrayList& offeredLevels() const { return offeredLevels_; }
    // Called when the review is shown, with the change set as the run captured it.
    std::function<void(const ChangeSet&)> onReview;
    // From inside onReview: presses the review's "Price list...".
    void pressPriceList() const {
        if (savePriceList_)
            savePriceList_();
    }
    // Called after each info box is closed (for instance to look at the window then).
    std::function<void(const QString&)> onInfo;
    // Called when a question of ask() is shown, before it is answered.
    std::function<void(const QString&)> onAsk;

    void info(const QString& text) override;
    bool confirm(const QString& text) override;
    bool ask(const QString& text) override;
    void error(const QString& text) override;
    std::optional<Secret> password(const QString& database, const QString& user) override;
    std::optional<BackupLogin> backupLogin(const QString& database,
                                           const QString& suggestedUser) override;
    std::optional<QString> pickFolder(const QString& caption, const QString& startFolder) override;
    std::optional<QString> pickFile(const QString& initialDir, const QString& filter) override;
    bool review(const ChangeSet& changes, const std::function<void()>& savePriceList) override;
    EndChoice completed(const Completion& completion) override;
    std::optional<QString> pickSaveFile(const QString& caption, const QString& suggestedPath,
                                        const QString& filter) override;
    std::optional<PriceListChoice> pickPriceList(const QString& suggestedPath,
                                                 const PriceListOptions& suggested,
                                                 const QByteArrayList& levels) override;
    std::optional<PriceListChoice> pickLabelFile(const QString& suggestedPath,
                                                 const PriceListOptions& suggested,
                                                 const QByteArrayList& levels) override;
    bool openPath(const QString& path) override;
    // Shown as "pickReport": the folder, and the reports offered as lines "group: text"
    // (saved, undo, dry run); answered as pickFile is, by answerFile.
    std::optional<QString> pickReport(const QString& folder,
                                      const QList<ReportChoice>& reports) override;

    // The last end message's buttons and paths, as the run offered them.
    const Completion& lastCompletion() const { return lastCompletion_; }

    const QList<Shown>& shown() const { return shown_; }
    // The texts of the information and error boxes, in order, as "info: ..." / "error: ...".
    QStringList messages() const;
    // The same with each message cut at its first line break ("info: Update Completed").
    QStringList headlines() const;
    bool unscriptedQuestion() const { return unscripted_; }
    void clear() { shown_.clear(); }

  private:
    QList<Shown> shown_;
    std::deque<bool> confirms_;
    std::deque<std::optional<QString>> passwords_;
    bool programOpens_ = true;
    std::deque<std::optional<std::pair<QString, QString>>> backupLogins_;
    std::deque<std::optional<QString>> folders_;
    std::deque<std::optional<QString>> files_;
    std::deque<bool> asks_;
    std::deque<bool> reviews_;
    std::deque<EndChoice> ends_;
    std::deque<std::optional<QString>> saveFiles_;
    std::deque<PriceListOptions> listOptions_;
    QByteArrayList offeredLevels_;
    Completion lastCompletion_;
    std::function<void()> savePriceList_;
    bool unscripted_ = false;
};
