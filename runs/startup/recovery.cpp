/*
 * Settles at start what an interrupted run left behind. For each marker the front POS labels file
 * is compared first, and only when that leaves the matter open is the rate in the database read to
 * decide between keeping the labels and putting them back. A marker is removed once its case is
 * decided; where a check fails it stays, which is what makes the next start try again. The change
 * reports come last and use the same Database, so recoverLabels disconnects before it returns from
 * a database check.
 */
#include "runs/startup/recovery.h"

#include "common/failure.h"
#include "common/toolfiles.h"
#include "database/database.h"
#include "frontpos/pendinglabels.h"
#include "pricing/numbertext.h"
#include "runs/prompts.h"
#include "runs/startup/partialreports.h"

#include <QDir>
#include <QFile>

#include <charconv>

namespace {

QString rateText(pricing::Rate rate) {
    return QStringLiteral("%1 %").arg(rate.shown());
}

// The stored rate as the operator reads it: 6.0000 is "6".
QString storedRateText(const QByteArray& stored) {
    // Stays 0 when the stored text does not begin with a number, so that case reads "0".
    double value = 0;
    std::from_chars(stored.constData(), stored.constData() + stored.size(), value);
    // Format 'g' drops trailing zeros, so 6.2500 reads "6.25", and 15 significant digits are few
    // enough that the binary rounding of a double does not show.
    return QString::number(value, 'g', 15);
}

// The run cannot be identified from a damaged marker, so the comparison is handed to the operator.
// Answering no leaves the marker where it is.
void adviseOnDamagedMarker(const QString& marker, const QString& damage, Prompts& prompts) {
    const QString advice =
        damage +
        QStringLiteral(". An update may have been interrupted before its commit, and this start "
                       "cannot tell which. Check the front POS labels \"TAXABLE AMOUNT 1\" and "
                       "\"TAX 1\" (section TAX of varnelpos.ini) against the tax rate of the tax "
                       "code in the tax master (Mas_Tax) of the back office, and correct the "
                       "labels if they disagree. Once they agree, the marker can be moved aside "
                       "(to %1); a later saved run of the same back office also moves it aside. "
                       "Move it aside now?")
            .arg(damagedMarkerPath(marker));
    if (!prompts.ask(advice))
        return;
    if (setAsideDamagedMarker(marker))
        prompts.info(QStringLiteral("The damaged marker was moved aside to %1.")
                         .arg(damagedMarkerPath(marker)));
    else
        prompts.info(QStringLiteral("The damaged marker could not be moved aside; delete %1 by "
                                    "hand.")
                         .arg(marker));
}

// Declared here so that recoverInterruptedRun can come first; the definition is in the second
// unnamed namespace below, which is the same namespace within this source file.
void recoverLabels(const QString& marker, Database& database, Prompts& prompts);

} // namespace

void recoverInterruptedRun(const QString& toolFolder, Database& database, Prompts& prompts) {
    const QString reports = toolfiles::reportsFolderOf(toolFolder);
    const bool partialReports = hasUnsettledFiles(reports);
    const QStringList markers = pendingLabelsMarkers(toolFolder);
    // Leaves before MarkerOwner is constructed, so a start with nothing to settle neither tries
    // for ownership nor shows a message.
    if (markers.isEmpty() && !partialReports)
        return;
    // A marker (or a report) whose owner still runs is not the trace of a crash.
    const MarkerOwner owner(toolFolder);
    if (!owner.owns()) {
        prompts.info(QStringLiteral("Another update is in progress with the settings in %1: its "
                                    "front POS labels, its marker and its report were left "
                                    "alone.")
                         .arg(toolFolder));
        return;
    }
    // Each back office's marker settled on its own: one that cannot be checked now leaves the
    // others be.
    for (const QString& marker : markers)
        recoverLabels(marker, database, prompts);
    // After the labels: their check may have told the operator about the same run already.
    settlePartialReports(reports, database, prompts);
}

namespace {

// Tests in order: can the marker be read, does the labels file still stand as the run left it,
// which rate does the database hold. The password is asked for only if the first two tests leave
// the case open.
void recoverLabels(const QString& marker, Database& database, Prompts& prompts) {
    std::optional<PendingLabels> pending;
    try {
        pending = readPendingLabels(marker);
    } catch (const DamagedMarker& damaged) {
        adviseOnDamagedMarker(marker, damaged.message(), prompts);
        return;
    } catch (const Failure& failure) {
        prompts.info(failure.message());
        return;
    }
    if (!pending)
        return;
    const PendingLabels& p = *pending;
    QFile labelsFile(p.labels.path);
    QByteArray now;
    // A file that cannot be opened is compared as empty content.
    if (labelsFile.open(QIODevice::ReadOnly))
        now = labelsFile.readAll();
    labelsFile.close();
    const LabelsStand stand = labelsStand(p.labels, now);
    if (stand == LabelsStand::AsBefore) {
        // The labels were never rewritten: nothing is out of step.
        removePendingLabels(marker);
        return;
    }
    const QString what =
        QStringLiteral("An update of %1 (%2, tax code %3, %4 to %5) was interrupted on %6, after "
                       "the front POS labels in %7 had been rewritten.")
            .arg(p.databaseFile, p.generation, QString::fromUtf8(p.taxCode), rateText(p.oldRate),
                 rateText(p.newRate), p.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 p.labels.path);
    if (stand == LabelsStand::ChangedSince) {
        // Someone edited the file after the run, and putting the old labels back would overwrite
        // that edit. Nothing remains for a later start to decide, so the marker goes.
        removePendingLabels(marker);
        prompts.info(what +
                     QStringLiteral(" The file has been changed since; it was left as it is. "
                                    "Check its TAX section against the database."));
        return;
    }
    prompts.info(what + QStringLiteral(" The database is checked now to bring the two into "
                                       "agreement."));

    QByteArray stored;
    // Kept apart from stored, so that a missing tax code is told from a row whose rate reads as
    // empty text. Both outlive the try block because the verdict is reached after the connection
    // is closed.
    bool found = false;
    try {
        RunPassword password([&prompts](const QString& db, const QString& user) {
            return prompts.password(db, user);
        });
        database.OpenConnection({p.databaseFile, p.dbUser, p.sqlDialect}, password.source());
        Transaction transaction = database.begin();
        const std::unique_ptr<Selection> open = transaction.OpenSelection(
            "SELECT M_RATE FROM Mas_Tax WHERE M_TAX_CODE = " + pricing::quoted(p.taxCode),
            Reading::Quiet);
        Selection& rate = *open;
        found = !rate.eof();
        if (found)
            stored = rate.text("M_RATE");
        database.Disconnect();
    } catch (const Failure& failure) {
        try {
            // The failure may have come before or after the connection opened. A second failure
            // from closing it is swallowed so that the operator reads the first one, which says
            // why the check failed.
            database.Disconnect();
        } catch (const Failure&) {
        }
        prompts.info(QStringLiteral("The database could not be checked: %1. The labels were left "
                                    "as they are; the check runs again at the next start.")
                         .arg(failure.message()));
        return;
    }

    // Example with a run from 6 to 8: a stored 8.0000 shows that the run committed, so the labels
    // stay; 6.0000 takes the next branch and they are put back; 7.0000 matches neither and ends at
    // the last message. When old and new rate are equal, the stored rate cannot tell whether the
    // run committed, so this branch is skipped and a match puts the labels back.
    if (found && pricing::storedRateIs(stored, p.newRate) && p.oldRate != p.newRate) {
        removePendingLabels(marker);
        prompts.info(QStringLiteral("The database holds the update (%1 is at %2): the labels were "
                                    "kept as they are.")
                         .arg(QString::fromUtf8(p.taxCode), rateText(p.newRate)));
        return;
    }
    if (found && pricing::storedRateIs(stored, p.oldRate)) {
        try {
            // Must come before the marker is removed: if the write fails, the marker still holds
            // the old labels for the next start to put back.
            restoreTaxLabels(p.labels);
        } catch (const Failure& failure) {
            prompts.info(QStringLiteral("The database does not hold the update (%1 is at %2), but "
                                        "%3 could not be put back: %4. The check runs again at the "
                                        "next start.")
                             .arg(QString::fromUtf8(p.taxCode), rateText(p.oldRate), p.labels.path,
                                  failure.message()));
            return;
        }
        removePendingLabels(marker);
        prompts.info(QStringLiteral("The database does not hold the update (%1 is at %2): the "
                                    "labels were put back as they were before it.")
                         .arg(QString::fromUtf8(p.taxCode), rateText(p.oldRate)));
        return;
    }
    // Reached when the tax code is missing or its rate is neither of the two. The database then
    // gives no ground for choosing either set of labels, so the marker is dropped and the operator
    // decides.
    removePendingLabels(marker);
    prompts.info(QStringLiteral(
                     "%1 is %2 in the database, neither the old nor the new rate: the labels were "
                     "left as they are. Check them against the database.")
                     .arg(QString::fromUtf8(p.taxCode),
                          found ? QStringLiteral("at %1 %").arg(storedRateText(stored))
                                : QStringLiteral("missing")));
}

} // namespace
