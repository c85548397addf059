#pragma once

#include "pricelist/glyphtext.h"
#include "pricelist/shelflabels.h"

#include <QStringList>

#include <vector>

class QPaintDevice;

// Where everything of the printed list stands, worked out before a page is drawn: the pages
// must all be known for "Page x of y". An item's labels never part across pages; each
// page's columns are as wide as its widest code, level and prices, the name taking the rest
// and wrapping over as many lines as it needs.

// The list's type, one metrics each, at the resolution of the device it is drawn on.
struct ListFonts {
    explicit ListFonts(QPaintDevice* device);
    using Face = GlyphText;
    Face title, heading, head, code, name, what, oldPrice, newPrice, foot;
};

struct ListColumns {
    qreal code = 0; // left edge of each column; the tick box stands at 0
    qreal name = 0;
    qreal what = 0;     // Level / Sub-price; as wide as nothing when the page has none
    qreal oldPrice = 0; // right-aligned up to `arrow`
    qreal arrow = 0;
    qreal newPrice = 0; // right-aligned up to the page's right edge
    qreal right = 0;
    qreal nameRight = 0; // where the name must stop: before the level, or the old price
    qreal nameWidth() const { return nameRight - name; }
};

struct ListPage {
    std::size_t first = 0, end = 0; // the labels it holds
    ListColumns columns;
};

struct ListGeometry {
    qreal width = 0;       // of the printable area
    qreal rowsTop = 0;     // where the first label's row starts
    qreal rowsBottom = 0;  // where the foot begins
    qreal labelHeight = 0; // one label's row
    qreal tickBox = 0;     // the side of a tick box
    qreal gap = 0;         // between columns
    qreal arrow = 0;       // the room of the arrow between the prices
};

// The name as it wraps in `width`: at blanks where it can, inside a word only when the word
// alone is wider.
QStringList wrappedName(const QString& name, const GlyphText& text, qreal width);

// The height the item whose first label is labels[first] takes, up to its last label
// (`end`), with its name wrapped to the columns.
qreal itemHeight(const std::vector<ShelfLabel>& labels, std::size_t first, std::size_t end,
                 const ListFonts& fonts, const ListGeometry& geometry, qreal nameWidth);

// The pages, in order; one empty page when there are no labels.
std::vector<ListPage> layOutPages(const std::vector<ShelfLabel>& labels, const ListFonts& fonts,
                                  const ListGeometry& geometry);
