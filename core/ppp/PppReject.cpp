#include "core/ppp/PppReject.h"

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
    char text[8];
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
    if (code >= 1 && code <= (lcp ? 11 : 7))
        return std::nullopt;
    return PppRejectFrame{std::string(protocol), "07", Hex2(ids.Next(), 2), std::string(info.substr(0, room))};
}

std::optional<PppRejectFrame> PppRejectFor(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids)
{
    return PppRejectFor(frame.protocol, PacketText(frame), lcpOpened, ids);
}

} // namespace ulv
