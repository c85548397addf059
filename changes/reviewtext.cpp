/*
 * Turns a change set into the text an operator reads before applying it. reviewText puts the
 * blocks together from top to bottom; the labels and the price check come back as empty strings
 * when there is nothing to say, and are then left out with no blank line. The step counts pass
 * through a filter that hides steps the run neither did nor was asked to do. The small formatters
 * for bytes, counts and keys keep no state and are shared by the blocks.
 */
#include "changes/reviewtext.h"

#include "changes/changeset.h"
#include "changes/pricecheck.h"
#include "frontpos/taxlabels.h"
#include "generations/generation.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");
// An undo may leave many rows alone; the report lists all of them.
constexpr std::uint64_t kSkippedShown = 20;

// A step is listed when it changed something, or when the options asked for it and the
// generation has it (Varnel 7 keeps no tax groups and sets no tax-inclusive flags).
bool listed(const ChangeSet& changes, ChangeStep step) {
    // Either number is enough: a step with recorded rows is listed even when its affected count is
    // 0.
    const StepCount count = changes.count(step);
    if (count.affected > 0 || count.recorded > 0)
        return true;
    const ChangeHeader& header = changes.header;
    // Prices have an option of their own; the other steps all hang on updateTaxRate.
    if (step == ChangeStep::Prices)
        return header.updatePrices;
    const Generation* generation = generationTitled(header.generation);
    // An unknown generation gives a null pointer here, and its tax steps are then listed whenever
    // the tax rate was to be updated.
    if (generation && !generation->keepsTaxGroups &&
        (step == ChangeStep::TaxGroup || step == ChangeStep::TaxInclusive))
        return false;
    return header.updateTaxRate;
}

QString countLine(const ChangeSet& changes, ChangeStep step) {
    const QString affected = countText(changes.count(step).affected);
    // There is no default case, so a compiler that warns about switches can point here when a step
    // is added. A value outside the enum ends in the empty string below.
    switch (step) {
    case ChangeStep::TaxMaster:
        return QStringLiteral("Tax master rows: %1").arg(affected);
    case ChangeStep::TaxGroup:
        return QStringLiteral("Tax group rows: %1").arg(affected);
    case ChangeStep::TaxInclusive:
        return QStringLiteral("Tax-inclusive flags: %1").arg(affected);
    case ChangeStep::TaxAmount:
        return QStringLiteral("Tax-exclusive tax amounts: %1").arg(affected);
    case ChangeStep::Prices: {
        const PriceCount prices = changes.prices();
        return QStringLiteral("Repriced rows: %1 (price up: %2, down: %3, unchanged: %4)")
            .arg(affected, countText(prices.up), countText(prices.down), countText(prices.same));
    }
    }
    return {};
}

} // namespace

QString shownKey(const RowChange& row) {
    QStringList parts;
    // Each key part is a column name and its value; the values alone are shown, joined by slashes
    // in key order.
    for (const auto& key : row.key)
        parts << shownBytes(key.second);
    return QString::fromUtf8(row.table) + QLatin1Char(' ') + parts.join(QLatin1Char('/'));
}

QString shownBytes(const QByteArray& bytes) {
    // One bad sequence sends the whole text to Latin-1, not just the byte at fault. The bytes 43
    // 61 66 E9 end in an unfinished UTF-8 sequence and so read as "Café".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QString countText(std::uint64_t count) {
    QLocale locale = QLocale::system();
    // The C locale groups no digits, so US English stands in for it and 1234567 reads 1,234,567.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Clears an option to omit the group separator, which would print the digits in one run.
    locale.setNumberOptions({});
    return locale.toString(qulonglong(count));
}

QString rowsText(std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(countText(count));
}

QString moreRowsText(std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 more row")
                      : QStringLiteral("%1 more rows").arg(countText(count));
}

QString reviewReportLine() {
    return QStringLiteral("A report will be written when you apply.");
}

QString reviewHeading(const ChangeHeader& header) {
    // All three values go in through one arg call, so a percent sign and digit inside one of them
    // is not taken for a placeholder.
    const QString what =
        QStringLiteral("%1, tax code %2 (%3)")
            .arg(header.generation, shownBytes(header.taxCode), shownBytes(header.taxColumn));
    // An undo's header describes the change the undo itself makes: an oldRate of 8.1 and a newRate
    // of 6 read "8.1 % back to 6 %".
    if (header.kind == QLatin1String("undo")) {
        // An empty path gives an empty file name, and the heading then speaks of "a run".
        const QString undone = QFileInfo(header.undoneReport).fileName();
        return (undone.isEmpty() ? QStringLiteral("Undo of a run")
                                 : QStringLiteral("Undo of the run in %1").arg(undone)) +
               QLatin1Char('\n') + what +
               QStringLiteral(": %1 % back to %2 %")
                   .arg(header.oldRate.shown(), header.newRate.shown());
    }
    QString heading =
        what + QStringLiteral(": %1 % to %2 %").arg(header.oldRate.shown(), header.newRate.shown());
    // Prices worked out otherwise than today (net price to 0.05, to the nearest) say how.
    if (header.updatePrices && header.prices != pricing::PriceRules())
        heading += QStringLiteral("\nPrices: %1").arg(pricing::describeRules(header.prices));
    return heading;
}

QString reviewCounts(const ChangeSet& changes) {
    QStringList lines;
    // The lines come in the order of the ChangeStep values, which have to run from 0 without gaps
    // for this cast.
    for (int i = 0; i < kChangeStepCount; ++i) {
        const auto step = static_cast<ChangeStep>(i);
        if (listed(changes, step))
            lines << countLine(changes, step);
    }
    // Reached when no step changed anything and none was asked for.
    if (lines.isEmpty())
        lines << QStringLiteral("Nothing was changed.");
    const ChangeHeader& header = changes.header;
    // Set when the status text was not rewritten; it holds the text that was found.
    if (header.statusLeft)
        lines << QStringLiteral("The status text of %1 was left as it is (\"%2\"): it does not "
                                "hold the old rate, %3, at position 7, where the rate goes.")
                     .arg(shownBytes(header.taxCode), shownBytes(*header.statusLeft).trimmed(),
                          header.oldRate.shown());
    return lines.join(QLatin1Char('\n'));
}

QString reviewLabels(const ChangeHeader& header) {
    if (!header.labelsWritten && !header.updateTaxRate)
        return {};
    const QString file = header.frontPosFile.isEmpty() ? QStringLiteral("varnelpos.ini")
                                                       : QFileInfo(header.frontPosFile).fileName();
    QStringList lines{QStringLiteral("Front POS labels (%1):").arg(file)};
    // The keys and both label arrays share one index, so entry 0 of each must belong to the same
    // label.
    for (int i = 0; i < 2; ++i) {
        const QString before = shownBytes(header.labelsBefore[i]);
        const QString after = shownBytes(header.labelsAfter[i]);
        // Tax labels often hold percent signs. Passing key and text in a single arg call keeps a
        // "%1" within a label from being replaced.
        lines << QStringLiteral("%1: %2").arg(
            QLatin1String(kTaxLabelKeys[static_cast<std::size_t>(i)]),
            before == after ? before + QStringLiteral(" (unchanged)") : before + kArrow + after);
    }
    return lines.join(QLatin1Char('\n'));
}

QString reviewText(const ChangeSet& changes) {
    const ChangeHeader& header = changes.header;
    QStringList lines{reviewHeading(header), reviewCounts(changes)};
    if (const QString labels = reviewLabels(header); !labels.isEmpty())
        lines << labels;
    if (const QString check = checkText(checkPrices(changes), header); !check.isEmpty())
        lines << check;
    // A count of 0 is false and skips the whole block.
    if (const std::uint64_t skipped = changes.skippedSize()) {
        lines
            << QStringLiteral("Rows changed since the run, left alone: %1").arg(countText(skipped));
        // With 35 skipped rows this prints 20 and the closing line below; with exactly 20 it
        // prints them all and no closing line.
        for (std::uint64_t i = 0; i < std::min(skipped, kSkippedShown); ++i) {
            const auto [row, why] = changes.skipped(i);
            lines << QStringLiteral("  %1: %2").arg(shownKey(row), why);
        }
        if (skipped > kSkippedShown)
            lines << QStringLiteral("  ... (all of them are in the report)");
    }
    // With no report path there is no promise of a report.
    if (!header.reportPath.isEmpty())
        lines << reviewReportLine();
    return lines.join(QLatin1Char('\n'));
}
