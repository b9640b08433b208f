/*
 * Gives pages the session of their host, falling back to the application's session when no host
 * exists, and allows a task only with an open port and no task running.
 */
#include "pages/PageSession.h"

#include "core/at/ModemSession.h"
#include "ui/pages/PageHost.h"

namespace ulv {

ModemSession& PageSession()
{
    PageHost* host = GetPageHost();
    return host ? host->Session() : AppModemSession();
}

bool PageCanStartTask()
{
    PageHost* host = GetPageHost();
    return host && host->PortOpen() && !host->Session().Gate().Running();
}

} // namespace ulv
