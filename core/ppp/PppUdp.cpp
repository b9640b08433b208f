#include "core/ppp/PppUdp.h"

#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppFrameWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace ulv {

namespace {

std::uint16_t Fold(std::uint32_t sum)
{
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::uint32_t SumWords(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < count; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (i < count)
        sum += static_cast<std::uint32_t>(bytes[i] << 8);
    return sum;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Empty text: missing; otherwise the port or -1 when it is no port.
int ParsePort(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
        return -1;
    return value;
}

std::string SpacedHex(const std::uint8_t* bytes, std::size_t count)
{
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X ", bytes[i]);
        out += pair;
    }
    return out;
}

} // namespace

std::uint16_t IpHeaderChecksum(const std::uint8_t* bytes)
{
    return Fold(SumWords(bytes, 20));
}

std::uint16_t UdpChecksum(const std::uint8_t* bytes, std::size_t count)
{
    if (count < 12)
        return Fold(SumWords(bytes, count));
    return Fold(SumWords(bytes, 12) + SumWords(bytes + 12, count - 12));
}

std::string PppUdpOverMru(std::size_t datagramBytes, int mru)
{
    return "The datagram is " + std::to_string(datagramBytes) + " bytes, more than the peer's MRU of "
        + std::to_string(mru) + " bytes: nothing was sent!";
}

PppUdpFrame BuildPppUdpFrame(const PppUdpRequest& request, const LcpOptionState& lcp)
{
    PppUdpFrame out;
    if (request.payload.empty()) {
        out.error = kPppUdpNoData;
        return out;
    }
    // Exactly the user's bytes: an odd count is summed with a pad byte that
    // the checksum imagines and the datagram never carries (RFC 768).
    const std::vector<std::uint8_t> payload(request.payload.begin(), request.payload.end());
    if (payload.size() > kPppUdpMaxPayload) {
        out.error = kPppUdpTooLong;
        return out;
    }
    // The peer drops a frame whose information field is longer than the MRU
    // it named, and says nothing.
    const std::size_t datagram = payload.size() + 28;
    if (datagram > static_cast<std::size_t>(std::max(lcp.mru, 0))) {
        out.error = PppUdpOverMru(datagram, lcp.mru);
        return out;
    }
    if (request.sourcePort.empty()) {
        out.error = kPppUdpNoSourcePort;
        return out;
    }
    if (request.destPort.empty()) {
        out.error = kPppUdpNoDestPort;
        return out;
    }
    const int sourcePort = ParsePort(request.sourcePort);
    const int destPort = ParsePort(request.destPort);
    if (sourcePort < 0 || destPort < 0) {
        out.error = kPppUdpBadPort;
        return out;
    }

    const std::size_t udpLength = payload.size() + 8;
    std::vector<std::uint8_t> ip(20, 0);
    ip[0] = 0x45;
    Put16(ip, 2, static_cast<std::uint16_t>(udpLength + 20));
    Put16(ip, 4, 0x0005);
    ip[8] = 0x80;
    ip[9] = 0x11;
    std::copy(request.source.begin(), request.source.end(), ip.begin() + 12);
    std::copy(request.dest.begin(), request.dest.end(), ip.begin() + 16);
    Put16(ip, 10, IpHeaderChecksum(ip.data()));

    // Pseudo-header, UDP header and payload for the checksum.
    std::vector<std::uint8_t> udp(12 + 8, 0);
    std::copy(request.source.begin(), request.source.end(), udp.begin());
    std::copy(request.dest.begin(), request.dest.end(), udp.begin() + 4);
    udp[9] = 0x11;
    Put16(udp, 10, static_cast<std::uint16_t>(udpLength));
    Put16(udp, 12, static_cast<std::uint16_t>(sourcePort));
    Put16(udp, 14, static_cast<std::uint16_t>(destPort));
    Put16(udp, 16, static_cast<std::uint16_t>(udpLength));
    udp.insert(udp.end(), payload.begin(), payload.end());
    Put16(udp, 18, UdpChecksum(udp.data(), udp.size()));

    std::vector<std::uint8_t> frame = {0x7E, 0xFF, 0x03, 0x00, 0x21};
    frame.insert(frame.end(), ip.begin(), ip.end());
    frame.insert(frame.end(), udp.begin() + 12, udp.end());
    const std::uint16_t fcs = Fcs16(frame.data() + 1, frame.size() - 1);
    const std::uint8_t fcsBytes[2] = {static_cast<std::uint8_t>(fcs & 0xFF), static_cast<std::uint8_t>(fcs >> 8)};

    out.frameText = SpacedHex(frame.data(), 5 + 20) + " " + SpacedHex(frame.data() + 25, frame.size() - 25) + " "
        + SpacedHex(fcsBytes, 2) + "7E";
    std::string escaped;
    PppWireFrame(out.frameText, lcp.accmSeen, lcp.accmFlags, escaped, out.wire);
    return out;
}

PppRawReceiver::PppRawReceiver(Sink sink, PppNoteSink note)
    : m_sink(std::move(sink))
    , m_note(std::move(note))
    , m_deframer([this](const std::uint8_t* frame, std::size_t count) { HandleFrame(frame, count); }, m_note,
          [this](ModuleLine line) {
              // The call is gone, whatever stood around the module's words;
              // told as it moves the line's mode: to command mode, or to
              // unsure when read where a frame may be open.
              const PppLineMode mode = m_deframer.Mode();
              if (line == ModuleLine::CallEnded && mode != m_deframer.ModeBefore())
                  End(mode == PppLineMode::Command ? EndCause::NoCarrier : EndCause::NoCarrierInFrame);
          })
{
    m_deframer.Settle(PppLineMode::Data);
    OpenLayers();
}

void PppRawReceiver::OpenLayers()
{
    PppNegotiation opened;
    opened.settings = m_negotiation.settings;
    opened.rejectIds = m_negotiation.rejectIds;
    opened.lcp.state = opened.ipcp.state = PppLayerState::Opened;
    // The dial authenticated us, or nothing was asked: a challenge now is a
    // new one (RFC 1994 allows it at any time).
    opened.auth = PppAuthState::Done;
    m_negotiation = std::move(opened);
}

void PppRawReceiver::Reset()
{
    m_deframer.Reset(PppReadStart::AfterFlag, PppLineMode::Data);
    OpenLayers();
    m_endTold = m_passive = false;
    m_answeringTerminate = false;
    m_refusal.clear();
}

std::size_t PppRawReceiver::Feed(const std::uint8_t* bytes, std::size_t count)
{
    if (m_passive)
        return 0;
    return m_deframer.Feed(bytes, count);
}

void PppRawReceiver::SetCredentials(std::string user, std::string password)
{
    m_negotiation.settings.user = std::move(user);
    m_negotiation.settings.password = std::move(password);
}

void PppRawReceiver::Drop(const std::string& why)
{
    if (m_note)
        m_note("/* A received PPP frame was dropped: " + why + " */");
}

void PppRawReceiver::End(EndCause cause)
{
    // The module's NO CARRIER is told even after the peer's Terminate (the
    // mode it moved says how often): it says the module left data mode.
    const bool noCarrier = cause == EndCause::NoCarrier || cause == EndCause::NoCarrierInFrame;
    if (!noCarrier && std::exchange(m_endTold, true))
        return;
    if (m_ended)
        m_ended(cause);
}

void PppRawReceiver::GoOn()
{
    m_answering = true;
    // A NO CARRIER outside frames since then stands.
    if (m_deframer.Mode() == PppLineMode::Unsure)
        m_deframer.Settle(PppLineMode::Data);
}

void PppRawReceiver::Reply(const PppRejectFrame& reply, bool terminateAck)
{
    // Outside data mode an answer would reach the module as a command line.
    if (m_answer
        && (m_answering || (terminateAck && m_answeringTerminate && m_deframer.Mode() == PppLineMode::Data)))
        m_answer(reply);
}

void PppRawReceiver::HandleFrame(const std::uint8_t* frame, std::size_t count)
{
    // Address, control and protocol, then the FCS the deframer checked.
    if (count < 6) {
        Drop("shorter than its header");
        return;
    }
    if (frame[0] != 0xFF || frame[1] != 0x03) {
        Drop("its address and control are not FF 03");
        return;
    }
    if (frame[2] == 0x00 && frame[3] == 0x21) {
        HandleDatagram(frame + 4, count - 6);
        return;
    }
    // A packet whose length field says more than came is silently
    // discarded (RFC 1661, 5); bytes past it are padding.
    if (PppFrameHoldsPacket(frame, count))
        HandlePacket(PppFrameFieldsOf(frame, count));
}

void PppRawReceiver::HandlePacket(const PppFrameFields& packet)
{
    m_negotiation.lcpOptions.ownMagic = m_ownMagic;
    const PppNegotiation before = m_negotiation;
    const PppDecision d = DecidePppPacket(packet, m_negotiation);
    if (d.consequence == PppConsequence::Renegotiate) {
        // RFC 1661's Opened state: a Configure-Request takes the layer down
        // and negotiates again, starting from that request.
        if (packet.code == "01" && m_renegotiate && m_answering) {
            m_passive = true;
            m_deframer.Pause();
            m_renegotiate(packet);
            return;
        }
        // Ending, or a Terminate-Ack we never asked for: the link stays as
        // it was; only a request of the peer's starts a renegotiation.
        m_negotiation = before;
        return;
    }
    // The answers first: the peer's Terminate-Request is acked before the
    // link's end sends anything of its own.
    for (const PppRejectFrame& answer : d.answers)
        Reply(answer, d.event == PppEvent::Rtr);
    if (d.consequence != PppConsequence::EndLink && d.consequence != PppConsequence::FailDial)
        return;
    switch (d.cause) {
    case PppEndCause::LcpTerminate: End(EndCause::PeerTerminate); return;
    // IPCP's end leaves no address to show: the link ends too.
    case PppEndCause::IpcpTerminate: End(EndCause::IpcpTerminate); return;
    case PppEndCause::AuthRefused: End(EndCause::AuthFailed); return;
    case PppEndCause::None:
    case PppEndCause::TerminateAcked: return;
    case PppEndCause::ProtocolRejected:
    case PppEndCause::CodeRejected:
    case PppEndCause::Unanswerable:
        // Nothing the link sends can get further: it ends as our own
        // Terminate ends it. Once ending, a reject changes nothing.
        if (m_answering && !m_endTold) {
            m_refusal = d.reason;
            End(EndCause::PeerRefused);
        }
        return;
    }
}

namespace {

std::string DottedAddress(const std::uint8_t* a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

} // namespace

void PppRawReceiver::HandleDatagram(const std::uint8_t* ip, std::size_t count)
{
    if (count < 20) {
        Drop("its IPv4 header is cut short (" + std::to_string(count) + " bytes)");
        return;
    }
    if (ip[0] >> 4 != 4) {
        Drop("IP version " + std::to_string(ip[0] >> 4) + ", not 4");
        return;
    }
    const std::size_t headerLength = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    if (headerLength < 20 || headerLength > count) {
        Drop("its IPv4 header length " + std::to_string(headerLength) + " does not fit");
        return;
    }
    if (Fold(SumWords(ip, headerLength)) != 0) {
        Drop("its IPv4 header checksum is wrong");
        return;
    }
    const std::size_t total = static_cast<std::size_t>(ip[2] << 8 | ip[3]);
    if (total != count) {
        Drop("its IPv4 total length is " + std::to_string(total) + " bytes, the frame carries "
            + std::to_string(count));
        return;
    }
    if (m_ownAddress != Ipv4Address{} && !std::equal(m_ownAddress.begin(), m_ownAddress.end(), ip + 16)) {
        Drop("the datagram is addressed to " + DottedAddress(ip + 16) + ", not to this link's "
            + DottedAddress(m_ownAddress.data()));
        return;
    }
    // Only UDP is shown; other protocols are no business of the page.
    if (ip[9] != 17)
        return;
    if ((ip[6] & 0x3F) != 0 || ip[7] != 0) {
        Drop("the datagram is a fragment");
        return;
    }
    const std::uint8_t* udp = ip + headerLength;
    const std::size_t udpCount = count - headerLength;
    const std::size_t udpLength = udpCount >= 8 ? static_cast<std::size_t>(udp[4] << 8 | udp[5]) : 0;
    if (udpCount < 8 || udpLength != udpCount) {
        Drop("its UDP length is " + std::to_string(udpLength) + " bytes, the datagram carries "
            + std::to_string(udpCount));
        return;
    }
    if (udp[6] != 0 || udp[7] != 0) {
        // The pseudo-header: addresses, protocol, UDP length.
        std::uint32_t sum = SumWords(ip + 12, 8) + 17 + static_cast<std::uint32_t>(udpLength);
        sum += SumWords(udp, udpCount);
        if (Fold(sum) != 0) {
            Drop("its UDP checksum is wrong");
            return;
        }
    }
    m_sink(std::vector<std::uint8_t>(udp + 8, udp + udpCount));
}

} // namespace ulv
