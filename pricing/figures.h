#pragma once

#include "pricing/pricerules.h"
#include "pricing/rate.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pricing {

// A rate typed as digits (already trimmed) as a signed 32-bit integer; leading zeros are
// allowed ("06" is 6). Fails with "'%s' is not a valid integer value" above 2147483647.
std::int32_t convertRate(const QString& trimmedText);

// The run constants, each the double nearest to the exact decimal: (100 + rate) / 100 for the
// old and the new factor, newRate / 100 for the tax fraction (1.081 and 0.081 for 8.1 %).
struct RunFactors {
    double oldFactor;
    double newFactor;
    double taxFraction;
};
RunFactors computeFactors(Rate oldRate, Rate newRate);

// One selected Varnel 7 price row: price, the two discount prices and the unit cost
// (a null reads as 0).
struct PriceRowInput {
    double price = 0;
    double discPrice1 = 0;
    double discPrice2 = 0;
    double cost = 0;
};

struct PriceRowFigures {
    double net = 0;            // N
    double gross = 0;          // G
    double profit = 0;         // R
    double markUp = 0;         // U
    double markDown = 0;       // W
    double discAmt1 = 0;       // A1
    double discPerc1 = 0;      // Q1
    double discAmt2 = 0;       // A2
    double discPerc2 = 0;      // Q2
    long double taxAmount = 0; // G - N in extended precision, never stored as a double
};

// Throws Failure with "Invalid floating point operation" or "Floating point division by
// zero" where the arithmetic fails.
PriceRowFigures priceRowFigures(const PriceRowInput& row, const RunFactors& factors,
                                double priceStep);
// The same under the run's price rules: which price is rounded (the net, the shelf price,
// or none when the shelf price is kept), to which step and which way. With the net price to
// 0.05 to the nearest it is the function above, figure for figure.
PriceRowFigures priceRowFigures(const PriceRowInput& row, const RunFactors& factors,
                                const PriceRules& rules);

// One selected Varnel 8 item: price, nine sub-prices and unit cost (nulls read as 0).
struct ItemInput {
    double price = 0;
    std::array<double, 9> subPrices{};
    double cost = 0;
};

struct ItemFigures {
    double net = 0;                   // N
    double gross = 0;                 // G
    std::array<double, 9> subNets{};  // N1..N9
    std::array<double, 9> subGross{}; // G1..G9
    double profit = 0;                // R (not written; feeds the mark-up and mark-down)
    double markUp = 0;                // U
    double markDown = 0;              // W
    long double taxAmount = 0;        // G - N in extended precision
};

ItemFigures itemFigures(const ItemInput& item, const RunFactors& factors, double priceStep);
// Under the run's price rules. Keeping shelf prices keeps every sub-price as it is
// (subGross holds the sub-prices as read).
ItemFigures itemFigures(const ItemInput& item, const RunFactors& factors, const PriceRules& rules);

} // namespace pricing
