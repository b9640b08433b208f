#pragma once

#include "core/at/CommandQueue.h"
#include "core/at/LineAssembler.h"
#include "core/at/PortTransmitter.h"
#include "core/at/ReceiveBuffers.h"
#include "core/at/ReceiveRouter.h"
#include "core/at/ResultFormatTracker.h"
#include "core/at/WaitClock.h"
#include "core/at/WorkerPool.h"
#include "core/text/ModuleCharset.h"
#include "platform/TaskGate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace ulv {

class CSerialPort;

// How one exchange ended. Stopped is never a success: the task was ended
// (Stop, or another task took over) before the reply was judged, and nothing
// more was sent.
enum class ExchangeResult { Reply, Timeout, Error, Stopped };

// One command and how its reply is judged. The reply is collected from the
// moment the command goes out and judged each time it ends a line: every
// success text in it (or one, with anySuccess) makes it a reply, else the error
// text makes it an error.
struct ExchangeSpec {
    QString command; // sent with CR LF
    int timeoutMs = 3000;
    QStringList success{QStringLiteral("OK")};
    bool anySuccess = false;
    // Empty: errors are not judged, the exchange waits for its success or time-out.
    QString error = QStringLiteral("ERROR");
    // Empty the received text before sending (else what came since the
    // caller's last emptying belongs to the reply).
    bool clearBuffer = false;
    // A reply that ends in CR is judged too (a module in numeric-result mode).
    bool acceptCarriageReturn = false;
    // With the default success and error: while the module speaks numeric
    // results (ResultFormatNow), a "0" or "4" line a lone CR ends answers as
    // OK or ERROR do.
    bool numericResults = false;
    // The reply is a read of the module's IP stack ("+JIRD: <n>" and n bytes
    // of the far end's data): its success and error are looked for only
    // after those bytes, in the bytes as they came.
    bool countedData = false;
};

// The longest reply an exchange keeps (characters): past it, the oldest half goes.
inline constexpr qsizetype kReplyLimit = 4 * 1024 * 1024;

// The terminal note written once when received text nobody read was dropped.
inline constexpr const char* kUnreadTextDropped =
    "/* Nobody was reading the received text: its oldest part was dropped from the reply buffer */";

// The module's session: the main port and everything that talks through it.
// It owns the port, the transmitter (paced, one text at a time), the reply
// buffers that workers wait on, the line assembler and the receive router, the
// task gate, the command queue and the pool of workers. The port's monitor
// thread feeds the reply buffers directly, so an exchange never waits for the
// user-interface thread; what a window shows (terminal, lines, page routing)
// is handled on the thread that created the session and handed on through the
// hooks below. A test or ulvprobe drives it without any window.
class PppLink;

class ModemSession {
public:
    ModemSession();
    // Shuts down (bounded) if Shutdown was not called.
    ~ModemSession();
    ModemSession(const ModemSession&) = delete;
    ModemSession& operator=(const ModemSession&) = delete;

    // --- The port
    // SetupFailed: opened, but the port could not be configured; that was
    // reported and the port is closed again.
    enum class OpenResult { Opened, Unavailable, SetupFailed, MonitorFailed };
    // Opens the port (after closing any open one) and starts its monitor.
    OpenResult Open(const QString& port, int baud, int dataBits, int stopBits, char parity, int flowMode,
        int bufferSize);
    // Takes the port away from the senders, drops texts not yet written, stops
    // the monitor (bounded) and closes the device.
    void Close();
    std::shared_ptr<CSerialPort> Port() const;
    bool IsOpen() const;
    // The open port's device went away (hung up, or a read or write error that
    // means it is gone); cleared by the next Open. From that moment nothing more
    // is written, every exchange and pause ends at once (an exchange as a
    // time-out, with what the module sent before), and m_portLost runs once on
    // the session's thread.
    bool PortLost() const { return m_lost.load(); }
    std::function<void(const QString& port)> m_portLost;

    // --- The exchange engine
    // Sends the command (after checking that the task is still wanted) and
    // waits for its reply, woken by arriving text, by Stop or by the deadline.
    // `reply` gets everything collected since the command went out.
    ExchangeResult Exchange(const RunningFlag& running, const ExchangeSpec& exchange, QString& reply);
    // The waiting half of Exchange, for an answer to what went out otherwise
    // (raw bytes): judged as Exchange judges, until `end` has passed.
    // Nothing is sent and the command of `exchange` is not used.
    ExchangeResult AwaitReply(const RunningFlag& running, const ExchangeSpec& exchange, const ReplyDeadline& end,
        QString& reply);
    // Waits for the duration on the wait clock; ends early (false) on Stop or
    // when the port is lost.
    bool Pause(const RunningFlag& running, std::chrono::milliseconds duration);
    // Wakes every waiting exchange so that it looks at its running flag again.
    void WakeWaiters() { m_buffers.Wake(); }

    // --- The command queue's turn
    // A queued command goes out only while no task runs (false: one does),
    // and a task's worker begins only once a queued command already out has
    // its reply: the two never take each other's replies or clear them.
    bool BeginQueuedCommand();
    void EndQueuedCommand();

    PortTransmitter& Transmitter() { return m_tx; }
    ReceiveBuffers& Buffers() { return m_buffers; }
    TaskGate& Gate() { return m_gate; }
    CommandQueue& Queue() { return *m_queue; }
    WorkerPool& Workers() { return m_workers; }
    // The PPP link over this session's port.
    PppLink& Ppp() { return *m_ppp; }
    // The character set the module works in (AT+CSCS), as the commands sent and
    // the answers read show it; unknown until one did, and again after Open.
    ModuleCharset Charset() const { return m_charset.Current(); }
    ModuleCharsetTracker& CharsetTracker() { return m_charset; }
    // How the module words its results now, as the command lines sent show it
    // (verbose after Open, numeric from an ATV0 until ATV1 or a reset): every
    // reader of the module's lines judges "0" and "3" by it.
    ResultFormat ResultFormatNow() const { return m_resultFormat.Current(); }
    // The far end's data the module pushes while a connection of its IP
    // stack is open: blanked in the reply text (see PushedDataMask). The
    // TCP/UDP page follows its connection with it; a new port clears it.
    PushedDataMask& PushedData() { return m_pushed; }
    // The program's task flag as a running flag.
    RunningFlag TaskRunning() const;

    // --- What the windows see (all called on the session's own thread)
    using LineListener = std::function<void(const QString& line)>;
    // Which lines a listener can act on, told from the line's bytes before
    // any text is made of them: most lines of a flood reach no listener and
    // cost one look at their bytes. Empty: every line.
    using LineFilter = std::function<bool(QByteArrayView line)>;
    void AddLineListener(LineListener listener, LineFilter filter = {});
    // The lines as the module ends them (see ModuleLineSplitter), each with
    // its ending: for a listener that reads the module's results as they
    // come, numeric ones too (by ResultFormatNow).
    using ModuleLineListener = std::function<void(const QString& line, LineEnding ending)>;
    using ModuleLineFilter = std::function<bool(QByteArrayView line, LineEnding ending)>;
    void AddModuleLineListener(ModuleLineListener listener, ModuleLineFilter filter);
    void SetRouterHooks(ReceiveRouter::Hooks hooks, std::function<ReceiveRouter::Page()> pageOnShow);
    void ResetRouter() { m_router.Reset(); }
    // The window that set the hooks goes: nothing of it is called any more.
    void ClearWindowHooks();
    // The PPP client's receiver, fed the raw chunks while the link is up.
    std::function<void(const QByteArray&)> m_pppRawReceiver;
    // The modem-line states after a change: the status bar's pane and the PPP log.
    std::function<void(const QString& pane)> m_statusLinePane;
    std::function<void(const QString& note)> m_lineNote;
    std::atomic<int> m_bShowRxHex{0};
    int CtsState() const { return m_nCtsState.load(); }
    int DcdState() const { return m_nDcdState.load(); }

    // A received chunk, as the port's owner hands it on (the line listeners,
    // the PPP receiver and the page on show). The terminal and the reply
    // buffers had it on the port's own thread already (ReceiveChunk).
    void HandleChunk(const QByteArray& chunk);
    // A chunk as the port hands it on, on its delivery thread, right after it
    // was read: into the terminal's stream (stamped now), then to the reply
    // buffers. ReceiveChunk also notes the read (for callers without a port);
    // TakeChunk is given what the port's read note said.
    void ReceiveChunk(const QByteArray& chunk);
    void TakeChunk(const QByteArray& chunk, bool quietBefore);
    // A modem line (WM_SERIAL_CTS, _DSR, _DCD, _RING) is now in `state`: the
    // status pane always, a terminal note only when it changed.
    void OnLineChange(int message, long state);
    // Feeds the reply buffers as the monitor does (tests without a port).
    // quietBefore: the stream was quiet before the chunk (see QuietGapFor).
    void FeedReplyText(const QByteArray& chunk, bool quietBefore = false);
    // How long the open port's stream must stay quiet before announced data
    // still missing are taken as never coming.
    std::chrono::milliseconds QuietGap() const;
    // The stream has been quiet for the gap, as a waiting exchange sees it
    // (see QuietLocked); else `until` gets when it would be at the soonest.
    bool QuietNow(std::chrono::steady_clock::time_point& until) const;
    // When the port will have been quiet for `gap`, as far as is known now:
    // counted from when its last bytes were read, not from when a reader took
    // them in, so a reader that stalls does not make a slow stream look
    // quiet. While the monitor is held back, or bytes it read have not yet
    // reached the reader (the reply buffers; with `throughWindow`, the
    // window's handling), a gap from now: they are looked at first.
    std::chrono::steady_clock::time_point PortQuietUntil(std::chrono::milliseconds gap, bool throughWindow) const;
    // Tests: runs on the port's delivery thread with each chunk, before the
    // reply buffers have it (a delivery that stalls). Set before Open.
    std::function<void(const QByteArray& chunk)> m_testDeliveryHook;

    // Ends the session: the task is stopped, every waiting exchange woken, the
    // workers joined (at most waitMs; a worker waiting for the user-interface
    // thread gets its call answered meanwhile), the queue stopped and the port
    // closed. Later calls do nothing.
    void Shutdown(int waitMs = kShutdownWaitMs);
    // Shutdown has begun: a worker starts no clean-up of its own any more.
    bool ShuttingDown() const { return m_closing.load(); }
    static constexpr int kShutdownWaitMs = 2000;

private:
    class PortOwner;
    void OnPortEvent(int message, long wParam, const QString& port, std::uint64_t portId, const QByteArray& data);
    void LineChanged(std::atomic<int>& stored, long state, const char* note);
    // On the monitor's thread, as the device goes.
    void LosePort();
    // On a task's worker before its body: until no queued command is out, the
    // task is stopped or the port is lost.
    void AwaitQueuedCommand(const TaskGate::Token& token);
    void WakeTurn();
    // On the monitor's thread for each chunk read: true when the stream was
    // quiet for the gap before it (never after a held-back reader).
    bool NoteRead(qsizetype size, bool heldBack);
    // On the monitor's thread: it stopped reading for the window's backlog,
    // or reads again.
    void NoteHold(bool held);
    // Bytes of what the monitor read that a reader of them has taken in, and
    // when it last took some.
    struct TakenIn {
        qint64 total = 0;
        std::chrono::steady_clock::time_point at;
    };
    // The one test of a quiet stream, for the reply buffers (m_fed) and for
    // the receive router (m_handled) alike: a gap counts only from the last
    // moment at which the reader had taken in everything read and the port
    // was free to read. Chunks on their way and a reader held back are the
    // program's own wait, never the module's silence. `until`: when it would
    // be quiet at the soonest. Called with m_quietLock held.
    bool QuietLocked(const TakenIn& reader, std::chrono::steady_clock::time_point now,
        std::chrono::steady_clock::time_point& until) const;
    // On the session's thread: the offsets in a chunk about to be handled
    // that followed a quiet stream.
    std::vector<qsizetype> QuietCutsIn(qsizetype size);
    // On the session's thread, while the router awaits announced data: ends
    // them once the stream is quiet and everything read has been handled.
    void CheckQuiet();
    void ArmQuietCheck(std::chrono::steady_clock::duration after);

    TaskGate m_gate;
    ReceiveBuffers m_buffers;
    PortTransmitter m_tx;
    std::unique_ptr<CommandQueue> m_queue;
    WorkerPool m_workers;
    LineAssembler m_lines;
    ReceiveRouter m_router;
    std::function<ReceiveRouter::Page()> m_pageOnShow;
    struct FilteredListener {
        LineListener listener;
        LineFilter filter;
    };
    void BroadcastBytes(QByteArrayView line);
    std::vector<FilteredListener> m_lineListeners;
    ModuleLineSplitter m_moduleLines;
    struct FilteredModuleLineListener {
        ModuleLineListener listener;
        ModuleLineFilter filter;
    };
    std::vector<FilteredModuleLineListener> m_moduleLineListeners;
    // Used on the monitor's thread only: a character cut between two chunks
    // reaches the reply text whole.
    ModuleCharsetTracker m_charset;
    ResultFormatTracker m_resultFormat;
    PushedDataMask m_pushed;
    std::unique_ptr<PortOwner> m_owner;
    mutable std::mutex m_portLock;
    std::shared_ptr<CSerialPort> m_pSerialPort;
    std::atomic<int> m_nCtsState{0}, m_nDsrState{0}, m_nRingState{0}, m_nDcdState{0};
    int m_stopListener = 0;
    bool m_shutDown = false;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_lost{false};
    std::mutex m_turnLock;
    std::condition_variable m_turnFree;
    bool m_queuedOut = false;
    // Where the open port's stream went quiet, by byte offset since it opened.
    mutable std::mutex m_quietLock;
    std::chrono::milliseconds m_quietGap{500};
    std::chrono::steady_clock::time_point m_lastRead = std::chrono::steady_clock::now();
    qint64 m_readTotal = 0; // bytes the monitor read
    TakenIn m_fed;          // of those, in the reply buffers
    TakenIn m_handled;      // of those, handled on the session's thread
    bool m_readerHeld = false;
    std::chrono::steady_clock::time_point m_readerFreedAt = std::chrono::steady_clock::now();
    std::deque<qint64> m_quietAt; // not yet handled
    bool m_quietCheckArmed = false;
    // Last: its workers are the pool's, and it goes first.
    std::unique_ptr<PppLink> m_ppp;
};

// The program's one session (created on first use, ended by Shutdown at exit).
// The program-wide names (the task flag, the receive buffers, the transmitter,
// the command queue) forward to it.
ModemSession& AppModemSession();

} // namespace ulv
