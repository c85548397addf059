#pragma once

#include "tests/runs/runfixture.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QStringList>

// Every table the runs touch, each row keyed by its key, each field as stored.
struct Tables {
    QMap<QByteArray, QMap<QByteArray, QByteArrayList>> rows; // table -> key -> fields
    QMap<QByteArray, QByteArrayList> columns;                // table -> column names
};

Tables dump(const BackOffice& office, Schema schema);
// The tables as one text, a row per line, so that a failing comparison shows the row.
QByteArray dumpText(const Tables& tables);

// The files of a folder, hidden ones too, by name.
QStringList files(const QString& folder);

const char* generationName(Schema schema);
