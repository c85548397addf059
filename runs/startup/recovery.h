#pragma once

#include "frontpos/markerowner.h"

#include <QString>

class Database;
class Prompts;

// At start: when a run was interrupted between its label write and its commit, tells the
// operator, checks the database (asking for its password) and puts the labels back when the
// database does not hold the run, or keeps them when it does; says what it found and did.
// A marker whose database cannot be checked stays for the next start. A marker another run
// holds is that run's, still in progress: it is left alone and the operator told so. A
// damaged marker is explained, and moved aside once the operator says the labels and the
// database agree. Then the change reports a run left unfinished are settled
// (runs/startup/partialreports.h).
void recoverInterruptedRun(const QString& toolFolder, Database& database, Prompts& prompts);
