#include "core/ppp/PppLink.h"

#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "core/ppp/SessionPppLine.h"
#include "platform/Gui.h"
#include "state/CUlvenscopeApp.h"

#include <QString>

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

} // namespace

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
        const char* message = cause == Cause::NoCarrier ? kPppNoCarrier
            : cause == Cause::IpcpTerminate             ? kPppIpcpTerminated
            : cause == Cause::AuthFailed                ? kPppAuthFailed
            : cause == Cause::CarrierLost               ? kPppCarrierLost
                                                        : kPppPeerTerminated;
        EndFromFarSide(cause == Cause::NoCarrier, message);
    });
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

bool PppLink::OpenAndIdle()
{
    return m_session.IsOpen() && !m_session.PortLost() && !m_session.Gate().Running();
}

bool PppLink::Dial(const PppDialSettings& settings)
{
    if (!OpenAndIdle() || State() != PppLinkState::Idle)
        return false;
    m_state = PppLinkState::Dialling;
    PppDialInProgress = 1;
    ModemSession& session = m_session;
    const PppDialClient::Timing times = timing;
    const bool started = m_workers.Start([this, settings, &session, times](TaskGate::Token& token) {
        PppDialResult result;
        // Set by the line the moment it finds the module gone, so the dial's end
        // is judged by what stopped it, not by the port's state when it ends.
        std::atomic<bool> lineGone{false};
        {
            InProgress inProgress;
            SessionPppLine line(session, [&token, &session, &lineGone] {
                if (!session.IsOpen() || session.PortLost())
                    lineGone = true;
                return !lineGone && token.Active();
            });
            PppDialClient client(line);
            client.timing = times;
            result = client.Dial(settings);
        }
        // A dial that ended because the module went away failed; it was not stopped.
        if (result.outcome == PppDialOutcome::Stopped && (lineGone || session.PortLost())) {
            result.outcome = PppDialOutcome::Failed;
            result.message = kPppDialFailed;
        }
        {
            std::lock_guard lock(m_lock);
            m_lcp = result.lcp;
            m_ipcp = result.ipcp;
        }
        const bool up = result.outcome == PppDialOutcome::Up;
        if (up) {
            Gui::Post([this, anchor = std::weak_ptr<int>(m_anchor), result] {
                if (anchor.lock())
                    Opened(result);
            });
        } else {
            m_state = PppLinkState::Idle;
            theApp.PppLinkUp = 0;
        }
        // Over before the page says so: a Terminate pressed the moment it is
        // enabled would otherwise meet a task still running and be ignored.
        token.Release();
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::DialEnded;
        e.outcome = result.outcome;
        e.message = result.message;
        e.ipcp = result.ipcp;
        Post(std::move(e));
    });
    if (!started) {
        PppDialInProgress = 0;
        m_state = PppLinkState::Idle;
    }
    return started;
}

bool PppLink::Terminate(int budgetMs)
{
    if (!OpenAndIdle() || State() != PppLinkState::Up)
        return false;
    m_state = PppLinkState::Terminating;
    PppDialInProgress = 1;
    // The link is closing: from now on its echoes and strangers go unanswered.
    m_receiver.SetAnswering(false);
    const LcpOptionState lcp = Lcp();
    ModemSession& session = m_session;
    PppDialClient::Timing times = timing;
    if (budgetMs > 0) {
        // A fifth for the peer's Ack, a tenth for each wait on the module's
        // answers; the escape's guard time (twice) stays whole, as a module
        // needs it; the rest is slack for a busy machine.
        times.phaseTotal = times.phaseIdle = budgetMs / 5;
        times.escapeWait = budgetMs / 10;
        times.restorePause = budgetMs / 25;
    }
    const bool started = m_workers.Start([this, lcp, &session, times](TaskGate::Token& token) {
        bool acked = false;
        {
            InProgress inProgress;
            SessionPppLine line(session, [&token, &session] { return token.Active() && session.IsOpen() && !session.PortLost(); });
            PppDialClient client(line);
            client.timing = times;
            // Each step shows in the log as it is taken: the wait for the
            // module to leave data mode alone may last seconds.
            acked = client.Terminate(lcp, [this](const std::string& step) {
                PppLinkEvent e;
                e.kind = PppLinkEvent::Kind::Step;
                e.message = step;
                Post(std::move(e));
            });
        }
        // Down whatever the peer said: nothing of the link is used any more.
        m_state = PppLinkState::Idle;
        theApp.PppLinkUp = 0;
        token.Release();
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::TerminateEnded;
        e.acked = acked;
        Post(std::move(e));
    });
    if (!started) {
        PppDialInProgress = 0;
        m_state = PppLinkState::Up;
        m_receiver.SetAnswering(true);
    }
    return started;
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
    theApp.PppLinkUp = 1;
}

void PppLink::Feed(const QByteArray& chunk)
{
    const PppLinkState state = State();
    if (state != PppLinkState::Up && state != PppLinkState::Ending)
        return;
    m_receiver.Feed(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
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
        theApp.PppLinkUp = 0;
        PppLinkEvent e;
        e.kind = PppLinkEvent::Kind::PeerEnded;
        e.message = message;
        Post(std::move(e));
    };
    const bool started = m_workers.Start([this, &session, times, noCarrierWait, finish](TaskGate::Token& token) {
        {
            InProgress inProgress;
            // The module says NO CARRIER once the network has dropped the
            // call; one that does not is still in data mode.
            bool heard = false;
            {
                std::unique_lock lock(m_endLock);
                heard = m_endChanged.wait_for(lock, std::chrono::milliseconds(noCarrierWait), [this] { return m_noCarrier; });
            }
            SessionPppLine line(session, [&token, &session] { return token.Active() && session.IsOpen() && !session.PortLost(); });
            PppDialClient client(line);
            client.timing = times;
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
        token.Release();
        finish();
    });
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
    // the module's next words (on this port or the next) are text again.
    if (State() == PppLinkState::Up || State() == PppLinkState::Ending)
        m_state = PppLinkState::Idle;
    theApp.PppLinkUp = 0;
    m_session.m_bShowRxHex = 0;
}

bool PppLink::SendFrame(std::string_view frameText, std::string_view shown)
{
    if (!Up())
        return false;
    const LcpOptionState lcp = Lcp();
    return m_writer.Write(frameText, lcp.accmSeen, lcp.accmFlags, shown);
}

} // namespace ulv
