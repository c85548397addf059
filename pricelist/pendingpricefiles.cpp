#include "pricelist/pendingpricefiles.h"

#include "common/failure.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/shelflabels.h"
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

// Where a file asked for lands: a dry run's says so in its name, as its report does.
QString finalPathOf(const QString& asked, bool dryRun) {
    const QFileInfo file(asked);
    if (!dryRun)
        return file.absoluteFilePath();
    return file.absoluteDir().filePath(file.completeBaseName() + QStringLiteral("_not-saved.") +
                                       file.suffix());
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
    // What was written so far goes when a later file fails: no destructor runs for a
    // constructor that throws.
    const bool dry = changes.header.dryRun;
    // The files that may go anywhere are listed before they are written: a start after a
    // death finds them either way.
    QStringList listed;
    for (const QString& asked : {request.priceListPdf, request.labelsCsv})
        if (!asked.isEmpty())
            listed << finalPathOf(asked, dry);
    if (!listed.isEmpty()) {
        staged_ = stagedFilesListFor(reportPath);
        QSaveFile list(staged_);
        const QByteArray lines = listed.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (!list.open(QIODevice::WriteOnly) || list.write(lines) != lines.size() ||
            !list.commit()) {
            QFile::remove(workbook_.pendingPath);
            throw Failure(QStringLiteral("The price list could not be written to %1: %2 could "
                                         "not be written")
                              .arg(listed.first(), staged_));
        }
    }
    const auto written = [this, dry](File& file, const QString& asked, auto write) {
        if (asked.isEmpty())
            return;
        file.finalPath = finalPathOf(asked, dry);
        file.pendingPath = file.finalPath + QStringLiteral(".partial");
        try {
            writeAs(file.pendingPath, file.finalPath, write);
        } catch (...) {
            for (const File* done : {&workbook_, &pdf_})
                if (done != &file && !done->pendingPath.isEmpty())
                    QFile::remove(done->pendingPath);
            if (!staged_.isEmpty())
                QFile::remove(staged_);
            throw;
        }
    };
    written(pdf_, request.priceListPdf,
            [&](const QString& path) { writePriceListPdf(path, prices, request.listOptions); });
    written(labels_, request.labelsCsv,
            [&](const QString& path) { writeShelfLabelsCsv(path, prices, request.listOptions); });
}

PendingPriceFiles::~PendingPriceFiles() {
    if (kept_)
        return;
    for (const File* file : {&workbook_, &pdf_, &labels_})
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
    move(labels_, QStringLiteral("label file"));
    if (!staged_.isEmpty())
        QFile::remove(staged_);
}
