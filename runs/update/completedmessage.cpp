/*
 * Builds the closing text of an update from the change set and the report's path. The header's
 * flags pick the parts: the tax steps and front POS labels when the rate was updated, the price
 * rules and counts when prices were, and the report when its path is not empty. The lines are
 * gathered in a list and joined at the end, so a part left out leaves no gap.
 */
#include "runs/update/completedmessage.h"

#include "changes/changeset.h"
#include "changes/reviewtext.h"
#include "generations/generation.h"
#include "pricing/pricerules.h"

#include <QStringList>

namespace {

// Only a run that leaves today's rules says which it followed.
bool todaysPrices(const pricing::PriceRules& rules) {
    return rules == pricing::PriceRules();
}

} // namespace

QString completedMessage(const ChangeSet& changes, const QString& reportPath) {
    const ChangeHeader& h = changes.header;
    // UpdateRun::completed looks for this exact title to reword it for a dry run, so both must
    // change together.
    QStringList lines{QStringLiteral("Update Completed"), QString()};
    if (h.updateTaxRate) {
        for (ChangeStep step : {ChangeStep::TaxMaster, ChangeStep::TaxGroup,
                                ChangeStep::TaxInclusive, ChangeStep::TaxAmount}) {
            // A tax group or tax inclusive line with zero counts is dropped only when the
            // generation is found and keeps no tax groups; with an unknown title it stays, showing
            // zeros.
            if (step == ChangeStep::TaxGroup || step == ChangeStep::TaxInclusive) {
                const Generation* generation = generationTitled(h.generation);
                if (changes.count(step).affected == 0 && changes.count(step).recorded == 0 &&
                    generation && !generation->keepsTaxGroups)
                    continue;
            }
            lines << QStringLiteral("%1: %2 updated, %3 changed")
                         .arg(stepName(step), rowsText(changes.count(step).affected))
                         .arg(countText(changes.count(step).recorded));
        }
        lines << QStringLiteral("Front POS labels: %1 → %2, %3 → %4")
                     .arg(QString::fromUtf8(h.labelsBefore[0]), QString::fromUtf8(h.labelsAfter[0]),
                          QString::fromUtf8(h.labelsBefore[1]),
                          QString::fromUtf8(h.labelsAfter[1]));
    }
    if (h.updatePrices) {
        if (!todaysPrices(h.prices))
            lines << QStringLiteral("Price rules: %1").arg(pricing::describeRules(h.prices));
        const PriceCount prices = changes.prices();
        lines << QStringLiteral("Prices: %1 recomputed; %2 went up, %3 went down, %4 stayed")
                     .arg(rowsText(changes.count(ChangeStep::Prices).affected))
                     .arg(countText(prices.up), countText(prices.down), countText(prices.same));
    }
    if (!reportPath.isEmpty())
        lines << QStringLiteral("Report: %1").arg(reportPath);
    return lines.join(QLatin1Char('\n'));
}
