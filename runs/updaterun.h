#pragma once

#include "backup/backup.h"
#include "generations/generation.h"
#include "runs/runframe.h"
#include "settings/settings.h"
#include "settings/validation.h"

#include <QString>

#include <optional>

// What the window (or the command line) hands the run once "Execute" has been confirmed and
// the checks passed.
struct RunRequest {
    WindowSettings typed; // the texts as typed (for Update.ini), and the options
    CheckedInput checked; // what the input checks established
    QString taxColumn;    // "M_TAX1".."M_TAX4", "" when none is selected
    bool review = true;   // show the review before saving
    QString iniPath;
    QString priceListPath; // the printed price list too, written there; empty when not asked
    // Everything but the save: no backup, no labels, no review; the report, workbook and
    // price list written with "not saved" in their names and headings; then rolled back.
    bool dryRun = false;
};

// The request of a run of the settings as typed, once the checks found `checked`: what the
// window builds from its controls and the command line from Update.ini.
RunRequest runRequestFrom(const WindowSettings& typed, const CheckedInput& checked,
                          const QString& iniPath);

// One update run, the same for both generations: its steps on the road of every run (see
// RunFrame) are the settings stored, the guards, the backup when asked, the tax statements
// inside the transaction capturing what each changed, the labels planned, the prices
// repriced row by row.
class UpdateRun : public RunFrame {
  public:
    UpdateRun(const Generation& generation, Database& database, Prompts& prompts,
              RunProgress& progress);

    void execute(const RunRequest& request);

  private:
    RunTarget prepare() override;
    void describe(ChangeHeader& header) override;
    void check(ChangeSet& changes) override;
    PendingBackup backUp(RunPassword& password) override;
    std::optional<LabelsChange> change(ChangeSet& changes) override;
    QString discarded() const override;
    QString completed(const ChangeSet& changes) const override;
    PriceFilesRequest priceFiles() const override;
    bool dryRun() const override { return request_->dryRun; }

    RunValues runValues() const;
    BackupResult takeBackup(const BackupRequest& backup);
    void runTaxStatements(ChangeSet& changes);
    void repricePrices(ChangeSet& changes);

    const Generation& generation_;
    const RunRequest* request_ = nullptr;
    RunValues values_;
    QString backupFile_;
};

// The end message: "Update Completed", then what changed.
QString completedMessage(const ChangeSet& changes, const QString& reportPath);
