#pragma once

#include <QString>

// A file a run writes before its commit: under its pending name ("....partial") beside the
// place it goes, so that nothing stands under its real name for a run that did not save;
// moved into place once the commit is done; removed when the run ends without saving. A run
// that dies between the two leaves the pending file for the next start, which knows from the
// database (or from the report already in place) whether the run saved, and settles it.
class StagedFile {
  public:
    StagedFile() = default; // nothing staged: every call does nothing
    explicit StagedFile(const QString& finalPath);
    ~StagedFile(); // removes the pending file unless it was moved into place or kept
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool isEmpty() const { return final_.isEmpty(); }
    const QString& finalPath() const { return final_; }
    QString pendingPath() const;
    // The pending path to write to: from here on the pending file is this run's (a pending
    // file of the same name left by another run is not removed before).
    QString begin();

    enum class Replace { No, Yes };
    // Renames the pending file to the final name; with Replace::No a file already there fails
    // it. False when it could not: the run is committed by then, so the caller tells it and
    // keeps the file pending for the next start.
    [[nodiscard]] bool moveIntoPlace(Replace replace = Replace::Yes);
    // Leaves the pending file for the next start: whether the run saved is not known, or it
    // saved and a file could not be moved into place.
    void keepPending() { kept_ = true; }
    // Removes the pending file now (a write that failed).
    void discard();

  private:
    QString final_;
    bool begun_ = false;
    bool moved_ = false;
    bool kept_ = false;
};

// At start: the pending file of finalPath, left by a run whose fate is now known, moved into
// place when the run saved, or renamed "....not-saved" when it did not. False when there was
// none, or it could not be renamed (it stays for the next start).
bool settleStaged(const QString& finalPath, bool saved);
