/*
 * Frames and reads the PPP of the simulated link. FramePpp builds an escaped frame with its FCS
 * from a packet. PppFrameReader rebuilds packets from bytes that arrive in arbitrary pieces,
 * keeping the partial frame and the escape state across calls. PppPeerWatch runs slirp's bytes
 * through its own reader and keeps the latest LCP and IPCP Configure-Requests and the host address
 * from IPCP Configure-Acks. PppAnswerFilter streams the host's bytes and holds each frame's start
 * until Decide can read its protocol, code and identifier; it then passes or drops the rest of
 * that frame, so KeepBack and TakeRequests must come before the frames they concern reach Pass.
 */
#include "sim/PppTap.h"

#include <algorithm>
#include <utility>

namespace ulv::sim {

namespace {

constexpr unsigned char kFlag = 0x7E;
constexpr unsigned char kEscape = 0x7D;
// Unescaped bytes a frame may hold: a full MRU and then some.
constexpr std::size_t kMaxFrame = 4096;
// The FCS-16 residue: running Fcs16 over a whole frame, its two FCS bytes included, gives this
// value when the frame arrived intact.
constexpr std::uint16_t kGoodFcs = 0xF0B8;

// A bitwise reflected CRC continued from fcs; FramePpp sends the complement of the result, low
// byte first.
std::uint16_t Fcs16(std::string_view bytes, std::uint16_t fcs = 0xFFFF)
{
    for (const unsigned char b : bytes) {
        fcs ^= b;
        for (int i = 0; i < 8; ++i)
            fcs = (fcs & 1) ? static_cast<std::uint16_t>((fcs >> 1) ^ 0x8408) : static_cast<std::uint16_t>(fcs >> 1);
    }
    return fcs;
}

// The protocol and where the packet starts in a frame without its FCS; the
// address and control and the protocol's leading zero may be left out once
// LCP agreed so.
std::optional<std::pair<std::uint16_t, std::size_t>> ProtocolOf(std::string_view frame)
{
    std::size_t at = 0;
    if (frame.size() >= 2 && static_cast<unsigned char>(frame[0]) == 0xFF && frame[1] == 0x03)
        at = 2;
    if (at >= frame.size())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(frame[at]);
    // An odd first byte is a one-byte protocol with its leading zero left out, so 0x21 gives
    // 0x0021, with the packet starting at at+1.
    if (first & 1)
        return std::pair<std::uint16_t, std::size_t>{first, at + 1};
    if (at + 1 >= frame.size())
        return std::nullopt;
    return std::pair<std::uint16_t, std::size_t>{
        static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(frame[at + 1])), at + 2};
}

bool ControlProtocol(std::uint16_t protocol)
{
    return (protocol & 0x8000) != 0;
}

} // namespace

std::string FramePpp(const PppPacket& packet, bool addressAndControl, bool controlsRaw)
{
    // The length counts the code, the identifier and itself: 6 data bytes give 10, sent as 0x00
    // 0x0A.
    const std::size_t length = 4 + packet.data.size();
    std::string frame = addressAndControl ? std::string("\xFF\x03") : std::string();
    frame += {static_cast<char>(packet.protocol >> 8), static_cast<char>(packet.protocol & 0xFF),
        static_cast<char>(packet.code), static_cast<char>(packet.id), static_cast<char>(length >> 8),
        static_cast<char>(length & 0xFF)};
    frame += packet.data;
    // The FCS covers the unescaped frame, so the reader, checking after unescaping, gets kGoodFcs.
    const std::uint16_t fcs = static_cast<std::uint16_t>(~Fcs16(frame));
    frame += static_cast<char>(fcs & 0xFF);
    frame += static_cast<char>(fcs >> 8);
    std::string wire(1, static_cast<char>(kFlag));
    for (const char c : frame) {
        const auto b = static_cast<unsigned char>(c);
        // Escaping XORs with 0x20: a flag 0x7E goes out as 0x7D 0x5E, and 0x11 goes out as 0x7D
        // 0x31 unless controlsRaw.
        if ((b < 0x20 && !controlsRaw) || b == kFlag || b == kEscape) {
            wire += static_cast<char>(kEscape);
            wire += static_cast<char>(b ^ 0x20);
        } else {
            wire += c;
        }
    }
    wire += static_cast<char>(kFlag);
    return wire;
}

std::vector<PppPacket> PppFrameReader::Feed(std::string_view bytes)
{
    std::vector<PppPacket> packets;
    for (const char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b == kFlag) {
            // A flag ends whatever frame was building; back-to-back flags give an empty frame,
            // which the size check below drops.
            const std::string frame = std::exchange(m_frame, {});
            m_escaped = false;
            // Two FCS bytes and at least two more are needed; a frame marked too long is dropped
            // whole, and this flag clears the mark.
            if (std::exchange(m_tooLong, false) || frame.size() < 4 || Fcs16(frame) != kGoodFcs)
                continue;
            const std::string_view body(frame.data(), frame.size() - 2);
            const auto protocol = ProtocolOf(body);
            if (!protocol)
                continue;
            PppPacket p;
            p.protocol = protocol->first;
            const std::string_view packet = body.substr(protocol->second);
            // Other protocols, and control frames shorter than four bytes, come out with their
            // protocol, code 0 and no data.
            if (ControlProtocol(p.protocol) && packet.size() >= 4) {
                p.code = static_cast<std::uint8_t>(packet[0]);
                p.id = static_cast<std::uint8_t>(packet[1]);
                const std::size_t length = std::size_t(static_cast<unsigned char>(packet[2])) << 8
                    | static_cast<unsigned char>(packet[3]);
                // Padding after the length is not data; a length past the
                // frame is a broken packet.
                if (length < 4 || length > packet.size())
                    continue;
                p.data = std::string(packet.substr(4, length - 4));
            }
            packets.push_back(std::move(p));
            continue;
        }
        if (b == kEscape) {
            m_escaped = true;
            continue;
        }
        // The escape byte is never stored; an escape just before a flag is forgotten at that flag.
        if (std::exchange(m_escaped, false))
            b ^= 0x20;
        if (m_tooLong)
            continue;
        // Past kMaxFrame the frame is discarded and everything up to the next flag is skipped, so
        // memory stays bounded.
        if (m_frame.size() >= kMaxFrame) {
            m_tooLong = true;
            m_frame.clear();
            continue;
        }
        m_frame += static_cast<char>(b);
    }
    return packets;
}

void PppPeerWatch::Feed(std::string_view bytes)
{
    for (PppPacket& p : m_reader.Feed(bytes)) {
        if (p.code == 1 && p.protocol == kPppLcp)
            m_lcpRequest = p;
        else if (p.code == 1 && p.protocol == kPppIpcp)
            m_ipcpRequest = p;
        if (p.code != 2 || p.protocol != kPppIpcp)
            continue;
        // The host's IP-Address option (3), as slirp acked it.
        for (std::size_t at = 0; at + 2 <= p.data.size();) {
            const auto type = static_cast<unsigned char>(p.data[at]);
            const auto size = static_cast<unsigned char>(p.data[at + 1]);
            // Options are type, size and value, and the size counts both header bytes; a size
            // under 2 or one running past the data ends the walk.
            if (size < 2 || at + size > p.data.size())
                break;
            if (type == 3 && size == 6) {
                std::string address;
                for (std::size_t i = at + 2; i < at + 6; ++i)
                    address += (address.empty() ? "" : ".") + std::to_string(static_cast<unsigned char>(p.data[i]));
                m_hostAddress = address;
            }
            at += size;
        }
    }
}

std::optional<PppPacket> PppPeerWatch::LastRequest(std::uint16_t protocol) const
{
    return protocol == kPppLcp ? m_lcpRequest : protocol == kPppIpcp ? m_ipcpRequest : std::nullopt;
}

void PppAnswerFilter::KeepBack(std::uint16_t protocol, std::uint8_t id, std::vector<std::uint8_t> codes,
    Clock::time_point now)
{
    m_wanted.push_back({protocol, id, std::move(codes), now + kAnswerWindow});
    // Between frames, the next frame is examined from its start; in the middle of a frame, the
    // current frame keeps its mode and the closing flag checks Watching again.
    if (!m_inFrame)
        m_mode = Mode::Undecided;
}

void PppAnswerFilter::TakeRequests(std::uint16_t protocol, Clock::duration window)
{
    m_takenProtocol = protocol;
    m_takeWindow = window;
    // The window runs from the first request taken after this call, and a zero window turns taking
    // off.
    m_firstTaken.reset();
    if (!m_inFrame && window > Clock::duration::zero())
        m_mode = Mode::Undecided;
}

bool PppAnswerFilter::Watching(Clock::time_point now) const
{
    // Before any request is taken, the take window stays open.
    const bool taking = m_takeWindow > Clock::duration::zero() && (!m_firstTaken || now < *m_firstTaken + m_takeWindow);
    return taking || !m_wanted.empty();
}

bool PppAnswerFilter::Decide(Clock::time_point now)
{
    const std::string_view h = m_header;
    // The address and control may still come, or be left out.
    if (h.size() < 2 && (h.empty() || static_cast<unsigned char>(h[0]) == 0xFF))
        return false;
    const auto protocol = ProtocolOf(h);
    // FF 03 C0 21 01 07 decides as LCP, code 1, identifier 7, but only once all six bytes are in.
    if (!protocol || protocol->second + 2 > h.size())
        return false;
    const auto code = static_cast<std::uint8_t>(h[protocol->second]);
    const auto id = static_cast<std::uint8_t>(h[protocol->second + 1]);
    // A request the module answers itself, while it does.
    if (code == 1 && protocol->first == m_takenProtocol && m_takeWindow > Clock::duration::zero()) {
        if (!m_firstTaken)
            m_firstTaken = now;
        // After the window, requests fall through to the matching below.
        if (now < *m_firstTaken + m_takeWindow) {
            m_taken.push_back(id);
            m_mode = Mode::Drop;
            return true;
        }
    }
    const auto match = std::find_if(m_wanted.begin(), m_wanted.end(), [&](const Wanted& w) {
        return w.until >= now && w.protocol == protocol->first && w.id == id
            && std::find(w.codes.begin(), w.codes.end(), code) != w.codes.end();
    });
    if (match != m_wanted.end()) {
        // Erased, so each KeepBack drops at most one frame.
        m_wanted.erase(match);
        m_mode = Mode::Drop;
    } else {
        m_mode = Mode::Pass;
    }
    return true;
}

std::string PppAnswerFilter::Pass(std::string_view bytes, Clock::time_point now)
{
    std::erase_if(m_wanted, [&](const Wanted& w) { return w.until < now; });
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The flag always goes out, so a dropped frame leaves two adjacent flags, an empty frame
        // that PppFrameReader skips.
        if (b == kFlag) {
            // A frame that ends before it could be told apart is not an answer.
            if (m_mode == Mode::Undecided)
                out += m_held;
            out += c;
            m_held.clear();
            m_header.clear();
            m_escaped = false;
            m_inFrame = false;
            m_mode = Watching(now) ? Mode::Undecided : Mode::Pass;
            continue;
        }
        m_inFrame = true;
        if (m_mode == Mode::Pass) {
            out += c;
            continue;
        }
        if (m_mode == Mode::Drop)
            continue;
        // Raw bytes are held so they can be sent unchanged, and m_header gets the unescaped ones
        // for Decide.
        m_held += c;
        if (b == kEscape) {
            m_escaped = true;
            continue;
        }
        m_header += static_cast<char>(std::exchange(m_escaped, false) ? b ^ 0x20 : b);
        // On Pass, the held start goes out before any later byte, keeping the order; while Decide
        // returns false, the bytes stay held.
        if (Decide(now) && m_mode == Mode::Pass)
            out += std::exchange(m_held, {});
        else if (m_mode == Mode::Drop)
            m_held.clear();
    }
    return out;
}

} // namespace ulv::sim
