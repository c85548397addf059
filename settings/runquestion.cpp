/*
 * Builds the confirmation text from the settings as typed: helpers word the lines that depend on
 * the options, and runQuestion puts them in order and joins them with line breaks. No setting is
 * refused or changed here; what cannot be read is left out or shown as it stands.
 */
#include "settings/runquestion.h"

#include "common/files.h"
#include "common/text.h"
#include "pricing/pricerules.h"

#include <QStringList>

namespace {

// The price rule in words when the run recomputes prices otherwise than by default (the net
// price to 0.05, to the nearest); empty for the default or for rules the checks will refuse.
QString ruleLine(const WindowSettings& settings) {
    const auto mode = pricing::modeFromKey(settings.priceMode);
    const auto step = pricing::stepFromText(settings.priceStep);
    const auto rounding = pricing::roundingFromKey(settings.rounding);
    std::optional<pricing::MoneyCount> ending;
    // All four texts must be readable before the rules are built, since mode, step and rounding
    // are dereferenced below.
    if (!mode || !step || !rounding || !pricing::readEnding(settings.priceEnding, &ending))
        return {};
    const pricing::PriceRules rules{*mode, *step, *rounding, ending};
    // Compares the parsed rules rather than the texts.
    if (rules == pricing::PriceRules())
        return {};
    return QStringLiteral("Prices: %1").arg(pricing::describeRules(rules));
}

// The choice between active and all items shows only when prices are updated; with the tax rate
// alone itemCheck has no effect on the line.
QString updatesLine(const WindowSettings& settings) {
    const QString prices = settings.itemCheck
                               ? QStringLiteral("the selling prices of active items only")
                               : QStringLiteral("the selling prices of all items");
    if (settings.taxCheck && settings.priceCheck)
        return QStringLiteral("Updates: the tax rate and ") + prices;
    if (settings.taxCheck)
        return QStringLiteral("Updates: the tax rate only (selling prices unchanged)");
    if (settings.priceCheck)
        return QStringLiteral("Updates: ") + prices + QStringLiteral(" (tax rate unchanged)");
    return QStringLiteral("Updates: nothing (neither the tax rate nor the prices is checked)");
}

// Only "Update Tax Rate" rewrites the labels; the file is named as the run will find it.
QString labelsLine(const WindowSettings& settings) {
    if (!settings.taxCheck)
        return QStringLiteral("Front POS labels: unchanged");
    // When no labels file is found, the line still names the path where one would be expected, in
    // the folder as typed.
    QString file = findFrontPosFile(settings.frontPos);
    if (file.isEmpty())
        file = joinPath(settings.frontPos, QStringLiteral("varnelpos.ini"));
    return QStringLiteral("Front POS labels: %1").arg(file);
}

} // namespace

QString runQuestion(const QString& generationTitle, const WindowSettings& settings) {
    QString column = taxColumnOf(settings.taxIndex);
    if (column.isEmpty())
        column = QStringLiteral("none chosen");
    // The values go into each line through one arg call, which fills all places in a single pass,
    // so a "%1" typed in the tax code or path is shown as it is and not replaced.
    QStringList lines{
        QStringLiteral("Are you sure you want to proceed the update ?"),
        QString(),
        QStringLiteral("%1, database: %2").arg(generationTitle, settings.dbPath),
        QStringLiteral("Tax code %1, column %2: %3 % \u2192 %4 %")
            .arg(trimmedText(settings.taxCode), column, trimmedText(settings.oldRate),
                 trimmedText(settings.newRate)),
        updatesLine(settings),
    };
    // The rule follows the "Updates" line, and is left out when prices stay unchanged.
    if (settings.priceCheck)
        if (const QString rule = ruleLine(settings); !rule.isEmpty())
            lines << rule;
    lines << (settings.backup ? QStringLiteral("Backup before the update: on")
                              : QStringLiteral("Backup before the update: off"))
          << labelsLine(settings);
    return lines.join(QLatin1Char('\n'));
}
