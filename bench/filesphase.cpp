#include "bench/filesphase.h"

#include "bench/arguments.h"
#include "bench/phases.h"
#include "changes/report.h"
#include "common/failure.h"
#include "database/database.h"
#include "pricelist/itemnames.h"
#include "pricelist/pricelistpdf.h"
#include "pricelist/workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

namespace bench {

namespace {

const char* const kPhase = "files";

// The one report the run left in the case's reports folder.
QString runReport(const CaseFolder& where) {
    const QFileInfoList reports =
        QDir(where.reportsFolder).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
    if (reports.size() != 1)
        throw Failure(QStringLiteral("%1 holds %2 reports, not one")
                          .arg(where.reportsFolder)
                          .arg(reports.size()));
    return reports.first().filePath();
}

// The run's change set as its report holds it: the rows the run captured, read back.
void readChanges(const QString& reportPath, ChangeSet& changes) {
    ReportReader report(reportPath);
    changes.header = report.header();
    for (int step = 0; step < kChangeStepCount; ++step)
        changes.countAffected(ChangeStep(step), report.count(ChangeStep(step)).affected);
    RowChange row;
    while (report.next(row))
        changes.add(row);
}

// Times `work` and the rise of the resident set over it; `file` is what it wrote, if anything.
template <typename Work> void timed(FilePiece& piece, const QString& file, Work work) {
    restartPeak();
    const long before = residentKiB();
    PhaseClock clock;
    clock.start();
    work();
    PhaseResult measured;
    clock.stop(measured);
    piece.seconds = measured.seconds;
    piece.cpuSeconds = measured.cpuSeconds;
    piece.growthKiB = peakSinceRestartKiB() - before;
    if (!file.isEmpty())
        piece.bytes = QFileInfo(file).size();
}

PhaseResult filesPhase(demo::BackOffice which, const CaseFolder& where) {
    // The run, its files written as it writes them: the report, the workbook and the list.
    const QString listPath = where.folder + QStringLiteral("/price-list.pdf");
    PhaseResult result = runPhase(which, where, listPath);
    if (!QFileInfo(listPath).isFile())
        throw Failure(QStringLiteral("The run wrote no price list at %1").arg(listPath));

    // The same files again, one at a time, in the run's order and inside a transaction of
    // the database the run left, as the run reads the names inside its own.
    const QString again = where.folder + QStringLiteral("/again");
    if (!QDir().mkpath(again))
        throw Failure(QStringLiteral("Unable to create %1").arg(again));
    ChangeSet changes(again);
    readChanges(runReport(where), changes);
    Database database;
    openCase(database, which, where);
    Transaction transaction = database.begin();
    const QString reportPath = again + QStringLiteral("/report.csv");
    std::optional<PendingReport> report;
    timed(result.report, reportPath + QStringLiteral(".partial"),
          [&] { report.emplace(changes, reportPath); });
    PriceList prices;
    timed(result.priceRows, {}, [&] { prices = priceListOf(changes, {}); });
    timed(result.names, {}, [&] { nameItems(transaction, itemKeyColumn(changes), prices); });
    const QString workbookPath = again + QStringLiteral("/workbook.xlsx");
    timed(result.workbook, workbookPath,
          [&] { writeWorkbook(workbookPath, changes, prices, QString()); });
    const QString pdfPath = again + QStringLiteral("/price-list.pdf");
    timed(result.priceList, pdfPath, [&] { writePriceListPdf(pdfPath, prices); });
    transaction.rollback();
    database.Disconnect();
    return result;
}

} // namespace

bool isFilesChild(int argc, char* argv[]) {
    const std::optional<QString> phase = argumentAfter(argc, argv, "--phase");
    return phase && *phase == QLatin1String(kPhase);
}

int filesChildMain(int argc, char* argv[]) {
    // The list paints its text with the fonts a GUI application loads; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const demo::BackOffice which = generationFromArguments(argc, argv);
    const CaseFolder where(which, argumentAfter(argc, argv, "--case").value_or(QString()));
    try {
        const QByteArray line = resultLine(filesPhase(which, where));
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: files phase failed: %s\n",
                     qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

} // namespace bench
