#pragma once

#include "core/at/SendAndWait.h"
#include "core/ppp/PppDialClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ulv {

class ModemSession;
class ReceiveBuffers;

// The PPP client on the module's session: commands and frames through the
// transmitter's one FIFO, received data from the reply buffers, notes to the
// terminal. `running` is the task's flag. A wait ends at once when data
// arrives, the task is stopped or a modem line changes (the carrier's drop
// is the client's to judge).
class SessionPppLine : public PppLineIo {
public:
    SessionPppLine(ModemSession& session, RunningFlag running);
    bool Running() override;
    void ClearReceived() override;
    void SendText(const std::string& text, bool lineEnd) override;
    void SendRaw(const std::vector<std::uint8_t>& bytes) override;
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override;
    void Note(int kind, const std::string& text) override;
    int DcdState() override;
    bool LineOpen() override;
    void SetRecvAsHex(bool hex) override;
    Clock::time_point QuietUntil(Clock::time_point lastTaken, Clock::duration gap) override;

    // Runs on the client's thread before each of its steps (a note, a
    // command, a wait): where the link changes the client's waits while it
    // runs (an exit's budget) without another thread touching them.
    void SetBeforeStep(std::function<void()> hook) { m_beforeStep = std::move(hook); }

protected:
    // What came since the last take, as text and as bytes.
    virtual void Take(std::string& text, std::string& bytes);
    // Received bytes wait to be taken.
    virtual bool Waiting();
    // The bytes reach this line through the window's handling of them.
    virtual bool ThroughWindow() const { return false; }
    ModemSession& m_session;

private:
    void BeforeStep();

    RunningFlag m_running;
    std::function<void()> m_beforeStep;
    bool m_stopSeen = false;
};

// Received bytes handed over by the reader of the port: those of an up link
// once the peer negotiates again. They wake the session's waits as its own
// receive buffers do.
class PppHandedBytes {
public:
    explicit PppHandedBytes(ReceiveBuffers& wake) : m_wake(wake) {}
    void Push(std::string_view bytes);
    std::string Take();
    void Clear();
    bool Empty();

    // What a reader may leave untaken: a peer that floods the line while the
    // negotiation waits costs the oldest bytes, never unbounded memory.
    static constexpr std::size_t kLimit = 256 * 1024;

private:
    ReceiveBuffers& m_wake;
    std::mutex m_lock;
    std::string m_bytes;
};

// The session's line whose received data are the handed bytes, not the
// session's receive buffers (which hold text from before the hand-over).
class HandedPppLine : public SessionPppLine {
public:
    HandedPppLine(ModemSession& session, RunningFlag running, std::shared_ptr<PppHandedBytes> bytes);
    void ClearReceived() override;

protected:
    void Take(std::string& text, std::string& bytes) override;
    bool Waiting() override;
    bool ThroughWindow() const override { return true; }

private:
    std::shared_ptr<PppHandedBytes> m_bytes;
};

} // namespace ulv
