#pragma once

#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppReject.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ulv {

// One UDP datagram in one IPv4 packet in one PPP frame, built without an IP
// stack, and the receiving side that cuts such frames out of the byte stream.

using Ipv4Address = std::array<std::uint8_t, 4>;

// The Internet checksum of the first 20 bytes (an IPv4 header with its
// checksum field 0), to be stored high byte first.
std::uint16_t IpHeaderChecksum(const std::uint8_t* bytes);
// The Internet checksum of count bytes whose first 12 are the UDP
// pseudo-header; an odd last byte is the high half of a final word.
std::uint16_t UdpChecksum(const std::uint8_t* bytes, std::size_t count);

inline constexpr std::size_t kPppUdpMaxPayload = 1400;

inline constexpr const char* kPppUdpNoLink = "Please create the PPP connection firstly!";
inline constexpr const char* kPppUdpNoData = "Please input the sending data!";
inline constexpr const char* kPppUdpTooLong = "The allowed count of sending characters should be less than 1400 !";
inline constexpr const char* kPppUdpNoSourcePort = "Please input the source port number!";
inline constexpr const char* kPppUdpNoDestPort = "Please input the destination port number!";
inline constexpr const char* kPppUdpBadPort = "The port number should be from 0 to 65535!";

struct PppUdpRequest {
    Ipv4Address source{};
    Ipv4Address dest{};
    std::string sourcePort; // decimal text of the edits
    std::string destPort;
    std::string payload; // the bytes to send (the page's text as UTF-8)
};

struct PppUdpFrame {
    std::string error;     // the refusal shown to the user; empty when built
    std::string frameText; // upper case, spaced, not escaped: what the terminal shows
    std::vector<std::uint8_t> wire; // escaped, as written to the port
};

// The datagram for the request, framed and escaped with the link's ACCM. It
// carries exactly the payload's bytes, an odd count too.
PppUdpFrame BuildPppUdpFrame(const PppUdpRequest& request, const LcpOptionState& lcp);

// Cuts PPP frames out of received chunks, however many a chunk holds or
// however many chunks a frame spans, and hands on the payload of every UDP
// datagram in them. Storage is bounded: only the frame in progress is held,
// and a frame longer than kFrameLimit is dropped (with a debug log line) up to
// the next flag.
class PppRawReceiver {
public:
    using Sink = std::function<void(const std::vector<std::uint8_t>& payload)>;
    explicit PppRawReceiver(Sink sink) : m_sink(std::move(sink)) {}
    // With an answer set, a whole frame (its FCS right) of a protocol the
    // link does not run, an LCP or IPCP packet of a code it does not know, or
    // an LCP Echo-Request is answered as PppAnswerFor says, LCP being open.
    using Answer = std::function<void(const PppRejectFrame& reply)>;
    void SetAnswer(Answer answer) { m_answer = std::move(answer); }
    // Our magic number on this link, for the Echo-Replies; may be set while
    // another thread feeds.
    void SetOwnMagic(std::uint32_t magic) { m_ownMagic = magic; }
    // Off while the link is being terminated: LCP is no longer open then,
    // and an answer could fall into the escape's guard time. May be set
    // while another thread feeds.
    void SetAnswering(bool answering) { m_answering = answering; }
    void Feed(const std::uint8_t* bytes, std::size_t count);
    // Forgets what an earlier link left held. The peer may have closed its
    // last frame just before and start the next without a flag of its own
    // (one flag between two frames suffices), so the receiver starts again as
    // if just after a flag.
    void Reset();
    // Bytes of the frame in progress.
    std::size_t Held() const { return m_frame.size(); }

    static constexpr std::size_t kFrameLimit = 2048;

private:
    void HandleFrame();
    void AnswerFrame();

    Sink m_sink;
    Answer m_answer;
    PppRejectIds m_rejectIds;
    std::atomic<std::uint32_t> m_ownMagic{0};
    std::atomic<bool> m_answering{true};
    // The frame in progress, unescaped; nothing is held before the first flag.
    std::vector<std::uint8_t> m_frame;
    bool m_inFrame = false;
    bool m_escaped = false;
    // The frame in progress passed kFrameLimit: dropped up to the next flag.
    bool m_overflow = false;
};

} // namespace ulv
