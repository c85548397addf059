/*
 * Talks with the operator of a command-line run: messages and progress go to standard error,
 * answers and passwords come from the terminal, a file or standard input. The two classes share
 * one screen line, so the prompts end an open progress line before they write anything of their
 * own. Yes/no questions meet in one function that picks the source of the answer and takes
 * whatever is not a clear yes as No. After a read, a pending signal is looked at before a missing
 * answer is taken as a refusal.
 */
#include "cli/terminalprompts.h"

#include "changes/pricecheck.h"
#include "changes/reviewtext.h"
#include "common/interrupt.h"

#include <QFile>

#include <unistd.h>

namespace {

// The review in the terminal has no table to sort: the prices that moved most stand for it.
constexpr int kLargestShown = 10;

// Case and surrounding blanks do not count: " YES " passes, while "yeah" and an empty line are a
// No.
bool isYes(const QByteArray& answer) {
    const QByteArray word = answer.trimmed().toLower();
    return word == "y" || word == "yes";
}

} // namespace

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}

// The old line must be ended before the fields change, because endLine() draws it once more with
// the old phase's text and count.
void TerminalProgress::setPhase(const QString& text, int maximum) {
    endLine();
    phase_ = text;
    done_ = 0;
    maximum_ = maximum;
    show();
}

// Only stored; the next draw shows it.
void TerminalProgress::setPosition(int position) {
    done_ = position;
}

// With the timer invalid, the next advance() draws at once with the new maximum instead of waiting
// out the 100 ms.
void TerminalProgress::setMaximum(int maximum) {
    maximum_ = maximum;
    sinceShown_.invalidate();
}

// Draws at most about ten times a second, so that a fast loop is not slowed by the terminal. With
// rows 1 ms apart, roughly one in a hundred is drawn; the others are only counted, and finish() or
// endLine() shows the final count.
void TerminalProgress::advance() {
    ++done_;
    if (!sinceShown_.isValid() || sinceShown_.elapsed() >= 100)
        show();
}

void TerminalProgress::finish() {
    show();
}

void TerminalProgress::show() {
    if (!enabled_ || phase_.isEmpty())
        return;
    // "\r" goes back to the start of the line and "\033[K" erases what is left of the old text, so
    // a shorter text leaves no tail behind.
    writeAllTo(STDERR_FILENO,
               ("\r" + phaseText(phase_, done_, maximum_) + QStringLiteral("\033[K")).toUtf8());
    shown_ = true;
    sinceShown_.start();
}

void TerminalProgress::endLine() {
    // shown_ holds only while a progress line stands open, so a second call, or one with progress
    // disabled, writes no stray line end.
    if (!shown_)
        return;
    show(); // the count the phase reached, not the last one shown
    writeAllTo(STDERR_FILENO, "\n");
    shown_ = false;
}

TerminalPrompts::TerminalPrompts(const TerminalAnswers& answers, TerminalProgress* progress)
    : answers_(answers), progress_(progress) {}

TerminalPrompts::~TerminalPrompts() = default;

void TerminalPrompts::say(const QString& text) {
    if (progress_)
        progress_->endLine();
    writeAllTo(STDERR_FILENO, text.toUtf8() + '\n');
}

void TerminalPrompts::info(const QString& text) {
    say(text);
}

void TerminalPrompts::error(const QString& text) {
    say(text);
}

// A confirmation's first line is what it asks, the lines below describe what it is about
// (after a blank line): the terminal prints the description first, so that the question
// stands last, beside its answer.
bool TerminalPrompts::confirm(const QString& text) {
    if (answers_.yes)
        return true;
    // For example "Undo?\n\nShop A\nShop B" asks "Undo?" below the lines "Shop A" and "Shop B".
    // split() gives at least one entry even for an empty text, so takeFirst() has something to
    // take.
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString asked = lines.takeFirst();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    return question(asked, false, lines.join(QLatin1Char('\n')));
}

// answers_.yes is deliberately not looked at: this question needs a person at the terminal, and
// without one question() returns No.
bool TerminalPrompts::ask(const QString& text) {
    return question(text, true);
}

// The terminal has no "Price list...": --price-list prints it with the run.
bool TerminalPrompts::review(const ChangeSet& changes, const std::function<void()>&) {
    if (answers_.yes)
        return true;
    say(reviewText(changes));
    if (const QStringList largest = largestChanges(changes, kLargestShown); !largest.isEmpty())
        say((largest.size() == 1
                 ? QStringLiteral("The largest price change:")
                 : QStringLiteral("The %1 largest price changes:").arg(largest.size())) +
            QStringLiteral("\n  ") + largest.join(QStringLiteral("\n  ")));
    say(QStringLiteral("Nothing is saved yet: y saves these changes, N leaves the database and "
                       "the front POS labels as they were. Until you answer, the database stays "
                       "locked for other users' changes to these rows."));
    return question(QStringLiteral("Apply?"), false);
}

// The question goes to standard error, where the messages are; when that is not the screen,
// the terminal shows it too, and the answer is written after it for the record.
bool TerminalPrompts::question(const QString& text, bool terminalOnly, const QString& about) {
    if (progress_)
        progress_->endLine();
    const QByteArray prompt =
        (about.isEmpty() ? QByteArray() : about.toUtf8() + '\n') + text.toUtf8() + " [y/N] ";
    // Decides where the prompt is seen: on a screen the line just written is enough, otherwise
    // readLine() repeats it on the terminal.
    const bool stderrOnScreen = ::isatty(STDERR_FILENO) == 1;
    writeAllTo(STDERR_FILENO, prompt);

    std::optional<QByteArray> answer;
    bool answerShown = false;
    if (terminal_.present()) {
        answer = terminal_.readLine(true, stderrOnScreen ? QByteArray() : prompt);
        answerShown = stderrOnScreen && answer;
    } else if (!terminalOnly && answers_.passwordFile != QLatin1String("-") &&
               answers_.backupPasswordFile != QLatin1String("-")) {
        answer = readLineFrom(STDIN_FILENO);
        // Typed input was echoed by its terminal; an answer from a pipe was not, and is written
        // out below.
        answerShown = answer && ::isatty(STDIN_FILENO) == 1;
    } else {
        writeAllTo(STDERR_FILENO, "No (no terminal to answer at)\n");
        return false;
    }
    // A signal and the end of input both come back as no answer. The signal is handled first, so
    // that the run unwinds as interrupted instead of going on as if the operator had said No.
    if (!answer && interrupt::requested()) {
        writeAllTo(STDERR_FILENO, "\n");
        interrupt::throwIfRequested();
    }
    if (!answerShown)
        writeAllTo(STDERR_FILENO, !answer             ? QByteArray("No (no answer)\n")
                                  : answer->isEmpty() ? QByteArray("No\n")
                                                      : *answer + '\n');
    return answer && isYes(*answer);
}

std::optional<Secret> TerminalPrompts::password(const QString& database, const QString& user) {
    if (!answers_.passwordFile.isEmpty())
        return passwordFromFile();
    if (!terminal_.present()) {
        say(QStringLiteral("No terminal to ask the password at: give --password-file FILE, or "
                           "--password-file - to read it from standard input."));
        return std::nullopt;
    }
    if (progress_)
        progress_->endLine();
    terminal_.write(QStringLiteral("Database Login\nDatabase: %1\nUser Name: %2\n")
                        .arg(database, user)
                        .toUtf8());
    std::optional<QByteArray> typed = terminal_.readLine(false, "Password: ");
    interrupt::throwIfRequested();
    // Only a missing line cancels here. An empty line is passed on as an empty password, unlike in
    // backupLogin().
    if (!typed)
        return std::nullopt;
    return Secret::take(*typed);
}

// Read once: a run that first checks an interrupted run's database connects twice.
std::optional<Secret> TerminalPrompts::passwordFromFile() {
    // The flag marks the attempt, not its success: after a failed read later calls give nothing
    // again, without taking another line from standard input. Callers get duplicates, so the kept
    // password stays available for the next connection.
    if (passwordRead_)
        return password_ ? std::optional<Secret>(password_->duplicate()) : std::nullopt;
    passwordRead_ = true;
    password_ = readPassword(answers_.passwordFile);
    if (!password_)
        return std::nullopt; // an empty file or no input: the login is cancelled
    return password_->duplicate();
}

std::optional<Secret> TerminalPrompts::readPassword(const QString& path) {
    std::optional<QByteArray> line;
    if (path == QLatin1String("-")) {
        line = readLineFrom(STDIN_FILENO);
        interrupt::throwIfRequested();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("The password file %1 cannot be read: %2")
                    .arg(path, file.errorString()));
            return std::nullopt;
        }
        // Reads the descriptor directly, which is sound because nothing was read through QFile's
        // own buffer before. Only the first line counts, without its "\n" or "\r\n".
        line = readLineFrom(file.handle());
    }
    if (!line)
        return std::nullopt;
    return Secret::take(*line);
}

std::optional<Prompts::BackupLogin> TerminalPrompts::backupLogin(const QString& database,
                                                                 const QString& suggestedUser) {
    if (!answers_.backupPasswordFile.isEmpty()) {
        // Not kept for reuse as the run's password is: each call reads its source anew. If both
        // passwords come from standard input and the run's was read first, this takes the line
        // after it, which works because readLineFrom() consumes nothing beyond its own line.
        std::optional<Secret> password = readPassword(answers_.backupPasswordFile);
        if (!password)
            return std::nullopt;
        return BackupLogin{answers_.backupUser, std::move(*password)};
    }
    if (!terminal_.present()) {
        say(QStringLiteral("No terminal to ask for a login that may back up the database: give "
                           "--backup-user NAME with --backup-password-file FILE "
                           "(--backup-password-file - reads it from standard input)."));
        return std::nullopt;
    }
    if (progress_)
        progress_->endLine();
    terminal_.write(QStringLiteral("Backup Login\nFirebird lets only SYSDBA or the database's "
                                   "owner back up this database; an empty password cancels.\n"
                                   "Database: %1\n")
                        .arg(database)
                        .toUtf8());
    // A user given on the command line is shown, not asked. Otherwise Enter alone, or only blanks,
    // takes the name in brackets: at "User Name [SYSDBA]: " it gives SYSDBA.
    QString user = answers_.backupUser;
    if (user.isEmpty()) {
        const std::optional<QByteArray> typed = terminal_.readLine(
            true, QStringLiteral("User Name [%1]: ").arg(suggestedUser).toUtf8());
        interrupt::throwIfRequested();
        if (!typed)
            return std::nullopt;
        user = QString::fromUtf8(typed->trimmed());
        if (user.isEmpty())
            user = suggestedUser;
    } else {
        terminal_.write(QStringLiteral("User Name: %1\n").arg(user).toUtf8());
    }
    std::optional<QByteArray> typed = terminal_.readLine(false, "Password: ");
    interrupt::throwIfRequested();
    if (!typed || typed->isEmpty())
        return std::nullopt;
    return BackupLogin{user, Secret::take(*typed)};
}

// A terminal has no dialog to pick with, so the caller always gets the same empty result, as from
// pickFile().
std::optional<QString> TerminalPrompts::pickFolder(const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> TerminalPrompts::pickFile(const QString&, const QString&) {
    return std::nullopt;
}
