// Any frames a peer sends reach the dial client's reading of them without
// fault: LCP, PAP, the CHAP challenge and IPCP, in any order and cut into any
// chunks, for every authentication choice. The line answers the AT preamble
// as a module does, then hands over the input as the peer's bytes, on a clock
// of its own (PppFuzzLine.h).
#include "PppFuzzLine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1 << 15))
        return 0;
    ulv::fuzz::QuietDebugLog();
    // Byte 0: the authentication choice, the DNS count, the older procedure,
    // a Terminate after an up dial. Byte 1: the chunk length, and whether the
    // carrier falls once the input is used up.
    const ulv::PppDialSettings settings = ulv::fuzz::FuzzDialSettings(data[0]);
    ulv::fuzz::PppFuzzLine line(data + 2, size - 2, 1 + data[1] % 128, (data[1] & 0x80) != 0, false);
    ulv::PppDialClient client(line);
    const ulv::PppDialResult result = (data[0] & 0x40) ? client.DialLegacyPap(settings) : client.Dial(settings);
    if (result.outcome == ulv::PppDialOutcome::Up && (data[0] & 0x80))
        (void)client.Terminate(result.lcp);
    return 0;
}
