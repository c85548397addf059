#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <array>

class QPainter;
class QPaintDevice;

// Text of one font measured and drawn from its glyphs, each looked up once: the list draws
// hundreds of thousands of short texts (codes, prices), and laying out each one afresh
// (shaping, breaking) cost most of its time. The texts of a page's column are gathered into
// one run of glyphs and handed to the painter at once. Left to right, without kerning or
// ligatures, which prices and codes never need; a text with a character the font lacks goes
// the long way, through the painter's own text layout.
class GlyphText {
  public:
    GlyphText(const QFont& font, QPaintDevice* device);

    const QFont& font() const { return font_; }
    const QFontMetricsF& metrics() const { return metrics_; }
    // The width the text takes when drawn.
    qreal width(const QString& text) const;
    // Adds the text from `origin` (its left end, on the baseline) to what the next flush()
    // draws; the painter's font must be font(). A text the glyphs cannot draw is drawn at once.
    void add(QPainter& painter, const QPointF& origin, const QString& text) const;
    // Draws what was added since the last time.
    void flush(QPainter& painter) const;

  private:
    struct Glyph {
        quint32 index = 0; // 0: the font has none
        qreal advance = 0;
        bool known = false;
    };
    const Glyph& glyph(QChar c) const;
    // The sum of the advances; negative when a character has no glyph.
    qreal advance(const QString& text) const;

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    mutable std::array<Glyph, 256> latin1_; // the characters of codes, prices and most names
    mutable QHash<char16_t, Glyph> others_;
    mutable QList<quint32> indexes_;
    mutable QList<QPointF> positions_;
};
