#include "pricelist/pricelistpdf.h"

#include "common/failure.h"
#include "pricelist/pricelisttarget.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

constexpr int kResolution = 300; // dots per inch of the page's coordinates

int mm(double millimetres) {
    return static_cast<int>(millimetres * kResolution / 25.4);
}

QFont font(int points, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

struct Columns {
    int code, name, level, oldPrice, arrow, newPrice, right;
};

} // namespace

std::vector<const PriceRow*> changedPrices(const PriceList& prices, PriceListOrder order) {
    std::vector<const PriceRow*> rows;
    for (const PriceRow& row : prices.rows)
        if (row.price.changed())
            rows.push_back(&row);
    if (order == PriceListOrder::ByName) {
        std::stable_sort(rows.begin(), rows.end(), [](const PriceRow* a, const PriceRow* b) {
            return itemText(a->name).compare(itemText(b->name), Qt::CaseInsensitive) < 0;
        });
    }
    return rows;
}

void writePriceListPdf(const QString& path, const PriceList& prices, PriceListOrder order) {
    const auto refuse = [&path](const QString& why) {
        QFile::remove(path);
        throw Failure(
            QStringLiteral("The price list could not be written to %1: %2").arg(path, why));
    };
    const std::vector<const PriceRow*> rows = changedPrices(prices, order);
    const bool levels = std::any_of(prices.rows.begin(), prices.rows.end(),
                                    [](const PriceRow& row) { return !row.level.isEmpty(); });

    QPdfWriter writer(path);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    const bool notSaved = prices.header.dryRun || prices.beforeSave;
    const QString title = notSaved ? QStringLiteral("Shelf price changes (not saved)")
                                   : QStringLiteral("Shelf price changes");
    writer.setTitle(title);
    writer.setCreator(priceListCreator()); // how the tool knows its own lists again
    QPainter painter;
    if (!painter.begin(&writer))
        refuse(QStringLiteral("the file could not be created"));

    const QRect page = writer.pageLayout().paintRectPixels(kResolution);
    const int width = page.width();
    // The name gets what the prices leave, so that most names show whole; without levels it
    // takes the level's room too.
    const Columns at{0,    mm(44), width - mm(72), width - mm(62), width - mm(38), width - mm(32),
                     width};
    const int nameRight = levels ? at.level : at.oldPrice;
    const int headingHeight = mm(26);
    const int footerHeight = mm(10);
    const int rowHeight = mm(13);
    const int perPage = std::max(1, (page.height() - headingHeight - footerHeight) / rowHeight);
    const int pages = std::max<int>(1, int((rows.size() + perPage - 1) / perPage));
    const QString heading =
        runHeading(prices.header, prices.beforeSave) +
        (prices.namesKnown ? QString() : QStringLiteral(" (names are not in the report)"));

    std::size_t next = 0;
    for (int number = 1; number <= pages; ++number) {
        if (number > 1 && !writer.newPage())
            refuse(QStringLiteral("no room for another page"));
        painter.setFont(font(16, true));
        painter.drawText(QRect(0, 0, width, mm(9)), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.setFont(font(9));
        painter.drawText(QRect(0, mm(9), width, mm(6)), Qt::AlignLeft | Qt::AlignVCenter, heading);
        painter.setFont(font(9, true));
        const int heads = mm(17);
        const auto head = [&](int left, int right, const QString& text, int align) {
            painter.drawText(QRect(left, heads, right - left, mm(6)), align | Qt::AlignVCenter,
                             text);
        };
        head(at.code, at.name, QStringLiteral("Item code"), Qt::AlignLeft);
        head(at.name, nameRight, QStringLiteral("Name"), Qt::AlignLeft);
        if (levels)
            head(at.level, at.oldPrice, QStringLiteral("Level"), Qt::AlignLeft);
        head(at.oldPrice, at.arrow, QStringLiteral("Old price"), Qt::AlignRight);
        head(at.newPrice, at.right, QStringLiteral("New price"), Qt::AlignRight);
        painter.drawLine(0, heads + mm(7), width, heads + mm(7));

        if (rows.empty()) {
            painter.setFont(font(12));
            painter.drawText(QRect(0, headingHeight, width, rowHeight), Qt::AlignLeft,
                             QStringLiteral("No shelf price changed."));
        }
        int top = headingHeight;
        for (int i = 0; i < perPage && next < rows.size(); ++i, ++next) {
            const PriceRow& row = *rows[next];
            const QRect line(0, top, width, rowHeight);
            const auto cell = [&](int left, int right, const QString& text, int align) {
                painter.drawText(QRect(left, line.top(), right - left - mm(2), line.height()),
                                 align | Qt::AlignVCenter, text);
            };
            painter.setFont(font(12, true));
            cell(at.code, at.name, itemText(row.code), Qt::AlignLeft);
            painter.setFont(font(12));
            const QFontMetrics metrics(painter.font(), &writer);
            cell(
                at.name, nameRight,
                metrics.elidedText(itemText(row.name), Qt::ElideRight, nameRight - at.name - mm(3)),
                Qt::AlignLeft);
            if (levels)
                cell(at.level, at.oldPrice, itemText(row.level), Qt::AlignLeft);
            painter.setFont(font(15));
            cell(at.oldPrice, at.arrow, priceText(row.price.before), Qt::AlignRight);
            cell(at.arrow, at.newPrice, QStringLiteral("\u2192"), Qt::AlignHCenter);
            painter.setFont(font(20, true));
            painter.drawText(QRect(at.newPrice, line.top(), at.right - at.newPrice, line.height()),
                             Qt::AlignRight | Qt::AlignVCenter, priceText(row.price.after));
            painter.setPen(QPen(Qt::lightGray, 1));
            painter.drawLine(0, line.bottom(), width, line.bottom());
            painter.setPen(QPen(Qt::black));
            top += rowHeight;
        }
        painter.setFont(font(9));
        painter.drawText(QRect(0, page.height() - footerHeight, width, footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(number).arg(pages));
    }
    if (!painter.end())
        refuse(QStringLiteral("the file could not be finished"));
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        refuse(QStringLiteral("nothing was written"));
}
