#pragma once

#include <QByteArray>
#include <QString>

// The marker's owner: a run (or the recovery at start) holds an advisory lock on a file
// beside the marker for its whole life. The system lets go of it when the process ends,
// however it ends, so a marker nobody holds is the marker of a run that died; a held one
// belongs to a run still in progress, in this process or another.
class MarkerOwner {
  public:
    // Takes the lock without waiting; owns() says whether it was free.
    explicit MarkerOwner(const QString& toolFolder);
    ~MarkerOwner();
    MarkerOwner(MarkerOwner&& other) noexcept;
    MarkerOwner& operator=(MarkerOwner&&) = delete;
    MarkerOwner(const MarkerOwner&) = delete;
    MarkerOwner& operator=(const MarkerOwner&) = delete;

    bool owns() const { return owns_; }

  private:
    QByteArray path_;
    int fd_ = -1;
    bool owns_ = false;
};

// The lock file beside the marker, there while someone owns it.
QString markerLockPath(const QString& toolFolder);

// The marker held for a run's whole life. Throws RunRefused when another run holds it.
MarkerOwner holdRunMarker(const QString& toolFolder);

// What the operator is told when another run holds the marker.
QString anotherRunInProgress(const QString& toolFolder);
