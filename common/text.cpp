/*
 * Small helpers that return a new text and leave their argument unchanged.
 */
#include "common/text.h"

QString trimmedText(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString programTitle(const QString& executableFileName) {
    QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString errorBoxText(const QString& message) {
    // "." is code 46, so a message ending in a letter or "?" (63) gets a full stop, while one
    // ending in "!" (33) stays.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
