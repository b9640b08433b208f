#pragma once

#include "core/ppp/PppFrameCodec.h"

#include <cstdint>
#include <optional>

namespace ulv {

// What the client answers to a packet it does not run (RFC 1661, 5.6 and
// 5.7): a peer that hears nothing repeats its request for as long as the link
// lasts, and its restart timer stretches every wait of the client it falls into.
//  - a protocol other than LCP, PAP, CHAP, IPCP and IPv4 (CCP, IPv6CP, ...):
//    an LCP Protocol-Reject, but only once LCP is open; before that the packet
//    is dropped, as the RFC asks;
//  - an LCP code other than 1 to 11, an IPCP code other than 1 to 7: a
//    Code-Reject under the same protocol.
// The rejected packet is carried back cut to what a 1500-byte MRU holds.
// Nothing (no answer) for every other packet, and never for a reject.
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

struct PppRejectFrame {
    std::string protocol;
    std::string code;
    std::string identifier;
    std::string data;
};
// The answer to a packet of `protocol` whose information field (for LCP and
// IPCP: code, identifier, length, data) is `info`, both hex text; an answer
// takes the next identifier of `ids`.
std::optional<PppRejectFrame> PppRejectFor(std::string_view protocol, std::string_view info, bool lcpOpened,
    PppRejectIds& ids);
// The same for a frame split by SplitPppFrame, whose length field agreed with its data.
std::optional<PppRejectFrame> PppRejectFor(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids);

// What the link answers of its own accord once LCP is open: a reject as
// above or, for an LCP Echo-Request, the Echo-Reply of RFC 1661 5.8 (its
// identifier and data, the magic number ours: `ownMagic`, 0 when ours was not
// negotiated). A peer whose echoes go unanswered takes the link for dead and
// ends it. An echo before LCP is open, a Discard-Request, and an
// Echo-Request too short to hold its magic number are dropped. Bytes past
// the packet's length field are padding and are not carried back.
std::optional<PppRejectFrame> PppAnswerFor(std::string_view protocol, std::string_view info, bool lcpOpened,
    std::uint32_t ownMagic, PppRejectIds& ids);
std::optional<PppRejectFrame> PppAnswerFor(const PppFrameFields& frame, bool lcpOpened, std::uint32_t ownMagic,
    PppRejectIds& ids);

// Our magic number as the peer acknowledged it in `ackedOptions`, the data of
// a Configure-Ack of our LCP request; 0 when it carries none.
std::uint32_t PppAckedMagic(std::string_view ackedOptions);

} // namespace ulv
