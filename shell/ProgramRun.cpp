#include "shell/ProgramRun.h"

#include "core/at/ModemSession.h"
#include "platform/ExitSignals.h"
#include "platform/MessageBox.h"
#include "platform/TempLog.h"
#include "shell/AppStartup.h"
#include "shell/QtMessageBoxService.h"
#include "shell/SignalExit.h"
#include "state/CUlvenscopeApp.h"

#include <QApplication>
#include <QTimer>

namespace ulv {

int RunProgram(const std::function<void()>& started, MessageBoxService* boxes)
{
    QtMessageBoxService qtBoxes;
    SetMessageBoxService(boxes ? boxes : &qtBoxes);
    if (!InstallSignalExit())
        TempLog::Append(QStringLiteral("Cannot catch SIGTERM, SIGINT and SIGHUP: they end the program outright\n"));
    int code = 0;
    if (theApp.InitInstance() && ExitSignals::Received() == 0) {
        if (started)
            QTimer::singleShot(0, qApp, started);
        code = QApplication::exec();
    }
    if (const int number = ExitSignals::Received())
        code = 128 + number;
    AppModemSession().Shutdown(SignalExitTimeLeft());
    DestroyAppMainWindow();
    const int exitCode = theApp.ExitInstance();
    if (const int number = ExitSignals::Received())
        TempLog::Append(QStringLiteral("Signal %1: profile written, %2 ms of the budget left\n")
                            .arg(number)
                            .arg(SignalExitTimeLeft()));
    SetMessageBoxService(nullptr);
    return code != 0 ? code : exitCode;
}

} // namespace ulv
