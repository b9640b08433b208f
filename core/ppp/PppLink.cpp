#include "core/ppp/PppLink.h"

#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "platform/Gui.h"
#include "serial/CSerialPort.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace ulv {

std::atomic<int> PppDialInProgress{0};

namespace {

// Clears the flag on every way out of a worker.
struct InProgress {
    InProgress() { PppDialInProgress = 1; }
    ~InProgress() { PppDialInProgress = 0; }
};

void TerminalNote(const std::string& text)
{
    WriteOutputLine(kTerminalNote, QString::fromStdString(text));
}

// The waits of an end that must fit an exit's budget: a fifth for the peer's
// Ack, a tenth for each wait on the module's answers, a twenty-fifth for each
// pause after ATE1 and ATV1; the escape's guard time (twice) stays whole, as
// a module needs it.
PppDialClient::Timing CutToBudget(PppDialClient::Timing t, int budgetMs)
{
    t.phaseTotal = std::min(t.phaseTotal, budgetMs / 5);
    t.phaseIdle = std::min(t.phaseIdle, budgetMs / 5);
    t.escapeWait = std::min(t.escapeWait, budgetMs / 10);
    t.commandCheck = std::min(t.commandCheck, budgetMs / 10);
    t.restorePause = std::min(t.restorePause, budgetMs / 25);
    t.terminateAnswerPause = std::min(t.terminateAnswerPause, budgetMs / 25);
    return t;
}

} // namespace

int PppLinkUp(ModemSession& session)
{
    return session.Ppp().Up() ? 1 : 0;
}

PppLink::PppLink(ModemSession& session)
    : m_session(session)
    , m_workers(session.Workers())
    , m_writer([](const std::string& line) { WriteOutputLine(kTerminalSent, QString::fromStdString(line)); },
          [this](const std::vector<std::uint8_t>& bytes) {
              if (PortOpen() && m_session.IsOpen())
                  m_session.Transmitter().SendRawBytes(
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
          },
          TerminalNote)
    , m_receiver(
          [this](const std::vector<std::uint8_t>& payload) {
              PppLinkEvent e;
              e.kind = PppLinkEvent::Kind::Datagram;
              e.payload = payload;
              if (m_listener)
                  m_listener(e);
          },
          TerminalNote)
{
    // A peer that hears nothing to a protocol the link does not run repeats
    // it for as long as the link lasts; one whose echoes go unanswered ends
    // the link.
    m_receiver.SetAnswer([this](const PppRejectFrame& reply) {
        const LcpOptionState lcp = Lcp();
        m_writer.Send(reply.protocol, reply.code, reply.identifier, reply.data, lcp.accmSeen, lcp.accmFlags);
    });
    m_receiver.SetEnded([this](PppRawReceiver::EndCause cause) { OnEnded(cause); });
    m_receiver.SetRenegotiate([this](const PppFrameFields& request) { m_renegotiation = request; });
}

PppLink::~PppLink() = default;

void PppLink::OnEnded(PppRawReceiver::EndCause cause)
{
    using Cause = PppRawReceiver::EndCause;
    // While an end read inside a frame is checked, another end is kept: the
    // check may yet find the link going on, and this end is then the link's.
    if (State() == PppLinkState::Ending && cause != Cause::NoCarrierInFrame)
        m_endWhileEnding = cause;
    switch (cause) {
    // The line's mode (the receiver's) says whether the module is known to
    // have left data mode.
    case Cause::NoCarrier:
    case Cause::NoCarrierInFrame: EndFromFarSide(kPppNoCarrier); break;
    case Cause::PeerTerminate: EndFromFarSide(kPppPeerTerminated); break;
    case Cause::CarrierLost:
        m_receiver.CarrierLost();
        EndFromFarSide(kPppCarrierLost);
        break;
    // LCP is still open: our own Terminate ends it in order. The peer
    // took the address back, so the link is no use without it; after a
    // refused CHAP response the peer will not carry our datagrams; and
    // after a reject of IPCP (or of a code the link needs) nothing of
    // ours gets further.
    case Cause::IpcpTerminate:
    case Cause::AuthFailed:
    case Cause::PeerRefused: {
        const std::string message = cause == Cause::IpcpTerminate ? std::string(kPppIpcpTerminated)
            : cause == Cause::AuthFailed                          ? std::string(kPppAuthFailed)
                                           : kPppPeerRefusedLead + m_receiver.Refusal() + "!";
        if (cause != Cause::AuthFailed)
            DropAddress();
        if (!StartTerminate(0, message))
            EndFromFarSide(message);
        break;
    }
    }
}

LcpOptionState PppLink::Lcp() const
{
    std::lock_guard lock(m_lock);
    return m_lcp;
}

IpcpAddressState PppLink::Ipcp() const
{
    std::lock_guard lock(m_lock);
    return m_ipcp;
}

void PppLink::Post(PppLinkEvent event)
{
    PostCall([this, anchor = std::weak_ptr<int>(m_anchor), event = std::move(event)] {
        if (anchor.lock() && m_listener)
            m_listener(event);
    });
}

void PppLink::PostStep(std::string step)
{
    PppLinkEvent e;
    e.kind = PppLinkEvent::Kind::Step;
    e.message = std::move(step);
    Post(std::move(e));
}

void PppLink::PostCall(std::function<void()> call)
{
    if (seams.post)
        seams.post(std::move(call));
    else
        Gui::Post(std::move(call));
}

bool PppLink::StartWorker(std::function<void(TaskGate::Token&)> body)
{
    if (seams.start)
        return seams.start(std::move(body));
    return m_workers.Start(std::move(body), TaskGate::OnStop::Hold);
}

bool PppLink::PortOpen() const
{
    if (seams.portOpen)
        return seams.portOpen();
    return m_session.IsOpen() && !m_session.PortLost();
}

int PppLink::Dcd() const
{
    return seams.dcd ? seams.dcd() : m_session.DcdState();
}

std::uint64_t PppLink::PortId() const
{
    const std::shared_ptr<CSerialPort> port = m_session.Port();
    return port ? port->PortId() : 0;
}

std::unique_ptr<PppLineIo> PppLink::MakeLine(RunningFlag running, std::shared_ptr<PppHandedBytes> handed)
{
    if (seams.line)
        return seams.line(std::move(running), std::move(handed));
    if (handed)
        return std::make_unique<HandedPppLine>(m_session, std::move(running), std::move(handed));
    return std::make_unique<SessionPppLine>(m_session, std::move(running));
}

void PppLink::AwaitWritten()
{
    // What comes after the task (another task, the exit closing the port)
    // finds the link's last words (ATE1, ATV1) on the wire.
    const auto bound = std::chrono::milliseconds(1000);
    m_session.Transmitter().WaitUntilWritten(bound);
    if (const std::shared_ptr<CSerialPort> port = m_session.Transmitter().Port())
        port->WaitUntilWritten(bound);
}

bool PppLink::OpenAndIdle()
{
    return PortOpen() && !m_session.Gate().Running();
}

void PppLink::FollowExitBudget(PppLineIo& io, PppDialClient& client)
{
    auto* line = dynamic_cast<SessionPppLine*>(&io);
    if (!line)
        return;
    // On the client's own thread, between its steps: the waits it has not
    // begun yet take the budget's measure.
    line->SetBeforeStep([this, &client, cut = false]() mutable {
        const int budget = m_exitBudgetMs.load();
        if (budget > 0 && !std::exchange(cut, true))
            client.timing = CutToBudget(client.timing, budget);
    });
}

bool PppLink::Dial(const PppDialSettings& settings)
{
    if (!OpenAndIdle() || State() != PppLinkState::Idle)
        return false;
    m_exitBudgetMs = 0;
    // What a failed negotiation left untaken belongs to the link it ended
    // (a late NO CARRIER would end the new one). From here every byte that
    // arrives is the dial's, then the up link's: none is lost between them.
    m_handed = std::make_shared<PppHandedBytes>(m_session.Buffers());
    {
        std::lock_guard lock(m_lock);
        m_settings = settings;
    }
    m_receiver.SetCredentials(settings.user, settings.password);
    m_state = PppLinkState::Dialling;
    return StartNegotiation([settings](PppDialClient& client) { return client.Dial(settings); }, m_handed,
        PppLinkEvent::Kind::DialEnded);
}

bool PppLink::StartNegotiation(std::function<PppDialResult(PppDialClient&)> negotiate,
    std::shared_ptr<PppHandedBytes> handed, PppLinkEvent::Kind kind)
{
    PppDialInProgress = 1;
    const PppDialClient::Timing times = timing;
    // The port the negotiation runs on: the up link is that port's alone.
    const std::uint64_t portId = PortId();
    const bool started = StartWorker(
        [this, negotiate = std::move(negotiate), handed, kind, times, portId](TaskGate::Token& token) {
            PppDialResult result;
            // Set by the line the moment it finds the module gone, so the end
            // is judged by what stopped it, not by the port's state when it ends.
            std::atomic<bool> lineGone{false};
            {
                InProgress inProgress;
                const auto running = [this, &token, &lineGone] {
                    if (!PortOpen())
                        lineGone = true;
                    return !lineGone && token.Active();
                };
                std::unique_ptr<PppLineIo> line = MakeLine(running, handed);
                PppDialClient client(*line);
                client.timing = times;
                FollowExitBudget(*line, client);
                result = negotiate(client);
            }
            AwaitWritten();
            // Ended because the module went away: failed, not stopped.
            if (result.outcome == PppDialOutcome::Stopped && (lineGone || !PortOpen())) {
                result.outcome = PppDialOutcome::Failed;
                result.message = kPppDialFailed;
            }
            // An up link's records are set as it takes over, not before.
            if (result.outcome != PppDialOutcome::Up) {
                std::lock_guard lock(m_lock);
                m_lcp = result.lcp;
                m_ipcp = result.ipcp;
            }
            PppLinkEvent e;
            e.kind = kind;
            e.outcome = result.outcome;
            e.message = result.message;
            e.ipcp = result.ipcp;
            if (result.outcome != PppDialOutcome::Up) {
                m_state = PppLinkState::Idle;
                // The up link's end shows in the terminal as the far side's does.
                if (kind == PppLinkEvent::Kind::Renegotiated && !result.message.empty())
                    TerminalNote("/* " + result.message + " */");
            }
            // Over before the page says so: a Terminate pressed the moment it
            // is enabled would otherwise meet a task still running and be ignored.
            token.Release();
            if (result.outcome != PppDialOutcome::Up) {
                Post(std::move(e));
                return;
            }
            // The state stays the negotiation's until the up link has taken
            // over, on the thread the bytes arrive on (Feed hands them over
            // meanwhile); the end is told as that take-over turned out.
            PostCall([this, anchor = std::weak_ptr<int>(m_anchor), result = std::move(result), e = std::move(e),
                         portId]() mutable {
                if (!anchor.lock())
                    return;
                if (!TakeOver(result, portId)) {
                    e.outcome = PppDialOutcome::Failed;
                    e.message = kPppDialFailed;
                    e.ipcp = {};
                }
                if (m_listener)
                    m_listener(e);
            });
        });
    if (!started) {
        PppDialInProgress = 0;
        m_state = PppLinkState::Idle;
    }
    return started;
}

void PppLink::StartRenegotiation(const PppFrameFields& request, std::string rest)
{
    m_state = PppLinkState::Renegotiating;
    m_handed = std::make_shared<PppHandedBytes>(m_session.Buffers());
    PppDialResult link;
    PppDialSettings settings;
    {
        std::lock_guard lock(m_lock);
        link.outcome = PppDialOutcome::Up;
        link.lcp = m_lcp;
        link.ipcp = m_ipcp;
        settings = m_settings;
    }
    PppLinkEvent begun;
    begun.kind = PppLinkEvent::Kind::Renegotiating;
    begun.message = request.protocol == kPppProtocolIpcp ? kPppRenegotiatingIpcp : kPppRenegotiatingLcp;
    Post(std::move(begun));
    const bool started = StartNegotiation(
        [settings, link, request, rest = std::move(rest)](PppDialClient& client) {
            return client.Renegotiate(settings, link, request, rest);
        },
        m_handed, PppLinkEvent::Kind::Renegotiated);
    if (!started) {
        // Another task holds the module: the peer's request goes unanswered,
        // and a link the peer took down is no link.
        m_handed.reset();
        m_state = PppLinkState::Up;
        EndFromFarSide(kPppDialFailed);
    }
}

bool PppLink::Terminate(int budgetMs)
{
    return StartTerminate(budgetMs, {});
}

void PppLink::DropAddress()
{
    {
        std::lock_guard lock(m_lock);
        m_ipcp.Reset();
    }
    PppLinkEvent e;
    e.kind = PppLinkEvent::Kind::AddressGone;
    Post(std::move(e));
}

bool PppLink::StartTerminate(int budgetMs, const std::string& endMessage)
{
    if (!OpenAndIdle() || State() != PppLinkState::Up)
        return false;
    m_state = PppLinkState::Terminating;
    PppDialInProgress = 1;
    // The link is closing: from now on its echoes and strangers go unanswered.
    m_receiver.SetAnswering(false);
    // The terminate reads on where the up link's reader stands, with what
    // it holds (a frame in progress, a NO CARRIER waiting out its quiet
    // time, a line whose end has not come, the line's mode), and every byte
    // after: a frame's tail is never taken for the module's words, and a
    // frame that shares its opening flag with the last one is not lost.
    // Told from inside a frame's handling, the reader stops right after
    // that frame.
    auto from = std::make_shared<PppDeframer>(m_receiver.Reader());
    if (m_feeding)
        from->Reset(PppReadStart::AfterFlag, PppLineMode::Data);
    const std::shared_ptr<PppHandedBytes> handed = std::make_shared<PppHandedBytes>(m_session.Buffers());
    m_handed = handed;
    const LcpOptionState lcp = Lcp();
    const PppDialClient::Timing times = budgetMs > 0 ? CutToBudget(timing, budgetMs) : timing;
    if (!endMessage.empty())
        TerminalNote("/* " + endMessage + " */");
    const bool started = StartWorker(
        [this, lcp, times, endMessage, handed, from](TaskGate::Token& token) {
            bool acked = false;
            {
                InProgress inProgress;
                const std::unique_ptr<PppLineIo> line
                    = MakeLine([this, &token] { return token.Active() && PortOpen(); }, handed);
                PppDialClient client(*line);
                client.timing = times;
                FollowExitBudget(*line, client);
                // Each step shows in the log as it is taken: the wait for the
                // module to leave data mode alone may last seconds.
                acked = client.Terminate(lcp, [this](const std::string& step) { PostStep(step); }, from.get());
            }
            AwaitWritten();
            // Down whatever the peer said: nothing of the link is used any more.
            m_state = PppLinkState::Idle;
            token.Release();
            PppLinkEvent e;
            e.kind = endMessage.empty() ? PppLinkEvent::Kind::TerminateEnded : PppLinkEvent::Kind::PeerEnded;
            e.acked = acked;
            e.message = endMessage;
            Post(std::move(e));
        });
    if (!started) {
        PppDialInProgress = 0;
        m_handed.reset();
        m_state = PppLinkState::Up;
        m_receiver.SetAnswering(true);
    } else if (m_feeding) {
        // Only once the worker takes them: otherwise the rest of the chunk
        // is still the receiver's own.
        m_receiver.StopAfterThisFrame();
    }
    return started;
}

void PppLink::End(int budgetMs)
{
    if (budgetMs > 0)
        m_exitBudgetMs = budgetMs;
    switch (State()) {
    case PppLinkState::Idle: return;
    case PppLinkState::Up:
        // Refused while another task holds the module: the caller stops it
        // first and asks again.
        Terminate(budgetMs);
        return;
    case PppLinkState::Dialling:
    case PppLinkState::Renegotiating:
    case PppLinkState::Terminating:
    case PppLinkState::Ending:
        // Its worker holds the gate past the Stop and brings the module back.
        m_session.Gate().Stop();
        return;
    }
}

bool PppLink::EndWithin(int budgetMs)
{
    // Nothing left to end it with: an end begun now would run on uncut.
    if (budgetMs <= 0)
        return State() == PppLinkState::Idle && Running() == 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    const auto left = [deadline] {
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    End(budgetMs);
    // A dial that came up as the end began is terminated in its turn.
    for (int round = 0; round < 2; ++round) {
        const bool settled = m_session.Workers().WaitUntil(
            [this] { return Running() == 0 && (State() == PppLinkState::Idle || State() == PppLinkState::Up); },
            left());
        if (!settled)
            return false;
        if (State() == PppLinkState::Idle)
            return true;
        End(left());
    }
    return State() == PppLinkState::Idle;
}

bool PppLink::TakeOver(const PppDialResult& result, std::uint64_t portId)
{
    // The port went (or another took its place) after the negotiation's end:
    // no link is up on it, whatever the negotiation saw.
    if (!PortOpen() || PortId() != portId) {
        m_handed.reset();
        {
            std::lock_guard lock(m_lock);
            m_ipcp.Reset();
        }
        m_session.m_bShowRxHex = 0;
        m_state = PppLinkState::Idle;
        TerminalNote("/* The PPP link did not come up: the port was gone */");
        return false;
    }
    Opened(result);
    return true;
}

void PppLink::Opened(const PppDialResult& result)
{
    {
        std::lock_guard lock(m_lock);
        m_lcp = result.lcp;
        m_ipcp = result.ipcp;
    }
    // Bytes held from an earlier link are no part of this one.
    m_receiver.Reset();
    m_receiver.SetAnswering(true);
    m_receiver.SetOwnMagic(result.lcp.ownMagic);
    m_receiver.SetOwnAddress(result.ipcp.ownAddress.present ? result.ipcp.ownAddress.address : Ipv4Address{});
    m_lastDcd = result.dcd >= 0 ? result.dcd : Dcd();
    m_state = PppLinkState::Up;
    // What the negotiation received and did not read, then what came since
    // its last read: the up link's, in the order they came.
    std::string bytes = result.unconsumed;
    if (const std::shared_ptr<PppHandedBytes> handed = std::exchange(m_handed, nullptr))
        bytes += handed->Take();
    if (!bytes.empty())
        Feed(QByteArray(bytes.data(), qsizetype(bytes.size())));
    // The carrier fell after the negotiation last looked.
    OnModemLines();
}

void PppLink::Feed(const QByteArray& chunk)
{
    const PppLinkState state = State();
    if (state == PppLinkState::Dialling || state == PppLinkState::Renegotiating || state == PppLinkState::Terminating) {
        if (m_handed)
            m_handed->Push(std::string_view(chunk.constData(), std::size_t(chunk.size())));
        return;
    }
    if (state != PppLinkState::Up && state != PppLinkState::Ending)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    const std::size_t count = static_cast<std::size_t>(chunk.size());
    m_feeding = true;
    const std::size_t taken = m_receiver.Feed(bytes, count);
    m_feeding = false;
    PublishMode();
    ArmQuietCheck();
    const std::string_view rest(chunk.constData() + std::min(taken, count), count - std::min(taken, count));
    if (std::optional<PppFrameFields> request = std::exchange(m_renegotiation, std::nullopt))
        StartRenegotiation(*request, std::string(rest));
    else if (State() == PppLinkState::Terminating && m_handed && !rest.empty())
        m_handed->Push(rest);
}

void PppLink::ArmQuietCheck()
{
    const std::uint64_t fed = ++m_fedChunks;
    if (m_receiver.AwaitingQuiet())
        QuietCheckAfter(std::chrono::milliseconds(kPppCutFrameQuietMs), fed);
}

void PppLink::QuietCheckAfter(std::chrono::milliseconds delay, std::uint64_t fed)
{
    auto check = [this, anchor = std::weak_ptr<int>(m_anchor), fed] {
        if (!anchor.lock())
            return;
        // Each later chunk arms its own check.
        const PppLinkState state = State();
        if (fed != m_fedChunks || (state != PppLinkState::Up && state != PppLinkState::Ending))
            return;
        // The quiet counts from when the last bytes reached the port: a
        // window that was busy may not have handed on all that came since.
        const auto gap = std::chrono::milliseconds(kPppCutFrameQuietMs);
        const auto until = seams.quietUntil ? seams.quietUntil(gap) : m_session.PortQuietUntil(gap, true);
        const auto now = seams.now ? seams.now() : std::chrono::steady_clock::now();
        if (now < until) {
            QuietCheckAfter(std::chrono::ceil<std::chrono::milliseconds>(until - now), fed);
        } else {
            m_receiver.QuietElapsed();
            PublishMode();
        }
    };
    if (seams.after) {
        seams.after(delay, std::move(check));
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(delay, app, std::move(check));
}

void PppLink::OnModemLines()
{
    const int dcd = Dcd();
    const int was = std::exchange(m_lastDcd, dcd);
    if (was != 1 || dcd != 0)
        return;
    const PppLinkState state = State();
    if (state != PppLinkState::Up && state != PppLinkState::Ending)
        return;
    m_receiver.CarrierLost();
    if (state == PppLinkState::Up)
        EndFromFarSide(kPppCarrierLost);
    else
        m_endWhileEnding = PppRawReceiver::EndCause::CarrierLost;
    PublishMode();
}

void PppLink::PublishMode()
{
    if (State() != PppLinkState::Ending)
        return;
    {
        std::lock_guard lock(m_endLock);
        m_endMode = m_receiver.Mode();
    }
    m_endChanged.notify_all();
}

void PppLink::EndFromFarSide(const std::string& message)
{
    if (State() != PppLinkState::Up)
        return;
    m_state = PppLinkState::Ending;
    m_endWhileEnding.reset();
    m_receiver.SetAnswering(false);
    // While the module is in data mode it carries the peer's
    // Terminate-Request sent again (our Ack lost): acked until the escape
    // begins (the receiver acks only in data mode).
    m_receiver.SetAnsweringTerminate(true);
    // An end read where a frame may be open: the module is asked, and the
    // link goes on when it is still in data mode.
    const bool inferred = m_receiver.Mode() == PppLineMode::Unsure;
    PublishMode();
    // An end read where a frame may be open is said once the check bears it out.
    if (!inferred)
        TerminalNote("/* " + message + " */");
    const PppDialClient::Timing times = timing;
    const int noCarrierWait = noCarrierWaitMs;
    auto finish = [this, message] {
        m_state = PppLinkState::Idle;
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::PeerEnded;
        e.message = message;
        Post(std::move(e));
    };
    const bool started = StartWorker(
        [this, times, noCarrierWait, finish, message, inferred](TaskGate::Token& token) {
            bool goOn = false;
            {
                InProgress inProgress;
                // The module says NO CARRIER once the network has dropped the
                // call; one that does not is still in data mode. A stop (an
                // exit) waits no longer.
                PppLineMode mode = PppLineMode::Data;
                {
                    TaskGate& gate = m_session.Gate();
                    const int stopWake = gate.AddStopListener([this] {
                        { std::lock_guard lock(m_endLock); }
                        m_endChanged.notify_all();
                    });
                    std::unique_lock lock(m_endLock);
                    if (!inferred)
                        m_endChanged.wait_for(lock, std::chrono::milliseconds(noCarrierWait), [this, &token] {
                            return m_endMode != PppLineMode::Data || !token.Active() || !PortOpen();
                        });
                    mode = m_endMode;
                    lock.unlock();
                    gate.RemoveStopListener(stopWake);
                }
                const std::unique_ptr<PppLineIo> line
                    = MakeLine([this, &token] { return token.Active() && PortOpen(); }, nullptr);
                PppDialClient client(*line);
                client.timing = times;
                FollowExitBudget(*line, client);
                line->SetRecvAsHex(false);
                if (line->LineOpen()) {
                    const auto tell = [this](const char* step) { PostStep(step); };
                    // Read where a frame may be open, the call's end may be
                    // wrong: the module is asked before anything is sent to
                    // it as a command. Still in data mode after an end read
                    // so, the words were data: the link goes on, unless an
                    // end was asked for meanwhile.
                    bool dataMode = mode == PppLineMode::Data;
                    if (mode == PppLineMode::Unsure)
                        dataMode = !client.EnsureCommandMode(tell, false);
                    goOn = dataMode && inferred && token.Active() && m_exitBudgetMs.load() == 0;
                    if (inferred && !goOn)
                        TerminalNote("/* " + message + " */");
                    // The escape's guard time wants silence from our side.
                    if (!goOn)
                        m_receiver.SetAnsweringTerminate(false);
                    if (dataMode && !goOn)
                        client.LeaveDataMode(tell);
                    // The dial left the module without echo and with numeric results.
                    if (!goOn)
                        client.RestoreAfterTerminate();
                }
            }
            AwaitWritten();
            token.Release();
            if (goOn)
                PostCall([this, anchor = std::weak_ptr<int>(m_anchor), message] {
                    if (anchor.lock())
                        GoOn(message);
                });
            else
                finish();
        });
    if (!started) {
        m_receiver.SetAnsweringTerminate(false);
        // Another task holds the module: what the link switched is switched
        // back without waiting for anything, and only where the module is
        // known to take commands (its NO CARRIER outside frames, the carrier
        // gone): written into data mode, ATE1 and ATV1 would be the peer's.
        m_session.m_bShowRxHex = 0;
        const bool commandMode = m_receiver.Mode() == PppLineMode::Command;
        if (PortOpen() && m_session.IsOpen()) {
            if (commandMode) {
                m_session.Transmitter().SendToModule(QStringLiteral("ATE1"), 0, true);
                m_session.Transmitter().SendToModule(QStringLiteral("ATV1"), 0, true);
            } else {
                TerminalNote("/* Another task holds the module, which may still be in data mode: ATE1 and ATV1 were "
                             "not sent */");
            }
        }
        finish();
    }
}

void PppLink::GoOn(const std::string& message)
{
    if (State() != PppLinkState::Ending)
        return;
    m_state = PppLinkState::Up;
    // The receiver reads on in data mode, answering: a Terminate-Request of
    // the peer's from here on is acked as on any up link.
    m_receiver.GoOn();
    m_receiver.SetAnsweringTerminate(false);
    // The link ended for good while the module was asked (its own NO
    // CARRIER, the peer's Terminate-Request, the carrier): that end is taken now.
    if (const std::optional<PppRawReceiver::EndCause> cause = std::exchange(m_endWhileEnding, std::nullopt)) {
        OnEnded(*cause);
        return;
    }
    if (!PortOpen()) {
        m_state = PppLinkState::Idle;
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::PeerEnded;
        e.message = message;
        Post(std::move(e));
        return;
    }
    // The up link's received data show as hex again.
    m_session.m_bShowRxHex = 1;
    TerminalNote("/* The words taken for NO CARRIER were a datagram's: the PPP link goes on */");
    PppLinkEvent e;
    e.kind = PppLinkEvent::Kind::GoesOn;
    e.message = "The module is still in data mode: the PPP link goes on";
    e.ipcp = Ipcp();
    Post(std::move(e));
}

void PppLink::OnPortLost()
{
    // The link went with the module, and with it what the link switched:
    // the module's next words (on this port or the next) are text again. A
    // worker under way finds the port gone and ends the link itself; a
    // negotiation's take-over still to come finds it gone too.
    if (State() == PppLinkState::Up)
        m_state = PppLinkState::Idle;
    m_session.m_bShowRxHex = 0;
    // An end waiting for the module's NO CARRIER waits no longer.
    { std::lock_guard lock(m_endLock); }
    m_endChanged.notify_all();
}

bool PppLink::SendFrame(std::string_view frameText, std::string_view shown)
{
    if (!Up())
        return false;
    const LcpOptionState lcp = Lcp();
    return m_writer.Write(frameText, lcp.accmSeen, lcp.accmFlags, shown);
}

const char* PppLink::SendRefusal() const
{
    switch (State()) {
    case PppLinkState::Up: return nullptr;
    case PppLinkState::Renegotiating: return kPppSendWhileRenegotiating;
    case PppLinkState::Terminating:
    case PppLinkState::Ending: return kPppSendWhileEnding;
    case PppLinkState::Idle:
    case PppLinkState::Dialling: break;
    }
    return kPppUdpNoLink;
}

} // namespace ulv
