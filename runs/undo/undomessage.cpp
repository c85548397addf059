/*
 * Builds the closing text of an undo from its change set: a line for each step with recorded rows,
 * then the labels, the rows left alone and the report's path, each only when there is something to
 * tell.
 */
#include "runs/undo/undomessage.h"

#include "changes/changeset.h"
#include "changes/reviewtext.h"

#include <QStringList>

#include <algorithm>

QString undoCompletedMessage(const ChangeSet& changes, const QString& reportPath,
                             std::uint64_t leftWith) {
    QStringList lines{QStringLiteral("Undo Completed"), QString()};
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        if (changes.count(step).recorded > 0)
            lines << QStringLiteral("%1: %2 put back")
                         .arg(stepName(step), rowsText(changes.count(step).recorded));
    }
    if (changes.header.labelsWritten)
        lines << QStringLiteral("Front POS labels put back: %1, %2")
                     .arg(QString::fromUtf8(changes.header.labelsAfter[0]),
                          QString::fromUtf8(changes.header.labelsAfter[1]));
    const std::uint64_t skipped = changes.skippedSize();
    if (skipped > 0) {
        // The skipped rows include those counted in leftWith, so leftWith must not exceed skipped
        // or the unsigned subtraction wraps. With 23 skipped and a leftWith of 5, this line tells
        // 18 and the next one 5; the list then shows 20 rows and closes with the remaining 3.
        lines << QStringLiteral("Left alone, changed since the run: %1")
                     .arg(rowsText(skipped - leftWith));
        if (leftWith > 0)
            lines << QStringLiteral("Left alone with them, as rows of the same items: %1")
                         .arg(rowsText(leftWith));
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(skipped, 20); ++i) {
            const auto [row, why] = changes.skipped(i);
            lines << QStringLiteral("  %1: %2").arg(shownKey(row), why);
        }
        if (skipped > 20)
            lines << QStringLiteral("  ... and %1").arg(moreRowsText(skipped - 20));
    }
    if (!reportPath.isEmpty())
        lines << QStringLiteral("Report: %1").arg(reportPath);
    return lines.join(QLatin1Char('\n'));
}
