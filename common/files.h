#pragma once

#include <QString>

// The folder joined to a file name whose case may differ on disk, as on the platform the
// back office comes from, where file names compare without regard to case. Returns the
// path of an existing regular file (the exact name preferred), or "" when none.
QString findFileIgnoringCase(const QString& folder, const QString& fileName);

// The folder followed by a separator and the name ("" gives "/name", the root folder).
QString joinPath(const QString& folder, const QString& fileName);
