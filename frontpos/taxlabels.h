#pragma once

#include "common/failure.h"
#include "pricing/rate.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The two tax labels (section "TAX", keys "TAXABLE AMOUNT 1" and "TAX 1") of the front POS
// file varnelpos.ini: every occurrence of the old rate's text becomes the new rate's.

// The front POS file as findFrontPosFile (common/files.h) finds it, else the lower-case name
// in the folder.
QString frontPosFilePath(const QString& frontPosFolder);

// A rewrite of the labels, prepared before it is written so that the file can stay as it
// was until the run is about to commit, and be put back if the commit does not happen.
struct LabelsChange {
    QString path;
    bool existed = false;
    QByteArray original; // the file as it was on disk
    QByteArray updated;  // the same with both labels rewritten
    std::array<QByteArray, 2> before;
    std::array<QByteArray, 2> after;
    // The keys' values as the plan read them (nothing for a key the file lacked): what the
    // review shows, and what the file must still read when the rewrite is made.
    std::array<std::optional<QByteArray>, 2> read;
};

// The labels' keys, in the order of before/after here and wherever a run keeps them (the
// report, the marker, the review).
inline const std::array<const char*, 2> kTaxLabelKeys = {"TAXABLE AMOUNT 1", "TAX 1"};

// Reads the file and prepares the rewrite. Throws Failure("Unable to write to <path>") when
// the file could not be replaced (unreadable, read-only, or a folder refusing new files).
LabelsChange planTaxLabels(const QString& path, pricing::Rate oldRate, pricing::Rate newRate);
// The rewrite that puts back the labels a run wrote: each becomes `restored` again. Only
// when the file still reads `written` (asWritten) is it the file's to make; a file changed
// since is left alone.
struct LabelsRestore {
    LabelsChange change;
    bool asWritten = false;
};
LabelsRestore planLabelsRestore(const QString& path, const std::array<QByteArray, 2>& written,
                                const std::array<QByteArray, 2>& restored);
// A label that no longer reads what the plan read: someone edited the file in between.
class LabelsChangedMeanwhile : public Failure {
  public:
    LabelsChangedMeanwhile(const QString& path, const QByteArray& key,
                           const std::optional<QByteArray>& now,
                           const std::optional<QByteArray>& planned);
    QString path;
    QByteArray key;
    std::optional<QByteArray> now;
    std::optional<QByteArray> planned;
};

// The planned rewrite made again on the file as it is now, for the moment of writing: the
// file may have been edited while the run waited (the review), and those edits stay. Only
// the two keys change, and only where their value does; every other byte is as it is now.
// Throws LabelsChangedMeanwhile when a key no longer reads what the plan read, and the
// write failure of planTaxLabels.
LabelsChange replanOnFile(const LabelsChange& planned);
// Replaces the file with the rewritten contents in one step; the same failure.
void writeTaxLabels(const LabelsChange& change);
// Puts back the labels the rewrite wrote, each only where it still reads what was written
// (one changed since is left alone), keeping every other byte as it is now; the file as it
// was when nothing else was changed since. Throws Failure with the reason when the file
// could not be put back.
void restoreTaxLabels(const LabelsChange& change);

// How the labels in `now` (a file's contents) stand against a rewrite.
enum class LabelsStand { AsBefore, AsWritten, ChangedSince };
LabelsStand labelsStand(const LabelsChange& change, const QByteArray& now);

// Prepares and writes in one go, in the front POS folder.
void UpdateTaxLabels(const QString& frontPosFolder, pricing::Rate oldRate, pricing::Rate newRate);
