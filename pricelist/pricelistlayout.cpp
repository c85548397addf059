/*
 * Splits the shelf labels into pages and fits each page's columns to the widest values on it. An
 * item is the label that opens it plus those up to the next opening one, and layOutPages adds
 * whole items until the next would not fit. Widths and heights depend on each other: a wider code
 * or price narrows the names, which may then wrap onto more lines. So each added item is tried
 * with the columns it would cause, and the items before it are measured again when those differ.
 */
#include "pricelist/pricelistlayout.h"

#include <QStringLiteral>

#include <algorithm>

namespace {

QFont font(int points, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// The widest value of each column on a page, its heading included.
struct Widths {
    qreal code = 0, what = 0, oldPrice = 0, newPrice = 0;
    bool operator==(const Widths& o) const {
        return code == o.code && what == o.what && oldPrice == o.oldPrice && newPrice == o.newPrice;
    }
};

// The `what` column has no heading and starts at 0, so it takes no room on a page where no label
// fills it.
Widths headWidths(const ListFonts& fonts) {
    Widths w;
    w.code = fonts.head.width(QStringLiteral("Item code"));
    w.oldPrice = fonts.head.width(QStringLiteral("Old price"));
    w.newPrice = fonts.head.width(QStringLiteral("New price"));
    return w;
}

// Takes the widths by value, so that the caller can drop the result when the item does not fit.
Widths widened(Widths w, const std::vector<ShelfLabel>& labels, std::size_t first, std::size_t end,
               const ListFonts& fonts) {
    for (std::size_t i = first; i < end; ++i) {
        const ShelfLabel& label = labels[i];
        if (label.firstOfItem)
            w.code = std::max(w.code, fonts.code.width(itemText(label.row->code)));
        const QString what = label.what();
        if (!what.isEmpty())
            w.what = std::max(w.what, fonts.what.width(what));
        w.oldPrice = std::max(w.oldPrice, fonts.oldPrice.width(priceText(label.pair().before)));
        w.newPrice = std::max(w.newPrice, fonts.newPrice.width(priceText(label.pair().after)));
    }
    return w;
}

// Code and name are placed from the left, the prices from the right, and the name gets what
// remains. With width 500, tick box 20, gap 10, arrow 15, code 60, old price 50 and new price 70,
// the name starts at 100, the new price at 430 and the old one at 365. The name then ends at 355,
// or at 305 when `what` is 40 wide.
ListColumns columnsFor(const Widths& w, const ListGeometry& g) {
    ListColumns c;
    c.code = g.tickBox + g.gap;
    c.name = c.code + w.code + g.gap;
    c.right = g.width;
    c.newPrice = c.right - w.newPrice;
    c.arrow = c.newPrice - g.arrow;
    c.oldPrice = c.arrow - w.oldPrice;
    c.what = w.what > 0 ? c.oldPrice - g.gap - w.what : c.oldPrice;
    c.nameRight = c.what - g.gap;
    return c;
}

// The label at `first` is taken whatever its flag, so the result is past `first` and loops over
// items move on.
std::size_t itemEnd(const std::vector<ShelfLabel>& labels, std::size_t first) {
    std::size_t end = first + 1;
    while (end < labels.size() && !labels[end].firstOfItem)
        ++end;
    return end;
}

qreal heightOf(const std::vector<ShelfLabel>& labels, std::size_t first, std::size_t end,
               const ListFonts& fonts, const ListGeometry& geometry, qreal nameWidth) {
    qreal height = 0;
    for (std::size_t i = first; i < end;) {
        const std::size_t next = itemEnd(labels, i);
        height += itemHeight(labels, i, next, fonts, geometry, nameWidth);
        i = next;
    }
    return height;
}

} // namespace

ListFonts::ListFonts(QPaintDevice* device)
    : title(font(16, true), device), heading(font(9), device), head(font(9, true), device),
      code(font(12, true), device), name(font(12), device), what(font(11), device),
      oldPrice(font(15), device), newPrice(font(20, true), device), foot(font(9), device) {}

// A name that fits is returned untouched; a wrapped one loses repeated spaces. In a column ten
// equal letters wide, "Tea ABCDEFGHIJKL mix" becomes "Tea", "ABCDEFGHIJ" and "KL mix".
QStringList wrappedName(const QString& name, const GlyphText& text, qreal width) {
    if (text.width(name) <= width)
        return {name};
    QStringList lines;
    QString line;
    // A word wider than the column alone is cut where it fills a line, never lost.
    const auto addWord = [&](const QString& word) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (text.width(joined) <= width) {
            line = joined;
            return;
        }
        if (!line.isEmpty())
            lines << line;
        line.clear();
        QString rest = word;
        while (text.width(rest) > width && rest.size() > 1) {
            // At least one character goes on each line, even if it is too wide, or the loop would
            // not end.
            qsizetype fits = 1;
            while (fits < rest.size() && text.width(rest.left(fits + 1)) <= width)
                ++fits;
            lines << rest.left(fits);
            rest = rest.mid(fits);
        }
        line = rest;
    };
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        addWord(word);
    // A name of nothing but spaces still gives one empty line: itemHeight counts on at least one.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

// Two labels 30 high with a name of four lines spaced 14 take 30 + 42 = 72, not 60; with two name
// lines, the labels' 60 wins.
qreal itemHeight(const std::vector<ShelfLabel>& labels, std::size_t first, std::size_t end,
                 const ListFonts& fonts, const ListGeometry& geometry, qreal nameWidth) {
    const qreal labelsHeight = qreal(end - first) * geometry.labelHeight;
    const QString name = itemText(labels[first].row->name);
    if (name.isEmpty())
        return labelsHeight;
    const qsizetype lines = wrappedName(name, fonts.name, nameWidth).size();
    // The first line stands beside the first label, the others below it.
    return std::max(labelsHeight,
                    geometry.labelHeight + qreal(lines - 1) * fonts.name.metrics().lineSpacing());
}

std::vector<ListPage> layOutPages(const std::vector<ShelfLabel>& labels, const ListFonts& fonts,
                                  const ListGeometry& geometry) {
    const Widths least = headWidths(fonts);
    const qreal room = geometry.rowsBottom - geometry.rowsTop;
    std::vector<ListPage> pages;
    for (std::size_t first = 0; first < labels.size();) {
        Widths widths = least;
        qreal used = 0;
        std::size_t end = first;
        while (end < labels.size()) {
            const std::size_t next = itemEnd(labels, end);
            const Widths wider = widened(widths, labels, end, next, fonts);
            const qreal nameWidth = columnsFor(wider, geometry).nameWidth();
            // Wider columns leave the names less room: what is on the page may grow.
            const qreal before =
                wider == widths ? used : heightOf(labels, first, end, fonts, geometry, nameWidth);
            const qreal height = itemHeight(labels, end, next, fonts, geometry, nameWidth);
            // A page's first item is accepted even when taller than the room; refusing it would
            // leave `end` at `first` and add empty pages forever.
            if (end > first && before + height > room)
                break;
            // Reached only for an accepted item, so one left for the next page does not widen this
            // page's columns.
            widths = wider;
            used = before + height;
            end = next;
        }
        pages.push_back({first, end, columnsFor(widths, geometry)});
        first = end;
    }
    // An empty list still gets one page, with columns as wide as their headings.
    if (pages.empty())
        pages.push_back({0, 0, columnsFor(least, geometry)});
    return pages;
}
