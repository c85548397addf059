#pragma once

#include <QString>

class QFileDevice;

// The folder joined to a file name whose case may differ on disk, as on the platform the
// back office comes from, where file names compare without regard to case. Returns the
// path of an existing regular file (the exact name preferred), or "" when none.
QString findFileIgnoringCase(const QString& folder, const QString& fileName);

// The folder followed by a separator and the name ("" gives "/name", the root folder).
QString joinPath(const QString& folder, const QString& fileName);

// The front POS settings file varnelpos.ini in the folder, found by one rule wherever it is
// looked for (the input check, the labels, their restore): the file in any case of its
// name, the lower-case name preferred, else the first in name order; "" when none.
QString findFrontPosFile(const QString& frontPosFolder);

// Whether the folder's listing names a file of that name in any case, though the file itself
// cannot be reached (a folder that may be listed but not searched).
bool listedButUnreachable(const QString& folder, const QString& fileName);

// Opens standard input, output and error on /dev/null where they are closed. A program
// started without them would have its first files, pipes or event descriptors take their
// numbers: reading "standard input" would then wait on one of those for ever, and a message
// meant for standard error could land in a database file. First thing in main.
void openClosedStandardDescriptors();

// Why a write to the file at `path` failed or fell short, as the operator is told it: a full
// disk (the system's error just after the write says so, or no room is left where the file
// goes) named with what to do about it; else the system's reason, else `otherwise`.
QString writeFailure(const QString& path, int systemError, const QString& otherwise);
// The same for a file written through Qt, whose own text reads "Unknown error" when a write
// falls short without failing outright.
QString writeFailure(const QFileDevice& file, int systemError);
