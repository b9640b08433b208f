#include "shell/ProgramRun.h"

#include "core/at/ModemSession.h"
#include "platform/ExitJoinedThread.h"
#include "platform/ExitSignals.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"
#include "platform/TempLog.h"
#include "shell/AppStartup.h"
#include "shell/QtMessageBoxService.h"
#include "shell/SignalExit.h"
#include "shell/core/TerminalLogWriter.h"
#include "state/CUlvenscopeApp.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace ulv {

namespace {

// Everything received is in the log before the process ends: a log folder
// whose disk stalls (a frozen or hung file system) holds the end up until it
// takes the text, and the user is told what is waited for, once, on standard
// error. Another signal ends it at once, saying how much is lost. A Save of
// the system parameters that its disk holds up (its dialog gone) is waited
// for alike. The log is said to be written only when not a byte was refused.
void FinishLeftWork()
{
    SignalExitLeaveToLog();
    constexpr int kQuietWaitMs = 300;
    constexpr int kWaitMs = 60 * 60 * 1000;
    if (!TerminalLogWriter::FinishAll(kQuietWaitMs)) {
        const int logs = TerminalLogWriter::WritersLeft();
        const bool saves = ExitJoinedThread::LeftRunning() > logs;
        if (logs > 0) {
            if (const long long waiting = TerminalLogWriter::Waiting().load(); waiting > 0)
                std::fprintf(stderr,
                    "Ulvenscope: waiting for the terminal log's disk: %lld bytes still to be written "
                    "(the program ends once they are; another signal ends it at once and loses them)\n",
                    waiting);
            else
                std::fprintf(stderr, "Ulvenscope: waiting for the terminal log's disk: its file or tempfile_log.txt "
                                     "is being opened or closed (another signal ends the program at once)\n");
        }
        if (saves)
            std::fprintf(stderr, "Ulvenscope: waiting for the disk of a settings file being saved "
                                 "(another signal ends the program at once)\n");
        while (!TerminalLogWriter::FinishAll(kWaitMs)) {
        }
        if (logs > 0 && TerminalLogWriter::LostAtEnd() == 0)
            std::fprintf(stderr, "Ulvenscope: the terminal log is written\n");
    }
    if (const qint64 lost = TerminalLogWriter::LostAtEnd(); lost > 0)
        std::fprintf(stderr, "Ulvenscope: %lld bytes could not be written to the terminal log (its disk refused them)\n",
            static_cast<long long>(lost));
}

} // namespace

int RunProgram(const std::function<void()>& started, MessageBoxService* boxes)
{
    ExitSignals::ReportLossFrom(&TerminalLogWriter::Waiting());
    QtMessageBoxService qtBoxes;
    SetMessageBoxService(boxes ? boxes : &qtBoxes);
    if (!InstallSignalExit())
        TempLog::Append(QStringLiteral("Cannot catch SIGTERM, SIGINT and SIGHUP: they end the program outright\n"));
    int code = 0;
    bool looped = false;
    if (theApp.InitInstance() && ExitSignals::Received() == 0) {
        if (started)
            QTimer::singleShot(0, qApp, started);
        code = QApplication::exec();
        looped = true;
    }
    if (const int number = ExitSignals::Received())
        code = 128 + number;
    // Past the loop nobody takes a signal in order: it ends the process. (A
    // signal that ended the start was taken by the start.)
    ExitSignals::EndAtOnceFromNow(looped);
    AppModemSession().Shutdown(SignalExitTimeLeft());
    // The window goes at once; what the terminal log holds is written below.
    TerminalLogWriter::SetStopWaitMs(0);
    DestroyAppMainWindow();
    const int exitCode = theApp.ExitInstance();
    if (const int number = ExitSignals::Received())
        TempLog::Append(QStringLiteral("Signal %1: profile written, %2 ms of the budget left\n")
                            .arg(number)
                            .arg(SignalExitTimeLeft()));
    SetMessageBoxService(nullptr);
    // Nobody serves the window's thread from here on: work left to the end
    // that wants it (a Save's box) goes on without it, not waiting for a
    // thread that waits for that work.
    Gui::EndCalls();
    FinishLeftWork();
    return code != 0 ? code : exitCode;
}

} // namespace ulv
