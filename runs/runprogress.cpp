/*
 * Holds the wording of a run's phases and fills in their counts: phaseText turns a template such
 * as repricing() into the line to show for a position.
 */
#include "runs/runprogress.h"

#include "changes/reviewtext.h"

#include <algorithm>

RunProgress::~RunProgress() = default;

QString phaseText(const QString& text, int position, int maximum) {
    // QString::arg warns about arguments that have no place in the text, so a phase that counts
    // nothing is returned as it is.
    if (!text.contains(QLatin1String("%1")))
        return text;
    // Clamped before the cast, since -1 turned into an unsigned 64-bit number would become a count
    // of about 18 quintillion.
    return text.arg(countText(std::uint64_t(std::max(position, 0))),
                    countText(std::uint64_t(std::max(maximum, 0))));
}

namespace phases {

QString backup() {
    return QStringLiteral("Backing up the database\u2026");
}

QString checking() {
    return QStringLiteral("Checking\u2026");
}

QString taxRates() {
    return QStringLiteral("Updating tax rates\u2026");
}

QString repricing() {
    return QStringLiteral("Repricing %1 of %2 rows\u2026");
}

QString labels() {
    return QStringLiteral("Writing the labels\u2026");
}

QString report() {
    return QStringLiteral("Writing the report\u2026");
}

QString checkingReport() {
    return QStringLiteral("Checking the report\u2026");
}

QString puttingBack() {
    return QStringLiteral("Putting back %1 of %2 rows\u2026");
}

QString puttingBackRest() {
    return QStringLiteral("Putting back the rest, %1 of %2 rows\u2026");
}

} // namespace phases
