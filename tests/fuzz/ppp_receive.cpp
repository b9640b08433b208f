// Any bytes a peer sends during a PPP link reach the link's readers without
// fault and within their bounds: the deframer the dial client and the link
// read with, from the module's text and from where a frame may be going on
// (and the flag finder on hex text), and the raw receiver that takes
// data-mode bytes to PPP, IPv4 and UDP, cut into any chunks.
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppUdp.h"
#include "core/text/TextCodecs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

std::string HexOf(const std::uint8_t* data, std::size_t size)
{
    return ulv::BytesToHex(QByteArrayView(data, qsizetype(size))).toStdString();
}

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1 << 17))
        return 0;
    static const bool quiet = [] {
        ulv::PppDebugLog::SetPath("/dev/null");
        return true;
    }();
    (void)quiet;
    // Byte 0: the chunk length.
    const std::size_t cut = 1 + data[0] % 97;
    const std::uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;

    std::size_t frames = 0;
    const auto checked = [&frames](const std::uint8_t* frame, std::size_t n) {
        // Whole and checked: address through FCS, and the FCS right.
        Require(n >= 4 && n <= ulv::kPppMaxFrameBytes);
        Require(ulv::Fcs16Update(0xFFFF, frame, n) == ulv::kPppGoodFcs);
        ++frames;
    };
    ulv::PppDeframer deframer(checked, [](const std::string&) {});
    ulv::PppDeframer tail(checked, [](const std::string&) {});
    tail.Reset(ulv::PppReadStart::MaybeInFrame, ulv::PppLineMode::Unsure);
    std::size_t payloads = 0;
    ulv::PppRawReceiver raw([&payloads](const std::vector<std::uint8_t>& payload) {
        Require(payload.size() <= ulv::PppRawReceiver::kFrameLimit);
        ++payloads;
    }, [](const std::string&) {});
    raw.SetAnswer([](const ulv::PppRejectFrame&) {});
    raw.SetEnded([](ulv::PppRawReceiver::EndCause) {});
    raw.SetCredentials("user", "secret");
    // A Configure-Request hands the link over: the rest of that chunk is the
    // renegotiation's; the link is up again for the next.
    bool handedOver = false;
    raw.SetRenegotiate([&handedOver](const ulv::PppFrameFields& request) {
        Require((request.protocol == "C021" || request.protocol == "8021") && request.code == "01");
        handedOver = true;
    });
    for (std::size_t at = 0; at < count; at += cut) {
        const std::size_t n = std::min(cut, count - at);
        Require(deframer.Feed(bytes + at, n) == n);
        Require(deframer.Held().size() <= ulv::kPppMaxFrameBytes);
        Require(tail.Feed(bytes + at, n) == n);
        Require(tail.Held().size() <= ulv::kPppMaxFrameBytes);
        // After a flag the mode is known; only a reader that may stand in a
        // frame is unsure.
        for (const ulv::PppDeframer* d : {&deframer, &tail}) {
            Require(bytes[at + n - 1] != 0x7E || d->Mode() != ulv::PppLineMode::Unsure);
            Require(d->Mode() != ulv::PppLineMode::Unsure || d->Position() == ulv::PppReadStart::MaybeInFrame);
        }
        const std::size_t taken = raw.Feed(bytes + at, n);
        Require(taken == n || (handedOver && taken < n));
        Require(raw.Held() <= ulv::PppRawReceiver::kFrameLimit);
        if (std::exchange(handedOver, false))
            raw.Reset();
        // The quiet time may pass after any chunk: a frame the module's NO
        // CARRIER ends is then taken as cut by the call's end, and the read
        // goes on where that frame may still be going on; a tail of the
        // module's lines is told, and its text read on.
        if (bytes[at] & 1) {
            for (ulv::PppDeframer* d : {&deframer, &tail}) {
                const bool held = d->AwaitingQuiet();
                d->QuietElapsed();
                Require(!d->AwaitingQuiet() && (!held || d->Position() != ulv::PppReadStart::AfterFlag));
                Require(d->Mode() != ulv::PppLineMode::Unsure || d->Position() == ulv::PppReadStart::MaybeInFrame);
            }
            raw.QuietElapsed();
            Require(!raw.AwaitingQuiet());
        }
    }
    // The flag finder on the whole text, from every start a reader may use.
    const std::string all = HexOf(bytes, std::min<std::size_t>(count, 4096));
    for (std::size_t start = 0; start < all.size(); start += 1 + all.size() / 16) {
        const int flag = ulv::FindFlagAtEvenOffset(all, start);
        if (flag >= 0)
            Require(std::size_t(flag) >= start && (std::size_t(flag) - start) % 2 == 0
                && all.compare(std::size_t(flag), 2, "7E") == 0);
    }
    return 0;
}
