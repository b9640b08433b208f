#include "core/at/ModemSession.h"

#include "core/at/TerminalOutput.h"
#include "core/at/TurnPacedQueue.h"
#include "core/at/WaitClock.h"
#include "platform/AnsiText.h"
#include "core/ppp/PppLink.h"
#include "core/text/HexView.h"
#include "serial/CSerialPort.h"
#include "serial/SerialMessages.h"
#include "state/CUlvenscopeApp.h"

#include <QCoreApplication>
#include <QTimer>
#include <QObject>
#include <algorithm>
#include <optional>
#include <utility>

namespace ulv {

namespace {
constexpr int kReadCoalesceBytes = 256 * 1024;
constexpr std::chrono::microseconds kReadCoalesceWindow{1000};
constexpr std::chrono::microseconds kReadCoalesceLimit{4000};
} // namespace

// The port's owner: its notifications arrive here, on the session's thread.
// They are handled in order, and in a flood over several turns of the loop
// (see TurnPacedQueue): the window draws and answers the user meanwhile.
class ModemSession::PortOwner : public QObject {
public:
    explicit PortOwner(ModemSession& session)
        : m_session(session)
        , m_notices(this, [this](Notice& n) { Handle(n); }, kTurnMs)
    {
    }

    bool event(QEvent* e) override
    {
        if (e->type() < QEvent::User)
            return QObject::event(e);
        const int message = int(e->type()) - int(QEvent::User);
        switch (message) {
        case WM_SERIAL_DATA:
        case WM_SERIAL_DATA_SYNC:
        case WM_SERIAL_CTS:
        case WM_SERIAL_DSR:
        case WM_SERIAL_DCD:
        case WM_SERIAL_RING:
        case WM_SERIAL_HANGUP: {
            auto* se = static_cast<SerialEvent*>(e);
            m_notices.Offer(Notice(message, se->WParam(), se->Port(), se->PortId(), se->Data(), se->TakeOnDestroy()));
            return true;
        }
        default: return QObject::event(e);
        }
    }

private:
    static constexpr qint64 kTurnMs = 4;

    // A notification taken out of its event. What the event would have done
    // when destroyed (give back the port's budget) is done once it has been
    // handled, or when it is dropped unhandled.
    struct Notice {
        int message;
        long wParam;
        QString port;
        std::uint64_t portId;
        QByteArray data;
        std::function<void()> done;
        Notice(int m, long w, QString p, std::uint64_t id, QByteArray d, std::function<void()> f)
            : message(m), wParam(w), port(std::move(p)), portId(id), data(std::move(d)), done(std::move(f))
        {
        }
        Notice(Notice&& o) noexcept
            : message(o.message), wParam(o.wParam), port(std::move(o.port)), portId(o.portId),
              data(std::move(o.data)), done(std::exchange(o.done, {}))
        {
        }
        Notice& operator=(Notice&&) = delete;
        ~Notice() { Finish(); }
        void Finish()
        {
            if (auto f = std::exchange(done, {}))
                f();
        }
    };

    void Handle(Notice& notice)
    {
        m_session.OnPortEvent(notice.message, notice.wParam, notice.port, notice.portId, notice.data);
        notice.Finish();
    }

    ModemSession& m_session;
    TurnPacedQueue<Notice> m_notices;
};

ModemSession::ModemSession()
    : m_queue(std::make_unique<CommandQueue>(
          [this](const CommandRequest& request, const RunningFlag& running) {
              RunCommandRequest(*this, request, running);
          },
          [this] { m_buffers.Wake(); }))
    , m_workers(m_gate)
    , m_owner(std::make_unique<PortOwner>(*this))
{
    // Port notifications are handled where the windows live, whoever made the
    // session first.
    if (QCoreApplication* app = QCoreApplication::instance())
        m_owner->moveToThread(app->thread());
    m_tx.SetSentObserver([this](const QByteArray& bytes) {
        m_charset.OnSent(bytes);
        m_resultFormat.OnSent(bytes);
    });
    m_stopListener = m_gate.AddStopListener([this] {
        m_buffers.Wake();
        WakeTurn();
    });
    m_workers.SetBeforeTask([this](const TaskGate::Token& token) { AwaitQueuedCommand(token); });
    m_buffers.SetDropNotice([] { WriteOutputLine(kTerminalNote, QString::fromLatin1(kUnreadTextDropped)); });
    m_ppp = std::make_unique<PppLink>(*this);
}

ModemSession::~ModemSession()
{
    Shutdown();
    m_gate.RemoveStopListener(m_stopListener);
}

void ModemSession::Shutdown(int waitMs)
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_closing = true;
    m_workers.StopAndJoin(waitMs);
    m_queue->Stop(waitMs);
    Close();
}

RunningFlag ModemSession::TaskRunning() const
{
    return [this] { return m_gate.Running(); };
}

ModemSession::OpenResult ModemSession::Open(const QString& port, int baud, int dataBits, int stopBits, char parity,
    int flowMode, int bufferSize)
{
    Close();
    auto serial = std::make_shared<CSerialPort>();
    if (!serial->OpenPort(m_owner.get(), port, baud, parity, dataBits, stopBits, 0x1FD, bufferSize, flowMode))
        return serial->SetupFailed() ? OpenResult::SetupFailed : OpenResult::Unavailable;
    // The monitor is not running yet: the decoder may start afresh.
    m_buffers.RestartChunks();
    m_charset.Reset();
    m_resultFormat.Reset();
    m_pushed.Follow(false, 0);
    // No PPP link runs on a port just opened: what it sends is shown as text.
    m_bShowRxHex = 0;
    {
        std::lock_guard g(m_quietLock);
        // Start, data and stop bits; a parity bit when there is one.
        m_quietGap = QuietGapFor(baud, 1 + dataBits + stopBits + (parity == 'N' || parity == 'n' ? 0 : 1));
        m_readTotal = 0;
        m_lastRead = std::chrono::steady_clock::now();
        m_fed = {0, m_lastRead};
        m_handled = {0, m_lastRead};
        m_readerHeld = false;
        m_readerFreedAt = m_lastRead;
        m_quietAt.clear();
    }
    // A flood is taken in large pieces: the terminal, the log and the reply
    // buffers pay per piece, and the window is woken once per piece, not
    // once per read of the device. A lone reply waits a few milliseconds at most.
    serial->SetReadCoalescing(kReadCoalesceBytes, kReadCoalesceWindow, kReadCoalesceLimit);
    serial->SetReadNote([this](qsizetype bytes, bool heldBack) { return NoteRead(bytes, heldBack); });
    serial->SetHoldNote([this](bool held) { NoteHold(held); });
    serial->SetReceiveTap([this](const QByteArray& chunk, bool quietBefore) { TakeChunk(chunk, quietBefore); });
    serial->SetWriteTap([this] { m_buffers.Wake(); });
    serial->SetHangUpTap([this] { LosePort(); });
    m_lost = false;
    if (!serial->StartMonitor()) {
        serial->ClosePort();
        return OpenResult::MonitorFailed;
    }
    {
        std::lock_guard g(m_portLock);
        m_pSerialPort = serial;
    }
    m_tx.SetPort(serial);
    return OpenResult::Opened;
}

void ModemSession::Close()
{
    // Senders lose the port first (texts not yet written go with it), then it
    // stops; its notifications still queued are dropped by their port id.
    m_tx.SetPort(nullptr);
    std::shared_ptr<CSerialPort> port;
    {
        std::lock_guard g(m_portLock);
        port.swap(m_pSerialPort);
    }
    if (port)
        port->ClosePort();
    // Commands queued for this port are not sent to the next one.
    m_queue->Clear();
    // Whoever waits for the module looks again and finds the port gone.
    m_buffers.Wake();
}

void ModemSession::LosePort()
{
    // Done here rather than when the window hears of it: the task ends and the
    // senders stop even while the user-interface thread is busy.
    m_lost = true;
    m_tx.SetPort(nullptr);
    m_buffers.Wake();
    WakeTurn();
}

bool ModemSession::BeginQueuedCommand()
{
    // The gate is looked at under the turn's lock, and a worker takes the
    // gate before it looks at the turn: either the command sees the task, or
    // the task sees the command out.
    std::lock_guard g(m_turnLock);
    if (m_gate.Running())
        return false;
    m_queuedOut = true;
    return true;
}

void ModemSession::EndQueuedCommand()
{
    {
        std::lock_guard g(m_turnLock);
        m_queuedOut = false;
    }
    m_turnFree.notify_all();
}

void ModemSession::WakeTurn()
{
    {
        // Taken so that a waiter between its look and its wait is not missed.
        std::lock_guard g(m_turnLock);
    }
    m_turnFree.notify_all();
}

void ModemSession::AwaitQueuedCommand(const TaskGate::Token& token)
{
    // The command's own time-out bounds this; the backstop is for safety only.
    const auto backstop = std::chrono::steady_clock::now() + std::chrono::milliseconds(CommandQueue::kReplyTimeoutMs)
        + std::chrono::seconds(5);
    std::unique_lock g(m_turnLock);
    m_turnFree.wait_until(g, backstop, [&] { return !m_queuedOut || !token.Active() || m_lost.load(); });
}

std::shared_ptr<CSerialPort> ModemSession::Port() const
{
    std::lock_guard g(m_portLock);
    return m_pSerialPort;
}

bool ModemSession::IsOpen() const
{
    return Port() != nullptr;
}

ExchangeResult ModemSession::Exchange(const RunningFlag& running, const ExchangeSpec& exchange, QString& reply)
{
    reply.clear();
    if (!running())
        return ExchangeResult::Stopped;
    // From here the reply is this exchange's: none of it is dropped (and the
    // bytes of a reply that counts its data are kept from before it is asked).
    const ReceiveBuffers::Reading reading(m_buffers, exchange.countedData);
    if (exchange.clearBuffer)
        m_buffers.ClearReceivedText();
    const ReplyDeadline end {std::chrono::milliseconds(exchange.timeoutMs)};
    // The flag is looked at again under the queue's lock: a Stop that came
    // meanwhile sends nothing. Without a port nothing goes out and the wait
    // runs into its time-out, as for a module that does not answer.
    if (!m_tx.SendCommandIf(running, exchange.command) && !running())
        return ExchangeResult::Stopped;
    return AwaitReply(running, exchange, end, reply);
}

ExchangeResult ModemSession::AwaitReply(
    const RunningFlag& running, const ExchangeSpec& exchange, const ReplyDeadline& end, QString& reply)
{
    const ReceiveBuffers::Reading reading(m_buffers, exchange.countedData);
    // Each string is looked for only in what came since it was last looked
    // for (with an overlap for one cut between two chunks): a module that
    // floods the reply is never searched again from its start.
    std::vector<bool> found(size_t(exchange.success.size()), false);
    qsizetype longest = exchange.error.size();
    for (const QString& s : exchange.success)
        longest = std::max(longest, s.size());
    qsizetype judged = 0; // reply characters (or bytes) searched so far
    bool errorSeen = false;
    // A reply that counts its data is judged by its bytes, and only after the
    // data: they are the far end's, whatever lines they hold.
    QByteArray raw;
    QByteArray bytes;
    std::vector<qsizetype> quiet;
    ReadReplyScan scan;
    // The announced data have not all come: a quiet stream ends them.
    bool dataAwaited = false;
    for (;;) {
        // Noted before the flag is looked at, so a Stop between the look and
        // the wait still wakes the wait.
        const unsigned wakes = m_buffers.WakeCount();
        if (!running())
            return ExchangeResult::Stopped;
        // A lost port: what the module sent before it went is still judged,
        // then nothing more can come.
        const bool lost = m_lost.load();
        if (!lost && end.Passed())
            return ExchangeResult::Timeout;
        auto wakeAt = end.WakeAt() + std::chrono::milliseconds(1);
        std::chrono::steady_clock::time_point quietAt;
        // Woken when the stream would have been quiet for the gap (at once
        // when it already was).
        if (dataAwaited) {
            QuietNow(quietAt);
            wakeAt = std::min(wakeAt, quietAt + std::chrono::milliseconds(1));
        }
        QByteArray* const takeBytes = exchange.countedData ? &bytes : nullptr;
        std::vector<qsizetype>* const takeQuiet = exchange.countedData ? &quiet : nullptr;
        const QString text = lost ? m_buffers.TakeReceivedText(takeBytes, takeQuiet)
                                  : m_buffers.WaitAndTakeReceivedText(wakeAt, wakes, takeBytes, takeQuiet);
        bool fellQuiet = false;
        if (text.isEmpty() && bytes.isEmpty()) {
            if (lost)
                return ExchangeResult::Timeout;
            // Nothing taken and nothing read since the gap: the data end here.
            fellQuiet = dataAwaited && QuietNow(quietAt);
            if (!fellQuiet)
                continue;
        }
        reply += text;
        // No answer to a command is this long: a module streaming without end
        // keeps the newest part of it here, so memory stays bounded while the
        // exchange waits for its success or its time-out.
        if (reply.size() > kReplyLimit) {
            const qsizetype drop = reply.size() - kReplyLimit / 2;
            reply.remove(0, drop);
            if (!exchange.countedData)
                judged = std::max<qsizetype>(0, judged - drop);
        }
        const auto judge = [&](auto fresh, auto token) {
            for (qsizetype i = 0; i < exchange.success.size(); ++i)
                found[size_t(i)] = found[size_t(i)] || fresh.contains(token(exchange.success[i]));
            errorSeen = errorSeen || (!exchange.error.isEmpty() && fresh.contains(token(exchange.error)));
        };
        if (exchange.countedData) {
            const qsizetype before = raw.size();
            raw += bytes;
            bytes.clear();
            for (const qsizetype q : quiet)
                scan.Quiet(raw, before + q, ResultFormatNow());
            if (fellQuiet)
                scan.Quiet(raw, raw.size(), ResultFormatNow());
            if (raw.size() > kReplyLimit) {
                const qsizetype drop = raw.size() - kReplyLimit / 2;
                raw.remove(0, drop);
                judged = std::max<qsizetype>(0, judged - drop);
                scan.Drop(drop);
            }
            const qsizetype resume = scan.Resume(raw);
            dataAwaited = resume > raw.size();
            // A chunk may end mid-line: judge only a reply that ends a line.
            if (!raw.endsWith('\n') && !(exchange.acceptCarriageReturn && raw.endsWith('\r')))
                continue;
            if (resume < 0 || raw.size() < resume)
                continue;
            const qsizetype from = std::max(resume, judged - longest + 1);
            judged = raw.size();
            judge(QByteArrayView(raw).sliced(from), [](const QString& s) { return s.toLatin1(); });
        } else {
            const bool numeric = exchange.numericResults && ResultFormatNow() == ResultFormat::Numeric;
            if (!reply.endsWith('\n') && !((exchange.acceptCarriageReturn || numeric) && reply.endsWith('\r')))
                continue;
            const qsizetype from = std::max<qsizetype>(0, judged - longest + 1);
            if (numeric) {
                // The lines since the last look, which stopped at a line's end.
                const qsizetype lines = std::min(judged, reply.size());
                ForEachModuleLine(QStringView(reply).sliced(lines), ResultFormat::Numeric, [&](const TextLine&, ModuleLine kind) {
                    if (kind == ModuleLine::Ok)
                        std::fill(found.begin(), found.end(), true);
                    errorSeen = errorSeen || IsErrorResult(kind);
                    return true;
                });
            }
            judged = reply.size();
            judge(QStringView(reply).mid(from), [](const QString& s) { return QStringView(s); });
        }
        const bool success = exchange.anySuccess ? std::find(found.begin(), found.end(), true) != found.end()
                                                 : std::find(found.begin(), found.end(), false) == found.end();
        if (success)
            return ExchangeResult::Reply;
        if (errorSeen)
            return ExchangeResult::Error;
    }
}

bool ModemSession::Pause(const RunningFlag& running, std::chrono::milliseconds duration)
{
    const auto end = WaitClockNow() + duration;
    for (;;) {
        const unsigned wakes = m_buffers.WakeCount();
        if (!running() || m_lost.load())
            return false;
        if (WaitClockNow() >= end)
            return true;
        m_buffers.WaitForWake(WaitClockToSteady(end), wakes);
    }
}

std::chrono::milliseconds ModemSession::QuietGap() const
{
    std::lock_guard g(m_quietLock);
    return m_quietGap;
}

bool ModemSession::NoteRead(qsizetype size, bool heldBack)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(m_quietLock);
    // A reader held back by the window's backlog saw no silence of the
    // module's, only its own wait: that gap proves nothing.
    const bool quiet = !heldBack && m_readTotal > 0 && now - std::max(m_lastRead, m_readerFreedAt) >= m_quietGap;
    if (quiet) {
        // Handled as the chunks are; a bound for a window that never handles them.
        if (m_quietAt.size() >= 4096)
            m_quietAt.pop_front();
        m_quietAt.push_back(m_readTotal);
    }
    m_readTotal += size;
    m_lastRead = now;
    return quiet;
}

void ModemSession::NoteHold(bool held)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(m_quietLock);
    m_readerHeld = held;
    if (!held)
        m_readerFreedAt = now;
}

bool ModemSession::QuietLocked(const TakenIn& reader, std::chrono::steady_clock::time_point now,
    std::chrono::steady_clock::time_point& until) const
{
    if (m_readerHeld || reader.total < m_readTotal) {
        // Looked at again once the gap has passed: the wait began no sooner.
        until = now + m_quietGap;
        return false;
    }
    until = std::max({m_lastRead, reader.at, m_readerFreedAt}) + m_quietGap;
    return now >= until;
}

bool ModemSession::QuietNow(std::chrono::steady_clock::time_point& until) const
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(m_quietLock);
    return QuietLocked(m_fed, now, until);
}

std::chrono::steady_clock::time_point ModemSession::PortQuietUntil(std::chrono::milliseconds gap,
    bool throughWindow) const
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(m_quietLock);
    const TakenIn& reader = throughWindow ? m_handled : m_fed;
    if (m_readerHeld || reader.total < m_readTotal)
        return now + gap;
    return std::max(m_lastRead, m_readerFreedAt) + gap;
}

std::vector<qsizetype> ModemSession::QuietCutsIn(qsizetype size)
{
    std::vector<qsizetype> cuts;
    std::lock_guard g(m_quietLock);
    const qint64 from = m_handled.total;
    m_handled.total += size;
    m_handled.at = std::chrono::steady_clock::now();
    while (!m_quietAt.empty() && m_quietAt.front() < m_handled.total) {
        if (m_quietAt.front() >= from)
            cuts.push_back(qsizetype(m_quietAt.front() - from));
        m_quietAt.pop_front();
    }
    return cuts;
}

void ModemSession::CheckQuiet()
{
    m_quietCheckArmed = false;
    if (!m_router.AwaitingData())
        return;
    std::chrono::steady_clock::duration wait = std::chrono::steady_clock::duration::zero();
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard g(m_quietLock);
        std::chrono::steady_clock::time_point until;
        if (!QuietLocked(m_handled, now, until))
            wait = until - now;
    }
    if (wait > std::chrono::steady_clock::duration::zero()) {
        ArmQuietCheck(wait);
        return;
    }
    m_router.EndAnnouncedData(ResultFormatNow());
}

void ModemSession::ArmQuietCheck(std::chrono::steady_clock::duration after)
{
    if (m_quietCheckArmed)
        return;
    m_quietCheckArmed = true;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(after) + std::chrono::milliseconds(1);
    QTimer::singleShot(ms, m_owner.get(), [this] { CheckQuiet(); });
}

void ModemSession::ReceiveChunk(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    TakeChunk(chunk, NoteRead(chunk.size(), false));
}

void ModemSession::TakeChunk(const QByteArray& chunk, bool quietBefore)
{
    if (chunk.isEmpty())
        return;
    if (m_testDeliveryHook)
        m_testDeliveryHook(chunk);
    // Into the terminal's stream first: whatever a worker writes once it has
    // judged this text (its note, its next command) comes after it.
    if (m_bShowRxHex.load()) {
        QueueOutputLine(kTerminalReceived, SpaceHexPairs(chunk.toHex().toUpper()) + "\r\n");
    } else {
        // The record takes the bytes as they came; the screen decides how to
        // show what it cannot draw.
        QueueOutputLine(kTerminalReceived, chunk);
    }
    FeedReplyText(chunk, quietBefore);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(m_quietLock);
    m_fed.total += chunk.size();
    m_fed.at = now;
}

void ModemSession::FeedReplyText(const QByteArray& chunk, bool quietBefore)
{
    // What waits for the module's answers never sees the far end's pushed
    // data as words of the module's.
    const QByteArray answers = m_pushed.Mask(chunk, quietBefore);
    // Before any waiting worker sees the answer that settles the set.
    m_charset.OnReceived(answers, ResultFormatNow());
    m_resultFormat.OnReceived(answers);
    // A NUL stays in the reply: under "GSM" it is the character @.
    m_buffers.AppendReceivedChunk(answers, quietBefore);
    // Whole, however large: a module hands on a burst of PPP frames in one
    // transfer, and the hex buffer bounds itself without cutting a frame.
    m_buffers.AppendReceivedBytes(chunk);
    // Whoever waits for a received byte rather than a reply (the file
    // sender's XON) looks again.
    m_buffers.Wake();
}

void ModemSession::AddLineListener(LineListener listener, LineFilter filter)
{
    m_lineListeners.push_back({std::move(listener), std::move(filter)});
}

void ModemSession::AddModuleLineListener(ModuleLineListener listener, ModuleLineFilter filter)
{
    m_moduleLineListeners.push_back({std::move(listener), std::move(filter)});
}

void ModemSession::BroadcastBytes(QByteArrayView line)
{
    // The text is made once, and only for a line some listener takes.
    std::optional<QString> text;
    for (const FilteredListener& l : m_lineListeners) {
        if (l.filter && !l.filter(line))
            continue;
        if (!text)
            text = AnsiToString(QByteArray::fromRawData(line.data(), line.size()));
        l.listener(*text);
    }
}

void ModemSession::SetRouterHooks(ReceiveRouter::Hooks hooks, std::function<ReceiveRouter::Page()> pageOnShow)
{
    m_router.SetHooks(std::move(hooks));
    m_pageOnShow = std::move(pageOnShow);
}

void ModemSession::ClearWindowHooks()
{
    m_lineListeners.clear();
    m_moduleLineListeners.clear();
    m_router.SetHooks({});
    m_router.Reset();
    m_pageOnShow = nullptr;
    m_pppRawReceiver = nullptr;
    m_portLost = nullptr;
    m_statusLinePane = nullptr;
    m_lineNote = nullptr;
}

void ModemSession::HandleChunk(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    QByteArray text = chunk;
    if (text.contains('\0'))
        text.replace('\0', ' ');
    if (m_pppRawReceiver)
        m_pppRawReceiver(chunk);
    m_lines.Feed(chunk, [this](QByteArrayView line) { BroadcastBytes(line); });
    if (!m_moduleLineListeners.empty()) {
        m_moduleLines.Feed(chunk, [this](QByteArrayView line, LineEnding ending) {
            for (const FilteredModuleLineListener& l : m_moduleLineListeners) {
                if (l.filter(line, ending))
                    l.listener(AnsiToString(QByteArray::fromRawData(line.data(), line.size())), ending);
            }
        });
    }
    const std::vector<qsizetype> quiet = QuietCutsIn(chunk.size());
    if (!m_pageOnShow)
        return;
    const ReceiveRouter::Page page = m_pageOnShow();
    const int moduleType = GetModuleType();
    const ResultFormat format = ResultFormatNow();
    // Data announced before a quiet stretch end there: the bytes after it
    // are the module's own again.
    qsizetype from = 0;
    for (const qsizetype cut : quiet) {
        if (cut > from)
            m_router.Dispatch(page, moduleType, format, text.mid(from, cut - from));
        m_router.EndAnnouncedData(format);
        from = cut;
    }
    if (from < text.size())
        m_router.Dispatch(page, moduleType, format, from == 0 ? text : text.mid(from));
    if (m_router.AwaitingData())
        ArmQuietCheck(QuietGap());
}

void ModemSession::OnPortEvent(int message, long wParam, const QString& port, std::uint64_t portId,
    const QByteArray& data)
{
    const std::shared_ptr<CSerialPort> current = Port();
    if (!current || current->PortId() != portId)
        return; // from a port since closed
    switch (message) {
    case WM_SERIAL_DATA:
    case WM_SERIAL_DATA_SYNC: HandleChunk(data); break;
    case WM_SERIAL_CTS:
    case WM_SERIAL_DSR:
    case WM_SERIAL_DCD:
    case WM_SERIAL_RING: OnLineChange(message, wParam); break;
    case WM_SERIAL_HANGUP:
        // The device went away (a module unplugged): say so where the user is
        // looking, and let the window show the module as gone.
        WriteOutputLine(kTerminalNote, QString("/* The serial port '%1' was closed by the device */").arg(port));
        if (m_portLost)
            m_portLost(port);
        break;
    default: break;
    }
}

void ModemSession::OnLineChange(int message, long state)
{
    switch (message) {
    case WM_SERIAL_CTS: LineChanged(m_nCtsState, state, "DSR:%d (CTS:%d) RI:%d DCD:%d"); break;
    case WM_SERIAL_DSR: LineChanged(m_nDsrState, state, "(DSR:%d) CTS:%d RI:%d DCD:%d"); break;
    case WM_SERIAL_DCD: LineChanged(m_nDcdState, state, "DSR:%d CTS:%d RI:%d (DCD:%d)"); break;
    case WM_SERIAL_RING: LineChanged(m_nRingState, state, "DSR:%d CTS:%d (RI:%d) DCD:%d"); break;
    default: break;
    }
}

void ModemSession::LineChanged(std::atomic<int>& stored, long state, const char* note)
{
    const int value = state ? 1 : 0;
    const int prev = stored.exchange(value);
    m_buffers.Wake(); // a sender held by CTS looks again
    if (m_statusLinePane)
        m_statusLinePane(QString(" DSR[%1] CTS[%2] RI[%3] DCD[%4]")
                             .arg(m_nDsrState.load()).arg(m_nCtsState.load()).arg(m_nRingState.load())
                             .arg(m_nDcdState.load()));
    if (prev == value)
        return;
    const QString text = QString::asprintf(note, m_nDsrState.load(), m_nCtsState.load(), m_nRingState.load(),
        m_nDcdState.load());
    WriteOutputLine(kTerminalReceived, "\r\n" + text + "\r\n");
    if (m_lineNote)
        m_lineNote(text);
}

ModemSession& AppModemSession()
{
    // Never destroyed: its threads may outlive main's objects at exit; the
    // program ends it with Shutdown.
    static ModemSession* session = new ModemSession;
    return *session;
}

TaskGate& AppTaskGate()
{
    return AppModemSession().Gate();
}

} // namespace ulv
