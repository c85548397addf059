/*
 * Turns a price list into an A4 PDF. The changed prices become shelf labels, the heading is
 * measured, the geometry follows from its height, and the pages are laid out before the first is
 * painted, since every foot names the total. PageDrawer then paints each page's rows in the
 * columns worked out for that page, while title, heading, column heads and foot are painted
 * directly around them. A failure noticed on the way goes through one lambda that removes the file
 * and throws Failure.
 */
#include "pricelist/pricelistpdf.h"

#include "common/failure.h"
#include "common/files.h"
#include "pricelist/pricelistlayout.h"
#include "pricelist/pricelisttarget.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>

namespace {

// The writer, mm() and the printable area must all go by this one value; a different one in any of
// them would put the layout out of scale with the page.
constexpr int kResolution = 300; // dots per inch of the page's coordinates

// An inch is 25.4 mm, so a label row of 12 mm comes to 12 * 300 / 25.4, about 141.7 dots.
qreal mm(double millimetres) {
    return millimetres * kResolution / 25.4;
}

// The baseline that centres a line of the font in the band from `top` of `height`.
qreal baseline(const QFontMetricsF& metrics, qreal top, qreal height) {
    // y grows downwards. With an ascent of 40 and a descent of 10 in a band of 100 from 0, the
    // baseline is at 65 and the text reaches from 25 to 75, as far from the top as from the
    // bottom.
    return top + (height + metrics.ascent() - metrics.descent()) / 2;
}

// Draws a page's rows column by column, each column in its one font: the painter's font is
// set a few times a page rather than for every cell.
class PageDrawer {
  public:
    // The arrow is measured once, in the old price's font because it is drawn in that font.
    // arrowWidth_ is computed from arrow_, so arrow_ must stay declared before it.
    PageDrawer(QPainter& painter, const ListFonts& fonts, const ListGeometry& geometry)
        : painter_(painter), fonts_(fonts), geometry_(geometry), arrow_(QStringLiteral("\u2192")),
          arrowWidth_(fonts.oldPrice.width(arrow_)) {}

    // The first loop settles the tops and the wrapped names; the columns are then drawn from those
    // two alone. The spacing here must match what the layout reserved for each item, or the rows
    // would run into the foot.
    void rows(const std::vector<ShelfLabel>& labels, const ListPage& page) {
        const ListColumns& c = page.columns;
        const qreal L = geometry_.labelHeight;
        // Each label's top, the names wrapped (once, for the page) and the item separators
        // first.
        tops_.clear();
        names_.clear();
        qreal top = geometry_.rowsTop;
        qreal itemBottom = top;
        painter_.setPen(QPen(Qt::lightGray, 2));
        for (std::size_t i = page.first; i < page.end; ++i) {
            if (labels[i].firstOfItem) {
                if (i > page.first) {
                    top = std::max(top, itemBottom);
                    painter_.drawLine(QPointF(0, top), QPointF(c.right, top));
                }
                names_.push_back(
                    wrappedName(itemText(labels[i].row->name), fonts_.name, c.nameWidth()));
                // As itemHeight has it: the name's first line beside the first label.
                itemBottom =
                    top + L + qreal(names_.back().size() - 1) * fonts_.name.metrics().lineSpacing();
            }
            tops_.push_back(top);
            top += L;
        }
        painter_.setPen(QPen(Qt::black, 2));
        // With no brush the boxes stay hollow, ready to be ticked by hand.
        painter_.setBrush(Qt::NoBrush);
        const qreal box = geometry_.tickBox;
        // Each label gets its own box, also the second and later ones of an item. A box of 4.5 mm
        // in a row of 12 mm leaves 3.75 mm above and below.
        for (qreal t : tops_)
            painter_.drawRect(QRectF(0, t + (L - box) / 2, box, box));
        painter_.setPen(QPen(Qt::black));

        column(fonts_.code, labels, page, [&](const ShelfLabel& label, qreal t) {
            if (label.firstOfItem)
                fonts_.code.add(painter_, QPointF(c.code, baseline(fonts_.code.metrics(), t, L)),
                                itemText(label.row->code));
        });
        // names_ has one entry per item, not per label, so this index moves on only at an item's
        // first label, in the order the first loop filled it.
        std::size_t item = 0;
        column(fonts_.name, labels, page, [&](const ShelfLabel& label, qreal t) {
            if (!label.firstOfItem)
                return;
            qreal y = baseline(fonts_.name.metrics(), t, L);
            // The further lines of a long name run down beside the item's other labels, or into
            // the extra room kept below its last one.
            for (const QString& line : names_[item++]) {
                fonts_.name.add(painter_, QPointF(c.name, y), line);
                y += fonts_.name.metrics().lineSpacing();
            }
        });
        column(fonts_.what, labels, page, [&](const ShelfLabel& label, qreal t) {
            fonts_.what.add(painter_, QPointF(c.what, baseline(fonts_.what.metrics(), t, L)),
                            label.what());
        });
        column(fonts_.oldPrice, labels, page, [&](const ShelfLabel& label, qreal t) {
            const qreal y = baseline(fonts_.oldPrice.metrics(), t, L);
            // The price ends where the arrow's room begins, and the arrow is centred in that room:
            // in 130 dots an arrow 50 wide starts 40 in. A null price gives empty text, leaving
            // the arrow alone.
            rightAligned(fonts_.oldPrice, c.arrow, y, priceText(label.pair().before));
            fonts_.oldPrice.add(painter_, QPointF(c.arrow + (geometry_.arrow - arrowWidth_) / 2, y),
                                arrow_);
        });
        column(fonts_.newPrice, labels, page, [&](const ShelfLabel& label, qreal t) {
            rightAligned(fonts_.newPrice, c.right, baseline(fonts_.newPrice.metrics(), t, L),
                         priceText(label.pair().after));
        });
    }

  private:
    // Calls `draw` with each label of the page and its top, so tops_ must already be filled for
    // this page. A callback should add text only to `face`: another face would neither have its
    // font set on the painter nor be flushed here.
    template <typename Draw>
    void column(const GlyphText& face, const std::vector<ShelfLabel>& labels, const ListPage& page,
                Draw draw) {
        painter_.setFont(face.font());
        for (std::size_t i = page.first; i < page.end; ++i)
            draw(labels[i], tops_[i - page.first]);
        face.flush(painter_);
    }

    // Measured by the face that draws it, so the last digit ends at `right`: a text 80 wide
    // against an edge at 500 starts at 420.
    void rightAligned(const GlyphText& face, qreal right, qreal y, const QString& text) {
        face.add(painter_, QPointF(right - face.width(text), y), text);
    }

    QPainter& painter_;
    const ListFonts& fonts_;
    const ListGeometry& geometry_;
    const QString arrow_;
    const qreal arrowWidth_;
    // Index 0 is the page's first label, not the list's; rows() fills this anew for each page.
    std::vector<qreal> tops_;
    std::vector<QStringList> names_; // of the page's items, wrapped
};

} // namespace

// Gives, for example, "By name, levels 1, 3 only".
QString priceListNote(const PriceList& prices, const PriceListOptions& options) {
    QStringList parts;
    parts << (options.order == PriceListOrder::ByName ? QStringLiteral("By name")
                                                      : QStringLiteral("By item code"));
    // shelfLabels() applies the level filter only to rows that have a level. When no row has one,
    // the filter drops nothing, and the note does not mention it.
    const bool levels = std::any_of(prices.rows.begin(), prices.rows.end(),
                                    [](const PriceRow& row) { return !row.level.isEmpty(); });
    if (levels && !options.levels.isEmpty())
        parts << QStringLiteral("levels %1 only")
                     .arg(QString::fromLatin1(options.levels.join(QByteArrayLiteral(", "))));
    return parts.join(QStringLiteral(", "));
}

// Nothing here looks at what already stands at `path`, so a caller has to ask
// priceListTargetRefusal() beforehand.
void writePriceListPdf(const QString& path, const PriceList& prices,
                       const PriceListOptions& options) {
    // Throws, so nothing after a call to it runs. The reason is built before the call, so errno is
    // read before the removal can change it.
    const auto refuse = [&path](const QString& why) {
        QFile::remove(path);
        throw Failure(
            QStringLiteral("The price list could not be written to %1: %2").arg(path, why));
    };
    const std::vector<ShelfLabel> labels = shelfLabels(prices, options);

    QPdfWriter writer(path);
    // Set before the fonts are made, as they are measured at the device's resolution.
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    // A dry run and a list printed from the review are both unsaved; the title says so on every
    // page and in the document's metadata.
    const bool notSaved = prices.header.dryRun || prices.beforeSave;
    const QString title = notSaved ? QStringLiteral("Shelf price changes (not saved)")
                                   : QStringLiteral("Shelf price changes");
    writer.setTitle(title);
    writer.setCreator(priceListCreator()); // how the tool knows its own lists again
    QPainter painter;
    if (!painter.begin(&writer))
        refuse(QStringLiteral("the file could not be created"));

    const ListFonts fonts(&writer);
    // Only the size is used, since the painter's origin is already at the corner inside the
    // margins. A4 is 210 by 297 mm, which leaves 180 by 273 mm to draw on.
    const QRectF area = writer.pageLayout().paintRectPixels(kResolution);
    const qreal width = area.width();
    // The heading whole, wrapped over as many lines as the page's width needs.
    const QString heading =
        runHeading(prices.header, prices.beforeSave) +
        (prices.namesKnown ? QString() : QStringLiteral(" (names are not in the report)")) +
        QStringLiteral(". ") + priceListNote(prices, options) + QLatin1Char('.');
    // Measured with the width and word wrapping it is later drawn with, so that the column heads
    // can start right below it.
    const QRectF headingBox = fonts.heading.metrics().boundingRect(
        QRectF(0, 0, width, area.height() / 4), Qt::TextWordWrap, heading);
    const qreal headingTop = mm(9);
    const qreal headsTop = headingTop + headingBox.height() + mm(2);
    const qreal footHeight = mm(10);

    // With a heading 10 mm high the column heads start at 9 + 10 + 2 = 21 mm and the rows at 29
    // mm. The rows end at 273 - 10 = 263 mm, so 234 mm remain: at most 19 labels of 12 mm.
    ListGeometry geometry;
    geometry.width = width;
    geometry.rowsTop = headsTop + mm(8);
    geometry.rowsBottom = area.height() - footHeight;
    geometry.labelHeight = mm(12);
    geometry.tickBox = mm(4.5);
    geometry.gap = mm(3);
    geometry.arrow = mm(11);
    const std::vector<ListPage> pages = layOutPages(labels, fonts, geometry);

    PageDrawer drawer(painter, fonts, geometry);
    for (std::size_t number = 1; number <= pages.size(); ++number) {
        const ListPage& page = pages[number - 1];
        const ListColumns& c = page.columns;
        // The first page is there once painting has begun; asking for a new one before it would
        // leave a blank sheet in front.
        if (number > 1 && !writer.newPage())
            refuse(writeFailure(path, errno, QStringLiteral("no room for another page")));
        painter.setFont(fonts.title.font());
        painter.drawText(QPointF(0, baseline(fonts.title.metrics(), 0, headingTop)), title);
        painter.setFont(fonts.heading.font());
        painter.drawText(QRectF(0, headingTop, width, headingBox.height()),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, heading);
        painter.setFont(fonts.head.font());
        const QFontMetricsF& m = fonts.head.metrics();
        const qreal headLine = baseline(m, headsTop, mm(6));
        painter.drawText(QPointF(c.code, headLine), QStringLiteral("Item code"));
        painter.drawText(QPointF(c.name, headLine), QStringLiteral("Name"));
        // Set back by its own width so that it ends at the same edge as the prices below it.
        painter.drawText(
            QPointF(c.arrow - m.horizontalAdvance(QStringLiteral("Old price")), headLine),
            QStringLiteral("Old price"));
        painter.drawText(
            QPointF(c.right - m.horizontalAdvance(QStringLiteral("New price")), headLine),
            QStringLiteral("New price"));
        painter.drawLine(QPointF(0, headsTop + mm(7)), QPointF(width, headsTop + mm(7)));

        // With no labels the layout still gives one empty page. It carries this sentence, rows()
        // finds nothing to draw, and the foot counts 0 labels.
        if (labels.empty()) {
            painter.setFont(fonts.name.font());
            painter.drawText(
                QPointF(0, baseline(fonts.name.metrics(), geometry.rowsTop, geometry.labelHeight)),
                QStringLiteral("No shelf price changed."));
        }
        drawer.rows(labels, page);

        painter.setFont(fonts.foot.font());
        // Raised by the descent, so that letters reaching below the baseline still end inside the
        // printable area.
        const qreal footLine = area.height() - fonts.foot.metrics().descent();
        const std::size_t count = page.end - page.first;
        painter.drawText(QPointF(0, footLine),
                         count == 1 ? QStringLiteral("1 label on this page")
                                    : QStringLiteral("%1 labels on this page").arg(count));
        const QString pageText = QStringLiteral("Page %1 of %2").arg(number).arg(pages.size());
        painter.drawText(
            QPointF((width - fonts.foot.metrics().horizontalAdvance(pageText)) / 2, footLine),
            pageText);
    }
    // The document is completed only here, so a disk that fills up late may show in this result
    // alone.
    if (!painter.end())
        refuse(writeFailure(path, errno, QStringLiteral("the file could not be finished")));
    // Looks at the file itself as well as at Qt's results: a missing or empty file counts as a
    // failure.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        refuse(writeFailure(path, errno, QStringLiteral("nothing was written")));
}
