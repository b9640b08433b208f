#pragma once

// The simulated module's view of the PPP between the host and slirp: it
// frames a packet as either side sends one, reads frames out of a stream cut
// anyhow, watches slirp's side for what it may play again, and keeps back the
// host's answers to frames the module put in itself (they are not slirp's to
// hear: an answer to a request it never sent would start its automaton over).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulv::sim {

inline constexpr std::uint16_t kPppLcp = 0xC021;
inline constexpr std::uint16_t kPppIpcp = 0x8021;

// A control packet: code, identifier, and the data after the length.
struct PppPacket {
    std::uint16_t protocol = 0;
    std::uint8_t code = 0;
    std::uint8_t id = 0;
    std::string data;
};

// The packet as the frame a peer sends before LCP is open: address and
// control (unless left out, as LCP may agree), the FCS, every control
// character escaped (only the flag and the escape itself once the host's
// ACCM of 0 is agreed: `controlsRaw`), a flag at each end.
std::string FramePpp(const PppPacket& packet, bool addressAndControl = true, bool controlsRaw = false);

// Frames out of a byte stream cut at any point; bounded, a frame too long or
// with a bad FCS is dropped and the next one still reads.
class PppFrameReader {
public:
    // The packets the bytes complete (frames that are not a control packet
    // carry their protocol and no code).
    std::vector<PppPacket> Feed(std::string_view bytes);
    // True while the stream stands between frames (nothing of one seen yet).
    bool BetweenFrames() const { return m_frame.empty() && !m_escaped; }

private:
    std::string m_frame;
    bool m_escaped = false;
    bool m_tooLong = false;
};

// What slirp said on the call that the module can play again.
class PppPeerWatch {
public:
    void Feed(std::string_view bytes);
    bool BetweenFrames() const { return m_reader.BetweenFrames(); }
    // slirp's last Configure-Request of the protocol.
    std::optional<PppPacket> LastRequest(std::uint16_t protocol) const;
    // The address slirp's last IPCP Configure-Ack gave the host; empty before one.
    std::string HostAddress() const { return m_hostAddress; }

private:
    PppFrameReader m_reader;
    std::optional<PppPacket> m_lcpRequest;
    std::optional<PppPacket> m_ipcpRequest;
    std::string m_hostAddress;
};

// The host's bytes on their way to slirp: frames answering a packet the module
// put in are taken out, and so are requests the module answers itself;
// everything else passes as it came, at once but for the few bytes of a
// frame's start while it is told apart.
class PppAnswerFilter {
public:
    using Clock = std::chrono::steady_clock;
    // How long an answer is waited for; a host answers at once or not at all.
    static constexpr std::chrono::seconds kAnswerWindow{10};

    // Keeps back the host's next frame of the protocol with this identifier
    // and one of the codes.
    void KeepBack(std::uint16_t protocol, std::uint8_t id, std::vector<std::uint8_t> codes, Clock::time_point now);
    // Takes the host's Configure-Requests of the protocol out for `window`
    // after the first one; TakenRequests() gives their identifiers.
    void TakeRequests(std::uint16_t protocol, Clock::duration window);
    // The identifiers of the requests taken out since it was last asked.
    std::vector<std::uint8_t> TakenRequests() { return std::exchange(m_taken, {}); }
    // What of the bytes goes on to slirp.
    std::string Pass(std::string_view bytes, Clock::time_point now);

private:
    struct Wanted {
        std::uint16_t protocol;
        std::uint8_t id;
        std::vector<std::uint8_t> codes;
        Clock::time_point until;
    };
    enum class Mode { Pass, Undecided, Drop };
    // Decides the frame once its start is known; false while more is needed.
    bool Decide(Clock::time_point now);
    // Whether a frame's start is to be told apart at all.
    bool Watching(Clock::time_point now) const;

    std::vector<Wanted> m_wanted;
    std::uint16_t m_takenProtocol = 0;
    Clock::duration m_takeWindow{};
    std::optional<Clock::time_point> m_firstTaken;
    std::vector<std::uint8_t> m_taken;
    Mode m_mode = Mode::Pass;
    std::string m_held;   // the frame's bytes as they came, while undecided
    std::string m_header; // the same without escapes
    bool m_escaped = false;
    bool m_inFrame = false; // bytes of a frame came since the last flag
};

} // namespace ulv::sim
