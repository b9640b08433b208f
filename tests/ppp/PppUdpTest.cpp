// UDP datagrams in PPP frames: the checksums, the frame, the refusals and the
// receiver that cuts frames out of the byte stream.
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppUdp.h"
#include "core/ppp/ChapResponse.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

using namespace ulv;

namespace {

PppUdpRequest Request(std::string payload)
{
    return {{10, 64, 64, 2}, {10, 64, 64, 1}, "4321", "6004", std::move(payload)};
}

LcpOptionState ZeroAccm()
{
    LcpOptionState lcp;
    lcp.accmSeen = 1;
    return lcp;
}

TEST(PppUdp, OneCharacterDatagramCarriesOnlyThatCharacter)
{
    const PppUdpFrame f = BuildPppUdpFrame(Request("A"), ZeroAccm());
    ASSERT_EQ(f.error, "");
    // Total length 29 (0x1D), IP checksum A6 48, UDP length 9, UDP checksum 02 04 (over a pad byte the
    // datagram does not carry), payload 41 alone, FCS 8F A5.
    EXPECT_EQ(f.frameText,
        "7E FF 03 00 21 45 00 00 1D 00 05 00 00 80 11 A6 48 0A 40 40 02 0A 40 40 01  10 E1 17 74 00 09 02 04 41  "
        "A5 8F 7E");
}

TEST(PppUdp, RefusalsAndTheLengthLimit)
{
    struct Case {
        const char* name;
        PppUdpRequest request;
        const char* error;
    } cases[] = {
        {"empty", Request(""), kPppUdpNoData},
        {"1400 bytes", Request(std::string(1400, 'x')), ""},
        {"1399 bytes", Request(std::string(1399, 'x')), ""},
        {"1401 bytes", Request(std::string(1401, 'x')), kPppUdpTooLong},
        {"no source port", {{}, {}, "", "1", "x"}, kPppUdpNoSourcePort},
        {"no destination port", {{}, {}, "1", "", "x"}, kPppUdpNoDestPort},
        {"port beyond 65535", {{}, {}, "65536", "1", "x"}, kPppUdpBadPort},
        {"port 65535", {{}, {}, "65535", "0", "x"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PppUdpFrame f = BuildPppUdpFrame(c.request, ZeroAccm());
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.wire.empty(), *c.error != 0);
    }
}

// The peer drops a frame longer than the MRU it named: such a datagram is
// refused with the limit named, one that just fits goes. The IPv4 and UDP
// headers count (28 bytes), the PPP header and FCS do not (RFC 1661, 6.1).
TEST(PppUdp, ADatagramOverThePeersMruIsRefusedNamingTheLimit)
{
    const struct {
        const char* name;
        int mru;
        std::size_t payload;
        const char* error;
    } cases[] = {
        {"fits a small MRU exactly", 100, 72, ""},
        {"a byte over a small MRU", 100, 73, "The datagram is 101 bytes, more than the peer's MRU of 100 bytes: nothing was sent!"},
        {"the largest payload, the default MRU", 1500, 1400, ""},
        {"MRU 296", 296, 1000, "The datagram is 1028 bytes, more than the peer's MRU of 296 bytes: nothing was sent!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LcpOptionState lcp = ZeroAccm();
        lcp.mru = c.mru;
        const PppUdpFrame f = BuildPppUdpFrame(Request(std::string(c.payload, 'm')), lcp);
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.wire.empty(), *c.error != 0);
    }
}

TEST(PppUdp, UdpChecksumOfAnOddPayloadEqualsThatOfTheZeroPaddedOne)
{
    std::vector<std::uint8_t> data = {10, 64, 64, 2, 10, 64, 64, 1, 0, 17, 0, 11, 0x10, 0xE1, 0x17, 0x74, 0, 11, 0, 0, 'A', 'B', 'C'};
    const std::uint16_t odd = UdpChecksum(data.data(), data.size());
    data.push_back(0);
    EXPECT_EQ(odd, UdpChecksum(data.data(), data.size()));
}

// Received frames: wire bytes of the datagram sent from the other side.
std::vector<std::uint8_t> WireFor(const std::string& payload)
{
    PppUdpRequest r = Request(payload);
    std::swap(r.source, r.dest);
    return BuildPppUdpFrame(r, ZeroAccm()).wire;
}

TEST(PppRawReceiver, DeliversWholeFramesAcrossChunksAndSharedFlags)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    std::vector<std::string> got;
    PppRawReceiver rx([&](const std::vector<std::uint8_t>& p) { got.emplace_back(p.begin(), p.end()); });
    const auto one = WireFor("hello!");
    const auto two = WireFor("ABCD");
    // Cut inside the first frame: nothing yet.
    rx.Feed(one.data(), 10);
    EXPECT_TRUE(got.empty());
    rx.Feed(one.data() + 10, one.size() - 10);
    // Two frames sharing one flag, the second closed only in the next chunk.
    std::vector<std::uint8_t> shared(two.begin(), two.end() - 1);
    shared.insert(shared.end(), two.begin(), two.end() - 1);
    rx.Feed(shared.data(), shared.size());
    const std::uint8_t flag = 0x7E;
    rx.Feed(&flag, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"hello!", "ABCD", "ABCD"}));
}

// A module hands on what the network sent in one transfer: however the
// stream is cut, every frame in it is delivered, after noise too.
TEST(PppRawReceiver, EveryFrameOfABurstIsDeliveredWhateverTheChunks)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    std::vector<std::uint8_t> stream(70000, 0x41);
    std::vector<std::string> sent;
    for (int i = 0; i < 1000; ++i) {
        sent.push_back("datagram " + std::to_string(i));
        const auto w = WireFor(sent.back());
        stream.insert(stream.end(), w.begin(), w.end());
    }
    for (const std::size_t chunk : {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(chunk);
        std::vector<std::string> got;
        PppRawReceiver rx([&](const std::vector<std::uint8_t>& p) { got.emplace_back(p.begin(), p.end()); });
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            rx.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
        EXPECT_EQ(got, sent);
        EXPECT_LE(rx.Held(), PppRawReceiver::kFrameLimit);
    }
}

// The link comes up after the peer's last negotiation frame; its next frame
// shares that frame's closing flag, which reached the receiver before the reset.
TEST(PppRawReceiver, AfterAResetAFrameWithoutItsOwnOpeningFlagIsDelivered)
{
    std::vector<std::string> got;
    PppRawReceiver rx([&](const std::vector<std::uint8_t>& p) { got.emplace_back(p.begin(), p.end()); });
    const auto wire = WireFor("after the reset!");
    const std::uint8_t halfFrame[] = {0x7E, 0xFF, 0x03, 0x00};
    rx.Feed(halfFrame, sizeof halfFrame);
    rx.Reset();
    // Without the opening flag, as a peer sends a frame right after another.
    rx.Feed(wire.data() + 1, wire.size() - 1);
    EXPECT_EQ(got, std::vector<std::string>{"after the reset!"});
}

TEST(PppRawReceiver, RefusesWhatDoesNotFit)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    int delivered = 0;
    PppRawReceiver rx([&](const std::vector<std::uint8_t>&) { ++delivered; });
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"LCP frame", [] {
             std::vector<std::uint8_t> b;
             HexTextToBytes(BuildPppFrame("C021", "09", "01", "00000000"), b);
             return b;
         }()},
        {"UDP length below 8", [] {
             auto w = WireFor("AB");
             w[29] = 0x00;
             w[30] = 0x07;
             return w;
         }()},
        {"UDP length beyond the frame", [] {
             auto w = WireFor("AB");
             w[29] = 0x04;
             return w;
         }()},
        {"frame over 2048 bytes", [] {
             std::vector<std::uint8_t> b(3000, 0x41);
             b.front() = b.back() = 0x7E;
             return b;
         }()},
        {"chunk over 16000 bytes", std::vector<std::uint8_t>(16001, 0x7E)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rx.Reset();
        rx.Feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(delivered, 0);
        EXPECT_LE(rx.Held(), PppRawReceiver::kFrameLimit);
    }
    // Still working afterwards.
    const auto good = WireFor("ok");
    rx.Feed(good.data(), good.size());
    EXPECT_EQ(delivered, 1);
}

// Once the link is up the receiver still answers what the link does not run:
// the peer would otherwise repeat it as long as the link lasts.
TEST(PppRawReceiver, AnswersUnknownProtocolsAndCodesOfWholeFramesOnly)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    auto wire = [](std::string_view protocol, std::string_view code, std::string_view data) {
        std::vector<std::uint8_t> b;
        HexTextToBytes(EscapePppBytes(BuildPppFrame(protocol, code, "07", data), 1, AccmFlags{}), b);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string answer; // protocol, code and data of the reply; empty for none
    } cases[] = {
        {"CCP request", wire("80FD", "01", "120601000000"), "C021 08 80FD0107000A120601000000"},
        {"IPv6CP request", wire("8057", "01", "010A0000000000000001"), "C021 08 80570107000E010A0000000000000001"},
        {"unknown LCP code", wire("C021", "0C", "00000000"), "C021 07 0C07000800000000"},
        {"unknown IPCP code", wire("8021", "08", ""), "8021 07 08070004"},
        {"LCP echo", wire("C021", "09", "00000000"), "C021 0A 00000000"},
        {"LCP Protocol-Reject", wire("C021", "08", "80FD01010004"), ""},
        {"UDP datagram", WireFor("no answer"), ""},
        {"CCP with a broken FCS", [&] {
             auto b = wire("80FD", "01", "120601000000");
             b[b.size() - 2] ^= 0x01;
             return b;
         }(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> answers;
        PppRawReceiver rx([](const std::vector<std::uint8_t>&) {});
        rx.SetAnswer([&](const PppRejectFrame& r) { answers.push_back(r.protocol + " " + r.code + " " + r.data); });
        rx.Feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(answers, c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer});
    }
}

// An LCP frame around `info` (code, identifier, length, data) as it comes on
// the wire, whatever its length field says.
std::vector<std::uint8_t> RawLcpFrame(const std::string& info)
{
    std::vector<std::uint8_t> frame = {0xFF, 0x03, 0xC0, 0x21};
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(HexTextToBytes(info, bytes));
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    const std::uint16_t fcs = Fcs16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(fcs & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(fcs >> 8));
    std::vector<std::uint8_t> wire = {0x7E};
    for (std::uint8_t b : frame) {
        if (b == 0x7E || b == 0x7D || b < 0x20) {
            wire.push_back(0x7D);
            b ^= 0x20;
        }
        wire.push_back(b);
    }
    wire.push_back(0x7E);
    return wire;
}

// The peer's echoes keep the link alive: a peer that hears no Echo-Reply
// takes the link for dead. The reply has the request's identifier and data,
// and our magic number in place of the peer's.
TEST(PppRawReceiver, AnswersAnEchoRequestWithItsEchoReplyAndDropsWhatIsCut)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    struct Case {
        const char* name;
        std::string info;
        std::string reply; // the whole reply frame, FCS and flags included; empty for none
    } cases[] = {
        {"with data", "0907000C11223344AABBCCDD", "7EFF03C0210A07000C1A2B3C4DAABBCCDD21C07E"},
        {"padded past its length", "0907000C11223344AABBCCDD0000", "7EFF03C0210A07000C1A2B3C4DAABBCCDD21C07E"},
        {"magic number only", "0907000811223344", "7EFF03C0210A0700081A2B3C4D02907E"},
        {"cut inside the magic number", "090700081122", ""},
        {"header only", "09070004", ""},
        {"length below the magic number", "0907000611223344", ""},
        {"length past what came", "0907001011223344", ""},
        {"Discard-Request", "0B07000C11223344AABBCCDD", ""},
        {"Echo-Reply", "0A07000C11223344AABBCCDD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> replies;
        PppRawReceiver rx([](const std::vector<std::uint8_t>&) {});
        rx.SetOwnMagic(0x1A2B3C4D);
        rx.SetAnswer([&](const PppRejectFrame& r) {
            std::string frame = BuildPppFrame(r.protocol, r.code, r.identifier, r.data);
            std::transform(frame.begin(), frame.end(), frame.begin(), [](unsigned char ch) { return std::toupper(ch); });
            replies.push_back(frame);
        });
        const std::vector<std::uint8_t> bytes = RawLcpFrame(c.info);
        rx.Feed(bytes.data(), bytes.size());
        EXPECT_EQ(replies, c.reply.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reply});
        // While the link is being terminated nothing is answered.
        replies.clear();
        rx.SetAnswering(false);
        rx.Feed(bytes.data(), bytes.size());
        EXPECT_TRUE(replies.empty());
    }
}

// The module's NO CARRIER after the last frame ends the link, whatever other
// lines stand around it; at the end of an open frame only once the line then
// stays quiet, told as read inside a frame. The same words in a frame that
// goes on (to a good FCS or a bad one) are data.
TEST(PppRawReceiver, NoCarrierBetweenFramesEndsTheLinkButNotInsideADatagram)
{
    const auto wire = [](const std::string& payload) {
        const PppUdpFrame f = BuildPppUdpFrame(Request(payload), LcpOptionState{});
        return std::string(f.wire.begin(), f.wire.end());
    };
    // From a peer that escapes no control byte: CR and LF stand raw in the frame.
    const auto rawWire = [](const std::string& payload) {
        const PppUdpFrame f = BuildPppUdpFrame(Request(payload), ZeroAccm());
        return std::string(f.wire.begin(), f.wire.end());
    };
    const std::string notice = "\r\n+CGEV: NW DEACT \"IP\",\"10.1.2.3\",1\r\n";
    // A datagram the call's end cut short: flag, address, control, protocol, the IPv4 header's start.
    const std::string open("\x7E\xFF\x03\x00\x21\x45\x00\x01\x00", 9);
    using Cause = PppRawReceiver::EndCause;
    const struct {
        const char* name;
        std::string stream;
        std::optional<Cause> ended; // once the line stayed quiet after the stream
        int delivered;
    } cases[] = {
        {"numeric after a frame", wire("x") + "3\r", Cause::NoCarrier, 1},
        {"verbose after a frame", wire("x") + "\r\nNO CARRIER\r\n", Cause::NoCarrier, 1},
        {"numeric as a datagram's payload", wire("3\r") + wire("\r\nNO CARRIER\r\n"), {}, 2},
        {"a 3 not yet ended by CR", wire("x") + "3", {}, 1},
        {"other text", wire("x") + "\r\nRING\r\n", {}, 1},
        {"numeric, then a notice in the same read", wire("x") + "3\r" + notice, Cause::NoCarrier, 1},
        {"a notice, then NO CARRIER in words", wire("x") + notice + "\r\nNO CARRIER\r\n", Cause::NoCarrier, 1},
        {"inside an open frame, then a notice", wire("x") + open + "3\r" + notice, Cause::NoCarrierInFrame, 1},
        {"inside a frame that fails its FCS", wire("x") + open + "\r\nNO CARRIER\r\n\x7E", {}, 1},
        {"raw in a datagram that closes good", rawWire("\r\nNO CARRIER\r\n") + rawWire("3\r"), {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t step : {std::size_t{1}, c.stream.size()}) {
            int delivered = 0;
            std::vector<Cause> ended;
            PppRawReceiver rx([&](const std::vector<std::uint8_t>&) { ++delivered; });
            rx.SetEnded([&](Cause cause) { ended.push_back(cause); });
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.stream.data());
            for (std::size_t at = 0; at < c.stream.size(); at += step)
                rx.Feed(bytes + at, std::min(step, c.stream.size() - at));
            // Nothing more comes.
            rx.QuietElapsed();
            EXPECT_EQ(ended, c.ended ? std::vector<Cause>{*c.ended} : std::vector<Cause>{});
            EXPECT_EQ(delivered, c.delivered);
        }
    }
}

// The up link is RFC 1661's Opened state: a Configure-Request of LCP or IPCP
// hands the link to a renegotiation (the bytes after it are the
// renegotiation's, the receiver reads nothing more); a Terminate-Request of
// either is acked and ends the link; a CHAP challenge is answered as in the
// dial, and a Failure after our answer ends the link.
TEST(PppRawReceiver, TheOpenedStateAnswersAsTheDialDoes)
{
    PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    auto wire = [](std::string_view protocol, std::string_view code, std::string_view id, std::string_view data) {
        std::vector<std::uint8_t> b;
        HexTextToBytes(EscapePppBytes(BuildPppFrame(protocol, code, id, data), 1, AccmFlags{}), b);
        return b;
    };
    const auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string challenge = "04" "0A0B0C0D";
    const std::string response = "C223 02 11 10" + ChapMd5Response("11", "0A0B0C0D", PppStringToHex("pw"))
        + PppStringToHex("me");
    const auto echo = wire("C021", "09", "12", "00000000");
    using Cause = PppRawReceiver::EndCause;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> answers; // protocol, code, identifier and data of each
        std::optional<Cause> ended;
        std::string handedOver; // the request a renegotiation starts from; empty: none
        std::size_t taken;      // of the bytes; 0: all
        std::string refusal = {}; // what Refusal() says once ended by a reject
    } cases[] = {
        {"LCP Configure-Request, an echo behind it", join(wire("C021", "01", "07", "020600000000"), echo), {}, {},
            "C021 01 07 020600000000", wire("C021", "01", "07", "020600000000").size()},
        {"IPCP Configure-Request", join(wire("8021", "01", "08", "03060A404040"), echo), {}, {}, "8021 01 08 03060A404040",
            wire("8021", "01", "08", "03060A404040").size()},
        {"IPCP Terminate-Request", wire("8021", "05", "09", "AB"), {"8021 06 09 AB"}, Cause::IpcpTerminate, "", 0},
        {"LCP Terminate-Request", wire("C021", "05", "0A", ""), {"C021 06 0A "}, Cause::PeerTerminate, "", 0},
        {"CHAP Challenge, then Success", join(wire("C223", "01", "11", challenge), wire("C223", "03", "11", "")),
            {response}, {}, "", 0},
        {"CHAP Challenge, then Failure", join(wire("C223", "01", "11", challenge), wire("C223", "04", "11", "")),
            {response}, Cause::AuthFailed, "", 0},
        {"CHAP Failure without a Challenge", wire("C223", "04", "11", ""), {}, {}, "", 0},
        // RFC 1661's RXJ-: no network protocol is left, or the layer can
        // neither renegotiate nor end; RXJ+ changes nothing.
        {"Protocol-Reject of IPCP", wire("C021", "08", "13", "8021" "0101000A03060A000002"), {}, Cause::PeerRefused, "",
            0, "the peer rejected the protocol IPCP (8021) with a Protocol-Reject"},
        {"Code-Reject of an IPCP Configure-Request", wire("8021", "07", "14", "0101000A03060A000002"), {},
            Cause::PeerRefused, "", 0, "the peer rejected the IPCP Configure-Request (code 01) with a Code-Reject"},
        {"Code-Reject of an LCP Terminate-Ack", wire("C021", "07", "15", "06420004"), {}, Cause::PeerRefused, "", 0,
            "the peer rejected the LCP Terminate-Ack (code 06) with a Code-Reject"},
        {"Protocol-Reject of CCP", wire("C021", "08", "16", "80FD0101000412"), {}, {}, "", 0},
        {"Code-Reject of an Echo-Reply", wire("C021", "07", "17", "0A120008" "00000000"), {}, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> answers;
        std::vector<Cause> ended;
        std::vector<std::string> handedOver;
        PppRawReceiver rx([](const std::vector<std::uint8_t>&) {});
        rx.SetCredentials("me", "pw");
        rx.SetAnswer([&](const PppRejectFrame& r) {
            answers.push_back(r.protocol + " " + r.code + " " + r.identifier + " " + r.data);
        });
        rx.SetEnded([&](Cause cause) { ended.push_back(cause); });
        rx.SetRenegotiate([&](const PppFrameFields& f) {
            handedOver.push_back(f.protocol + " " + f.code + " " + f.identifier + " " + f.data);
        });
        EXPECT_EQ(rx.Feed(c.bytes.data(), c.bytes.size()), c.taken ? c.taken : c.bytes.size());
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(ended, c.ended ? std::vector<Cause>{*c.ended} : std::vector<Cause>{});
        EXPECT_EQ(rx.Refusal(), c.refusal);
        EXPECT_EQ(handedOver, c.handedOver.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handedOver});
        if (!c.handedOver.empty()) {
            // Passive until the link is up again.
            EXPECT_EQ(rx.Feed(echo.data(), echo.size()), 0u);
            rx.Reset();
            EXPECT_EQ(rx.Feed(echo.data(), echo.size()), echo.size());
            EXPECT_EQ(answers, std::vector<std::string>{"C021 0A 12 00000000"});
        }
    }
}

// While the link ends (answering off) only a Terminate-Request is acked, as
// RFC 1661 acks it in every state past Starting: the peer sends it again
// when our first Ack was lost. Never once the module said NO CARRIER (the
// Ack would reach it as a command line) nor once the escape begins.
TEST(PppRawReceiver, WhileEndingOnlyATerminateRequestIsAcked)
{
    auto wire = [](std::string_view protocol, std::string_view code, std::string_view id, std::string_view data) {
        std::vector<std::uint8_t> b;
        HexTextToBytes(EscapePppBytes(BuildPppFrame(protocol, code, id, data), 1, AccmFlags{}), b);
        return std::string(b.begin(), b.end());
    };
    const std::string terminate = wire("C021", "05", "42", "");
    const std::string ipcpTerminate = wire("8021", "05", "43", "");
    const std::string echo = wire("C021", "09", "12", "00000000");
    const struct {
        const char* name;
        bool answeringTerminate;
        std::string stream;
        std::vector<std::string> answers;
    } cases[] = {
        {"the peer's Terminate-Request again", true, terminate + echo + terminate, {"C021 06 42", "C021 06 42"}},
        {"IPCP's too", true, ipcpTerminate, {"8021 06 43"}},
        {"after the module's NO CARRIER", true, "\r\nNO CARRIER\r\n" + terminate, {}},
        {"once the escape begins", false, terminate, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> answers;
        PppRawReceiver rx([](const std::vector<std::uint8_t>&) {});
        rx.SetAnswer([&](const PppRejectFrame& r) { answers.push_back(r.protocol + " " + r.code + " " + r.identifier); });
        rx.SetAnswering(false);
        rx.SetAnsweringTerminate(c.answeringTerminate);
        rx.Feed(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size());
        EXPECT_EQ(answers, c.answers);
        // A new link starts without it.
        rx.Reset();
        answers.clear();
        rx.Feed(reinterpret_cast<const std::uint8_t*>(terminate.data()), terminate.size());
        EXPECT_TRUE(answers.empty());
    }
}

} // namespace
