#pragma once

#include "backup/backup.h"

#include <QString>

#include <optional>

// The backup taken for a run that is not saved yet. A run that ends without saving (refused,
// declined, discarded, failed, interrupted) takes its set away again, so that reruns never
// push the backups of saved runs out; only a saved run counts towards KEEPBACKUPS, and its
// backup then makes the older sets beyond it go. A run whose commit may or may not have
// reached the database keeps its backup and prunes nothing.
class PendingBackup {
  public:
    PendingBackup() = default; // no backup was taken
    PendingBackup(const BackupRequest& request, const BackupResult& taken);
    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    ~PendingBackup();

    bool taken() const { return taken_.has_value(); }
    // The backup's .fbk (or .fdb image); empty when none was taken.
    QString file() const { return taken_ ? taken_->backupFile : QString(); }

    // The run was saved: the set stays, and the older ones beyond the request's keep go.
    void saved();
    // Whether the run was saved is not known: the set stays, and so do the older ones.
    void keep();

  private:
    void removeSet();

    BackupRequest request_;
    std::optional<BackupResult> taken_;
};
