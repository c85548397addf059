#pragma once

#include "cli/terminal.h"
#include "runs/prompts.h"
#include "runs/runprogress.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

// The progress of a run on standard error when it is a terminal: a line per phase, the line of
// a phase that counts rewritten in place ("Repricing 1,234 of 2,907 rows…"); nothing when
// standard error goes to a file or a pipe, which get the messages only.
class TerminalProgress : public RunProgress {
  public:
    TerminalProgress();

    void setPhase(const QString& text, int maximum) override;
    void setPosition(int position) override;
    void setMaximum(int maximum) override;
    void advance() override;
    void finish() override;

    // Ends the phase's line, as it stands, before a message is written below it.
    void endLine();

  private:
    void show();

    bool enabled_;
    bool shown_ = false;
    QString phase_;
    int done_ = 0;
    int maximum_ = 0;
    QElapsedTimer sinceShown_;
};

// Where the command line's answers come from.
struct TerminalAnswers {
    bool yes = false;     // "Are you sure...?" and the review's "Apply?" are answered Yes
    QString passwordFile; // empty: asked at the terminal; "-": standard input
    // The login for a backup the run's own login may not take: the user, and where its
    // password comes from as for passwordFile. Empty: asked at the terminal.
    QString backupUser;
    QString backupPasswordFile;
};

// The operator as the command line meets them: messages go to standard error, each once;
// questions are answered at the terminal, or from standard input for the confirmation and
// the review when there is no terminal; a guard's question only at a terminal, else No. The
// password is read at the terminal without echo, or from the password file or standard
// input (read once, then given to every connection of this process); so is the backup's
// login, when the run's may not back up.
class TerminalPrompts : public Prompts {
  public:
    TerminalPrompts(const TerminalAnswers& answers, TerminalProgress* progress = nullptr);
    ~TerminalPrompts() override;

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

  private:
    void say(const QString& text);
    // Asks a yes/no question, No unless "y" or "yes" is typed; `about`, when given, is
    // printed on the lines before it (and shown with it where the question is shown).
    bool question(const QString& text, bool terminalOnly, const QString& about = {});
    std::optional<Secret> passwordFromFile();
    // The first line of the file, or of standard input for "-"; nothing when there is none.
    std::optional<Secret> readPassword(const QString& file);

    TerminalAnswers answers_;
    TerminalProgress* progress_;
    Terminal terminal_;
    std::optional<Secret> password_; // read from the file or standard input, kept for reuse
    bool passwordRead_ = false;
};
