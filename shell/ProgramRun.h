#pragma once

#include <functional>

namespace ulv {

class MessageBoxService;

// The program's life once the application object exists: the start, the main
// loop and the orderly end (the session shut down, the main window gone, the
// profile written), also when a signal ends it. `started` runs from the main
// loop once the main window is up (a test's child program drives it there).
// Returns the exit code: 128 + the signal's number when one ended it. The
// boxes are Qt's unless another service is given.
int RunProgram(const std::function<void()>& started = {}, MessageBoxService* boxes = nullptr);

} // namespace ulv
