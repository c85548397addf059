#include "backoffice/taxlabels.h"

#include "common/files.h"
#include "settings/profilefile.h"

#include <QByteArray>

#include <iterator>

namespace {

const QString kFileName = QStringLiteral("varnelpos.ini");
const QByteArray kSection = QByteArrayLiteral("TAX");

struct Label {
    QByteArray key;
    QByteArray defaultValue;
};

const Label kLabels[] = {
    {QByteArrayLiteral("TAXABLE AMOUNT 1"), QByteArrayLiteral("S - 0%")},
    {QByteArrayLiteral("TAX 1"), QByteArrayLiteral("Tax - 0%")},
};

} // namespace

QString frontPosFilePath(const QString& frontPosFolder) {
    const QString existing = findFileIgnoringCase(frontPosFolder, kFileName);
    return existing.isEmpty() ? joinPath(frontPosFolder, kFileName) : existing;
}

void UpdateTaxLabels(const QString& frontPosFolder, std::int32_t oldRate, std::int32_t newRate) {
    const QString path = frontPosFilePath(frontPosFolder);

    // Both values are read before either is written, as the front POS sees them now.
    QByteArray values[std::size(kLabels)];
    for (std::size_t i = 0; i < std::size(kLabels); ++i)
        values[i] =
            profile::readValue(path, kSection, kLabels[i].key).value_or(kLabels[i].defaultValue);

    // The rate texts are plain integers: digits and a minus sign, which have no case, so
    // a plain search finds every match a case-blind one would. QByteArray::replace scans
    // left to right, without overlap, and never searches the text it inserted.
    const QByteArray oldText = QByteArray::number(oldRate);
    const QByteArray newText = QByteArray::number(newRate);
    for (std::size_t i = 0; i < std::size(kLabels); ++i)
        profile::writeValue(path, kSection, kLabels[i].key, values[i].replace(oldText, newText));
}
