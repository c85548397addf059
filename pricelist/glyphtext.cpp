#include "pricelist/glyphtext.h"

#include <QPainter>

GlyphText::GlyphText(const QFont& font, QPaintDevice* device)
    : font_(font, device), metrics_(font, device), raw_(QRawFont::fromFont(font_)) {}

const GlyphText::Glyph& GlyphText::glyph(QChar c) const {
    auto found = glyphs_.constFind(c.unicode());
    if (found != glyphs_.constEnd())
        return *found;
    Glyph g;
    if (raw_.isValid() && !c.isSurrogate()) {
        const QList<quint32> indexes = raw_.glyphIndexesForString(QString(c));
        if (indexes.size() == 1 && indexes.front() != 0) {
            g.index = indexes.front();
            g.advance = raw_.advancesForGlyphIndexes(indexes).value(0).x();
        }
    }
    return *glyphs_.insert(c.unicode(), g);
}

bool GlyphText::drawable(const QString& text) const {
    for (QChar c : text)
        if (glyph(c).index == 0)
            return false;
    return true;
}

qreal GlyphText::width(const QString& text) const {
    if (!drawable(text))
        return metrics_.horizontalAdvance(text);
    qreal width = 0;
    for (QChar c : text)
        width += glyph(c).advance;
    return width;
}

void GlyphText::draw(QPainter& painter, const QPointF& origin, const QString& text) const {
    if (text.isEmpty())
        return;
    if (!drawable(text)) {
        painter.drawText(origin, text);
        return;
    }
    indexes_.resize(text.size());
    positions_.resize(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Glyph& g = glyph(text[i]);
        indexes_[i] = g.index;
        positions_[i] = QPointF(x, 0);
        x += g.advance;
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(indexes_);
    run.setPositions(positions_);
    painter.drawGlyphRun(origin, run);
}
