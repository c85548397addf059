#pragma once

#include "backup/backup.h"
#include "generations/generation.h"
#include "runs/runframe.h"
#include "runs/update/runrequest.h"

#include <QString>

#include <optional>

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
    std::int64_t databaseBytes();
    std::optional<LabelsChange> change(ChangeSet& changes) override;
    QString discarded() const override;
    QString completed(const ChangeSet& changes) const override;
    PriceFilesRequest priceFiles() const override;
    bool dryRun() const override { return request_->dryRun; }

    RunValues runValues() const;
    void runTaxStatements(ChangeSet& changes);
    void repricePrices(ChangeSet& changes);

    const Generation& generation_;
    const RunRequest* request_ = nullptr;
    RunValues values_;
    QString backupFile_;
};
