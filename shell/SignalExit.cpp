#include "shell/SignalExit.h"

#include "core/at/ModemSession.h"
#include "core/ppp/PppLink.h"
#include "platform/ExitSignals.h"
#include "platform/TaskGate.h"
#include "platform/TempLog.h"
#include "serial/CSerialPort.h"
#include "shell/AppStartup.h"
#include "shell/CMainFrame.h"
#include "shell/CTestView1.h"
#include "shell/core/TerminalLogWriter.h"
#include "state/CUlvenscopeApp.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace ulv {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_signalAt;
int g_signal = 0;
// The exit's budget: longer when a PPP link must be ended first.
int g_budgetMs = kSignalExitMs;
std::atomic<bool> g_leftToLog{false};

// What the steps before the main loop ends may use of the budget: the rest is
// for closing the port, the session's shutdown and the profile.
int StepsMs()
{
    return g_budgetMs - kSignalExitAfterStepsMs;
}

int MsLeft(int budgetMs)
{
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_signalAt).count();
    return std::max(0, budgetMs - int(used));
}

// The bound of last resort: whatever holds the orderly end up (a thread that
// does not stop, a blocked call on the window's thread), the process ends when
// the budget is spent. Its state is never destroyed: the process may be in
// its static destructors when the deadline comes.
void StartWatchdog(int number)
{
    struct Watch {
        std::mutex lock;
        std::condition_variable never;
    };
    auto* watch = new Watch;
    const auto deadline = g_signalAt + std::chrono::milliseconds(g_budgetMs);
    std::thread([watch, deadline, number] {
        std::unique_lock lock(watch->lock);
        while (watch->never.wait_until(lock, deadline) != std::cv_status::timeout) {
        }
        if (g_leftToLog.load())
            return;
        if (const long long waiting = TerminalLogWriter::Waiting().load(); waiting > 0)
            std::fprintf(stderr, "Ulvenscope: the end took longer than %d ms: %lld bytes received were not yet in the terminal log and are lost\n",
                         g_budgetMs, waiting);
        TempLog::Append(QStringLiteral("Signal %1: the orderly end took longer than %2 ms; ended there\n")
                            .arg(number)
                            .arg(g_budgetMs));
        ::_exit(128 + number);
    }).detach();
}

// Boxes and dialogs are closed unanswered: nobody is there to answer them.
void CloseModalWindows()
{
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
}

void EndInOrder(int number)
{
    g_signal = number;
    g_signalAt = Clock::now();
    ModemSession& session = AppModemSession();
    // A dial stopped now, or a link ended, escapes from data mode with its
    // guard times.
    const bool pppBusy = session.Ppp().State() != PppLinkState::Idle;
    g_budgetMs = pppBusy ? kSignalExitPppMs : kSignalExitMs;
    // Until the module is back in command mode; the watchdog still bounds it.
    ExitSignals::HoldSecondSignal(pppBusy);
    StartWatchdog(number);
    TempLog::Append(QStringLiteral("Signal %1: ending as File->Exit does\n").arg(number));
    // First, as it costs nothing: should a stuck step leave the end to the
    // watchdog, the user's choices are kept all the same.
    theApp.WriteProfileValues();
    CloseModalWindows();
    auto* frame = qobject_cast<CMainFrame*>(AppMainWindow());
    // During the start the dialogs just closed return, and the start ends at
    // its next step.
    if (!frame) {
        ExitSignals::HoldSecondSignal(false);
        return;
    }
    WorkerPool& workers = session.Workers();
    TaskGate& gate = AppTaskGate();
    PppLink& link = session.Ppp();
    if (gate.Running() || workers.Running() > 0) {
        // A dial, a renegotiation or an end under way is stopped through the
        // link, which holds the gate until the module is back in command
        // mode, its waits cut to the budget; any other task stops at once.
        if (link.State() != PppLinkState::Up)
            link.End(MsLeft(StepsMs()) - 50);
        gate.Stop();
        workers.WaitUntil([&workers] { return workers.Running() == 0; },
            pppBusy ? MsLeft(StepsMs()) : MsLeft(StepsMs() / 2));
    }
    CTestView1* host = frame->TestView1();
    // The second signal is held already: a link up was busy when the signal came.
    if (workers.Running() == 0)
        link.EndWithin(MsLeft(StepsMs()) - 50);
    ExitSignals::HoldSecondSignal(false);
    // Opened while the steps ran (a worker's last box).
    CloseModalWindows();
    // Closing drops what the port has not written yet: the last words of the
    // steps (the terminate's ATV1) reach the module first, within the budget.
    if (const std::shared_ptr<CSerialPort> port = session.Transmitter().Port()) {
        session.Transmitter().WaitUntilWritten(std::chrono::milliseconds(std::max(0, MsLeft(StepsMs()))));
        port->WaitUntilWritten(std::chrono::milliseconds(std::max(0, MsLeft(StepsMs()))));
    }
    if (host)
        host->CloseCommport();
    TempLog::Append(QStringLiteral("Signal %1: steps done in %2 ms\n").arg(number).arg(g_budgetMs - MsLeft(g_budgetMs)));
    QCoreApplication::exit(128 + number);
}

} // namespace

bool InstallSignalExit()
{
    return ExitSignals::Install(EndInOrder, qApp);
}

void SignalExitLeaveToLog()
{
    g_leftToLog = true;
}

int SignalExitTimeLeft()
{
    return g_signal ? MsLeft(g_budgetMs - 100) : g_budgetMs;
}

} // namespace ulv
