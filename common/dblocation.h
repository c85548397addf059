#pragma once

#include <QString>

// Where the database path typed in a window points. Besides a file of this machine it may
// name a file that a Firebird server opens for the tool, in the client's own forms:
//   host:path              the server's default port
//   host/port:path         a port (or service name) of its own
//   inet://host:port/path  the URL form ("inet4", "inet6" too; the port may be left out)
// A single letter before the colon is a drive ("C:\Office\Db"), never a host, and a path
// that starts with a separator is a file of this machine.
struct DatabaseLocation {
    bool remote = false;
    QString host; // "" for a file of this machine
    QString port; // "" for the default port
    QString path; // the file's path as the server (or this machine) spells it
};

// The text is expected trimmed.
DatabaseLocation parseDatabaseLocation(const QString& text);
bool isRemoteDatabase(const QString& text);

// The server of a remote location as the operator typed it ("db1", "db1/3051").
QString serverOf(const DatabaseLocation& location);

// A file name appended to a remote folder with the separator the folder's path already
// uses ("\" after "C:\Office\Db", "/" after "/srv/office"), without doubling a trailing one.
QString appendToRemoteFolder(const QString& folder, const QString& fileName);

// The one name of the database a location points to, whichever way it was typed: a file of
// this machine by its canonical path (its absolute path while it is not there), a file on a
// server by the host in lower case, the port and the path. What tells one back office from
// another where they share a settings folder, even with files of the same name.
QString databaseIdentity(const QString& text);
