#pragma once

#include "demo/backofficedb.h"

#include <QString>

#include <optional>

// How the benchmark names a generation, and how its child processes read the command line
// the parent started them with.
namespace bench {

// "Varnel 7" or "Varnel 8", as the tables show it.
const char* generationName(demo::BackOffice which);
// "7" or "8", as a child's --generation takes it.
QString generationArgument(demo::BackOffice which);
// The generation a child's --generation names (Varnel 8 unless it says 7).
demo::BackOffice generationFromArguments(int argc, char* argv[]);
// The argument after the option `name`, when there is one.
std::optional<QString> argumentAfter(int argc, char* argv[], const char* name);

} // namespace bench
