#pragma once

#include "backup/pendingbackup.h"

#include <cstdint>

class Database;
class Prompts;
class RunPassword;
class RunProgress;
struct Generation;
struct RunRequest;

// The backup an update takes when asked, once its guards let it through and before its first
// write, with the password the operator gave for the connection. When the run's login may
// not back up (a server lets only SYSDBA and the database's owner), asks for one that may, or
// whether to go on without a backup. Nothing for a dry run or when no backup is asked for.
// `databaseBytes` is the database's size as the engine told the run (negative: unknown).
PendingBackup backUpBeforeUpdate(const RunRequest& request, const Generation& generation,
                                 Database& database, Prompts& prompts, RunProgress& progress,
                                 RunPassword& password, std::int64_t databaseBytes = -1);
