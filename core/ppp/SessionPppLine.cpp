#include "core/ppp/SessionPppLine.h"

#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ulv {

SessionPppLine::SessionPppLine(ModemSession& session, RunningFlag running)
    : m_session(session)
    , m_running(std::move(running))
{
}

void SessionPppLine::BeforeStep()
{
    if (m_beforeStep)
        m_beforeStep();
}

bool SessionPppLine::Running()
{
    return !m_running || m_running();
}

void SessionPppLine::ClearReceived()
{
    m_session.Buffers().ClearReceivedText();
    m_session.Buffers().ClearReceivedHex();
}

void SessionPppLine::SendText(const std::string& text, bool lineEnd)
{
    BeforeStep();
    m_session.Transmitter().SendToModule(QString::fromStdString(text), 0, lineEnd);
}

void SessionPppLine::SendRaw(const std::vector<std::uint8_t>& bytes)
{
    m_session.Transmitter().SendRawBytes(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

void SessionPppLine::Take(std::string& text, std::string& bytes)
{
    ReceiveBuffers& buffers = m_session.Buffers();
    text = buffers.TakeReceivedText().toStdString();
    bytes = buffers.TakeReceivedBytes().toStdString();
}

void SessionPppLine::WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes)
{
    BeforeStep();
    ReceiveBuffers& buffers = m_session.Buffers();
    // The wake count is noted first: data, a Stop or a modem line's change
    // after it ends the wait at once.
    const unsigned seen = buffers.WakeCount();
    Take(text, bytes);
    if (!bytes.empty() || !text.empty())
        return;
    // A stop ends one wait at once; the waits after it that must go on
    // (leaving data mode) then wait on the clock.
    if (!Running() && !m_stopSeen) {
        m_stopSeen = true;
        return;
    }
    buffers.WaitForWake(deadline, seen);
    Take(text, bytes);
}

void SessionPppLine::Note(int kind, const std::string& text)
{
    BeforeStep();
    WriteOutputLine(kind, QString::fromStdString(text));
}

int SessionPppLine::DcdState()
{
    return m_session.DcdState();
}

bool SessionPppLine::LineOpen()
{
    return m_session.IsOpen() && !m_session.PortLost();
}

void SessionPppLine::SetRecvAsHex(bool hex)
{
    m_session.m_bShowRxHex = hex ? 1 : 0;
}

bool SessionPppLine::Waiting()
{
    return m_session.Buffers().BytesWaiting();
}

PppLineIo::Clock::time_point SessionPppLine::QuietUntil(Clock::time_point, Clock::duration gap)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(gap);
    const Clock::time_point until = m_session.PortQuietUntil(ms, ThroughWindow());
    return Waiting() ? std::max(until, Now() + gap) : until;
}

void PppHandedBytes::Push(std::string_view bytes)
{
    {
        std::lock_guard lock(m_lock);
        if (m_bytes.size() + bytes.size() > kLimit)
            m_bytes.clear();
        m_bytes.append(bytes.substr(bytes.size() > kLimit ? bytes.size() - kLimit : 0));
    }
    m_wake.Wake();
}

std::string PppHandedBytes::Take()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_bytes, {});
}

bool PppHandedBytes::Empty()
{
    std::lock_guard lock(m_lock);
    return m_bytes.empty();
}

void PppHandedBytes::Clear()
{
    std::lock_guard lock(m_lock);
    m_bytes.clear();
}

HandedPppLine::HandedPppLine(ModemSession& session, RunningFlag running, std::shared_ptr<PppHandedBytes> bytes)
    : SessionPppLine(session, std::move(running))
    , m_bytes(std::move(bytes))
{
}

void HandedPppLine::ClearReceived()
{
    m_bytes->Clear();
    SessionPppLine::ClearReceived();
}

bool HandedPppLine::Waiting()
{
    return !m_bytes->Empty();
}

void HandedPppLine::Take(std::string& text, std::string& bytes)
{
    // Nobody else reads the session's buffers while the link holds the
    // module: emptied as ours are taken, they do not pile up.
    SessionPppLine::ClearReceived();
    // The module's words come in the same chunks as the frames.
    bytes = m_bytes->Take();
    text = bytes;
}

} // namespace ulv
