/*
 * Plays the operator for a run: each prompt is noted in shown_ and answered from the front of a
 * queue the test filled beforehand. Prompts with a callback run it after noting the prompt and
 * before taking the answer, so the callback can look at the run or still add an answer. A question
 * that finds its queue empty is declined and leaves unscripted_ set, which the test has to check
 * through unscriptedQuestion(). messages() and headlines() are drawn from the same shown_, so
 * clear() empties them too.
 */
#include "tests/common/scriptedprompts.h"

namespace {
// Where T is itself an optional, an empty result means nothing was scripted, while a result
// holding an empty optional is a scripted cancel. The callers' value_or turns both into cancelled,
// so the flag alone tells them apart.
template <typename T> std::optional<T> takeFront(std::deque<T>& answers, bool& unscripted) {
    if (answers.empty()) {
        unscripted = true;
        return std::nullopt;
    }
    T answer = answers.front();
    answers.pop_front();
    return answer;
}
} // namespace

void ScriptedPrompts::info(const QString& text) {
    shown_.append({QStringLiteral("info"), text, {}});
    if (onInfo)
        onInfo(text);
}

bool ScriptedPrompts::confirm(const QString& text) {
    shown_.append({QStringLiteral("confirm"), text, {}});
    return takeFront(confirms_, unscripted_).value_or(false);
}

bool ScriptedPrompts::ask(const QString& text) {
    shown_.append({QStringLiteral("ask"), text, {}});
    if (onAsk)
        onAsk(text);
    return takeFront(asks_, unscripted_).value_or(false);
}

bool ScriptedPrompts::review(const ChangeSet& changes, const std::function<void()>& savePriceList) {
    shown_.append({QStringLiteral("review"), {}, {}});
    // Held only while onReview runs, which makes pressPriceList() do nothing at any other time.
    savePriceList_ = savePriceList;
    if (onReview)
        onReview(changes);
    savePriceList_ = nullptr;
    return takeFront(reviews_, unscripted_).value_or(false);
}

void ScriptedPrompts::error(const QString& text) {
    shown_.append({QStringLiteral("error"), text, {}});
}

std::optional<Secret> ScriptedPrompts::password(const QString& database, const QString& user) {
    shown_.append({QStringLiteral("password"), database, user});
    std::optional<QString> answer = takeFront(passwords_, unscripted_).value_or(std::nullopt);
    if (!answer)
        return std::nullopt;
    // A copy of its own: the test may still hold the text it scripted.
    QString typed(answer->constData(), answer->size());
    return Secret::take(typed);
}

std::optional<Prompts::BackupLogin> ScriptedPrompts::backupLogin(const QString& database,
                                                                 const QString& suggestedUser) {
    shown_.append({QStringLiteral("backupLogin"), database, suggestedUser});
    std::optional<std::pair<QString, QString>> answer =
        takeFront(backupLogins_, unscripted_).value_or(std::nullopt);
    if (!answer)
        return std::nullopt;
    // Built from the characters because a plain QString copy would share its buffer with the
    // scripted pair that Secret::take is kept away from.
    QString typed(answer->second.constData(), answer->second.size());
    return BackupLogin{answer->first, Secret::take(typed)};
}

std::optional<QString> ScriptedPrompts::pickFolder(const QString& caption,
                                                   const QString& startFolder) {
    shown_.append({QStringLiteral("pickFolder"), caption, startFolder});
    return takeFront(folders_, unscripted_).value_or(std::nullopt);
}

std::optional<QString> ScriptedPrompts::pickFile(const QString& initialDir, const QString& filter) {
    shown_.append({QStringLiteral("pickFile"), initialDir, filter});
    return takeFront(files_, unscripted_).value_or(std::nullopt);
}

std::optional<QString> ScriptedPrompts::pickReport(const QString& folder,
                                                   const QList<ReportChoice>& reports) {
    // Indexed by the value of the report's group, so the words must keep the order of that enum,
    // and a new group needs its word here.
    static const char* const groups[] = {"saved", "undo", "dry run"};
    QStringList lines;
    for (const ReportChoice& report : reports)
        lines << QStringLiteral("%1: %2").arg(QLatin1String(groups[static_cast<int>(report.group)]),
                                              report.text);
    shown_.append({QStringLiteral("pickReport"), folder, lines.join(QLatin1Char('\n'))});
    // Takes from the same queue as pickFile, so answers for the two must be scripted in the order
    // the prompts come.
    return takeFront(files_, unscripted_).value_or(std::nullopt);
}

Prompts::EndChoice ScriptedPrompts::completed(const Completion& completion) {
    lastCompletion_ = completion;
    info(completion.text);
    // Unlike the other questions, an end message without a scripted answer is not marked as
    // unscripted; it is closed with OK.
    if (ends_.empty())
        return EndChoice::Ok;
    const EndChoice choice = ends_.front();
    ends_.pop_front();
    return choice;
}

std::optional<QString> ScriptedPrompts::pickSaveFile(const QString& caption,
                                                     const QString& suggestedPath, const QString&) {
    shown_.append({QStringLiteral("pickSaveFile"), caption, suggestedPath});
    return takeFront(saveFiles_, unscripted_).value_or(std::nullopt);
}

std::optional<Prompts::PriceListChoice>
ScriptedPrompts::pickPriceList(const QString& suggestedPath, const PriceListOptions& suggested,
                               const QByteArrayList& levels) {
    offeredLevels_ = levels;
    std::optional<PriceListChoice> choice =
        Prompts::pickPriceList(suggestedPath, suggested, levels);
    // A cancelled dialog uses up no options: they wait for the next price list or label file, as
    // both take from listOptions_.
    if (choice && !listOptions_.empty()) {
        choice->options = listOptions_.front();
        listOptions_.pop_front();
    }
    return choice;
}

std::optional<Prompts::PriceListChoice>
ScriptedPrompts::pickLabelFile(const QString& suggestedPath, const PriceListOptions& suggested,
                               const QByteArrayList& levels) {
    offeredLevels_ = levels;
    std::optional<PriceListChoice> choice =
        Prompts::pickLabelFile(suggestedPath, suggested, levels);
    if (choice && !listOptions_.empty()) {
        choice->options = listOptions_.front();
        listOptions_.pop_front();
    }
    return choice;
}

bool ScriptedPrompts::openPath(const QString& path) {
    shown_.append({QStringLiteral("open"), path, {}});
    return programOpens_;
}

QStringList ScriptedPrompts::messages() const {
    QStringList result;
    for (const Shown& s : shown_)
        if (s.kind == QLatin1String("info") || s.kind == QLatin1String("error"))
            result << s.kind + QStringLiteral(": ") + s.text;
    return result;
}

QStringList ScriptedPrompts::headlines() const {
    QStringList result = messages();
    for (QString& message : result)
        message = message.section(QLatin1Char('\n'), 0, 0);
    return result;
}
