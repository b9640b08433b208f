// The up link as RFC 1661's Opened state, whatever the peer sends: the
// receiver answers the link's packets and takes datagrams; a Configure-Request
// hands the link to a renegotiation, which negotiates from that request with
// the rest of the input and, up again, hands the link back to the receiver.
// The renegotiation's waits run on the line's clock (PppFuzzLine.h): each
// time-out at its full length, none costing real time.
#include "PppFuzzLine.h"

#include "core/ppp/PppOptions.h"
#include "core/ppp/PppUdp.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// The link as a dial left it: LCP with the authentication asked for, our
// magic number, and the addresses IPCP gave.
ulv::PppDialResult UpLink(int authIndex, bool accm)
{
    ulv::PppDialResult link;
    link.outcome = ulv::PppDialOutcome::Up;
    link.lcp.accmSeen = accm ? 1 : 0;
    link.lcp.authSeen = authIndex == ulv::kPppAuthNone ? 0 : 1;
    link.lcp.authKind = authIndex == ulv::kPppAuthChap ? ulv::LcpOptionState::kAuthChap : ulv::LcpOptionState::kAuthPap;
    link.lcp.chapAlgorithm = authIndex == ulv::kPppAuthChap ? 5 : 0;
    link.lcp.ownMagic = 0x12345678;
    link.ipcp.ownAddress = {1, {10, 1, 2, 3}};
    link.ipcp.peerAddress = {1, {10, 64, 64, 64}};
    return link;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1 << 15))
        return 0;
    ulv::fuzz::QuietDebugLog();
    // Byte 0: the authentication choice, the DNS count, whether the link
    // escapes by an ACCM, and whether the user ends an up link at the end.
    // Byte 1: the chunk length, and whether the carrier falls once the input
    // is used up.
    const ulv::PppDialSettings settings = ulv::fuzz::FuzzDialSettings(data[0]);
    ulv::fuzz::PppFuzzLine line(data + 2, size - 2, 1 + data[1] % 128, (data[1] & 0x80) != 0, true);
    ulv::PppDialClient client(line);
    ulv::PppDialResult link = UpLink(settings.authIndex, (data[0] & 0x40) != 0);

    ulv::PppRawReceiver receiver([](const std::vector<std::uint8_t>& payload) {
        Require(payload.size() <= ulv::PppRawReceiver::kFrameLimit);
    }, [](const std::string&) {});
    receiver.SetAnswer([](const ulv::PppRejectFrame&) {});
    bool ended = false;
    receiver.SetEnded([&ended](ulv::PppRawReceiver::EndCause) { ended = true; });
    receiver.SetCredentials(settings.user, settings.password);
    std::optional<ulv::PppFrameFields> request;
    receiver.SetRenegotiate([&request](const ulv::PppFrameFields& r) {
        Require((r.protocol == "C021" || r.protocol == "8021") && r.code == "01");
        request = r;
    });
    receiver.SetOwnMagic(link.lcp.ownMagic);
    receiver.SetOwnAddress(link.ipcp.ownAddress.address);

    std::string piece;
    while (!ended && line.NextPiece(piece)) {
        const std::size_t taken = receiver.Feed(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        if (!request) {
            Require(taken == piece.size());
            continue;
        }
        Require(taken <= piece.size());
        const ulv::PppDialResult again
            = client.Renegotiate(settings, link, *std::exchange(request, std::nullopt), std::string_view(piece).substr(taken));
        if (again.outcome != ulv::PppDialOutcome::Up)
            return 0; // the link ended as a failed dial ends
        link = again;
        receiver.Reset();
        receiver.SetOwnMagic(link.lcp.ownMagic);
        receiver.SetOwnAddress(link.ipcp.ownAddress.address);
    }
    if (!ended && (data[0] & 0x80))
        (void)client.Terminate(link.lcp);
    return 0;
}
