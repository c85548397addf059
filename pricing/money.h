#pragma once

#include <QString>

#include <cstdint>
#include <limits>

// Price arithmetic is done in x86 extended precision, as the back office's own figures are.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x86 80-bit extended type (64-bit significand)");

namespace pricing {

// Money in fixed point: a signed count of ten-thousandths.
using MoneyCount = std::int64_t;

// value × 10000 rounded to the nearest count, ties to even. NaN, infinities and values
// beyond the 64-bit range fail with "Invalid floating point operation".
MoneyCount toMoney(long double value);

// Puts an amount onto the grid of price steps (mode "N": the nearest point), after
// pre-rounding it to whole hundredths with ties to even. Returns the double nearest to
// the exact decimal result. Fails with "Invalid floating point operation" above
// 92,233,720,368,547.75 in magnitude.
double RoundToValue(const QString& mode, MoneyCount value, MoneyCount step);

// The double nearest to the exact decimal count / 10000.
double moneyToDouble(MoneyCount count);

} // namespace pricing
