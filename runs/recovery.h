#pragma once

#include <QString>

class Database;
class Prompts;

// At start: when a run was interrupted between its label write and its commit, tells the
// operator, checks the database (asking for its password) and puts the labels back when the
// database does not hold the run, or keeps them when it does; says what it found and did.
// A marker whose database cannot be checked stays for the next start.
void recoverInterruptedRun(const QString& toolFolder, Database& database, Prompts& prompts);
