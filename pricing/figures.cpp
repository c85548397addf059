#include "pricing/figures.h"

#include "common/failure.h"
#include "pricing/money.h"

#include <cmath>
#include <limits>

namespace pricing {

namespace {

// Every figure is worked out in extended precision and kept as a double; one that a double
// cannot hold must not reach a statement as INF.
double stored(long double value) {
    if (!(std::fabs(value) <= std::numeric_limits<double>::max()))
        throw Failure(kInvalidFloatingPointOperation);
    return static_cast<double>(value);
}

// The old tax taken out of a price, brought to the price step.
double netOf(double price, double oldFactor, const PriceRules& rules) {
    const long double net = static_cast<long double>(price) / oldFactor;
    return roundToStep(toMoney(net), rules.step, rules.rounding);
}

double grossOf(double net, double newFactor) {
    return stored(static_cast<long double>(net) * newFactor);
}

// The new shelf price straight from the old one, brought to the price step: the old tax out
// and the new one in, both in extended precision, before any rounding.
double shelfOf(double price, const RunFactors& factors, const PriceRules& rules) {
    const long double shelf =
        static_cast<long double>(price) / factors.oldFactor * factors.newFactor;
    if (rules.ending)
        return roundToEnding(toMoney(shelf), *rules.ending, rules.step, rules.rounding);
    return roundToStep(toMoney(shelf), rules.step, rules.rounding);
}

// The net inside a shelf price at the new rate, to four decimals.
double netInside(double shelf, double newFactor) {
    return moneyToDouble(toMoney(static_cast<long double>(shelf) / newFactor));
}

struct NetAndGross {
    double net;
    double gross;
};

NetAndGross priceOf(double price, const RunFactors& factors, const PriceRules& rules) {
    switch (rules.mode) {
    case PriceMode::Shelf: {
        const double gross = shelfOf(price, factors, rules);
        return {netInside(gross, factors.newFactor), gross};
    }
    case PriceMode::Keep:
        return {netInside(price, factors.newFactor), price};
    case PriceMode::Net:
        break;
    }
    const double net = netOf(price, factors.oldFactor, rules);
    return {net, grossOf(net, factors.newFactor)};
}

PriceRules todaysRules(double priceStep) {
    PriceRules rules;
    rules.step = toMoney(priceStep);
    return rules;
}

struct MarkUpDown {
    double markUp;
    double markDown;
};

// The quotient first, then the hundredfold, as the back office computes them.
MarkUpDown markUpAndDown(double net, double cost, double profit) {
    if (cost == 0)
        return {100.0, 0.0};
    const double markUp = stored(static_cast<long double>(profit) / cost * 100);
    if (cost > net)
        return {markUp, 0.0};
    if (net == 0)
        throw Failure(kFloatingPointDivisionByZero);
    return {markUp, stored(static_cast<long double>(profit) / net * 100)};
}

struct Discount {
    double amount = 0;
    double percentage = 0;
};

Discount discountOf(double net, double discountPrice) {
    Discount discount;
    if (discountPrice > 0) {
        discount.amount = stored(static_cast<long double>(net) - discountPrice);
        if (net > 0)
            discount.percentage = stored(static_cast<long double>(discount.amount) / net * 100);
    }
    return discount;
}

} // namespace

std::int32_t convertRate(const QString& trimmedText) {
    const Failure notAnInteger(QLatin1Char('\'') + trimmedText +
                               QLatin1String("' is not a valid integer value"));
    if (trimmedText.isEmpty())
        throw notAnInteger;
    std::int64_t rate = 0;
    for (const QChar c : trimmedText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw notAnInteger;
        rate = rate * 10 + (c.unicode() - '0');
        if (rate > std::numeric_limits<std::int32_t>::max())
            throw notAnInteger;
    }
    return static_cast<std::int32_t>(rate);
}

RunFactors computeFactors(Rate oldRate, Rate newRate) {
    // The factors are exact decimals (1.081 for 8.1 %), read with one correct rounding.
    // In double arithmetic 1 + 0.14 would come out one unit in the last place above 1.14.
    constexpr std::int64_t kOne = 10000; // 100 % in hundredths of a percent
    const auto factor = [](Rate rate) { return nearestDouble(kOne + rate.hundredths(), 4); };
    return {factor(oldRate), factor(newRate), nearestDouble(newRate.hundredths(), 4)};
}

PriceRowFigures priceRowFigures(const PriceRowInput& row, const RunFactors& factors,
                                double priceStep) {
    return priceRowFigures(row, factors, todaysRules(priceStep));
}

PriceRowFigures priceRowFigures(const PriceRowInput& row, const RunFactors& factors,
                                const PriceRules& rules) {
    PriceRowFigures figures;
    const NetAndGross price = priceOf(row.price, factors, rules);
    figures.net = price.net;
    figures.gross = price.gross;
    figures.profit = stored(static_cast<long double>(figures.net) - row.cost);
    const MarkUpDown marks = markUpAndDown(figures.net, row.cost, figures.profit);
    figures.markUp = marks.markUp;
    figures.markDown = marks.markDown;
    const Discount first = discountOf(figures.net, row.discPrice1);
    figures.discAmt1 = first.amount;
    figures.discPerc1 = first.percentage;
    const Discount second = discountOf(figures.net, row.discPrice2);
    figures.discAmt2 = second.amount;
    figures.discPerc2 = second.percentage;
    figures.taxAmount = static_cast<long double>(figures.gross) - figures.net;
    return figures;
}

ItemFigures itemFigures(const ItemInput& item, const RunFactors& factors, double priceStep) {
    return itemFigures(item, factors, todaysRules(priceStep));
}

ItemFigures itemFigures(const ItemInput& item, const RunFactors& factors, const PriceRules& rules) {
    ItemFigures figures;
    const NetAndGross price = priceOf(item.price, factors, rules);
    figures.net = price.net;
    figures.gross = price.gross;
    for (std::size_t k = 0; k < item.subPrices.size(); ++k) {
        const double subPrice = item.subPrices[k];
        switch (rules.mode) {
        case PriceMode::Keep:
            figures.subGross[k] = subPrice;
            break;
        case PriceMode::Shelf:
            if (subPrice > 0) {
                figures.subGross[k] = shelfOf(subPrice, factors, rules);
                figures.subNets[k] = netInside(figures.subGross[k], factors.newFactor);
            }
            break;
        case PriceMode::Net:
            if (subPrice > 0)
                figures.subNets[k] = netOf(subPrice, factors.oldFactor, rules);
            if (figures.subNets[k] > 0)
                figures.subGross[k] = grossOf(figures.subNets[k], factors.newFactor);
            break;
        }
    }
    figures.profit = stored(static_cast<long double>(figures.net) - item.cost);
    const MarkUpDown marks = markUpAndDown(figures.net, item.cost, figures.profit);
    figures.markUp = marks.markUp;
    figures.markDown = marks.markDown;
    figures.taxAmount = static_cast<long double>(figures.gross) - figures.net;
    return figures;
}

} // namespace pricing
