#include "core/ppp/PppReject.h"

#include "core/ppp/PppOptions.h"

#include <algorithm>
#include <cstdio>

namespace ulv {

namespace {

// The peer's MRU less the code, identifier and length of the reject itself.
constexpr std::size_t kRejectRoom = 1500 - 4;

bool KnownProtocol(std::string_view p)
{
    return p == kPppProtocolLcp || p == kPppProtocolPap || p == kPppProtocolChap || p == kPppProtocolIpcp
        || p == kPppProtocolIp;
}

std::string Hex2(unsigned value, int digits)
{
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The packet as it came: code, identifier, length and data, the length
// rebuilt from the data (a frame that passed its checks has it so).
std::string PacketText(const PppFrameFields& frame)
{
    return frame.code + frame.identifier + Hex2(static_cast<unsigned>(frame.data.size() / 2 + 4), 4) + frame.data;
}

} // namespace

std::optional<PppRejectFrame> PppRejectFor(std::string_view protocol, std::string_view info, bool lcpOpened,
    PppRejectIds& ids)
{
    if (protocol.size() != 4)
        return std::nullopt;
    const std::size_t room = 2 * kRejectRoom;
    if (!KnownProtocol(protocol)) {
        if (!lcpOpened)
            return std::nullopt;
        std::string data = std::string(protocol) + std::string(info.substr(0, room - 4));
        return PppRejectFrame{std::string(kPppProtocolLcp), "08", Hex2(ids.Next(), 2), data};
    }
    // Too short to carry code, identifier and length: nothing to answer.
    if (info.size() < 8)
        return std::nullopt;
    const int code = PppHexPairToByte(info.substr(0, 2));
    const bool lcp = protocol == kPppProtocolLcp;
    const bool ipcp = protocol == kPppProtocolIpcp;
    if (!lcp && !ipcp)
        return std::nullopt;
    // A network protocol's packet before LCP is open is silently discarded.
    if (ipcp && !lcpOpened)
        return std::nullopt;
    if (code >= 1 && code <= (lcp ? 11 : 7))
        return std::nullopt;
    return PppRejectFrame{std::string(protocol), "07", Hex2(ids.Next(), 2), std::string(info.substr(0, room))};
}

std::optional<PppRejectFrame> PppRejectFor(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids)
{
    return PppRejectFor(frame.protocol, PacketText(frame), lcpOpened, ids);
}

std::optional<PppRejectFrame> PppAnswerFor(std::string_view protocol, std::string_view info, bool lcpOpened,
    std::uint32_t ownMagic, PppRejectIds& ids)
{
    if (protocol != kPppProtocolLcp || info.substr(0, 2) != "09")
        return PppRejectFor(protocol, info, lcpOpened, ids);
    // Code, identifier, length and magic number: 8 bytes at least, and
    // no more than came.
    if (!lcpOpened || info.size() < 16)
        return std::nullopt;
    const std::size_t length = std::size_t(PppHexByteAt(info, 4)) << 8 | PppHexByteAt(info, 6);
    if (length < 8 || 2 * length > info.size())
        return std::nullopt;
    return PppRejectFrame{std::string(kPppProtocolLcp), "0A", std::string(info.substr(2, 2)),
        Hex2(ownMagic, 8) + std::string(info.substr(16, 2 * length - 16))};
}

std::optional<PppRejectFrame> PppAnswerFor(const PppFrameFields& frame, bool lcpOpened, std::uint32_t ownMagic,
    PppRejectIds& ids)
{
    return PppAnswerFor(frame.protocol, PacketText(frame), lcpOpened, ownMagic, ids);
}

std::uint32_t PppAckedMagic(std::string_view ackedOptions)
{
    const std::string list = PppRemoveBlanks(ackedOptions);
    for (const PppOption& o : WalkPppOptions(list).options) {
        if (o.type == "05" && o.value.size() == 8) {
            std::uint32_t magic = 0;
            for (std::size_t i = 0; i < 8; i += 2)
                magic = magic << 8 | PppHexByteAt(o.value, i);
            return magic;
        }
    }
    return 0;
}

} // namespace ulv
