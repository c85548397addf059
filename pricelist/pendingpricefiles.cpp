#include "pricelist/pendingpricefiles.h"

#include "common/failure.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/pricelisttarget.h"
#include "pricelist/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A failure names the file where it was to stand, not the pending one.
template <typename Write> void writeAs(const QString& pending, const QString& final, Write write) {
    try {
        write(pending);
    } catch (const Failure& failure) {
        QFile::remove(pending);
        QString message = failure.message();
        throw Failure(message.replace(pending, final));
    }
}

} // namespace

QString workbookPathFor(const QString& reportPath) {
    const QFileInfo report(reportPath);
    const QString base = report.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                             ? reportPath.left(reportPath.size() - 4)
                             : reportPath;
    return base + QStringLiteral(".xlsx");
}

PendingPriceFiles::PendingPriceFiles(const ChangeSet& changes, const PriceList& prices,
                                     const QString& reportPath, const PriceFilesRequest& request) {
    workbook_.finalPath = workbookPathFor(reportPath);
    workbook_.pendingPath = workbook_.finalPath + QStringLiteral(".partial");
    writeAs(workbook_.pendingPath, workbook_.finalPath,
            [&](const QString& path) { writeWorkbook(path, changes, prices, request.backupPath); });
    if (request.priceListPdf.isEmpty())
        return;
    pdf_.finalPath = QFileInfo(request.priceListPdf).absoluteFilePath();
    if (changes.header.dryRun)
        pdf_.finalPath = notSavedPriceListPath(pdf_.finalPath);
    pdf_.pendingPath = pdf_.finalPath + QStringLiteral(".partial");
    try {
        writeAs(pdf_.pendingPath, pdf_.finalPath,
                [&](const QString& path) { writePriceListPdf(path, prices); });
    } catch (...) {
        QFile::remove(workbook_.pendingPath); // no destructor for what did not get built
        throw;
    }
}

PendingPriceFiles::~PendingPriceFiles() {
    for (const File* file : {&workbook_, &pdf_})
        if (!file->moved && !file->pendingPath.isEmpty())
            QFile::remove(file->pendingPath);
}

void PendingPriceFiles::move(File& file, const QString& what) {
    if (file.pendingPath.isEmpty())
        return;
    QFile::remove(file.finalPath);
    if (!QFile::rename(file.pendingPath, file.finalPath))
        throw Failure(QStringLiteral("The %1 was written but could not be renamed from %2 to %3")
                          .arg(what, file.pendingPath, file.finalPath));
    file.moved = true;
}

void PendingPriceFiles::moveIntoPlace() {
    move(workbook_, QStringLiteral("workbook"));
    move(pdf_, QStringLiteral("price list"));
}
