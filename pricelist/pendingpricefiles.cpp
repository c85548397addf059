#include "pricelist/pendingpricefiles.h"

#include "common/failure.h"
#include "common/toolfiles.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/shelflabels.h"
#include "pricelist/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A failure names the file where it was to stand, not the pending one.
template <typename Write> void writeAs(StagedFile& file, Write write) {
    try {
        write(file.begin());
    } catch (const Failure& failure) {
        file.discard();
        QString message = failure.message();
        throw Failure(message.replace(file.pendingPath(), file.finalPath()));
    }
}

// Where a file asked for lands: a dry run's says so in its name, as its report does. Nothing
// when it was not asked for.
QString finalPathOf(const QString& asked, bool dryRun) {
    if (asked.isEmpty())
        return {};
    const QString path = QFileInfo(asked).absoluteFilePath();
    return dryRun ? toolfiles::dryRunPath(path) : path;
}

} // namespace

QStringList stagedFilesOf(const QString& reportPath) {
    QFile list(toolfiles::stagedListFor(reportPath));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray& line : list.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    return paths;
}

PendingPriceFiles::PendingPriceFiles(const ChangeSet& changes, const PriceList& prices,
                                     const QString& reportPath, const PriceFilesRequest& request,
                                     const std::function<void(const char*)>& staged)
    : workbook_(toolfiles::workbookPathFor(reportPath)),
      pdf_(finalPathOf(request.priceListPdf, changes.header.dryRun)),
      labels_(finalPathOf(request.labelsCsv, changes.header.dryRun)) {
    const auto told = [&staged](const char* file) {
        if (staged)
            staged(file);
    };
    // No destructor runs for a constructor that throws: what was staged so far goes with it.
    const auto undo = [this] {
        for (StagedFile* file : {&workbook_, &pdf_, &labels_})
            file->discard();
        if (!stagedList_.isEmpty())
            QFile::remove(stagedList_);
    };
    writeAs(workbook_,
            [&](const QString& path) { writeWorkbook(path, changes, prices, request.backupPath); });
    told("workbook");
    // The files that may go anywhere are recorded before they are written: a start after a
    // death finds them either way.
    QStringList listed;
    for (const StagedFile* file : {&pdf_, &labels_})
        if (!file->isEmpty())
            listed << file->finalPath();
    if (!listed.isEmpty()) {
        stagedList_ = toolfiles::stagedListFor(reportPath);
        QSaveFile list(stagedList_);
        const QByteArray lines = listed.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (!list.open(QIODevice::WriteOnly) || list.write(lines) != lines.size() ||
            !list.commit()) {
            const QString record = stagedList_;
            stagedList_.clear(); // not written: nothing of it to remove
            undo();
            throw Failure(QStringLiteral("The price list could not be written to %1: %2 could "
                                         "not be written")
                              .arg(listed.first(), record));
        }
    }
    const auto written = [&](StagedFile& file, const char* name, auto write) {
        if (file.isEmpty())
            return;
        try {
            writeAs(file, write);
        } catch (...) {
            undo();
            throw;
        }
        told(name);
    };
    written(pdf_, "price list",
            [&](const QString& path) { writePriceListPdf(path, prices, request.listOptions); });
    written(labels_, "label file",
            [&](const QString& path) { writeShelfLabelsCsv(path, prices, request.listOptions); });
}

PendingPriceFiles::~PendingPriceFiles() {
    if (kept_)
        return;
    // Each file removes its pending self; the record of them goes with them.
    if (!stagedList_.isEmpty())
        QFile::remove(stagedList_);
}

void PendingPriceFiles::keepPending() {
    kept_ = true;
    for (StagedFile* file : {&workbook_, &pdf_, &labels_})
        file->keepPending();
}

void PendingPriceFiles::moveIntoPlace(const std::function<void(const char*)>& moved) {
    for (const auto& [file, what, name] :
         {std::tuple{&workbook_, QStringLiteral("workbook"), "workbook"},
          std::tuple{&pdf_, QStringLiteral("price list"), "price list"},
          std::tuple{&labels_, QStringLiteral("label file"), "label file"}}) {
        if (file->isEmpty())
            continue;
        if (!file->moveIntoPlace()) {
            keepPending();
            throw Failure(
                QStringLiteral("The %1 was written but could not be renamed from %2 to %3")
                    .arg(what, file->pendingPath(), file->finalPath()));
        }
        if (moved)
            moved(name);
    }
    // Every file is in place: the record has nothing left to say.
    if (!stagedList_.isEmpty())
        QFile::remove(stagedList_);
    stagedList_.clear();
}
