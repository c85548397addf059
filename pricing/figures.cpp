#include "pricing/figures.h"

#include "common/failure.h"
#include "pricing/money.h"

#include <cmath>
#include <limits>

namespace pricing {

namespace {

const QString kNearest = QStringLiteral("N");

// Every figure is worked out in extended precision and kept as a double; one that a double
// cannot hold must not reach a statement as INF.
double stored(long double value) {
    if (!(std::fabs(value) <= std::numeric_limits<double>::max()))
        throw Failure(kInvalidFloatingPointOperation);
    return static_cast<double>(value);
}

// The old tax taken out of a price, brought to the price step.
double netOf(double price, double oldFactor, MoneyCount step) {
    const long double net = static_cast<long double>(price) / oldFactor;
    return RoundToValue(kNearest, toMoney(net), step);
}

double grossOf(double net, double newFactor) {
    return stored(static_cast<long double>(net) * newFactor);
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

RunFactors computeFactors(std::int32_t oldRate, std::int32_t newRate) {
    // (100 + rate) / 100 is one rounding of an exact quotient in extended precision; no such
    // quotient lies close enough to a halfway point between doubles to be rounded twice
    // wrongly, so the stored double is the one nearest to the true factor. In double
    // arithmetic 1 + 0.14 would come out one unit in the last place above 1.14.
    const auto factor = [](std::int32_t rate) {
        return static_cast<double>((100.0L + rate) / 100.0L);
    };
    return {factor(oldRate), factor(newRate), static_cast<double>(newRate / 100.0L)};
}

PriceRowFigures priceRowFigures(const PriceRowInput& row, const RunFactors& factors,
                                double priceStep) {
    const MoneyCount step = toMoney(priceStep);
    PriceRowFigures figures;
    figures.net = netOf(row.price, factors.oldFactor, step);
    figures.gross = grossOf(figures.net, factors.newFactor);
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
    const MoneyCount step = toMoney(priceStep);
    ItemFigures figures;
    figures.net = netOf(item.price, factors.oldFactor, step);
    for (std::size_t k = 0; k < item.subPrices.size(); ++k) {
        if (item.subPrices[k] > 0)
            figures.subNets[k] = netOf(item.subPrices[k], factors.oldFactor, step);
    }
    figures.gross = grossOf(figures.net, factors.newFactor);
    for (std::size_t k = 0; k < figures.subNets.size(); ++k) {
        if (figures.subNets[k] > 0)
            figures.subGross[k] = grossOf(figures.subNets[k], factors.newFactor);
    }
    figures.profit = stored(static_cast<long double>(figures.net) - item.cost);
    const MarkUpDown marks = markUpAndDown(figures.net, item.cost, figures.profit);
    figures.markUp = marks.markUp;
    figures.markDown = marks.markDown;
    figures.taxAmount = static_cast<long double>(figures.gross) - figures.net;
    return figures;
}

} // namespace pricing
