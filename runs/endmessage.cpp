/*
 * Shows the closing message of a run and saves the price list and label file it offers.
 * showEndMessage keeps asking until the operator answers Ok, carrying out each other choice in
 * between. Both save functions take the same path: ask for a file and options, write, then report
 * a failure or offer to open the result. saveReviewedPriceList sends a copy of the rows, marked as
 * not yet saved, down the price list's path.
 */
#include "runs/endmessage.h"

#include "common/failure.h"
#include "common/text.h"
#include "common/toolfiles.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/pricerows.h"
#include "pricelist/shelflabels.h"
#include "runs/prompts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file beside the report, named after it: "<report>_prices.pdf".
QString besideReport(const QString& reportPath, const QString& ending) {
    const QFileInfo report(reportPath);
    // completeBaseName drops just the last suffix, so a report "run.2.txt" gives
    // "run.2_prices.pdf" in the same folder.
    return report.dir().filePath(report.completeBaseName() + ending);
}

// "Open report", "Open folder", "Open it now?": where no program opens it, the operator gets
// the path to take it from by hand rather than a button that did nothing.
void openOrTell(Prompts& prompts, const QString& path) {
    if (!prompts.openPath(path))
        prompts.info(QStringLiteral("No program on this computer could open it.\nOpen it by "
                                    "hand from this path: %1")
                         .arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString priceListPathFor(const QString& reportPath) {
    return besideReport(reportPath, QStringLiteral("_prices.pdf"));
}

QString labelFilePathFor(const QString& reportPath) {
    return besideReport(reportPath, QStringLiteral("_labels.csv"));
}

// `prices` may be null; the prompt is told whether there is a list through the last field.
void showEndMessage(Prompts& prompts, const QString& text, const QString& reportPath,
                    const QStringList& paths, const PriceList* prices,
                    const PriceListOptions& options) {
    for (;;) {
        // The breaks below leave the switch and not the loop, so the message comes back after a
        // file was opened or saved, or after that failed. Ok is the way out.
        switch (prompts.completed({text, reportPath, paths, prices != nullptr})) {
        case Prompts::EndChoice::Ok:
            return;
        case Prompts::EndChoice::OpenReport:
            openOrTell(prompts, reportPath);
            break;
        case Prompts::EndChoice::OpenFolder:
            openOrTell(prompts, QFileInfo(reportPath).absolutePath());
            break;
        case Prompts::EndChoice::PriceList:
            // Checked again here because the save functions take a reference, which a null pointer
            // must not be turned into.
            if (prices)
                savePriceList(prompts, *prices, priceListPathFor(reportPath), options);
            break;
        case Prompts::EndChoice::LabelFile:
            if (prices)
                saveLabelFile(prompts, *prices, labelFilePathFor(reportPath), options);
            break;
        }
    }
}

// `options` and `suggestedPath` are what the dialog is given; the file is written with the path
// and options that come back from it. With no choice returned, nothing is written.
void savePriceList(Prompts& prompts, const PriceList& prices, const QString& suggestedPath,
                   const PriceListOptions& options) {
    const std::optional<Prompts::PriceListChoice> choice =
        prompts.pickPriceList(suggestedPath, options, repricedLevels(prices));
    if (!choice)
        return;
    // Points into `choice`, which therefore has to outlive each use of the path below.
    const QString* path = &choice->path;
    try {
        writePriceListPdf(*path, prices, choice->options);
    } catch (const Failure& failure) {
        // A Failure ends here as an error box, so a caller such as showEndMessage carries on and
        // the operator can try again. Other exceptions pass through to the caller.
        prompts.error(errorBoxText(failure.message()));
        return;
    }
    if (prompts.confirm(QStringLiteral("The price list is saved in %1. Open it now?").arg(*path)))
        openOrTell(prompts, *path);
}

// Works as savePriceList does, but makes the path absolute before writing, so that the file
// written, the question and the file opened all use the same full path.
void saveLabelFile(Prompts& prompts, const PriceList& prices, const QString& suggestedPath,
                   const PriceListOptions& options) {
    const std::optional<Prompts::PriceListChoice> choice =
        prompts.pickLabelFile(suggestedPath, options, repricedLevels(prices));
    if (!choice)
        return;
    // The path as written, whole, whatever folder the dialog was relative to.
    const QString path = QFileInfo(choice->path).absoluteFilePath();
    try {
        writeShelfLabelsCsv(path, prices, choice->options);
    } catch (const Failure& failure) {
        prompts.error(errorBoxText(failure.message()));
        return;
    }
    if (prompts.confirm(QStringLiteral("The label file is saved in %1. Open it now?").arg(path)))
        openOrTell(prompts, path);
}

void saveReviewedPriceList(Prompts& prompts, const PriceList& prices, const QString& reportPath,
                           const PriceListOptions& options) {
    PriceList reviewed = prices; // the rows are shared, not copied
    // Set on the copy, so the caller's list keeps its own flag and can still be used for the list
    // after saving.
    reviewed.beforeSave = true;
    savePriceList(prompts, reviewed, toolfiles::reviewedPriceListPath(reportPath), options);
}
