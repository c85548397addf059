/*
 * Times the review window over a made-up change set, with a parent and a child side in one
 * program. reviewBenchmark starts the program again for each size and generation; reviewChildMain
 * in that child runs measure and prints one line of name=value pairs, which the parent turns into
 * a table row. In measure the change set is filled first, then the window is built over it, and
 * PaintWatch keeps each clock running until the table has been painted. The names the child prints
 * and those the parent reads have to stay in step.
 */
#include "bench/reviewphase.h"

#include "generations/generation.h"

#include "bench/arguments.h"
#include "bench/phases.h"
#include "changes/changeset.h"
#include "common/failure.h"
#include "windows/reviewmodel.h"
#include "windows/reviewwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>

#include <cstdio>
#include <optional>

namespace bench {

namespace {

// Sent by reviewBenchmark after --phase and looked for by isReviewChild, so one constant keeps
// both sides agreed.
const char* const kPhase = "review";

// Money with four decimals, as a NUMERIC(15,4) column gives it back.
QByteArray numeric(long long tenThousandths) {
    // 5537700 gives "553.7700" and 5 gives "0.0005": the padding restores the zeros the remainder
    // loses. The amount must not be negative, as the remainder would carry a sign of its own.
    return QByteArray::number(tenThousandths / 10000) + '.' +
           QByteArray::number(tenThousandths % 10000).rightJustified(4, '0');
}

// Prices spread over a few hundred values, so that a sort has ties and work to do.
long long somePrice(unsigned& seed) {
    // Unsigned arithmetic wraps, and the caller's seed is advanced in place, so the same starting
    // seed gives the same prices. From seed 1 the new seed is 1103527590; shifted and reduced it
    // is 110654, which makes the price 5537700, or 553.7700. Results run from 0.5000 to 1000.4950
    // in steps of 0.0050.
    seed = seed * 1103515245u + 12345u;
    return 5000 + static_cast<long long>((seed >> 8) % 200000) * 50;
}

// One repriced row with every column the generation's run writes.
RowChange syntheticRow(demo::BackOffice which, int index, unsigned& seed) {
    RowChange row;
    row.step = ChangeStep::Prices;
    const long long before = somePrice(seed);
    // Takes 6 % tax out of the price, then cuts down to a multiple of 0.0500: 5537700 becomes
    // 5224245 and then 5224000, or 522.4000. Integer division drops the remainder at both steps.
    const long long after = (before * 100 / 106) / 500 * 500;
    const auto pair = [](const char* column, const QByteArray& a, const QByteArray& b) {
        return ColumnChange{column, StoredValue::of(a), StoredValue::of(b)};
    };
    if (which == demo::BackOffice::Varnel7) {
        row.table = "Mas_Stock_Price";
        // Three consecutive rows share an item and differ by level: index 7 gives item P2 at level
        // 2. The item is padded with blanks to 20 characters, so the key has a fixed width.
        row.key = {{"M_PLULINKID",
                    QByteArray("P").append(QByteArray::number(index / 3)).leftJustified(20, ' ')},
                   {"M_LEVEL", QByteArray::number(index % 3 + 1)}};
        const QByteArray was = numeric(before);
        const QByteArray is = numeric(after);
        row.columns = {pair("M_Tax_Rate", "6", "0"),
                       pair("M_Tax_Amt", numeric(before * 6 / 106), "0.0000"),
                       pair("M_SubTotal", numeric(before * 100 / 106), is),
                       pair("M_Profit", numeric(before / 3), numeric(after / 3)),
                       pair("M_MarkUp", "50.0000", "45.2830"),
                       pair("M_MarkDown", "33.3333", "31.1688"),
                       pair("M_Discamt", "0.0000", "0.0000"),
                       pair("M_DISCPERC", "0.0000", "0.0000"),
                       pair("M_Discamt2", "0.0000", "0.0000"),
                       pair("M_DISCPERC2", "0.0000", "0.0000"),
                       pair("M_Price", was, is)};
    } else {
        row.table = "Mas_Stock";
        // One key pair and no level here, so the row fills only the first of the two key places in
        // a change line.
        row.key = {{"M_STOCK_ID", "ITEM" + QByteArray::number(index)}};
        // Seventeen significant digits are enough for a double to be read back unchanged.
        const QByteArray was = QByteArray::number(static_cast<double>(before) / 10000, 'g', 17);
        const QByteArray is = QByteArray::number(static_cast<double>(after) / 10000, 'g', 17);
        row.columns = {pair("M_Tax_Rate", "6", "0"),
                       pair("M_Tax_Amt", "0.6169811320754717", "0"),
                       pair("M_Price_BF_Tax", is, is),
                       pair("M_Price_AF_Tax", was, is),
                       pair("M_Price", was, is),
                       pair("M_Mark_Up", "50", "45.283018867924532"),
                       pair("M_Mark_Down", "33.333333333333336", "31.168831168831169")};
        // Adds M_P1_S1 to M_P1_S9 with the same pair of prices, which makes sixteen columns
        // against the eleven of the other branch.
        for (int sub = 1; sub <= 9; ++sub)
            row.columns.append(pair(QByteArray("M_P1_S").append(QByteArray::number(sub)), was, is));
    }
    return row;
}

// Runs the event loop until the widget has been painted again.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    void waitForPaint() {
        // Cleared on entry, so only a paint delivered from here on counts. Callers make their
        // change first and wait straight after, while the repaint is still queued.
        painted_ = false;
        QElapsedTimer limit;
        limit.start();
        while (!painted_) {
            // Checked between batches of events, so a slow paint that does arrive still ends the
            // wait normally.
            if (limit.elapsed() > 60000)
                throw Failure(QStringLiteral("The review window was not painted within a minute"));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The paint event is handled inside the call that delivered it; finish that batch.
        QCoreApplication::processEvents();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            painted_ = true;
        // False passes the event on to the widget; true would swallow it and the table would stay
        // unpainted.
        return false;
    }

  private:
    QWidget* widget_;
    bool painted_ = false;
};

double seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

struct Measured {
    double capture = 0; // writing the rows into the change set
    double open = 0;    // window built, shown and its table painted
    double sort = 0;    // first sort by the new price, painted
    double resort = 0;  // the same column the other way (keys kept)
    double bottom = 0;  // scrolled to the last rows, painted
    long openKiB = 0;   // peak resident set once open
    long peakKiB = 0;   // peak resident set at the end
    long long fileBytes = 0;
};

Measured measure(demo::BackOffice which, int rows, const QString& folder) {
    Measured result;
    // Declared before the window, which works on it by reference, so that the window is destroyed
    // first.
    ChangeSet changes(folder);
    changes.header.generation =
        generationOf(which == demo::BackOffice::Varnel7 ? GenerationId::Varnel7
                                                        : GenerationId::Varnel8)
            .title;
    changes.header.taxCode = "SR";
    changes.header.taxColumn = "M_TAX1";
    changes.header.oldRate = 6;
    changes.header.updatePrices = true;
    QElapsedTimer clock;
    clock.start();
    // A fixed start gives each child of a generation the same prices, so that runs can be
    // compared.
    unsigned seed = 1;
    for (int i = 0; i < rows; ++i)
        changes.add(syntheticRow(which, i, seed));
    // add counts recorded rows only; the affected count is set here to match.
    changes.countAffected(ChangeStep::Prices, static_cast<std::uint64_t>(rows));
    // Covers making up the rows as well as writing them.
    result.capture = seconds(clock);
    result.fileBytes = changes.rowsBytes();

    clock.restart();
    ReviewWindow window(changes);
    // A table view paints on its viewport, so the filter has to sit there and not on the view
    // itself.
    PaintWatch watch(window.tblPrices->viewport());
    window.show();
    watch.waitForPaint();
    result.open = seconds(clock);
    result.openKiB = peakKiB();
    if (window.tblPrices->model()->rowCount() != rows)
        throw Failure(QStringLiteral("The review shows %1 rows of %2")
                          .arg(window.tblPrices->model()->rowCount())
                          .arg(rows));

    clock.restart();
    window.tblPrices->sortByColumn(ReviewModel::NewPrice, Qt::AscendingOrder);
    watch.waitForPaint();
    result.sort = seconds(clock);

    clock.restart();
    window.tblPrices->sortByColumn(ReviewModel::NewPrice, Qt::DescendingOrder);
    watch.waitForPaint();
    result.resort = seconds(clock);

    clock.restart();
    // Scrolling repaints only when the position moves, so this step counts on more rows than fit
    // the viewport.
    window.tblPrices->scrollToBottom();
    watch.waitForPaint();
    result.bottom = seconds(clock);
    result.peakKiB = peakKiB();
    return result;
}

} // namespace

bool isReviewChild(int argc, char* argv[]) {
    const std::optional<QString> phase = argumentAfter(argc, argv, "--phase");
    return phase && *phase == QLatin1String(kPhase);
}

int reviewChildMain(int argc, char* argv[]) {
    // What is measured is the window's own work, not a display server's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable above has to be
    // set before it.
    QApplication application(argc, argv);
    const demo::BackOffice which = generationFromArguments(argc, argv);
    const int rows = argumentAfter(argc, argv, "--items").value_or(QString()).toInt();
    const QString folder = argumentAfter(argc, argv, "--case").value_or(QString());
    try {
        const Measured m = measure(which, rows, folder);
        // The parent splits this line at blanks and equals signs and expects exactly these eight
        // pairs. Messages go to stderr, so that nothing else mixes with them.
        std::printf("capture=%.6f open=%.6f sort=%.6f resort=%.6f bottom=%.6f open_kib=%ld "
                    "peak_kib=%ld file_bytes=%lld\n",
                    m.capture, m.open, m.sort, m.resort, m.bottom, m.openKiB, m.peakKiB,
                    m.fileBytes);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "updatetax-bench: review phase failed: %s\n",
                     qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

bool reviewBenchmark(const QList<demo::BackOffice>& generations, const QList<int>& sizes,
                     const QString& work) {
    std::printf("%-9s %8s %9s %8s %8s %8s %8s %9s %9s %9s\n", "review", "rows", "capture s",
                "open s", "sort s", "resort s", "bottom s", "open MiB", "peak MiB", "file MiB");
    std::fflush(stdout);
    bool allPassed = true;
    for (int rows : sizes) {
        for (demo::BackOffice which : generations) {
            std::fprintf(stderr, "%s, review of %d rows\n", generationName(which), rows);
            // Named by size alone: the generations can share the name because the children run one
            // after another and the folder is removed after each.
            const QString folder = QDir(work).filePath(QStringLiteral("review-%1").arg(rows));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--phase"), QLatin1String(kPhase),
                         QStringLiteral("--generation"), generationArgument(which),
                         QStringLiteral("--items"), QString::number(rows), QStringLiteral("--case"),
                         folder});
            // Waits without a time limit. A child that never started fails the first test and a
            // crashed one the second; the exit code means something only after a normal exit.
            const bool finished = child.waitForFinished(-1) &&
                                  child.exitStatus() == QProcess::NormalExit &&
                                  child.exitCode() == 0;
            // Done before the result is judged, so a failed child's files go too.
            QDir(folder).removeRecursively();
            QMap<QByteArray, QByteArray> values;
            // "sort=0.125000" is stored as 0.125000 under "sort"; a piece without exactly one
            // equals sign is passed over.
            for (const QByteArray& field : child.readAllStandardOutput().trimmed().split(' ')) {
                const QByteArrayList pair = field.split('=');
                if (pair.size() == 2)
                    values.insert(pair[0], pair[1]);
            }
            // A line cut short counts as a failure even when the exit code is 0. The remaining
            // sizes and generations are still measured.
            if (!finished || values.size() != 8) {
                std::printf("%-9s %8d  failed (see the messages above)\n", generationName(which),
                            rows);
                allPassed = false;
                continue;
            }
            // The memory figures arrive in KiB, so 524288 prints as 512.0 MiB; the file size
            // arrives in bytes.
            std::printf(
                "%-9s %8d %9.2f %8.3f %8.3f %8.3f %8.3f %9.1f %9.1f %9.1f\n", generationName(which),
                rows, values["capture"].toDouble(), values["open"].toDouble(),
                values["sort"].toDouble(), values["resort"].toDouble(), values["bottom"].toDouble(),
                values["open_kib"].toDouble() / 1024.0, values["peak_kib"].toDouble() / 1024.0,
                mebibytes(values["file_bytes"].toDouble()));
            std::fflush(stdout);
        }
    }
    return allPassed;
}

} // namespace bench
