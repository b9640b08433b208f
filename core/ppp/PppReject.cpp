#include "core/ppp/PppReject.h"

#include "core/ppp/ChapResponse.h"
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

PppRejectFrame PppTerminateAck(const PppFrameFields& request)
{
    return {request.protocol, "06", request.identifier, request.data};
}

PppRejectFrame PppConfigureAck(const PppFrameFields& request)
{
    return {request.protocol, "02", request.identifier, request.data};
}

PppRejectFrame PppConfigureNak(const PppFrameFields& request, std::string options)
{
    return {request.protocol, "03", request.identifier, std::move(options)};
}

PppRejectFrame PppConfigureReject(const PppFrameFields& request, std::string options)
{
    return {request.protocol, "04", request.identifier, std::move(options)};
}

std::optional<PppRejectFrame> PppProtocolReject(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids)
{
    if (frame.protocol.size() != 4 || KnownProtocol(frame.protocol) || !lcpOpened)
        return std::nullopt;
    const std::string data = frame.protocol + PacketText(frame).substr(0, 2 * kRejectRoom - 4);
    return PppRejectFrame{std::string(kPppProtocolLcp), "08", Hex2(ids.Next(), 2), data};
}

std::optional<PppRejectFrame> PppCodeReject(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids)
{
    const bool lcp = frame.protocol == kPppProtocolLcp;
    const bool ipcp = frame.protocol == kPppProtocolIpcp;
    // A network protocol's packet before LCP is open is silently discarded.
    if ((!lcp && !ipcp) || (ipcp && !lcpOpened) || frame.code.size() != 2 || frame.identifier.size() != 2)
        return std::nullopt;
    const int code = PppHexPairToByte(frame.code);
    if (code >= 1 && code <= (lcp ? 11 : 7))
        return std::nullopt;
    return PppRejectFrame{frame.protocol, "07", Hex2(ids.Next(), 2), PacketText(frame).substr(0, 2 * kRejectRoom)};
}

std::optional<PppRejectFrame> PppEchoReply(const PppFrameFields& request, bool lcpOpened, std::uint32_t ownMagic)
{
    // The magic number is the data's first four bytes.
    if (!lcpOpened || request.protocol != kPppProtocolLcp || request.code != "09" || request.data.size() < 8)
        return std::nullopt;
    return PppRejectFrame{std::string(kPppProtocolLcp), "0A", request.identifier,
        Hex2(ownMagic, 8) + request.data.substr(8)};
}

std::optional<PppRejectFrame> PppChapResponse(const PppFrameFields& challenge, std::string_view user,
    std::string_view password)
{
    std::string size, value;
    if (challenge.protocol != kPppProtocolChap || challenge.code != "01" || !SplitChapValue(challenge.data, size, value))
        return std::nullopt;
    const std::string digest = ChapMd5Response(challenge.identifier, value, PppStringToHex(password));
    if (digest.empty())
        return std::nullopt;
    return PppRejectFrame{std::string(kPppProtocolChap), "02", challenge.identifier,
        "10" + digest + PppStringToHexOr00(user)};
}

std::optional<PppRejectFrame> PppRejectFor(const PppFrameFields& frame, bool lcpOpened, PppRejectIds& ids)
{
    if (std::optional<PppRejectFrame> reject = PppProtocolReject(frame, lcpOpened, ids))
        return reject;
    return PppCodeReject(frame, lcpOpened, ids);
}

std::optional<PppRejectFrame> PppAnswerFor(const PppFrameFields& frame, bool lcpOpened, std::uint32_t ownMagic,
    PppRejectIds& ids)
{
    if (frame.protocol == kPppProtocolLcp && frame.code == "09")
        return PppEchoReply(frame, lcpOpened, ownMagic);
    return PppRejectFor(frame, lcpOpened, ids);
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
