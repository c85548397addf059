#include "settings/runquestion.h"

#include "pricing/pricerules.h"

QString runQuestion(bool recomputesPrices, const WindowSettings& settings) {
    const QString question = QStringLiteral("Are you sure you want to proceed the update ?");
    const auto mode = pricing::modeFromKey(settings.priceMode);
    const auto step = pricing::stepFromText(settings.priceStep);
    const auto rounding = pricing::roundingFromKey(settings.rounding);
    std::optional<pricing::MoneyCount> ending;
    if (!recomputesPrices || !mode || !step || !rounding ||
        !pricing::readEnding(settings.priceEnding, &ending))
        return question;
    const pricing::PriceRules rules{*mode, *step, *rounding, ending};
    if (rules == pricing::PriceRules())
        return question;
    return question + QStringLiteral("\nPrices: %1").arg(pricing::describeRules(rules));
}
