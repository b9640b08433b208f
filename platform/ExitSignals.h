#pragma once

#include <atomic>
#include <functional>

class QObject;

namespace ulv {

// SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C, a closed
// terminal) reach the program as a call on the event loop of the thread that
// installed them, never as work inside the handler: the handler only writes
// the signal's number into a pipe that a socket notifier watches. A second
// signal while the first is being handled ends the process at once: whoever
// sends it again does not want to wait.
namespace ExitSignals {
// Installs the handlers; onSignal(number) runs from the event loop. False
// (and nothing installed) when the pipe cannot be made. Needs an application
// object; the notifier is a child of parent when given.
bool Install(std::function<void(int)> onSignal, QObject* parent = nullptr);
// Puts the default actions back and closes the pipe.
void Uninstall();
// The signal that asked the program to end, 0 while none has.
int Received();
// While held, a second signal is ignored instead of ending the process: the
// exit is bringing the module back from a PPP link, and a module cut off
// there stays in data mode with numeric results. The exit's own deadline
// still bounds it.
void HoldSecondSignal(bool hold);
// From now on any of those signals ends the process at once (the program is
// past its main loop). With unhandledEndsNow, one that came after the loop
// had ended (nobody took it in order) ends it here.
void EndAtOnceFromNow(bool unhandledEndsNow);
// When a signal ends the process at once, it says on standard error how many
// bytes received from the module `waiting` still counted: those are lost.
void ReportLossFrom(const std::atomic<long long>* waiting);
} // namespace ExitSignals

} // namespace ulv
