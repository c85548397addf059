#pragma once

#include "common/stagedfile.h"
#include "pricelist/shelflabels.h"

#include <QString>
#include <QStringList>

#include <functional>

class ChangeSet;

struct PriceFilesRequest {
    QString backupPath;   // named in the workbook's summary; empty when none was taken
    QString priceListPdf; // the printed list too, there; empty when not asked for
    QString labelsCsv;    // the label file for label printers, there; empty when not asked for
    PriceListOptions listOptions; // the order and levels of the list and the label file
};

// The workbook of a run (or an undo), and the printed list and the label file when asked for,
// staged as its report is: written before the commit, inside the run's transaction (where the
// items' names are read), under their pending names, and moved into place once the commit is
// done. A run whose files cannot be written is not committed, as one whose report cannot be.
// The workbook is found by its name beside the report; the files that may go anywhere are
// recorded beside the report (toolfiles::stagedListFor) before the first of them is written and
// until the last is in place, so that the next start settles every one of them with the report.
class PendingPriceFiles {
  public:
    // `prices` are the change set's price rows with their items' names (priceListOf, then
    // nameItems). Throws Failure ("The workbook could not be written to ...", "The price
    // list could not be written to ...", "The label file could not be written to ...").
    // A dry run's list and label file are named "..._not-saved" after what was asked.
    // `staged` is told each file's name ("workbook", "price list", "label file") once it is
    // written under its pending name.
    PendingPriceFiles(const ChangeSet& changes, const PriceList& prices, const QString& reportPath,
                      const PriceFilesRequest& request = {},
                      const std::function<void(const char* file)>& staged = {});
    ~PendingPriceFiles(); // removes what was not moved into place
    PendingPriceFiles(const PendingPriceFiles&) = delete;
    PendingPriceFiles& operator=(const PendingPriceFiles&) = delete;

    // Throws Failure when a file cannot be renamed (the run is committed by then); what is not
    // in place then stays pending, recorded, for the next start. `moved` is told each file's
    // name once it is in place.
    void moveIntoPlace(const std::function<void(const char* file)>& moved = {});
    // Leaves the files where they were written, recorded beside the report, for the next start
    // to settle with it: whether the run was saved is not known, or its report could not be
    // moved into place.
    void keepPending();
    const QString& workbookPath() const { return workbook_.finalPath(); }
    const QString& priceListPath() const { return pdf_.finalPath(); }
    const QString& labelsPath() const { return labels_.finalPath(); }

  private:
    StagedFile workbook_;
    StagedFile pdf_;
    StagedFile labels_;
    QString stagedList_; // the record of the files that go elsewhere; empty when there are none
    bool kept_ = false;
};

// The files a run recorded beside its report as staged elsewhere, one final path a line.
QStringList stagedFilesOf(const QString& reportPath);
