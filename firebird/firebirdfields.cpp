/*
 * Converts the raw bytes of a fetched field to text or to a double. Both fieldText and fieldNumber
 * answer a null before touching the data, then choose by type, and throw for a type they do not
 * know. Integers pass through integerValue and scaledText, and a text read as a number goes
 * through fieldText and then parseNumber. The number conversions do not depend on the process
 * locale.
 */
#include "firebird/firebird.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

// How the fields of a row message read as text and as numbers.

namespace fb {
namespace {

// Callers pass only the three integer types; the default case reads eight bytes. Copying with
// memcpy asks no alignment of the buffer.
int64_t integerValue(const Field& field) {
    switch (field.type) {
    case SQL_SHORT: {
        int16_t value;
        std::memcpy(&value, field.data, sizeof value);
        return value;
    }
    case SQL_LONG: {
        int32_t value;
        std::memcpy(&value, field.data, sizeof value);
        return value;
    }
    default: {
        int64_t value;
        std::memcpy(&value, field.data, sizeof value);
        return value;
    }
    }
}

// The scale is a power of ten: 106000 with scale -4 gives "10.6000", and 12 with scale 2 gives
// "1200".
QByteArray scaledText(int64_t value, int scale) {
    // Negating as unsigned also works for the smallest int64_t, whose magnitude no int64_t can
    // hold.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        digits.append(static_cast<size_t>(scale), '0');
    } else if (scale < 0) {
        const size_t decimals = static_cast<size_t>(-scale);
        // Pads until one digit is left before the point: -5 with scale -2 becomes "005", then
        // "0.05", and "-0.05" once the sign is added.
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
    }
    if (value < 0)
        digits.insert(0, 1, '-');
    return QByteArray::fromStdString(digits);
}

// The type matters: a float 0.1 gives "0.1", but widened to double first it would give
// "0.10000000149011612".
template <typename Floating> QByteArray shortestText(Floating value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QByteArray(text, static_cast<int>(result.ptr - text));
}

template <typename Floating> Floating floatingValue(const Field& field) {
    Floating value;
    std::memcpy(&value, field.data, sizeof value);
    return value;
}

// A decimal number with blanks around it, whatever the process locale; null when the text
// holds anything else (nothing at all included).
std::optional<double> parseNumber(const QByteArray& text) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // Control characters count as blanks too. The cast keeps bytes above 127 from comparing as
    // negative and being trimmed.
    while (begin != end && static_cast<unsigned char>(*begin) <= ' ')
        ++begin;
    while (end != begin && static_cast<unsigned char>(end[-1]) <= ' ')
        --end;
    // std::from_chars does not accept a leading plus sign.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // The whole text must be used up: "12,5" stops at the comma and is refused, as is a number out
    // of a double's range.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

DatabaseError unsupported(const Field& field) {
    return DatabaseError(QStringLiteral("Field '%1' has a type this program does not read (%2)")
                             .arg(QString::fromLocal8Bit(field.name))
                             .arg(field.type));
}

} // namespace

// A null and an empty text look the same in the result; a caller that must tell them apart checks
// field.null.
QByteArray fieldText(const Field& field) {
    if (field.null)
        return {};
    const auto* bytes = reinterpret_cast<const char*>(field.data);
    switch (field.type) {
    case SQL_TEXT: {
        unsigned length = field.length;
        while (length > 0 && bytes[length - 1] == ' ')
            --length;
        return QByteArray(bytes, static_cast<int>(length));
    }
    case SQL_VARYING: {
        // The actual length stands in the first two bytes; field.length is the declared maximum
        // and would take in stale bytes.
        uint16_t length;
        std::memcpy(&length, bytes, sizeof length);
        return QByteArray(bytes + sizeof length, length);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scaledText(integerValue(field), field.scale);
    case SQL_FLOAT:
        return shortestText(floatingValue<float>(field));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return shortestText(floatingValue<double>(field));
    case SQL_BOOLEAN:
        return field.data[0] ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    default:
        throw unsupported(field);
    }
}

double fieldNumber(const Field& field) {
    if (field.null)
        return 0;
    switch (field.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // A text that is empty or blank but not null is an error here, not 0.
        const QByteArray text = fieldText(field);
        if (const std::optional<double> value = parseNumber(text))
            return *value;
        throw DatabaseError(
            QStringLiteral("Field '%1' holds no number: '%2'")
                .arg(QString::fromLocal8Bit(field.name), QString::fromLocal8Bit(text)));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const int64_t value = integerValue(field);
        constexpr int64_t exactLimit = int64_t(1) << 53;
        // An integer and a power of ten both exact in a double: one correctly rounded
        // division gives the double nearest to the decimal value.
        if (field.scale < 0 && -field.scale <= 22 && value <= exactLimit && value >= -exactLimit)
            return static_cast<double>(value) / std::pow(10.0, -field.scale);
        if (field.scale == 0)
            return static_cast<double>(value);
        // Beyond 2^53 the conversion and the division could each round, so the decimal text is
        // parsed instead and rounds once.
        return parseNumber(scaledText(value, field.scale)).value_or(0);
    }
    case SQL_FLOAT:
        // Widening keeps the float's exact value, so a stored 0.1 comes out as about 0.1000000015
        // although fieldText shows "0.1".
        return floatingValue<float>(field);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return floatingValue<double>(field);
    case SQL_BOOLEAN:
        return field.data[0] ? 1 : 0;
    default:
        throw unsupported(field);
    }
}

} // namespace fb
