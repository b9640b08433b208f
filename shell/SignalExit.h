#pragma once

#include "core/ppp/PppDialClient.h"

namespace ulv {

// How long the program may take from a SIGTERM, SIGINT or SIGHUP to its end.
inline constexpr int kSignalExitMs = 2000;
// What the end needs after the steps: the port closed, the session ended.
inline constexpr int kSignalExitAfterStepsMs = 300;
// The same with a PPP link up, being dialled, negotiated again or ended: the
// link's end comes first. Its worst case is an escape from data mode already
// under way when the signal comes, waiting in full for the module's answer
// to "+++" (the guard time of 1.1 s after it included), then for ATH's
// answer, cut to a tenth of the budget like every wait not yet begun. The
// terminate of an up link needs less: the peer's Ack in a fifth, the guard
// time before and after "+++" (1.1 s each, never cut), ATH's answer in a
// tenth, the pauses after ATE1 and ATV1 in a twenty-fifth each; when the
// call's end was read inside a frame, the AT that asks whether the module
// takes commands in a tenth before them. A second is kept for a busy machine.
inline constexpr int kSignalExitPppMs =
    (PppDialClient::Timing{}.escapeWait + kSignalExitAfterStepsMs + 1000) * 10 / 9;
static_assert(kSignalExitPppMs / 5 + kSignalExitPppMs / 10 + 2 * (PppDialClient::Timing{}.guardTime * 11 / 10)
            + kSignalExitPppMs / 10 + 2 * (kSignalExitPppMs / 25) + kSignalExitAfterStepsMs
        < kSignalExitPppMs);

// Makes those signals end the program as File->Exit does, without asking:
// boxes and dialogs still open are closed unanswered, a running task is
// stopped, a PPP link is terminated (the module back in command mode with
// echo and verbose results), the port is closed and the main loop ends with
// 128 + the signal's number; the caller then shuts the session down and
// writes the profile (RunProgram does). A signal during the start ends the
// start at its next step. If all that is not over in kSignalExitMs
// (kSignalExitPppMs with a PPP link up or a dial under way), the process
// ends there.
bool InstallSignalExit();

// The time left of the exit's budget in ms, for the steps after the main
// loop (a whole budget while no signal came).
int SignalExitTimeLeft();

// The orderly end is through but for the terminal log's last writes: the
// budget no longer ends the process (it says so on standard error while it
// waits; another signal ends it at once, saying what is lost).
void SignalExitLeaveToLog();

} // namespace ulv
