#pragma once

#include "bench/phases.h"

// The network phases: the private Firebird server (scripts/firebird-server.sh) behind a
// relay of ours on a loopback port that holds every chunk for a chosen delay and counts the
// client's round trips. The work runs twice, on two copies of the case: at 0 ms, and over a
// link with the chosen round-trip time.
namespace bench {

// The server's folder and the round-trip time, as the parent passes them to its children.
void setNetwork(const QString& serverFolder, int roundTripMs);
bool networkSet();

// "remote": the full run through the run driver; "remote-limit": the set-based limit.
PhaseResult remotePhase(demo::BackOffice which, const CaseFolder& where, bool limit);

} // namespace bench
