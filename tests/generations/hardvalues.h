#pragma once

// Values and figures that make conversions differ if anything differs, shared by the proofs
// that bound and batched writes store what the literal statements store.

#include "pricing/figures.h"

#include <QList>
#include <QPair>

#include <cfloat>

namespace {

// Values that make conversions differ if anything differs: ties at the scale of the
// columns, 15 and more significant digits, the switch to the exponent form both ways,
// powers of ten the engine cannot hold exactly, 2^53, the range of NUMERIC(15,4), signed
// zeros, and values no column can take.
const QList<QPair<const char*, long double>> kHardValues = {
    {"tie at the fifth decimal, exponent form", 0.00005L},
    {"negative tie at the fifth decimal", -0.00005L},
    {"tie at the fifth decimal", 1.00005},
    {"tie at the fifth decimal, two digits", 0.00025},
    {"negative tie, fixed", -2.00015},
    {"tie at the third decimal", 0.125},
    {"tie at the third decimal, binary below", 1.005},
    {"tie at the third decimal, binary above", 2.675},
    {"four decimals", 1.0005},
    {"fifteen digits", 0.800000000000001},
    {"a tenth and two", 0.1 + 0.2},
    {"price times factor", 10.6 * 1.06},
    {"a third", 1.0 / 3},
    {"two thirds", 2.0 / 3},
    {"extended precision difference", static_cast<long double>(10.6 * 1.06) - 10.6L},
    {"fifteen digits with decimals", 123456789012.345},
    {"smallest fixed form", 0.0001},
    {"just below the fixed form", 0.0000999999999999999},
    {"within a hair of a tie, exponent form", 4.99999999999999e-5},
    {"exponent form with fifteen digits", 1.23456789012345e-5},
    {"exponent form beyond 10^22", 1.23456789012345e-10},
    {"tiny", 1e-30},
    {"largest fixed form", 999999999999999.0},
    {"rounds into the exponent form", 999999999999999.9},
    {"ten to the fifteenth", 1e15},
    {"two to the 53rd", 9007199254740992.0},
    {"two to the 53rd and two", 9007199254740994.0},
    {"minus two to the 53rd", -9007199254740992.0},
    {"NUMERIC(15,4) integral limit", 922337203685477.0},
    {"past the NUMERIC(15,4) limit", 922337203685478.0},
    {"near the NUMERIC(15,4) limit with decimals", 92233720368547.7},
    {"negative NUMERIC(15,4) limit", -922337203685477.0},
    {"1.5E20", 1.5e20},
    {"1.5E25", 1.5e25},
    {"1E300", 1e300},
    {"smallest double", 5e-324},
    {"largest double", DBL_MAX},
    {"negative zero", -0.0},
    {"zero", 0},
    {"minus one and a half", -1.5},
    {"negative price", -10.6},
    {"mark-up", 42.857142857142854},
    {"negative mark-up", -16.666666666666668},
    {"mark-up of sixteen digits", 12345678901234.567},
    {"too long for a literal", 1e17},
};

// The figures of a row: 1 everywhere but in one place.
pricing::PriceRowFigures priceRowWith(int field, long double value) {
    pricing::PriceRowFigures f;
    double* const doubles[] = {&f.net,      &f.gross,     &f.profit,   &f.markUp,   &f.markDown,
                               &f.discAmt1, &f.discPerc1, &f.discAmt2, &f.discPerc2};
    for (double* figure : doubles)
        *figure = 1;
    f.taxAmount = 1;
    if (field == 9)
        f.taxAmount = value;
    else
        *doubles[field] = static_cast<double>(value);
    return f;
}
constexpr int kPriceRowFields = 10;

pricing::ItemFigures itemWith(int field, long double value) {
    pricing::ItemFigures f;
    f.net = f.gross = f.markUp = f.markDown = 1;
    f.subGross.fill(1);
    f.taxAmount = 1;
    switch (field) {
    case 0:
        f.taxAmount = value;
        break;
    case 1:
        f.net = static_cast<double>(value);
        break;
    case 2:
        f.gross = static_cast<double>(value);
        break;
    case 3:
        f.markUp = static_cast<double>(value);
        break;
    case 4:
        f.markDown = static_cast<double>(value);
        break;
    default:
        f.subGross[static_cast<std::size_t>(field - 5)] = static_cast<double>(value);
    }
    return f;
}
constexpr int kItemFields = 14;

} // namespace
