#pragma once

namespace ulv {

// How long the program may take from a SIGTERM, SIGINT or SIGHUP to its end.
inline constexpr int kSignalExitMs = 2000;
// The same with a PPP link up or being dialled: the link's terminate and the
// escape from data mode, with its guard time of a second before and after
// "+++", come first.
inline constexpr int kSignalExitPppMs = 7000;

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
