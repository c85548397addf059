#pragma once

#include <QByteArray>

#include <cstdint>

// Number and text forms as they go into statements: a point as decimal separator, no
// thousands separator. Statements are byte strings (the connection's character set is
// NONE), so these return bytes.
namespace pricing {

// Decimal digits, a minus sign for negatives: 6, 0, -2.
QByteArray plainInteger(std::int64_t value);

// The value's decimal expansion to 18 significant digits, rounded half away from zero to
// 15, trailing zeros and point dropped; fixed notation while 0.0001 <= |value| < 1e15,
// else exponent form (5E-5, 1.5E20). 0 for zero.
QByteArray generalForm(long double value);

// Exactly two decimals, rounded half away from zero: 42.86, 0.00, -16.67.
QByteArray twoDecimals(long double value);

// The decimals an amount is shown with to people: two, more only where the value has a digit
// there, four at most (3.8 gives 2, 10.725 gives 3, 0.816700000000001 gives 4).
int shownDecimals(double value);

// Enclosed in single quotes, each embedded single quote doubled.
QByteArray quoted(const QByteArray& text);

} // namespace pricing
