#include "firebird/firebird.h"

#include "firebird/firebirdstatus.h"

#include <charconv>
#include <cmath>
#include <cstring>

// How values go into a statement's input message. A number goes as the literal of its text
// would be typed in a dialect 3 statement, so that the engine converts it into the column
// exactly as it converts that literal: what a NUMERIC column rounds, or what double a DOUBLE
// column gets, is then the engine's own doing on both roads.

using namespace Firebird;

namespace fb {
namespace {

DatabaseError notANumber(const QByteArray& text) {
    return DatabaseError(QStringLiteral("'%1' is not a number").arg(QString::fromLatin1(text)));
}

// As the engine words it when the literal's value is out of range.
DatabaseError outOfRange() {
    return DatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string "
                                        "truncation\n-numeric value is out of range"));
}

// 10^scale for 0 <= scale < 320 as the engine forms it: two table entries multiplied.
double powerOfTen(int scale) {
    static const double upper[] = {1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
    static const double lower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                   1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
    return upper[scale >> 5] * lower[scale & 0x1f];
}

constexpr std::uint64_t kMaxInt64 = 9223372036854775807u;
constexpr int kMaxDecimalExponent = 308;
constexpr int kExponentLimit = (1 << 14) / 5; // the engine's bound on an exponent's digits

// The parts of a number text: [-] digits [. digits] [(e|E) [+|-] digits].
struct NumberText {
    bool negative = false;
    const char* mantissa = nullptr; // digits and point
    const char* mantissaEnd = nullptr;
    bool hasExponent = false;
    bool exponentNegative = false;
    const char* exponent = nullptr;
    const char* exponentEnd = nullptr;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

NumberText split(const QByteArray& text) {
    NumberText parts;
    const char* p = text.constData();
    const char* const end = p + text.size();
    if (p != end && *p == '-') {
        parts.negative = true;
        ++p;
    }
    parts.mantissa = p;
    bool point = false;
    int digits = 0;
    for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            if (point)
                throw notANumber(text);
            point = true;
        } else {
            ++digits;
        }
    }
    parts.mantissaEnd = p;
    if (digits == 0)
        throw notANumber(text);
    if (p != end && (*p == 'e' || *p == 'E')) {
        parts.hasExponent = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            parts.exponentNegative = *p++ == '-';
        parts.exponent = p;
        while (p != end && isDigit(*p))
            ++p;
        parts.exponentEnd = p;
        if (parts.exponent == parts.exponentEnd)
            throw notANumber(text);
    }
    if (p != end)
        throw notANumber(text);
    return parts;
}

// The double the engine makes of an approximate literal: the digits gathered in a double one
// by one, then one division or multiplication by the power of ten its scale calls for.
double engineDouble(const NumberText& parts) {
    double value = 0;
    int scale = 0;
    bool fraction = false;
    for (const char* p = parts.mantissa; p != parts.mantissaEnd; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (fraction)
            ++scale;
        value = value * 10. + (*p - '0');
    }
    if (parts.negative)
        value = -value;
    int exponent = 0;
    for (const char* p = parts.exponent; p != parts.exponentEnd; ++p) {
        exponent = exponent * 10 + (*p - '0');
        if (exponent >= kExponentLimit)
            throw outOfRange();
    }
    scale += parts.exponentNegative ? exponent : -exponent;
    if (std::abs(scale) > kMaxDecimalExponent)
        throw outOfRange();
    if (scale > 0)
        value /= powerOfTen(scale);
    else if (scale < 0)
        value *= powerOfTen(-scale);
    if (std::isinf(value))
        throw outOfRange();
    return value;
}

bool approximateType(unsigned type) {
    return type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_D_FLOAT;
}

} // namespace

namespace {

// The statement parser gathers the digits before any exponent in a 64-bit integer and
// refuses a number that does not fit, the sign being an operator of its own; a value read
// back from a column may also be the one negative value without a positive counterpart.
Literal read(const QByteArray& text, bool storedValue) {
    const NumberText parts = split(text);
    const std::uint64_t limit = storedValue && parts.negative ? kMaxInt64 + 1 : kMaxInt64;
    std::uint64_t digits = 0;
    int decimals = 0;
    bool fraction = false;
    for (const char* p = parts.mantissa; p != parts.mantissaEnd; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digits > (limit - digit) / 10)
            throw outOfRange();
        digits = digits * 10 + digit;
        if (fraction)
            ++decimals;
    }
    Literal literal;
    if (parts.hasExponent) {
        literal.exact = false;
        literal.approximate = engineDouble(parts);
        return literal;
    }
    literal.digits =
        parts.negative ? static_cast<std::int64_t>(0 - digits) : static_cast<std::int64_t>(digits);
    literal.decimals = decimals;
    return literal;
}

} // namespace

QByteArray numberDeclaration(IMessageMetadata* metadata, unsigned index) {
    Status status;
    const unsigned type = metadata->getType(&status, index) & ~1u;
    const int scale = metadata->getScale(&status, index);
    const auto scaled = [scale](const char* integer, int precision) {
        if (scale == 0)
            return QByteArray(integer);
        // Dialect 3 keeps a NUMERIC of this precision in that integer: the same storage,
        // and the engine holds no value to its precision, only to the storage's range.
        return "NUMERIC(" + QByteArray::number(precision) + "," + QByteArray::number(-scale) + ")";
    };
    switch (type) {
    case SQL_SHORT:
        return scaled("SMALLINT", 4);
    case SQL_LONG:
        return scaled("INTEGER", 9);
    case SQL_INT64:
        return scaled("BIGINT", 18);
    case SQL_FLOAT:
        return "FLOAT";
    case SQL_DOUBLE:
        return "DOUBLE PRECISION";
    default:
        return {};
    }
}

Literal readLiteral(const QByteArray& text) {
    return read(text, false);
}

double readStoredDouble(const QByteArray& text) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        throw notANumber(text);
    return value;
}

// One value as the message carries it.
struct Parameters::Slot {
    unsigned type = SQL_VARYING; // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    bool null = false;
    std::int64_t integer = 0;
    double real = 0;
    const QByteArray* bytes = nullptr;
};

Parameters::Parameters(IMessageMetadata* described) {
    Status status;
    const unsigned count = described->getCount(&status);
    for (unsigned index = 0; index < count; ++index) {
        targetTypes_.push_back(described->getType(&status, index) & ~1u);
        targetLengths_.push_back(described->getLength(&status, index));
    }
}

void Parameters::bind(const std::vector<SqlValue>& values) {
    if (values.size() != targetTypes_.size())
        throw DatabaseError(QStringLiteral("The statement takes %1 values, not %2")
                                .arg(targetTypes_.size())
                                .arg(values.size()));
    if (values.empty()) {
        current_ = nullptr; // a statement without parameters takes no input message
        return;
    }
    std::vector<Slot> entries(values.size());
    for (std::size_t index = 0; index < values.size(); ++index) {
        const SqlValue& value = values[index];
        Slot& entry = entries[index];
        switch (value.kind()) {
        case SqlValue::Kind::Null:
            entry.null = true;
            entry.type = SQL_LONG;
            entry.length = sizeof(std::int32_t);
            break;
        case SqlValue::Kind::Integer:
            entry.type = SQL_INT64;
            entry.length = sizeof(std::int64_t);
            entry.integer = value.integerValue();
            break;
        case SqlValue::Kind::Stored:
            if (approximateType(targetTypes_[index])) {
                entry.type = SQL_DOUBLE;
                entry.length = sizeof(double);
                entry.real = readStoredDouble(value.bytes());
                break;
            }
            [[fallthrough]]; // an exact column: its text is an exact literal of its scale
        case SqlValue::Kind::Number: {
            const Literal literal = read(value.bytes(), value.kind() == SqlValue::Kind::Stored);
            entry.length = 8;
            if (literal.exact) {
                entry.type = SQL_INT64;
                entry.scale = -literal.decimals;
                entry.integer = literal.digits;
            } else {
                entry.type = SQL_DOUBLE;
                entry.real = literal.approximate;
            }
            break;
        }
        case SqlValue::Kind::Text:
            entry.type = SQL_VARYING;
            entry.bytes = &value.bytes();
            // The column's own length keeps one layout for every key that fits it.
            entry.length =
                std::max(targetLengths_[index], static_cast<unsigned>(value.bytes().size()));
            break;
        }
    }

    current_ = layout(entries);
    Status status;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Slot& entry = entries[index];
        const auto position = static_cast<unsigned>(index);
        unsigned char* data = buffer_.data() + current_->getOffset(&status, position);
        const std::int16_t nullFlag = entry.null ? -1 : 0;
        std::memcpy(buffer_.data() + current_->getNullOffset(&status, position), &nullFlag,
                    sizeof nullFlag);
        if (entry.null)
            continue;
        switch (entry.type) {
        case SQL_INT64:
            std::memcpy(data, &entry.integer, sizeof entry.integer);
            break;
        case SQL_DOUBLE:
            std::memcpy(data, &entry.real, sizeof entry.real);
            break;
        default: {
            const auto length = static_cast<std::uint16_t>(entry.bytes->size());
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + sizeof length, entry.bytes->constData(), length);
        }
        }
    }
}

IMessageMetadata* Parameters::layout(const std::vector<Slot>& entries) {
    std::string signature;
    signature.reserve(entries.size() * 6);
    for (const Slot& entry : entries) {
        signature.push_back(static_cast<char>(entry.type & 0xFF));
        signature.push_back(static_cast<char>(entry.type >> 8));
        signature.push_back(static_cast<char>(entry.scale));
        signature.append(reinterpret_cast<const char*>(&entry.length), sizeof entry.length);
    }
    auto known = layouts_.find(signature);
    if (known == layouts_.end()) {
        Status status;
        Handle<IMetadataBuilder> builder(
            master()->getMetadataBuilder(&status, static_cast<unsigned>(entries.size())));
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const Slot& entry = entries[index];
            const auto position = static_cast<unsigned>(index);
            builder->setType(&status, position, entry.type | 1u);
            builder->setLength(&status, position, entry.length);
            builder->setScale(&status, position, entry.scale);
            if (entry.type == SQL_VARYING)
                builder->setCharSet(&status, position, 0); // NONE: the bytes as they are
        }
        Handle<IMessageMetadata> metadata(builder->getMetadata(&status));
        // A row statement meets only a handful of layouts, a batch of many rows a new one
        // nearly every time: a bound on the fields kept holds the memory flat either way.
        if (cachedFields_ + entries.size() > kCachedFieldLimit) {
            layouts_.clear();
            cachedFields_ = 0;
        }
        cachedFields_ += entries.size();
        known = layouts_.emplace(std::move(signature), std::move(metadata)).first;
    }
    Status status;
    buffer_.resize(known->second->getMessageLength(&status));
    return known->second.get();
}

} // namespace fb
