#pragma once

#include "runs/updaterun.h"

#include <QString>

#include <memory>
#include <optional>

class ReportReader;

// What undoing a run needs: its report, and the database and front POS file the window (or
// the settings file) names now; the undo refuses a report of another database.
struct UndoRequest {
    QString reportPath;
    CheckedInput checked;
    QString iniPath;
    bool review = true;
    QString priceListPath; // the printed price list too, written there; empty when not asked
};

// Undoes a run from its report, on the road of every run (see RunFrame), in one transaction:
// every value the run wrote goes back to what it was, but only where the row still holds what
// the run left; rows changed since (a price edited by hand, an item deleted) are left alone
// and listed. The labels go back when they still read what the run wrote. The undo shows the
// same review and writes its own report, so an undo can be undone.
class UndoRun : public RunFrame {
  public:
    UndoRun(Database& database, Prompts& prompts, RunProgress& progress);
    ~UndoRun() override;
    void execute(const UndoRequest& request);

  private:
    RunTarget prepare() override;
    void connected(RunPassword& password) override;
    void describe(ChangeHeader& header) override;
    std::optional<LabelsChange> change(ChangeSet& changes) override;
    QString discarded() const override;
    QString completed(const ChangeSet& changes) const override;
    PriceFilesRequest priceFiles() const override { return {QString(), request_->priceListPath}; }

    void putRowsBack(ChangeSet& changes);
    std::optional<LabelsChange> planLabels(ChangeHeader& header);

    const UndoRequest* request_ = nullptr;
    std::unique_ptr<ReportReader> report_;
    const Generation* generation_ = nullptr;
    bool labelsLeftAlone_ = false;
};

// The end message of an undo: "Undo Completed", what went back, what was left alone.
QString undoCompletedMessage(const ChangeSet& changes, const QString& reportPath);
