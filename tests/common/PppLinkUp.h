#pragma once

#include "core/at/ModemSession.h"
#include "core/ppp/PppLink.h"

namespace ulv::test {

// Puts the session's PPP link up as a dial that succeeded leaves it, or down
// as a lost port leaves an up link: for tests of what the program refuses
// while the link is up.
inline void SetPppLinkUp(ModemSession& session, bool up)
{
    if (up) {
        PppDialResult result;
        result.outcome = PppDialOutcome::Up;
        session.Ppp().Opened(result);
    } else {
        session.Ppp().OnPortLost();
    }
}

} // namespace ulv::test
