// PPP framing throughput: a 1500-byte IP packet framed, stuffed and checksummed
// for the wire, and the wire text unstuffed and checked again; and bursts of
// frames arriving in one chunk, cut out by the deframer and the link's
// receiver.
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppUdp.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

std::string PacketHex(bool controlHeavy)
{
    std::mt19937 rng(1500);
    std::string bytes(1500, '\0');
    for (char& c : bytes)
        c = static_cast<char>(controlHeavy ? rng() % 0x20 : rng() % 256);
    return ulv::PppStringToHex(bytes);
}

void BM_EscapeAndFcs(benchmark::State& state)
{
    const std::string data = PacketHex(state.range(0) != 0);
    const ulv::AccmFlags flags{};
    for (auto _ : state) {
        std::string wire = ulv::EscapePppBytes(ulv::BuildPppFrame("0021", "45", "00", data), 0, flags);
        benchmark::DoNotOptimize(wire);
    }
    state.SetBytesProcessed(state.iterations() * 1500);
}

void BM_UnescapeAndCheck(benchmark::State& state)
{
    const std::string data = PacketHex(state.range(0) != 0);
    const std::string wire = ulv::EscapePppBytes(ulv::BuildPppFrame("0021", "45", "00", data), 0, {});
    for (auto _ : state) {
        const std::string frame = ulv::UnescapePppBytes(wire);
        bool ok = ulv::CheckFrameLength(frame) && ulv::CheckFrameFcs(frame);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("frame did not check");
    }
    state.SetBytesProcessed(state.iterations() * 1500);
}

void BM_Fcs16(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(1500, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(ulv::Fcs16(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * 1500);
}

// A burst of LCP Configure-Requests as a module hands on one transfer, cut
// and checked by the deframer: whole, and in 7-byte reads.
void BM_DeframerBurst(benchmark::State& state)
{
    std::string burstHex;
    for (int i = 0; i < state.range(0); ++i)
        burstHex += ulv::EscapePppBytes(ulv::BuildPppFrame("C021", "01", "01", "0206000000000506" "5EA1C0DE"), 0, {});
    std::vector<std::uint8_t> burst;
    ulv::HexTextToBytes(burstHex, burst);
    const std::size_t step = state.range(1) > 0 ? static_cast<std::size_t>(state.range(1)) : burst.size();
    for (auto _ : state) {
        int frames = 0;
        ulv::PppDeframer deframer([&frames](const std::uint8_t*, std::size_t) { ++frames; }, {});
        for (std::size_t at = 0; at < burst.size(); at += step)
            deframer.Feed(burst.data() + at, std::min(step, burst.size() - at));
        if (frames != state.range(0))
            state.SkipWithError("a frame of the burst was lost");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(burst.size()));
}

// The same for UDP datagrams once the link is up, fed in 4 KiB reads.
void BM_RawReceiverBurst(benchmark::State& state)
{
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < state.range(0); ++i) {
        const ulv::PppUdpFrame f = ulv::BuildPppUdpFrame(
            {{10, 0, 2, 2}, {10, 0, 2, 15}, "6004", "4321", "datagram " + std::to_string(i)}, ulv::LcpOptionState{});
        stream.insert(stream.end(), f.wire.begin(), f.wire.end());
    }
    std::int64_t delivered = 0;
    for (auto _ : state) {
        ulv::PppRawReceiver rx([&delivered](const std::vector<std::uint8_t>&) { ++delivered; });
        for (std::size_t at = 0; at < stream.size(); at += 4096)
            rx.Feed(stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
    }
    if (delivered != state.iterations() * state.range(0))
        state.SkipWithError("a datagram of the burst was lost");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

// Datagrams of text lines with the module's kind of words in them, as a peer
// with an ACCM of 0 sends them (CR and LF raw): the whole stream through the
// deframer, at once and one byte per read, where every line end makes it
// judge the open frame's tail.
void BM_DeframerTextLines(benchmark::State& state)
{
    ulv::LcpOptionState accm0;
    accm0.accmSeen = 1;
    std::string text;
    for (int i = 0; text.size() < 1200; ++i)
        text += i % 5 == 0 ? "NO CARRIER\r\n" : i % 3 == 0 ? "\r\n+CGEV: NW DEACT\r\n" : std::to_string(i % 10) + "\r\n";
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 100; ++i) {
        const ulv::PppUdpFrame f = ulv::BuildPppUdpFrame({{10, 0, 2, 2}, {10, 0, 2, 15}, "6004", "4321", text}, accm0);
        stream.insert(stream.end(), f.wire.begin(), f.wire.end());
    }
    const std::size_t step = state.range(0) > 0 ? static_cast<std::size_t>(state.range(0)) : stream.size();
    for (auto _ : state) {
        int frames = 0;
        ulv::PppDeframer deframer([&frames](const std::uint8_t*, std::size_t) { ++frames; }, {});
        for (std::size_t at = 0; at < stream.size(); at += step)
            deframer.Feed(stream.data() + at, std::min(step, stream.size() - at));
        if (frames != 100)
            state.SkipWithError("a datagram of the stream was lost");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

} // namespace

BENCHMARK(BM_DeframerTextLines)->Arg(0)->Arg(1);

// Argument 2: the read size, 0 for the whole burst at once.
BENCHMARK(BM_DeframerBurst)->Args({60, 0})->Args({10000, 0})->Args({10000, 7});
BENCHMARK(BM_RawReceiverBurst)->Arg(1000);

// Argument 1: every byte a control byte, so mode 0 stuffs every one.
BENCHMARK(BM_EscapeAndFcs)->Arg(0)->Arg(1);
BENCHMARK(BM_UnescapeAndCheck)->Arg(0)->Arg(1);
BENCHMARK(BM_Fcs16);

BENCHMARK_MAIN();
