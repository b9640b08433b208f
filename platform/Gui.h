#pragma once

#include <functional>

namespace ulv::Gui {

// Workers never touch a widget: they hand the change to the UI thread here.

// True on the thread that runs the application's event loop (or when no
// application object exists yet).
bool IsUiThread();

// Queues fn to run on the UI thread and returns at once. Without an application
// object fn runs at once on the calling thread.
void Post(std::function<void()> fn);

// Runs fn on the UI thread and waits until it has run; on the UI thread itself it
// runs at once. For the few places where a worker must wait for the user (a box,
// a modal dialog). The UI thread must never wait on that worker in turn.
// False when fn did not run: the UI thread stopped serving calls (EndCalls)
// before it came to it.
bool Call(const std::function<void()>& fn);

// The UI thread serves no call from now on (the program's end, where it waits
// for work left to it): waiting and later calls return false at once.
void EndCalls();

} // namespace ulv::Gui
