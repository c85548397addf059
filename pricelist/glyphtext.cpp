/*
 * Turns characters one by one into glyph indexes and advances, which are summed for a width or
 * strung along the baseline for drawing. add() queues glyphs until flush() paints them with the
 * painter's state of that moment. Lookups and queue change even in const methods, with no lock.
 */
#include "pricelist/glyphtext.h"

#include <QPainter>

GlyphText::GlyphText(const QFont& font, QPaintDevice* device)
    : font_(font, device), metrics_(font, device), raw_(QRawFont::fromFont(font_)) {}

const GlyphText::Glyph& GlyphText::glyph(QChar c) const {
    // A later insertion into the hash may move its entries: use the reference before the next
    // lookup.
    Glyph& g = c.unicode() < latin1_.size() ? latin1_[c.unicode()] : others_[c.unicode()];
    if (g.known)
        return g;
    g.known = true;
    // Half a surrogate pair keeps index 0, sending its text through the painter's own layout.
    if (raw_.isValid() && !c.isSurrogate()) {
        const QList<quint32> indexes = raw_.glyphIndexesForString(QString(c));
        if (indexes.size() == 1 && indexes.front() != 0) {
            g.index = indexes.front();
            g.advance = raw_.advancesForGlyphIndexes(indexes).value(0).x();
        }
    }
    return g;
}

qreal GlyphText::advance(const QString& text) const {
    qreal width = 0;
    for (QChar c : text) {
        const Glyph& g = glyph(c);
        // Not 0, which is the width of an empty text.
        if (g.index == 0)
            return -1;
        width += g.advance;
    }
    return width;
}

qreal GlyphText::width(const QString& text) const {
    const qreal width = advance(text);
    return width >= 0 ? width : metrics_.horizontalAdvance(text);
}

void GlyphText::add(QPainter& painter, const QPointF& origin, const QString& text) const {
    if (text.isEmpty())
        return;
    // Tested before queuing, so no text is queued in part.
    if (advance(text) < 0) {
        painter.drawText(origin, text);
        return;
    }
    qreal x = origin.x();
    for (QChar c : text) {
        const Glyph& g = glyph(c);
        indexes_.append(g.index);
        positions_.append(QPointF(x, origin.y()));
        x += g.advance;
    }
}

void GlyphText::flush(QPainter& painter) const {
    if (indexes_.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(indexes_);
    run.setPositions(positions_);
    painter.drawGlyphRun(QPointF(0, 0), run);
    indexes_.clear();
    positions_.clear();
}
