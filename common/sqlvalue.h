#pragma once

#include <QByteArray>

#include <cstdint>

// A value bound to one '?' parameter of a prepared statement. Values never travel as SQL
// text; the database layer binds each so that the column ends up holding exactly what the
// corresponding literal statement text would have stored.
class SqlValue {
  public:
    enum class Kind { Null, Integer, Number, Stored, Text };

    static SqlValue null() { return SqlValue(Kind::Null); }
    static SqlValue integer(std::int64_t value) {
        SqlValue v(Kind::Integer);
        v.integer_ = value;
        return v;
    }
    // A number as a statement text spells it ("10.6", "0.800000000000001", "5E-5", "42.86").
    // Stored exactly as that literal in the statement text would be, whatever the column:
    // digits without an exponent go as an exact numeric of that many decimals, so a NUMERIC
    // column rounds them at its scale (half away from zero) and a DOUBLE column takes the
    // engine's double of them; digits with an exponent go as the engine's DOUBLE literal.
    static SqlValue number(const QByteArray& text) {
        SqlValue v(Kind::Number);
        v.text_ = text;
        return v;
    }
    // A value read back from the database exactly as stored (Selection::text,
    // PreparedStatement::returned: NUMERIC with all its scale digits, DOUBLE in the shortest
    // text that reads back to it, "-0" included), to be written back or compared as that
    // very value: a NUMERIC column gets the exact decimal, a DOUBLE column the double the
    // text reads back to. (A literal does not always do that: the engine reads
    // 10.600000000000001 as a 17-digit integer turned into a double and then divided,
    // which lands on 10.6.)
    static SqlValue stored(const QByteArray& text) {
        SqlValue v(Kind::Stored);
        v.text_ = text;
        return v;
    }
    // Text bytes as they are (keys, flags, descriptions): the connection's character set is
    // NONE.
    static SqlValue text(const QByteArray& bytes) {
        SqlValue v(Kind::Text);
        v.text_ = bytes;
        return v;
    }

    Kind kind() const { return kind_; }
    std::int64_t integerValue() const { return integer_; }
    const QByteArray& bytes() const { return text_; }

  private:
    explicit SqlValue(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::int64_t integer_ = 0;
    QByteArray text_;
};
