#include "pricelist/pricelisttarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The writer puts the document's metadata at its head, the information dictionary at its
// tail: a list this tool wrote names it as its creator within either.
constexpr qint64 kEndBytes = 64 * 1024;

bool writtenByThisTool(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray ends = file.read(kEndBytes);
    if (!ends.startsWith("%PDF-"))
        return false;
    if (file.size() > kEndBytes && file.seek(std::max(kEndBytes, file.size() - kEndBytes)))
        ends += file.read(kEndBytes);
    const QString creator = priceListCreator();
    QByteArray utf16 = "(\xfe\xff";
    for (const QChar c : creator)
        utf16 += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xff);
    return ends.contains("xmp:CreatorTool=\"" + creator.toUtf8() + '"') ||
           ends.contains("/Creator " + utf16 + ')') ||
           ends.contains("/Creator (" + creator.toUtf8() + ')');
}

} // namespace

QString priceListCreator() {
    return QStringLiteral("updatetax");
}

QString priceListTargetRefusal(const QString& path) {
    const QFileInfo target(path);
    if (target.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The price list is written only to a file whose name ends in .pdf, "
                              "not to %1. Nothing was changed.")
            .arg(path);
    // A link is judged by what it leads to; one that leads nowhere would be followed.
    if (!target.exists() && !target.isSymLink())
        return {};
    if (!target.isFile() || !writtenByThisTool(path))
        return QStringLiteral("%1 is there already and is not a price list this tool wrote: it "
                              "is never written over. Name a new .pdf file, or a price list "
                              "written before. Nothing was changed.")
            .arg(path);
    return {};
}
