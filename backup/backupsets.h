#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The backups folder's sets: one per backup, its files named after the moment it was taken,
// the generation and the database file's name ("2026-12-15_221502_varnel8_POS_PLMR"; a second
// set within the same second "2026-12-15_221502-2_varnel8_POS_PLMR"), each with one of the
// extensions below. Nothing else in the folder is ever taken for a set.

inline const char* const kBackupExtension = ".fbk";             // gbak's backup
inline const char* const kImageExtension = ".fdb";              // the file copied under the lock
inline const char* const kFrontPosExtension = ".varnelpos.ini"; // the front POS file's copy

// Each set the tool takes has a record in the folder's ".records" (named after the set's stem):
// the back office it is of (its database's location, databaseIdentity) and whether the run it
// was taken for was saved. Sets are counted and pruned per back office, so that back offices
// whose files have the same name never prune each other's; and only the sets of saved runs
// count, so that runs that saved nothing push no saved run's backup out. A set without a
// record (taken by an earlier version) goes by its name, as it always did.

// Records the set of `backupFile` as taken for the back office of databaseFile, not saved.
void recordBackupSet(const QString& backupFile, const QString& databaseFile);
// Marks it saved; removes its record.
void recordBackupSetSaved(const QString& backupFile);
void removeBackupSetRecord(const QString& backupFile);

// The stem of a new set, not yet used by any file in the folder.
QString freeBackupStem(const QString& folder, const QString& generation,
                       const QString& databaseFile, const QDateTime& moment);

// The sets of this generation and back office in the folder (by their records; by the database
// file's name for a set without one), newest first by the moment in their names: each set's
// files.
QList<QStringList> backupSets(const QString& folder, const QString& generation,
                              const QString& databaseFile);

// Deletes the files of the sets of saved runs beyond the newest `keep` (a set whose run was not
// saved is neither counted nor deleted), counting the set that holds
// justWritten as the newest whatever its name says (a clock set back must not make the
// backup just taken the first to go). keep of 0 or less keeps every set. The paths deleted go
// to removed, those that could not be, with the reason, to notRemoved.
void pruneBackupSets(const QString& folder, const QString& generation, const QString& databaseFile,
                     int keep, const QString& justWritten, QStringList& removed,
                     QStringList& notRemoved);
