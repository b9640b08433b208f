// The one deframer the dial and the up link read with: the same frames and
// the same notes whatever the chunks; and the writer every frame leaves by.
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppFrameWriter.h"
#include "core/ppp/PppUdp.h"

#include "PppTestDatagram.h"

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
    deframer.Reset(afterFlag ? PppReadStart::AfterFlag : PppReadStart::Text, PppLineMode::Data);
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
    for (const char* payload : payloads) {
        SCOPED_TRACE(testing::PrintToString(std::string(payload)));
        const std::string wire = test::Accm0Datagram(payload);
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

// What a deframer told, fed a stream in reads of `step` bytes (0: at once).
struct Told {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<ModuleLine> words;
    std::vector<bool> wordsInFrame;
    std::vector<std::string> notes;
};

class TellingDeframer {
public:
    explicit TellingDeframer(PppReadStart start, PppLineMode mode = PppLineMode::Data)
        : deframer([this](const std::uint8_t* f, std::size_t n) { told.frames.emplace_back(f, f + n); },
              [this](const std::string& note) { told.notes.push_back(note); },
              [this](ModuleLine line) {
                  told.words.push_back(line);
                  told.wordsInFrame.push_back(deframer.EndReadInFrame());
              })
    {
        deframer.Reset(start, mode);
    }
    void Feed(const std::string& stream, std::size_t step)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
        const std::size_t n = step ? step : std::max<std::size_t>(stream.size(), 1);
        for (std::size_t at = 0; at < stream.size(); at += n)
            deframer.Feed(bytes + at, std::min(n, stream.size() - at));
    }
    Told told;
    PppDeframer deframer;
};

// A frame cut by the call's end, the module's NO CARRIER after its last
// byte in any of its forms, with an unsolicited report before it or after
// it: heard once the quiet time passes, at one byte per read as at once,
// wherever the frame's own line ends stand before the cut.
TEST(PppDeframer, TheCallsEndAfterACutFrameIsHeardInEveryForm)
{
    // An Echo-Request's start, cut after a printable byte ("E", 0x45) or
    // after one no text holds (0x10).
    const std::string printable = std::string("\x7E\xFF\x03\xC0\x21\x09\x23\x00\x45", 9);
    const std::string binary = std::string("\x7E\xFF\x03\xC0\x21\x09\x23\x00\x10", 9);
    // A datagram's start whose checksum holds a raw CR and LF (a peer with
    // an ACCM of 0 sends them so), cut after a printable byte.
    const std::string rawLineEnds = std::string("\x7E\xFF\x03\x00\x21\x45\x00\x8F\x0D\x0A\x45", 11);
    // A datagram of text lines cut inside its third line.
    const std::string textLines = printable + "line one\r\nline two\r\nline th";
    const char* const forms[] = {"3\r", "3\r\n", "\r\n3\r\n", "NO CARRIER\r\n", "\r\nNO CARRIER\r\n"};
    const char* const notices[] = {"", "\r\n+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1\r\n", "\r\n^MODE: 0,0\r\n",
        "^SRVST: 0\r\n", "+CGEV: ME DETACH\r\n"};
    for (const std::string& frame : {printable, binary, rawLineEnds, textLines}) {
        for (const char* form : forms) {
            for (const char* notice : notices) {
                for (const bool noticeFirst : {true, false}) {
                    const std::string stream = noticeFirst ? frame + notice + form : frame + form + "\r\n" + notice;
                    SCOPED_TRACE(testing::PrintToString(stream));
                    for (const std::size_t step : {std::size_t{1}, std::size_t{0}}) {
                        TellingDeframer d(PppReadStart::Text);
                        d.Feed(stream, step);
                        EXPECT_TRUE(d.told.words.empty());
                        ASSERT_TRUE(d.deframer.AwaitingQuiet()) << "one byte per read: " << (step == 1);
                        d.deframer.QuietElapsed();
                        EXPECT_EQ(d.told.words, std::vector<ModuleLine>{ModuleLine::CallEnded});
                        EXPECT_EQ(d.told.wordsInFrame, std::vector<bool>{true});
                        EXPECT_TRUE(d.told.frames.empty());
                    }
                }
            }
        }
    }
}

// Once the link has been up, a read that starts afresh may start inside a
// frame (Terminate pressed while a datagram arrives): the bytes up to the
// next flag are the frame's, whatever they hold. Here the rest of a datagram
// of counter lines from every cut, then the peer's Terminate-Ack, then the
// module's NO CARRIER: the Ack and the NO CARRIER alone, the latter told as
// a line outside frames.
TEST(PppDeframer, AReadStartedInsideAFrameTakesNothingBeforeTheFlagForTheModules)
{
    const std::string ack = Wire("06", "05", "");
    for (const std::string payload : {"1\r\n2\r\n3\r\n4\r\n0\r\n", "7\r\n8\r\n0\r\n0\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(payload));
        const std::string wire = test::Accm0Datagram(payload);
        for (std::size_t cut = 1; cut < wire.size(); ++cut) {
            SCOPED_TRACE("the read starts at byte " + std::to_string(cut));
            for (const std::size_t step : {std::size_t{1}, std::size_t{0}}) {
                TellingDeframer d(PppReadStart::MaybeInFrame);
                d.Feed(wire.substr(cut), step);
                EXPECT_FALSE(d.deframer.AwaitingQuiet());
                EXPECT_EQ(d.deframer.Mode(), PppLineMode::Data);
                d.Feed(ack, step);
                d.Feed("3\r", step);
                EXPECT_FALSE(d.deframer.AwaitingQuiet());
                d.deframer.QuietElapsed();
                ASSERT_EQ(d.told.frames.size(), 1u);
                EXPECT_EQ(PppFrameFieldsOf(d.told.frames[0].data(), d.told.frames[0].size()).code, "06");
                EXPECT_EQ(d.told.words, std::vector<ModuleLine>{ModuleLine::CallEnded});
                EXPECT_EQ(d.told.wordsInFrame, std::vector<bool>{false});
                EXPECT_EQ(d.deframer.Mode(), PppLineMode::Command);
            }
        }
    }
}

// What starts where a frame may be going on is a frame's tail unless it is
// a few whole lines of the module's, all text, and the line then stays
// quiet: those are told, as read where a frame may have been. A flag, or a
// byte no line of the module's holds, says the line is in data mode.
TEST(PppDeframer, ATailIsTheModulesOnlyAsAFewOfItsLinesFollowedByQuiet)
{
    using L = ModuleLine;
    // Results to the line classifier, and none a NO CARRIER.
    std::string counters;
    for (int i = 0; i < 12; ++i)
        counters += std::to_string(i % 3) + "\r\n";
    const struct {
        const char* name;
        std::string stream;
        bool awaits;
        std::vector<ModuleLine> words; // once the quiet time passed
        bool frameData;
    } cases[] = {
        {"a numeric OK", "0\r", true, {L::Ok}, false},
        {"a numeric OK ended by CR LF", "\r\n0\r\n", true, {L::Ok}, false},
        {"a verbose OK after a notice", "\r\n+CGEV: ME DETACH\r\n\r\nOK\r\n", true, {L::Ok}, false},
        {"NO CARRIER and a report", "3\r\n^SRVST: 0\r\n", true, {L::CallEnded}, false},
        {"a line not yet ended", "0", false, {}, false},
        {"a line of data", "1\r\nhello\r\n", false, {}, false},
        {"more lines than the module says", counters, false, {}, false},
        // Longer, the text is read as an open frame's: a NO CARRIER at its
        // end may still be the call's, which cut it.
        {"more lines than the module says, ending in NO CARRIER", counters + "3\r", true, {L::CallEnded}, false},
        {"more of a frame: its counter lines and its flag", "4\r\n5\r\n\x7E", false, {}, true},
        {"a byte no text holds", std::string("0\r\n\x01", 4), false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t step : {std::size_t{1}, std::size_t{0}}) {
            TellingDeframer d(PppReadStart::MaybeInFrame, PppLineMode::Unsure);
            d.Feed(c.stream, step);
            EXPECT_EQ(d.deframer.AwaitingQuiet(), c.awaits);
            EXPECT_EQ(d.deframer.Mode(), c.frameData ? PppLineMode::Data : PppLineMode::Unsure);
            EXPECT_TRUE(d.told.words.empty());
            d.deframer.QuietElapsed();
            EXPECT_EQ(d.told.words, c.words);
            EXPECT_EQ(d.told.wordsInFrame, std::vector<bool>(c.words.size(), true));
        }
    }
    // Told, they may still have been a paused frame's: what follows is read
    // in the tail too, however often the line pauses, until a flag; after
    // it the module's words stand outside frames.
    TellingDeframer d(PppReadStart::MaybeInFrame);
    for (const char* lines : {"0\r", "\r\n3\r\n", "4\r\n"}) {
        d.Feed(lines, 0);
        d.deframer.QuietElapsed();
    }
    EXPECT_EQ(d.told.words, (std::vector<ModuleLine>{L::Ok, L::CallEnded, L::Error}));
    EXPECT_EQ(d.told.wordsInFrame, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(d.deframer.Mode(), PppLineMode::Unsure);
    d.Feed("\x7E\r\n3\r\n", 0);
    EXPECT_EQ(d.told.wordsInFrame.back(), false);
    EXPECT_EQ(d.deframer.Mode(), PppLineMode::Command);
}

// A datagram that stalls for the quiet time right after counter lines reads
// as the call's end. When it goes on to its flag after all, the words were
// its data: the frame set aside is handed on whole.
TEST(PppDeframer, AFrameTakenForCutThatGoesOnIsHandedOnWhole)
{
    const std::string payload = "1\r\n2\r\n3\r\n4\r\n5\r\n";
    const std::string wire = test::Accm0Datagram(payload);
    const std::size_t stall = wire.find("3\r\n") + 3;
    std::vector<std::uint8_t> whole;
    {
        TellingDeframer d(PppReadStart::Text);
        d.Feed(wire, 0);
        ASSERT_EQ(d.told.frames.size(), 1u);
        whole = d.told.frames[0];
    }
    for (const std::size_t step : {std::size_t{1}, std::size_t{0}}) {
        TellingDeframer d(PppReadStart::Text);
        d.Feed(wire.substr(0, stall), step);
        ASSERT_TRUE(d.deframer.AwaitingQuiet());
        d.deframer.QuietElapsed();
        EXPECT_EQ(d.told.words, std::vector<ModuleLine>{ModuleLine::CallEnded});
        d.Feed(wire.substr(stall), step);
        ASSERT_EQ(d.told.frames.size(), 1u);
        EXPECT_EQ(d.told.frames[0], whole);
        EXPECT_EQ(d.told.words, std::vector<ModuleLine>{ModuleLine::CallEnded}) << "the counter lines told";
        EXPECT_EQ(d.told.notes.back().rfind("/* The received PPP frame went on", 0), 0u) << d.told.notes.back();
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
