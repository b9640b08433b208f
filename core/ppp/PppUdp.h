#pragma once

#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppPacketDecision.h"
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

inline constexpr const char* kPppIpcpTerminated = "The PPP link was ended by the peer (IPCP Terminate-Request)!";
inline constexpr const char* kPppAuthFailed = "The PPP link was ended: the peer refused the CHAP response!";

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

// The refusal of a datagram (IPv4 header, UDP header and payload) longer than
// the MRU the peer named in its LCP request (1500 when it named none).
std::string PppUdpOverMru(std::size_t datagramBytes, int mru);

// The datagram for the request, framed and escaped with the link's ACCM. It
// carries exactly the payload's bytes, an odd count too; one longer than the
// peer's MRU (lcp.mru) is refused.
PppUdpFrame BuildPppUdpFrame(const PppUdpRequest& request, const LcpOptionState& lcp);

// Takes every chunk the link receives once it is up: RFC 1661's Opened
// state, for LCP and IPCP alike. Frames are cut by the one deframer (whole,
// FCS right); a UDP datagram's payload is handed on only when the frame and
// the datagram check out: address and control, protocol, IPv4 version,
// header length, header checksum, total length against the frame,
// destination, UDP length and checksum (when not zero). A frame that fails
// is dropped with a note saying what was wrong. Every LCP, IPCP, PAP and
// CHAP packet is decided as the dial decides it (DecidePppPacket), LCP and
// IPCP being Opened and we authenticated: echoes, rejects, a CHAP challenge
// and every Terminate-Request are answered; a Configure-Request hands the
// link to a renegotiation; a Terminate-Request, a refused CHAP response, a
// reject of what the link needs, or the module's NO CARRIER ends the link.
class PppRawReceiver {
public:
    using Sink = std::function<void(const std::vector<std::uint8_t>& payload)>;
    explicit PppRawReceiver(Sink sink, PppNoteSink note = {});
    // With an answer set, a whole frame of a protocol the link does not run,
    // an LCP or IPCP packet of a code it does not know, an LCP Echo-Request,
    // a CHAP Challenge and a Terminate-Request are answered as the dial
    // answers them, LCP being open.
    using Answer = std::function<void(const PppRejectFrame& reply)>;
    void SetAnswer(Answer answer) { m_answer = std::move(answer); }
    // The link ended from the far side: the peer's LCP or IPCP
    // Terminate-Request (after its Ack went out), the module's NO CARRIER,
    // the carrier dropping, the peer refusing our answer to a new CHAP
    // challenge, or the peer rejecting what the link cannot do without
    // (PeerRefused: Refusal() says what). Told once per link; NO CARRIER is
    // told besides another cause, as the module's word that it left data
    // mode, each time it moves the line's mode: NoCarrier to command mode
    // (read outside frames), NoCarrierInFrame to unsure (read where a frame
    // may be open: the module may yet be in data mode).
    enum class EndCause { PeerTerminate, NoCarrier, NoCarrierInFrame, IpcpTerminate, CarrierLost, AuthFailed, PeerRefused };
    using Ended = std::function<void(EndCause cause)>;
    void SetEnded(Ended ended) { m_ended = std::move(ended); }
    // Our magic number on this link, for the Echo-Replies; may be set while
    // another thread feeds.
    void SetOwnMagic(std::uint32_t magic) { m_ownMagic = magic; }
    // The address IPCP gave us: a datagram for another goes nowhere here.
    // All zero: not checked.
    void SetOwnAddress(const Ipv4Address& address) { m_ownAddress = address; }
    // Off while the link is being terminated: LCP is no longer open then,
    // and an answer could fall into the escape's guard time. May be set
    // while another thread feeds.
    void SetAnswering(bool answering) { m_answering = answering; }
    // While not answering otherwise: a Terminate-Request (the peer's own
    // sent again, its Ack lost) is still acked, as RFC 1661 acks it in every
    // state past Starting, for as long as the module may be in data mode
    // and no escape is under way. Only while the line is in data mode: after
    // the module's NO CARRIER, or while it is not known whether the module
    // left data mode, the Ack would reach it as a command line. Off after
    // Reset(). May be set while another thread feeds.
    void SetAnsweringTerminate(bool answering) { m_answeringTerminate = answering; }
    // Why the peer's reject ended the link (EndCause::PeerRefused), in words
    // for the user; empty before.
    const std::string& Refusal() const { return m_refusal; }
    // A peer's LCP or IPCP Configure-Request on the up link: RFC 1661's
    // Opened state negotiates again. Called on the feeding thread; the
    // receiver then stays passive until Reset().
    using Renegotiate = std::function<void(const PppFrameFields& request)>;
    void SetRenegotiate(Renegotiate renegotiate) { m_renegotiate = std::move(renegotiate); }
    // For a CHAP challenge on the up link (RFC 1994: the authenticator may
    // challenge again at any time).
    void SetCredentials(std::string user, std::string password);
    // Returns the bytes taken: all of them, unless a frame handed the link to
    // a renegotiation; the bytes after that frame are the renegotiation's.
    // Passive, it takes none.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
    // Forgets what an earlier link left held. The peer may have closed its
    // last frame just before and start the next without a flag of its own
    // (one flag between two frames suffices), so the receiver starts again as
    // if just after a flag.
    void Reset();
    // Bytes of the frame in progress.
    std::size_t Held() const { return m_deframer.Held().size(); }
    // Where the stream stands, and what the reader holds of it: for a
    // reader that takes over from here (PppDeframer::TakeOver).
    const PppDeframer& Reader() const { return m_deframer; }
    // The line's mode as this reader's bytes and the module's answers left it.
    PppLineMode Mode() const { return m_deframer.Mode(); }
    // The carrier fell: the module takes commands.
    void CarrierLost() { m_deframer.Settle(PppLineMode::Command); }
    // From the handler told an end by a frame: the bytes after that frame
    // are left untaken (Feed returns how many it took), for whoever ends
    // the link.
    void StopAfterThisFrame() { m_deframer.Pause(); }
    // The call's end read inside a frame was the frame's data after all (the
    // module showed it is still in data mode): the link goes on, answering,
    // in data mode, and the module's NO CARRIER is told again when it comes.
    void GoOn();
    // The deframer holds an open frame that the module's NO CARRIER ends:
    // QuietElapsed() once nothing was fed for kPppCutFrameQuietMs ends the
    // link (the call's end cut that frame).
    bool AwaitingQuiet() const { return !m_passive && m_deframer.AwaitingQuiet(); }
    void QuietElapsed()
    {
        if (!m_passive)
            m_deframer.QuietElapsed();
    }

    static constexpr std::size_t kFrameLimit = kPppMaxFrameBytes;

private:
    void HandleFrame(const std::uint8_t* frame, std::size_t count);
    void HandleDatagram(const std::uint8_t* ip, std::size_t count);
    void HandlePacket(const PppFrameFields& packet);
    // The negotiation record as the up link starts it: LCP and IPCP Opened.
    void OpenLayers();
    void Reply(const PppRejectFrame& reply, bool terminateAck = false);
    void Drop(const std::string& why);
    void End(EndCause cause);

    Sink m_sink;
    PppNoteSink m_note;
    Answer m_answer;
    Ended m_ended;
    Renegotiate m_renegotiate;
    // Where RFC 1661's automatons stand on this link; the credentials for a
    // CHAP challenge. Used on the feeding thread only.
    PppNegotiation m_negotiation;
    std::atomic<std::uint32_t> m_ownMagic{0};
    std::atomic<bool> m_answering{true};
    std::atomic<bool> m_answeringTerminate{false};
    std::string m_refusal;
    Ipv4Address m_ownAddress{};
    bool m_endTold = false;
    bool m_passive = false;
    PppDeframer m_deframer;
};

} // namespace ulv
