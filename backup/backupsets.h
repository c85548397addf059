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

// The stem of a new set, not yet used by any file in the folder.
QString freeBackupStem(const QString& folder, const QString& generation,
                       const QString& databaseFile, const QDateTime& moment);

// The sets of this generation and database file name in the folder, newest first by the
// moment in their names: each set's files.
QList<QStringList> backupSets(const QString& folder, const QString& generation,
                              const QString& databaseFile);

// Deletes the files of the sets beyond the newest `keep`, counting the set that holds
// justWritten as the newest whatever its name says (a clock set back must not make the
// backup just taken the first to go). keep of 0 or less keeps every set. The paths deleted go
// to removed, those that could not be, with the reason, to notRemoved.
void pruneBackupSets(const QString& folder, const QString& generation, const QString& databaseFile,
                     int keep, const QString& justWritten, QStringList& removed,
                     QStringList& notRemoved);
