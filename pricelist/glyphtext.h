#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>

class QPainter;
class QPaintDevice;

// Text of one font measured and drawn from its glyphs, each looked up once: the list draws
// hundreds of thousands of short texts (codes, prices), and laying out each one afresh
// (shaping, breaking) cost most of its time. Left to right, without kerning or ligatures,
// which prices and codes never need; a text with a character the font lacks goes the long
// way, through the painter's own text layout.
class GlyphText {
  public:
    GlyphText(const QFont& font, QPaintDevice* device);

    const QFont& font() const { return font_; }
    const QFontMetricsF& metrics() const { return metrics_; }
    // The width the text takes when drawn by draw().
    qreal width(const QString& text) const;
    // Draws the text from `origin` (its left end, on the baseline); the painter's font must be
    // font().
    void draw(QPainter& painter, const QPointF& origin, const QString& text) const;

  private:
    struct Glyph {
        quint32 index = 0; // 0: the font has none
        qreal advance = 0;
    };
    const Glyph& glyph(QChar c) const;
    bool drawable(const QString& text) const;

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    mutable QHash<char16_t, Glyph> glyphs_;
    mutable QList<quint32> indexes_;
    mutable QList<QPointF> positions_;
};
