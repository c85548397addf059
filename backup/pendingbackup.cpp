/*
 * Ties a backup's files to the outcome of its run. While taken_ holds a value, this object owns
 * the set and its destruction deletes it; saved() and keep() give that ownership up.
 */
#include "backup/pendingbackup.h"

#include "backup/backupsets.h"

#include <QFile>

#include <utility>

PendingBackup::PendingBackup(const BackupRequest& request, const BackupResult& taken)
    : request_(request), taken_(taken) {
    request_.password = nullptr; // the login is the run's, gone before this is
}

// A moved-from optional still holds a value, so it is emptied explicitly; otherwise the source's
// destructor would delete the set.
PendingBackup::PendingBackup(PendingBackup&& other) noexcept
    : request_(std::move(other.request_)), taken_(std::exchange(other.taken_, std::nullopt)) {}

PendingBackup& PendingBackup::operator=(PendingBackup&& other) noexcept {
    if (this != &other) {
        removeSet();
        request_ = std::move(other.request_);
        taken_ = std::exchange(other.taken_, std::nullopt);
    }
    return *this;
}

PendingBackup::~PendingBackup() {
    removeSet();
}

void PendingBackup::saved() {
    if (!taken_)
        return;
    BackupResult result = *taken_;
    // Let go before the steps below, so that an exception there cannot make the destructor delete
    // a saved run's backup.
    taken_.reset();
    recordBackupSetSaved(result.backupFile);
    pruneOlderBackups(request_, result);
}

void PendingBackup::keep() {
    taken_.reset();
}

void PendingBackup::removeSet() {
    if (!taken_)
        return;
    QFile::remove(taken_->backupFile);
    QFile::remove(taken_->frontPosCopy);
    removeBackupSetRecord(taken_->backupFile);
    taken_.reset();
}
