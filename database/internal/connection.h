#pragma once

#include "database/database.h"
#include "firebird/firebird.h"

#include <QString>

// How the tool reaches a back-office database given the path the operator typed.
//
// A path naming a server (host:path, host/port:path, inet://host:port/path) is attached
// through that server alone; its answer is final.
//
// A file of this machine goes through the local Firebird server when one serves it, else
// through the embedded engine:
//  - the server cannot serve it (none listens, it cannot open or write the file): embedded;
//  - the server refuses the login (a user it does not define, a wrong password): embedded,
//    which needs no server's login, only access to the file. When the server holds the file
//    (it has it open, so the engine cannot) or the engine cannot get at it either, the
//    server's refusal is what is reported: a password the server refuses is never a way
//    around it into a database it serves.

// Throws fb::Error (or DatabaseMissing) with the layer's message.
fb::Attachment attachBackOffice(const QString& databasePath, const fb::Login& login,
                                const char* localServer = fb::kLocalServer);
