#pragma once

#include "core/ppp/PppFrameCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ulv {

// A packet the client does not run is answered (RFC 1661, 5.6 and 5.7): a
// peer that hears nothing repeats its request for as long as the link lasts,
// and its restart timer stretches every wait of the client it falls into.
// The identifiers of the client's own rejects, apart from those of its
// Configure- and Terminate-Requests.
class PppRejectIds {
public:
    std::uint8_t Next()
    {
        m_id = m_id >= 0xEF ? 0x60 : m_id + 1;
        return static_cast<std::uint8_t>(m_id);
    }

private:
    int m_id = 0x5F;
};

// A frame the link answers with: protocol, code, identifier and data as hex
// text, for the frame writer.
struct PppRejectFrame {
    std::string protocol;
    std::string code;
    std::string identifier;
    std::string data;
};

// The answers of RFC 1661's automaton, each built in this one place for the
// dial and the up link alike, from a frame the deframer cut and checked
// (PppFrameFieldsOf, its data cut to the packet's length field).

// Terminate-Ack under the request's protocol (LCP or IPCP), with its
// identifier and data: every Terminate-Request is acked, in every state.
PppRejectFrame PppTerminateAck(const PppFrameFields& request);
// Configure-Ack (the request's own options), -Nak and -Reject (`options`).
PppRejectFrame PppConfigureAck(const PppFrameFields& request);
PppRejectFrame PppConfigureNak(const PppFrameFields& request, std::string options);
PppRejectFrame PppConfigureReject(const PppFrameFields& request, std::string options);
// The LCP Protocol-Reject of a protocol other than LCP, PAP, CHAP, IPCP and
// IPv4 (CCP, IPv6CP, ...), only once LCP is open (before, the packet is
// dropped, as the RFC asks).
std::optional<PppRejectFrame> PppProtocolReject(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids);
// The Code-Reject, under the same protocol, of an LCP code other than 1 to
// 11 or an IPCP code other than 1 to 7 (IPCP's only once LCP is open).
std::optional<PppRejectFrame> PppCodeReject(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids);
// The Echo-Reply of RFC 1661 5.8 to an LCP Echo-Request once LCP is open:
// its identifier and data, the magic number ours (`ownMagic`, 0 when ours
// was not negotiated). A request too short to hold its magic number gets none.
std::optional<PppRejectFrame> PppEchoReply(const PppFrameFields& request, bool lcpOpened, std::uint32_t ownMagic);
// The CHAP-MD5 Response (RFC 1994) to a Challenge: its identifier, the value
// size 0x10, the digest over identifier, password and challenge value, the
// user name (one 0x00 for none). None for a challenge whose value does not fit.
std::optional<PppRejectFrame> PppChapResponse(const PppFrameFields& challenge, std::string_view user,
    std::string_view password);

// What the link answers of its own accord to a packet it does not run: the
// Protocol-Reject or Code-Reject above. The rejected packet is carried back
// cut to what a 1500-byte MRU holds. Nothing for every other packet, and
// never for a reject.
std::optional<PppRejectFrame> PppRejectFor(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids);
// The same, and the Echo-Reply for an LCP Echo-Request. A peer whose echoes
// go unanswered takes the link for dead and ends it; an echo before LCP is
// open and a Discard-Request are dropped.
std::optional<PppRejectFrame> PppAnswerFor(const PppFrameFields& frame, bool lcpOpened, std::uint32_t ownMagic,
    PppRejectIds& ids);

// Our magic number as the peer acknowledged it in `ackedOptions`, the data of
// a Configure-Ack of our LCP request; 0 when it carries none.
std::uint32_t PppAckedMagic(std::string_view ackedOptions);

} // namespace ulv
