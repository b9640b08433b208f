/*
 * Builds the main frame for the current module type. A frame whose Create fails is deleted, and
 * the caller owns a frame that succeeds.
 */
#include "shell/MainWindowFactory.h"

#include "shell/CMainFrame.h"
#include "state/CUlvenscopeApp.h"

#include <memory>

namespace ulv {

QMainWindow* CreateMainWindow()
{
    auto frame = std::make_unique<CMainFrame>(GetModuleType());
    if (!frame->Create())
        return nullptr;
    return frame.release();
}

} // namespace ulv
