#pragma once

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
// Nothing when there is no marker; throws Failure when there is one that cannot be read.
std::optional<PendingLabels> readPendingLabels(const QString& toolFolder);
