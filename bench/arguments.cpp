/*
 * Turns a generation into text and back, so that parent and child processes agree on the command
 * line.
 */
#include "bench/arguments.h"

#include <cstring>

namespace bench {

const char* generationName(demo::BackOffice which) {
    return which == demo::BackOffice::Varnel7 ? "Varnel 7" : "Varnel 8";
}

QString generationArgument(demo::BackOffice which) {
    return which == demo::BackOffice::Varnel7 ? QStringLiteral("7") : QStringLiteral("8");
}

demo::BackOffice generationFromArguments(int argc, char* argv[]) {
    return argumentAfter(argc, argv, "--generation").value_or(QString()) == QLatin1String("7")
               ? demo::BackOffice::Varnel7
               : demo::BackOffice::Varnel8;
}

std::optional<QString> argumentAfter(int argc, char* argv[], const char* name) {
    // Stops one short of the end, so an option given last, with no value after it, counts as
    // absent. The first match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return std::nullopt;
}

} // namespace bench
