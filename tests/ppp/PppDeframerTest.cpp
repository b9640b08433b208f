// The one deframer the dial and the up link read with: the same frames and
// the same notes whatever the chunks; and the writer every frame leaves by.
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppFrameWriter.h"
#include "core/ppp/PppUdp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace ulv;

namespace {

std::string Bytes(const std::string& hex)
{
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(HexTextToBytes(hex, b)) << hex;
    return std::string(b.begin(), b.end());
}

// A frame as a peer sends it (every control byte escaped), as bytes.
std::string Wire(const char* code, const char* id, const std::string& data, const char* protocol = "C021")
{
    return Bytes(EscapePppBytes(BuildPppFrame(protocol, code, id, data), 0, AccmFlags{}));
}

// The identifiers of the frames handed on, and the notes, for the stream fed
// in pieces of `step` bytes (0: at once).
struct Outcome {
    std::vector<std::string> ids;
    std::vector<std::string> notes;
};

Outcome Deframe(const std::string& stream, std::size_t step, bool afterFlag = false)
{
    Outcome out;
    PppDeframer deframer([&](const std::uint8_t* f, std::size_t n) { out.ids.push_back(PppFrameFieldsOf(f, n).identifier); },
        [&](const std::string& note) { out.notes.push_back(note); });
    deframer.Reset(afterFlag);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    if (step == 0)
        step = stream.size() ? stream.size() : 1;
    for (std::size_t at = 0; at < stream.size(); at += step)
        deframer.Feed(bytes + at, std::min(step, stream.size() - at));
    EXPECT_LE(deframer.Held().size(), kPppMaxFrameBytes);
    return out;
}

TEST(PppDeframer, TheSameFramesAndNotesWhateverTheChunks)
{
    const std::string good1 = Wire("09", "01", "00000000");
    const std::string good2 = Wire("0A", "02", "00000000");
    std::string badFcs = Wire("09", "03", "00000000");
    badFcs[badFcs.size() - 2] ^= 0x01; // the FCS's last byte (never a flag or escape here)
    // 7D 7E ends a frame half sent: the sender aborted it.
    const std::string whole = Wire("09", "04", "11223344");
    std::size_t half = whole.size() / 2;
    while (whole[half - 1] == '\x7D') // not inside an escape of its own
        ++half;
    const std::string aborted = whole.substr(0, half) + "\x7D\x7E";
    const std::string huge = Bytes(EscapePppBytes(BuildPppFrame("0021", "45", "00", std::string(2 * 2100, '4')), 1, AccmFlags{}));
    // Data bytes 7E and 7D inside, escaped on the wire.
    const std::string escapedData = Wire("09", "05", "7E7D7E7D");
    const std::string frameWithEscapes = escapedData;
    const char* kCheck = "/* checksum is wrong ,the source data is : ";
    const char* kAbort = "/* A received PPP frame was aborted by its sender (7D 7E) and dropped */";
    const char* kHuge = "/* A received PPP frame longer than 2048 bytes was dropped */";
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> ids;
        std::vector<std::string> notePrefixes;
        bool afterFlag = false;
    } cases[] = {
        {"two frames, two flags between", good1 + good2, {"01", "02"}, {}},
        {"two frames sharing a flag", good1 + good2.substr(1), {"01", "02"}, {}},
        {"a bad FCS costs its frame only", good1 + badFcs + good2, {"01", "02"}, {kCheck}},
        {"7D 7E aborts the frame", good1 + aborted + good2, {"01", "02"}, {kAbort}},
        {"an oversized frame is dropped", huge + good2, {"02"}, {kHuge}},
        {"escaped 7E and 7D come back", frameWithEscapes, {"05"}, {}},
        {"text before the first flag is passed over", "\r\nCONNECT\r\n" + good1, {"01"}, {}},
        {"70 kB of text after a flag is no frame", std::string(1, '\x7E') + std::string(70000, 'A') + good1, {"01"}, {}},
        {"an address byte and 70 kB of noise, then a frame", "\x7E\xFF" + std::string(70000, 'A') + good1, {"01"}, {kHuge}},
        {"shorter than 4 bytes is line noise", std::string("\x7E\x41\x42\x7E") + good1, {"01"}, {}},
        {"after a reset the first frame needs no flag of its own", good1.substr(1), {"01"}, {}, true},
        {"a frame not closed yet is not handed on", good1 + good2.substr(0, good2.size() - 1), {"01"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
            SCOPED_TRACE("chunks of " + std::to_string(step));
            const Outcome out = Deframe(c.stream, step, c.afterFlag);
            EXPECT_EQ(out.ids, c.ids);
            ASSERT_EQ(out.notes.size(), c.notePrefixes.size());
            for (std::size_t i = 0; i < out.notes.size(); ++i)
                EXPECT_EQ(out.notes[i].rfind(c.notePrefixes[i], 0), 0u) << out.notes[i];
        }
    }
}

TEST(PppDeframer, HandsOnTheUnescapedFrameWithItsCheckedFcs)
{
    const std::string text = BuildPppFrame("C021", "09", "05", "7E7D7E7D");
    std::vector<std::uint8_t> got;
    PppDeframer deframer([&](const std::uint8_t* f, std::size_t n) { got.assign(f, f + n); }, {});
    const std::string wire = Bytes(EscapePppBytes(text, 0, AccmFlags{}));
    deframer.Feed(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
    // Address through FCS, as built, without the flags.
    std::vector<std::uint8_t> built;
    ASSERT_TRUE(HexTextToBytes(text, built));
    EXPECT_EQ(got, std::vector<std::uint8_t>(built.begin() + 1, built.end() - 1));
    EXPECT_EQ(Fcs16Update(0xFFFF, got.data(), got.size()), kPppGoodFcs);
}

TEST(PppDeframer, AFrameBurstYieldsEveryFrameInOrder)
{
    std::string burst;
    for (int i = 0; i < 10000; ++i) {
        char id[3];
        std::snprintf(id, sizeof id, "%02X", i & 0xFF);
        burst += Wire("01", id, "020600000000");
    }
    for (const std::size_t step : {std::size_t{7}, std::size_t{4096}, std::size_t{0}}) {
        const Outcome out = Deframe(burst, step);
        ASSERT_EQ(out.ids.size(), 10000u);
        for (int i = 0; i < 10000; ++i) {
            char id[3];
            std::snprintf(id, sizeof id, "%02X", i & 0xFF);
            ASSERT_EQ(out.ids[std::size_t(i)], id) << "frame " << i;
        }
        EXPECT_TRUE(out.notes.empty());
    }
}

// The module's lines share the stream with the frames. Those outside frames
// are told as its line classifier reads them, a numeric result on any line
// ending; inside a frame only when its tail is the module's NO CARRIER and
// then the quiet time passes with nothing more, and a frame that closes good
// is never lost.
TEST(PppDeframer, TheModulesWordsAreToldAndAGoodFrameIsNeverLost)
{
    const std::string good1 = Wire("09", "01", "00000000");
    // Frames whose data carry the module's words as raw text, as a peer
    // that escapes no control byte sends them.
    const auto raw = [](const char* id, const std::string& text) {
        return Bytes(EscapePppBytes(BuildPppFrame("C021", "09", id, "00000000" + PppStringToHex(text)), 1, AccmFlags{}));
    };
    const std::string notice = "\r\n+CGEV: NW DEACT \"IP\",\"10.1.2.3\",1\r\n";
    // A datagram cut short by the call's end: its flag, address, control, protocol, the IPv4 header's start.
    const std::string open = std::string("\x7E\xFF\x03\x00\x21\x45\x00\x01\x00", 9);
    const char* kInside = "/* The module's NO CARRIER came inside a received PPP frame";
    const char* kCheck = "/* checksum is wrong ,the source data is : ";
    const char* kLong = "/* A received PPP frame longer than";
    using L = ModuleLine;
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> ids;
        std::vector<ModuleLine> words;
        std::vector<std::string> notePrefixes;
        bool awaits = false;   // the quiet time is awaited after the last bytes
        bool quiet = false;    // then it passes with nothing more
    } cases[] = {
        {"numeric NO CARRIER after a frame", good1 + "3\r", {"01"}, {L::CallEnded}, {}},
        {"numeric NO CARRIER, then a notice in the same read", good1 + "3\r" + notice, {"01"}, {L::CallEnded}, {}},
        {"a notice, then verbose NO CARRIER", good1 + notice + "\r\nNO CARRIER\r\n", {"01"}, {L::CallEnded}, {}},
        {"CONNECT before the first frame", "1\r" + good1, {"01"}, {L::Connect}, {}},
        // Outside frames in data mode every line is the module's: its
        // numeric results count on any line ending, however chunked.
        {"a 0 ended by CR LF is OK", good1 + "\r\n0\r\n", {"01"}, {L::Ok}, {}},
        {"numeric NO CARRIER ended by CR LF", good1 + "\r\n3\r\n", {"01"}, {L::CallEnded}, {}},
        {"numeric NO CARRIER ended by LF", good1 + "3\n", {"01"}, {L::CallEnded}, {}},
        {"a 3 not yet ended", good1 + "3", {"01"}, {}, {}},
        {"a 3 cut off by the next frame's flag", good1 + "3" + good1, {"01", "01"}, {}, {}},
        // The module's kind of lines at the end of an open frame are the
        // call's end only once nothing more came for the quiet time.
        {"inside an open frame, then a notice, then quiet", open + "3\r" + notice, {}, {L::CallEnded}, {kInside},
            true, true},
        {"glued to the printable end of an open frame, then a notice, then quiet", open + "}#E3\r" + notice, {},
            {L::CallEnded}, {kInside}, true, true},
        {"inside an open frame, then OK, then quiet", open + "\r\nNO CARRIER\r\n\r\nOK\r\n", {}, {L::CallEnded},
            {kInside}, true, true},
        {"inside an open frame, then OK, then more of the frame", open + "\r\nNO CARRIER\r\n\r\nOK\r\n\x45\x01", {},
            {}, {}, false, true},
        // A flag after the words came from a line still in data mode.
        {"inside a frame that closes with a bad FCS: data", open + "\r\nNO CARRIER\r\n\x7E" + good1, {"01"}, {},
            {kCheck}},
        {"alone at the end of an open frame: the quiet time is awaited", open + "\r\nNO CARRIER\r\n", {}, {}, {}, true},
        {"inside a frame that closes good: data", raw("05", "\r\nNO CARRIER\r\nhello\r\n") + "3\r", {"05"}, {L::CallEnded}, {}},
        {"data with a notice after it", raw("06", "\r\nNO CARRIER\r\n" + notice), {"06"}, {}, {}},
        // The call's end cut a frame and the module said nothing more.
        {"alone at the end of an open frame, then quiet", open + "\r\nNO CARRIER\r\n", {}, {L::CallEnded}, {kInside},
            true, true},
        {"a notice, then NO CARRIER, then quiet", open + notice + "\r\nNO CARRIER\r\n", {}, {L::CallEnded}, {kInside},
            true, true},
        {"a notice, then numeric NO CARRIER ended by CR LF, then quiet", open + notice + "\r\n3\r\n", {},
            {L::CallEnded}, {kInside}, true, true},
        {"a notice, then numeric NO CARRIER ended by CR, then quiet", open + notice + "3\r", {}, {L::CallEnded},
            {kInside}, true, true},
        {"an open frame ending in a line of data, then quiet", open + "\r\nhello\r\n", {}, {}, {}, false, true},
        {"more of the frame after the words, then quiet", open + "\r\nNO CARRIER\r\n" + "\x45\x01", {}, {}, {}, false,
            true},
        // Past the size limit the frame is dropped, but its bytes up to the
        // next flag are still the peer's, never the module's lines.
        {"past the size limit, words and then more", open + std::string(2100, 'A') + "\r\n3\r\nAB\x7E", {}, {},
            {kLong}},
        {"past the size limit, then words, then quiet", open + std::string(2100, 'A') + "\r\n3\r\n", {},
            {L::CallEnded}, {kLong, kInside}, true, true},
        // A datagram whose data end in the words closes good before the
        // quiet time: handed on, nothing told.
        {"data ending in a notice and NO CARRIER, closed good, then quiet", raw("07", notice + "\r\nNO CARRIER\r\n"),
            {"07"}, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
            SCOPED_TRACE("chunks of " + std::to_string(step));
            std::vector<std::string> ids, notes;
            std::vector<ModuleLine> words;
            PppDeframer deframer(
                [&](const std::uint8_t* f, std::size_t n) { ids.push_back(PppFrameFieldsOf(f, n).identifier); },
                [&](const std::string& note) { notes.push_back(note); }, [&](ModuleLine line) { words.push_back(line); });
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.stream.data());
            const std::size_t n = step ? step : c.stream.size();
            for (std::size_t at = 0; at < c.stream.size(); at += n)
                EXPECT_EQ(deframer.Feed(bytes + at, std::min(n, c.stream.size() - at)), std::min(n, c.stream.size() - at));
            EXPECT_EQ(deframer.AwaitingQuiet(), c.awaits);
            if (c.quiet)
                deframer.QuietElapsed();
            EXPECT_FALSE(c.quiet && deframer.AwaitingQuiet());
            EXPECT_EQ(ids, c.ids);
            EXPECT_EQ(words, c.words);
            ASSERT_EQ(notes.size(), c.notePrefixes.size());
            for (std::size_t i = 0; i < notes.size(); ++i)
                EXPECT_EQ(notes[i].rfind(c.notePrefixes[i], 0), 0u) << notes[i];
        }
    }
}

// A slow line ends a read after any byte: a datagram whose text holds the
// module's kind of lines stays data wherever the reads cut it, as long as
// its bytes keep coming. Sent as a peer with an ACCM of 0 sends it: CR and
// LF raw inside the frame.
TEST(PppDeframer, ADatagramCarryingTheModulesLinesIsDataWhereverTheReadsAreCut)
{
    const char* const payloads[] = {
        "3\r\n0\r\n",
        "n=3\r\n3\r\nOK\r\nend",
        "1\r\n2\r\n3\r\n4\r\n",
        "\r\nNO CARRIER\r\n\r\nOK\r\n",
        "\r\n+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1\r\n\r\n3\r\n",
        "abc3\rOK\r\n",
    };
    LcpOptionState accm0;
    accm0.accmSeen = 1;
    for (const char* payload : payloads) {
        SCOPED_TRACE(testing::PrintToString(std::string(payload)));
        PppUdpRequest request;
        request.source = {10, 0, 2, 2};
        request.dest = {10, 0, 2, 15};
        request.sourcePort = "6004";
        request.destPort = "5000";
        request.payload = payload;
        const PppUdpFrame built = BuildPppUdpFrame(request, accm0);
        ASSERT_TRUE(built.error.empty()) << built.error;
        const std::string wire(built.wire.begin(), built.wire.end());
        ASSERT_NE(wire.find(payload), std::string::npos) << "the text travels raw";
        std::vector<std::uint8_t> whole;
        const auto deframe = [&](const std::vector<std::size_t>& cuts) {
            std::vector<std::vector<std::uint8_t>> frames;
            std::vector<ModuleLine> words;
            PppDeframer deframer([&](const std::uint8_t* f, std::size_t n) { frames.emplace_back(f, f + n); }, {},
                [&](ModuleLine line) { words.push_back(line); });
            std::size_t from = 0;
            for (const std::size_t cut : cuts) {
                deframer.Feed(reinterpret_cast<const std::uint8_t*>(wire.data()) + from, cut - from);
                from = cut;
            }
            EXPECT_TRUE(words.empty());
            EXPECT_FALSE(deframer.AwaitingQuiet());
            EXPECT_EQ(frames.size(), 1u);
            if (frames.size() == 1 && whole.empty()) {
                whole = frames[0];
            } else if (frames.size() == 1) {
                EXPECT_EQ(frames[0], whole);
            }
        };
        deframe({wire.size()});
        ASSERT_FALSE(whole.empty());
        std::vector<std::size_t> bytewise;
        for (std::size_t cut = 1; cut <= wire.size(); ++cut)
            bytewise.push_back(cut);
        {
            SCOPED_TRACE("one byte per read");
            deframe(bytewise);
        }
        for (std::size_t cut = 1; cut < wire.size(); ++cut) {
            SCOPED_TRACE("two reads cut after byte " + std::to_string(cut));
            deframe({cut, wire.size()});
        }
    }
}

// A frame that cannot go out is said, never dropped silently; one that can
// is shown and written once, and reads back through the deframer unchanged.
TEST(PppFrameWriter, AFrameThatCannotBeSentWritesANote)
{
    const struct {
        const char* name;
        std::string frame;
        bool sent;
        const char* note;
    } cases[] = {
        {"a whole frame", BuildPppFrame("C021", "09", "01", "00000000"), true, nullptr},
        // 2100 flag bytes between the flags: escaped, longer than any link frame.
        {"too long once escaped", [] {
             std::string text = "7EFF03";
             for (int i = 0; i < 2100; ++i)
                 text += "7E";
             return text + "7E";
         }(),
            false, "/* A PPP frame could not be sent"},
        {"no whole number of bytes", "7EFF03C021090", false, "/* A PPP frame could not be sent"},
        {"fields that build no frame", BuildPppFrame("C02", "09", "01", ""), false,
            "/* A PPP frame could not be built and was not sent */"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown, notes;
        std::vector<std::vector<std::uint8_t>> written;
        PppFrameWriter writer([&](const std::string& line) { shown.push_back(line); },
            [&](const std::vector<std::uint8_t>& bytes) { written.push_back(bytes); },
            [&](const std::string& note) { notes.push_back(note); });
        EXPECT_EQ(writer.Write(c.frame, 0, AccmFlags{}), c.sent);
        EXPECT_EQ(written.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(shown.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_TRUE(notes.empty());
            std::vector<std::string> frames;
            PppDeframer deframer([&](const std::uint8_t* f, std::size_t n) { frames.push_back(PppFrameText(f, n)); }, {});
            deframer.Feed(written[0].data(), written[0].size());
            std::string upper = c.frame;
            for (char& ch : upper)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(frames, std::vector<std::string>{upper});
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << notes[0];
    }
}

} // namespace
