#pragma once

// A data call that ends in slirp: slirp's PPP on a pseudo-terminal of its own,
// started per call. What a module in front of slirp shares (SlirpBridge,
// SimModule's data mode): the start and stop of slirp and the "+++" escape.

#include "sim/PppTap.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace ulv::sim {

struct SlirpSetup {
    std::string home;              // the HOME slirp sees (its .pap-secrets / .chap-secrets)
    std::vector<std::string> args; // after "ppp" on slirp's command line
    std::string program;           // slirp's program; empty: the installed one
};

class SlirpCall {
public:
    explicit SlirpCall(SlirpSetup setup);
    ~SlirpCall();
    SlirpCall(const SlirpCall&) = delete;
    SlirpCall& operator=(const SlirpCall&) = delete;

    // slirp's program, or empty when it is not installed.
    static std::string InstalledProgram();

    // Starts slirp; false when it cannot run (not installed, no pty).
    bool Start();
    // Ends slirp (SIGTERM, SIGKILL when it lingers) and its pty.
    void Stop();
    bool Up() const { return m_fd >= 0; }
    // slirp's side of the line, to poll for what it sends.
    int Fd() const { return m_fd; }

    using Clock = std::chrono::steady_clock;
    // The silence a module wants before and after "+++" to take it for the
    // escape rather than data.
    static constexpr std::chrono::milliseconds kGuardTime{1000};
    // Bytes from the host in data mode go to slirp, except "+++" sent after
    // the guard time of silence: held back as the escape, which takes effect
    // once the guard time after it has passed in silence too (EscapeDue).
    // Anything sent meanwhile makes the three '+' data after all.
    void FromHost(const char* data, std::size_t n);
    // When a held escape takes effect; none while there is none.
    std::optional<Clock::time_point> EscapeAt() const;
    // True (once) when the escape has taken effect: the call is to end.
    bool EscapeDue(Clock::time_point now);
    // The network's side ends the call: an LCP Terminate-Request as the peer
    // sends it; slirp is heard no more.
    std::string PeerTerminateRequest();

    // slirp's bytes on their way to the host: what the network may play again.
    void FromSlirp(std::string_view bytes) { m_peer.Feed(bytes); }
    // slirp's side stands between frames: a frame put in now cuts none of its.
    bool PeerBetweenFrames() const { return m_peer.BetweenFrames(); }
    // The network renegotiates: slirp's last Configure-Request of the
    // protocol (LCP or IPCP) again, with an identifier of its own; empty when
    // slirp sent none. The host's answer to it is kept from slirp, and the
    // host's own request that follows makes slirp negotiate anew (a request
    // in the Opened state takes the layer down).
    std::string PeerRequestAgain(std::uint16_t protocol);
    // The network ends IPCP: its Terminate-Request. The host's Terminate-Ack
    // is kept from slirp, whose IPCP would open again on hearing it.
    std::string PeerIpcpTerminateRequest();
    // The address slirp gave the host, or slirp's default before IPCP was acked.
    std::string HostAddress() const;
    // The module activates its context for `wait` after the host's first
    // IPCP Configure-Request, as a module does: meanwhile it answers each
    // with a Configure-Nak of the same placeholders itself (DNS 10.11.12.13
    // and 10.11.12.14, and the two NBNS options), and slirp hears none.
    void ActivateContextFor(Clock::duration wait) { m_hostAnswers.TakeRequests(kPppIpcp, wait); }
    // Right after the host's first IPCP Configure-Request, the network sends
    // an LCP Echo-Request whose data after the magic number are `data`, its
    // control bytes raw as a peer sends them under the host's ACCM of 0
    // (with the control's pace and stall, a frame that stalls in the dial).
    // The host's Echo-Reply is the network's to hear, not slirp's.
    void EchoAtFirstIpcp(std::string data) { m_echoData = std::move(data); }
    // The module's own frames for the host that FromHost made; taken once.
    std::string TakeForHost() { return std::exchange(m_forHost, {}); }

private:
    SlirpSetup m_setup;
    int m_fd = -1;
    pid_t m_pid = -1;
    int m_plus = 0; // '+' held back, in a row after the guard time
    Clock::time_point m_lastData = Clock::now();
    std::optional<Clock::time_point> m_plusAt; // the third '+'
    int m_terminateId = 0;
    PppPeerWatch m_peer;
    PppAnswerFilter m_hostAnswers;
    std::string m_forHost;
    std::string m_echoData;
    // The host's frames, read for its first IPCP request while an echo waits.
    PppFrameReader m_hostFrames;
};

// A fresh HOME for slirp under $TMPDIR ("" when none can be made).
std::string MakeSlirpHome(const char* prefix);

} // namespace ulv::sim
