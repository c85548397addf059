#pragma once

#include "pricelist/shelflabels.h"

#include <QString>
#include <QStringList>

class ChangeSet;

struct PriceFilesRequest {
    QString backupPath;   // named in the workbook's summary; empty when none was taken
    QString priceListPdf; // the printed list too, there; empty when not asked for
    QString labelsCsv;    // the label file for label printers, there; empty when not asked for
    PriceListOptions listOptions; // the order and levels of the list and the label file
};

// The workbook of a run (or an undo), and the printed list when asked for, written as its
// report is: before the commit, inside the run's transaction (where the items' names are
// read), beside their final names, and moved into place once the commit is done. A run
// whose files cannot be written is not committed, as one whose report cannot be.
class PendingPriceFiles {
  public:
    // `prices` are the change set's price rows with their items' names (priceListOf, then
    // nameItems). Throws Failure ("The workbook could not be written to ...", "The price
    // list could not be written to ...", "The label file could not be written to ...").
    // A dry run's list and label file are named "..._not-saved" after what was asked.
    PendingPriceFiles(const ChangeSet& changes, const PriceList& prices, const QString& reportPath,
                      const PriceFilesRequest& request = {});
    ~PendingPriceFiles(); // removes what was not moved into place
    PendingPriceFiles(const PendingPriceFiles&) = delete;
    PendingPriceFiles& operator=(const PendingPriceFiles&) = delete;

    // Throws Failure when a file cannot be renamed (the run is committed by then).
    void moveIntoPlace();
    // Leaves the files where they were written, beside the report's ".partial", for the next
    // start to settle with it: whether the run was saved is not known, or its report could
    // not be moved into place.
    void keepPending() { kept_ = true; }
    const QString& workbookPath() const { return workbook_.finalPath; }
    const QString& priceListPath() const { return pdf_.finalPath; }
    const QString& labelsPath() const { return labels_.finalPath; }

  private:
    struct File {
        QString finalPath;
        QString pendingPath;
        bool moved = false;
    };
    static void move(File& file, const QString& what);

    File workbook_;
    File pdf_;
    File labels_;
    QString staged_; // the list of the files beside the workbook, for the next start
    bool kept_ = false;
};

// The workbook beside a report: the same name, ".xlsx" for ".csv".
QString workbookPathFor(const QString& reportPath);
// Where a run lists, one final path a line, the files it stages besides the report and the
// workbook (the printed list, which may go anywhere), so that a start that finds the report
// unfinished settles them with it. There only while they are staged.
QString stagedFilesListFor(const QString& reportPath);
QStringList stagedFilesOf(const QString& reportPath);
