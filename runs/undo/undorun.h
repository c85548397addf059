#pragma once

#include "runs/runframe.h"
#include "runs/undo/undogroups.h"
#include "settings/validation.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class ReportReader;

// What an undo does when rows (or the labels) changed since the run.
enum class PartialUndo {
    Ask,         // asks whether to put back the rest, No the default (the window)
    Refuse,      // changes nothing, and lists what changed (the command line by default)
    PutBackRest, // puts back the rest without asking (the command line's --partial)
};

// What undoing a run needs: its report, and the database and front POS file the window (or
// the settings file) names now; the undo refuses a report of another database.
struct UndoRequest {
    QString reportPath;
    CheckedInput checked;
    QString iniPath;
    bool review = true;
    QString priceListPath; // the printed price list too, written there; empty when not asked
    QString labelsPath;    // the label file for label printers too; empty when not asked
    PriceListOptions priceListOptions; // the order and levels of both
    PartialUndo partial = PartialUndo::Ask;
};

// Undoes a run from its report, on the road of every run (see RunFrame), in one transaction:
// every value the run wrote goes back to what it was, each row guarded by what the run left.
// When a row has changed since (a price edited by hand, an item deleted) or the labels no
// longer read what the run wrote, the undo changes nothing and lists what changed, unless the
// operator chooses to put back the rest: then the rows that go with a changed one (see
// runs/undo/undogroups.h) are left alone with it and listed, and the rest goes back. The undo shows
// the same review and writes its own report, so an undo can be undone.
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
    PriceFilesRequest priceFiles() const override {
        return {QString(), request_->priceListPath, request_->labelsPath,
                request_->priceListOptions};
    }

    void putRowsBack(ChangeSet& changes, const HeldBack& held, ChangedSinceRun& changed,
                     bool again);
    std::optional<LabelsChange> planLabels(ChangeHeader& header, HeldBack& held);
    void decide(const HeldBack& held, const ChangedSinceRun& changed) const;

    const UndoRequest* request_ = nullptr;
    std::unique_ptr<ReportReader> report_;
    const Generation* generation_ = nullptr;
    bool labelsLeftAlone_ = false;
    std::optional<LabelsChangedSince> labelsChanged_;
    std::uint64_t leftWith_ = 0; // rows left alone with a changed row of their item
};
