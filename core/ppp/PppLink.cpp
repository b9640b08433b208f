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
              if (m_session.IsOpen() && !m_session.PortLost())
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
    m_receiver.SetEnded([this](PppRawReceiver::EndCause cause) {
        using Cause = PppRawReceiver::EndCause;
        switch (cause) {
        case Cause::NoCarrier: EndFromFarSide(true, kPppNoCarrier); break;
        case Cause::PeerTerminate: EndFromFarSide(false, kPppPeerTerminated); break;
        case Cause::CarrierLost: EndFromFarSide(false, kPppCarrierLost); break;
        // LCP is still open: our own Terminate ends it in order. The peer
        // took the address back, so the link is no use without it; and after
        // a refused CHAP response the peer will not carry our datagrams.
        case Cause::IpcpTerminate:
        case Cause::AuthFailed:
            if (!StartTerminate(0, cause == Cause::IpcpTerminate ? kPppIpcpTerminated : kPppAuthFailed))
                EndFromFarSide(false, cause == Cause::IpcpTerminate ? kPppIpcpTerminated : kPppAuthFailed);
            break;
        }
    });
    m_receiver.SetRenegotiate([this](const PppFrameFields& request) { m_renegotiation = request; });
}

PppLink::~PppLink() = default;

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
    Gui::Post([this, anchor = std::weak_ptr<int>(m_anchor), event = std::move(event)] {
        if (anchor.lock() && m_listener)
            m_listener(event);
    });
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
    return m_session.IsOpen() && !m_session.PortLost() && !m_session.Gate().Running();
}

void PppLink::FollowExitBudget(SessionPppLine& line, PppDialClient& client)
{
    // On the client's own thread, between its steps: the waits it has not
    // begun yet take the budget's measure.
    line.SetBeforeStep([this, &client, cut = false]() mutable {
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
    // What a failed renegotiation left untaken belongs to the link it ended
    // (a late NO CARRIER would end the new one).
    m_handed.reset();
    {
        std::lock_guard lock(m_lock);
        m_settings = settings;
    }
    m_receiver.SetCredentials(settings.user, settings.password);
    m_state = PppLinkState::Dialling;
    return StartNegotiation([settings](PppDialClient& client) { return client.Dial(settings); }, nullptr,
        PppLinkEvent::Kind::DialEnded);
}

bool PppLink::StartNegotiation(std::function<PppDialResult(PppDialClient&)> negotiate,
    std::shared_ptr<PppHandedBytes> handed, PppLinkEvent::Kind kind)
{
    PppDialInProgress = 1;
    ModemSession& session = m_session;
    const PppDialClient::Timing times = timing;
    const bool started = m_workers.Start(
        [this, negotiate = std::move(negotiate), handed, kind, &session, times](TaskGate::Token& token) {
            PppDialResult result;
            // Set by the line the moment it finds the module gone, so the end
            // is judged by what stopped it, not by the port's state when it ends.
            std::atomic<bool> lineGone{false};
            {
                InProgress inProgress;
                const auto running = [&token, &session, &lineGone] {
                    if (!session.IsOpen() || session.PortLost())
                        lineGone = true;
                    return !lineGone && token.Active();
                };
                std::unique_ptr<SessionPppLine> line = handed
                    ? std::make_unique<HandedPppLine>(session, running, handed)
                    : std::make_unique<SessionPppLine>(session, running);
                PppDialClient client(*line);
                client.timing = times;
                FollowExitBudget(*line, client);
                result = negotiate(client);
            }
            AwaitWritten();
            // Ended because the module went away: failed, not stopped.
            if (result.outcome == PppDialOutcome::Stopped && (lineGone || session.PortLost())) {
                result.outcome = PppDialOutcome::Failed;
                result.message = kPppDialFailed;
            }
            {
                std::lock_guard lock(m_lock);
                m_lcp = result.lcp;
                m_ipcp = result.ipcp;
            }
            if (result.outcome == PppDialOutcome::Up) {
                Gui::Post([this, anchor = std::weak_ptr<int>(m_anchor), result] {
                    if (anchor.lock())
                        Opened(result);
                });
            } else {
                m_state = PppLinkState::Idle;
                // The up link's end shows in the terminal as the far side's does.
                if (kind == PppLinkEvent::Kind::Renegotiated && !result.message.empty())
                    TerminalNote("/* " + result.message + " */");
            }
            // Over before the page says so: a Terminate pressed the moment it
            // is enabled would otherwise meet a task still running and be ignored.
            token.Release();
            PppLinkEvent e;
            e.kind = kind;
            e.outcome = result.outcome;
            e.message = result.message;
            e.ipcp = result.ipcp;
            Post(std::move(e));
        },
        TaskGate::OnStop::Hold);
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
        EndFromFarSide(false, kPppDialFailed);
    }
}

bool PppLink::Terminate(int budgetMs)
{
    return StartTerminate(budgetMs, nullptr);
}

bool PppLink::StartTerminate(int budgetMs, const char* endMessage)
{
    if (!OpenAndIdle() || State() != PppLinkState::Up)
        return false;
    m_state = PppLinkState::Terminating;
    PppDialInProgress = 1;
    // The link is closing: from now on its echoes and strangers go unanswered.
    m_receiver.SetAnswering(false);
    const LcpOptionState lcp = Lcp();
    ModemSession& session = m_session;
    const PppDialClient::Timing times = budgetMs > 0 ? CutToBudget(timing, budgetMs) : timing;
    if (endMessage)
        TerminalNote(std::string("/* ") + endMessage + " */");
    const bool started = m_workers.Start(
        [this, lcp, &session, times, endMessage](TaskGate::Token& token) {
            bool acked = false;
            {
                InProgress inProgress;
                SessionPppLine line(
                    session, [&token, &session] { return token.Active() && session.IsOpen() && !session.PortLost(); });
                PppDialClient client(line);
                client.timing = times;
                FollowExitBudget(line, client);
                // Each step shows in the log as it is taken: the wait for the
                // module to leave data mode alone may last seconds.
                acked = client.Terminate(lcp, [this](const std::string& step) {
                    PppLinkEvent e;
                    e.kind = PppLinkEvent::Kind::Step;
                    e.message = step;
                    Post(std::move(e));
                });
            }
            AwaitWritten();
            // Down whatever the peer said: nothing of the link is used any more.
            m_state = PppLinkState::Idle;
            token.Release();
            PppLinkEvent e;
            e.kind = endMessage ? PppLinkEvent::Kind::PeerEnded : PppLinkEvent::Kind::TerminateEnded;
            e.acked = acked;
            if (endMessage)
                e.message = endMessage;
            Post(std::move(e));
        },
        TaskGate::OnStop::Hold);
    if (!started) {
        PppDialInProgress = 0;
        m_state = PppLinkState::Up;
        m_receiver.SetAnswering(true);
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
    m_lastDcd = m_session.DcdState();
    m_state = PppLinkState::Up;
    // What came after the renegotiation's last frame is the up link's.
    if (const std::shared_ptr<PppHandedBytes> handed = std::exchange(m_handed, nullptr)) {
        const std::string rest = handed->Take();
        if (!rest.empty())
            Feed(QByteArray(rest.data(), qsizetype(rest.size())));
    }
}

void PppLink::Feed(const QByteArray& chunk)
{
    const PppLinkState state = State();
    if (state == PppLinkState::Renegotiating) {
        if (m_handed)
            m_handed->Push(std::string_view(chunk.constData(), std::size_t(chunk.size())));
        return;
    }
    if (state != PppLinkState::Up && state != PppLinkState::Ending)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    const std::size_t count = static_cast<std::size_t>(chunk.size());
    const std::size_t taken = m_receiver.Feed(bytes, count);
    ArmQuietCheck();
    if (std::optional<PppFrameFields> request = std::exchange(m_renegotiation, std::nullopt))
        StartRenegotiation(*request, std::string(chunk.constData() + taken, count - std::min(taken, count)));
}

void PppLink::ArmQuietCheck()
{
    const std::uint64_t fed = ++m_fedChunks;
    if (!m_receiver.AwaitingQuiet())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(kPppCutFrameQuietMs, app, [this, anchor = std::weak_ptr<int>(m_anchor), fed] {
        if (!anchor.lock())
            return;
        // Each later chunk arms its own check.
        const PppLinkState state = State();
        if (fed == m_fedChunks && (state == PppLinkState::Up || state == PppLinkState::Ending))
            m_receiver.QuietElapsed();
    });
}

void PppLink::OnModemLines()
{
    const int dcd = m_session.DcdState();
    const int was = std::exchange(m_lastDcd, dcd);
    if (State() == PppLinkState::Up && was == 1 && dcd == 0)
        EndFromFarSide(false, kPppCarrierLost);
}

void PppLink::EndFromFarSide(bool noCarrier, const char* message)
{
    if (noCarrier) {
        {
            std::lock_guard lock(m_endLock);
            m_noCarrier = true;
        }
        m_endChanged.notify_all();
    }
    if (State() != PppLinkState::Up)
        return;
    m_state = PppLinkState::Ending;
    m_receiver.SetAnswering(false);
    {
        std::lock_guard lock(m_endLock);
        m_noCarrier = noCarrier;
    }
    TerminalNote(std::string("/* ") + message + " */");
    ModemSession& session = m_session;
    const PppDialClient::Timing times = timing;
    const int noCarrierWait = noCarrierWaitMs;
    auto finish = [this, message] {
        m_state = PppLinkState::Idle;
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::PeerEnded;
        e.message = message;
        Post(std::move(e));
    };
    const bool started = m_workers.Start(
        [this, &session, times, noCarrierWait, finish](TaskGate::Token& token) {
            {
                InProgress inProgress;
                // The module says NO CARRIER once the network has dropped the
                // call; one that does not is still in data mode. A stop (an
                // exit) waits no longer.
                bool heard = false;
                {
                    TaskGate& gate = session.Gate();
                    const int stopWake = gate.AddStopListener([this] {
                        { std::lock_guard lock(m_endLock); }
                        m_endChanged.notify_all();
                    });
                    std::unique_lock lock(m_endLock);
                    m_endChanged.wait_for(lock, std::chrono::milliseconds(noCarrierWait),
                        [this, &token] { return m_noCarrier || !token.Active(); });
                    heard = m_noCarrier;
                    lock.unlock();
                    gate.RemoveStopListener(stopWake);
                }
                SessionPppLine line(
                    session, [&token, &session] { return token.Active() && session.IsOpen() && !session.PortLost(); });
                PppDialClient client(line);
                client.timing = times;
                FollowExitBudget(line, client);
                line.SetRecvAsHex(false);
                if (line.LineOpen()) {
                    if (!heard)
                        client.LeaveDataMode([this](const char* step) {
                            PppLinkEvent e;
                            e.kind = PppLinkEvent::Kind::Step;
                            e.message = step;
                            Post(std::move(e));
                        });
                    // The dial left the module without echo and with numeric results.
                    client.RestoreAfterTerminate();
                }
            }
            AwaitWritten();
            token.Release();
            finish();
        },
        TaskGate::OnStop::Hold);
    if (!started) {
        // Another task holds the module: what the link switched is switched
        // back all the same, without waiting for anything.
        m_session.m_bShowRxHex = 0;
        if (m_session.IsOpen() && !m_session.PortLost()) {
            m_session.Transmitter().SendToModule(QStringLiteral("ATE1"), 0, true);
            m_session.Transmitter().SendToModule(QStringLiteral("ATV1"), 0, true);
        }
        finish();
    }
}

void PppLink::OnPortLost()
{
    // The link went with the module, and with it what the link switched:
    // the module's next words (on this port or the next) are text again. A
    // worker under way finds the port gone and ends the link itself.
    if (State() == PppLinkState::Up)
        m_state = PppLinkState::Idle;
    m_session.m_bShowRxHex = 0;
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
