#include "pricelist/pendingpricefiles.h"

#include "common/failure.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QString stagedFilesListFor(const QString& reportPath) {
    return reportPath + QStringLiteral(".staged");
}

QStringList stagedFilesOf(const QString& reportPath) {
    QFile list(stagedFilesListFor(reportPath));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray& line : list.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    return paths;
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
    if (changes.header.dryRun) {
        const QFileInfo asked(pdf_.finalPath);
        pdf_.finalPath = asked.dir().filePath(asked.completeBaseName() +
                                              QStringLiteral("_not-saved.") + asked.suffix());
    }
    pdf_.pendingPath = pdf_.finalPath + QStringLiteral(".partial");
    try {
        // Listed before it is written: a start after a death finds it either way.
        staged_ = stagedFilesListFor(reportPath);
        QSaveFile list(staged_);
        const QByteArray line = pdf_.finalPath.toUtf8() + '\n';
        if (!list.open(QIODevice::WriteOnly) || list.write(line) != line.size() || !list.commit())
            throw Failure(QStringLiteral("The price list could not be written to %1: %2 could "
                                         "not be written")
                              .arg(pdf_.finalPath, staged_));
        writeAs(pdf_.pendingPath, pdf_.finalPath,
                [&](const QString& path) { writePriceListPdf(path, prices); });
    } catch (...) {
        QFile::remove(workbook_.pendingPath); // no destructor for what did not get built
        if (!staged_.isEmpty())
            QFile::remove(staged_);
        throw;
    }
}

PendingPriceFiles::~PendingPriceFiles() {
    if (kept_)
        return;
    for (const File* file : {&workbook_, &pdf_})
        if (!file->moved && !file->pendingPath.isEmpty())
            QFile::remove(file->pendingPath);
    if (!staged_.isEmpty())
        QFile::remove(staged_);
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
    if (!staged_.isEmpty())
        QFile::remove(staged_);
}
