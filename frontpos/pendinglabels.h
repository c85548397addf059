#pragma once

#include "common/failure.h"
#include "frontpos/taxlabels.h"
#include "pricing/rate.h"

#include <QDateTime>
#include <QString>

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

QString pendingLabelsMarker(const QString& toolFolder);
// Written in one step; throws Failure("Unable to write to <marker>").
void writePendingLabels(const QString& toolFolder, const PendingLabels& pending);
void removePendingLabels(const QString& toolFolder);
// A marker that is there but does not read as one.
class DamagedMarker : public Failure {
  public:
    explicit DamagedMarker(const QString& message) : Failure(message) {}
};

// Nothing when there is no marker; throws DamagedMarker when it does not read as one, and
// Failure when it cannot be read at all.
std::optional<PendingLabels> readPendingLabels(const QString& toolFolder);

// Where a damaged marker is moved aside, out of the way of the next start.
QString damagedMarkerPath(const QString& toolFolder);
// Moves a damaged marker aside when there is one and it is of the back office in databaseFile
// (or does not say which it is of; an empty databaseFile takes any). True when it moved.
bool setAsideDamagedMarker(const QString& toolFolder, const QString& databaseFile = {});
