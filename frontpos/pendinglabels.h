#pragma once

#include "common/failure.h"
#include "frontpos/taxlabels.h"
#include "pricing/rate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The front POS labels are rewritten just before the run commits. Between the two, a marker
// beside Update.ini says what was written over what; it goes once the commit is done. If the
// process dies in between, the next start finds the marker and brings the labels into
// agreement with what the database holds.
struct PendingLabels {
    QDateTime when;
    QString generation; // "Varnel 7"
    QString databaseFile;
    QString dbUser;
    int sqlDialect = 3;
    QByteArray taxCode;
    pricing::Rate oldRate;
    pricing::Rate newRate;
    LabelsChange labels;
};

// One marker per back office (its database's location), so that a run of one never writes
// over, or takes away, the marker another back office's run left unsettled.
QString pendingLabelsMarker(const QString& toolFolder, const QString& databaseFile);
// Every marker beside Update.ini, whichever back office it is of, in name order.
QStringList pendingLabelsMarkers(const QString& toolFolder);
// Written in one step at the marker of pending.databaseFile; throws Failure("Unable to write
// to <marker>").
void writePendingLabels(const QString& toolFolder, const PendingLabels& pending);
void removePendingLabels(const QString& markerPath);
// A marker that is there but does not read as one.
class DamagedMarker : public Failure {
  public:
    explicit DamagedMarker(const QString& message) : Failure(message) {}
};

// Nothing when there is no marker; throws DamagedMarker when it does not read as one, and
// Failure when it cannot be read at all.
std::optional<PendingLabels> readPendingLabels(const QString& markerPath);

// Where a damaged marker is moved aside, out of the way of the next start.
QString damagedMarkerPath(const QString& markerPath);
// Moves the marker aside when it is damaged. True when it moved.
bool setAsideDamagedMarker(const QString& markerPath);
// The same for the markers of the back office in databaseFile: its own, and one that does
// not say whose it is or names that back office.
void setAsideDamagedMarkersOf(const QString& toolFolder, const QString& databaseFile);
