#pragma once

#include <QByteArray>

#include <cstdint>

// A value bound to one '?' parameter of a prepared statement. Values never travel as SQL
// text; the database layer binds each so that the column ends up holding exactly what the
// corresponding literal statement text would have stored.
class SqlValue {
  public:
    enum class Kind { Null, Integer, Number, Text };

    static SqlValue null() { return SqlValue(Kind::Null); }
    static SqlValue integer(std::int64_t value) {
        SqlValue v(Kind::Integer);
        v.integer_ = value;
        return v;
    }
    // A number as a statement text spells it ("10.6", "0.800000000000001", "5E-5", "42.86",
    // or a NUMERIC's or DOUBLE's exact stored text read back from the database). Stored as
    // the literal would be: NUMERIC columns rounded at their scale, DOUBLE columns the
    // double the engine derives from that text.
    static SqlValue number(const QByteArray& text) {
        SqlValue v(Kind::Number);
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
