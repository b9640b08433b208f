#pragma once

#include "core/at/ModuleLine.h"

#include <QString>

namespace ulv {

// Checks a script makes before it believes a reply: a module may answer a
// command with an error and still end with "OK", or report more than it was
// asked for.

// A line of the reply is an error result (see ModuleLine): "ERROR", a
// "+CME ERROR:"/"+CMS ERROR:" report, or 4 ended as ATV0 ends it while the
// module speaks numeric results (`format`).
bool HoldsErrorLine(const QString& reply, ResultFormat format);

// The reply reports exactly one SIM state, and that state is READY. Two
// states (one of them READY) say nothing certain: the SIM is not ready.
bool SimReadyReply(const QString& reply);

// An IMSI: 6 to 15 decimal digits, nothing else.
bool IsImsi(const QString& text);

} // namespace ulv
