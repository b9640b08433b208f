// The network's side of a PPP data call, played from the control: slirp's
// requests again (the peer renegotiating LCP, or IPCP alone), the end of IPCP,
// and the call dropped with a notice. The test is the host: it negotiates
// with slirp through the module as a PPP client does, and checks that the
// renegotiation is slirp's own, not a copy of frames.

#include "sim/PppTap.h"
#include "sim/RawPort.h"
#include "sim/SimModule.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

using namespace ulv::sim;
using namespace ulv::sim::test;
using namespace std::chrono_literals;

namespace {


// A literal's bytes, NULs included.
template<std::size_t N>
std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

const std::string kZeroAddress = Bytes("\x03\x06\x00\x00\x00\x00");
// The address a PPP client offers a peer that asks to be given one.
const std::string kPeerAddress = Bytes("\x03\x06\x0A\x40\x40\x40");
const std::string kSlirpGives = Bytes("\x03\x06\x0A\x00\x02\x0F"); // 10.0.2.15
// What a module activating its context Naks every IPCP request with: DNS
// 10.11.12.13 and 10.11.12.14, then the same as NBNS servers.
const std::string kPlaceholders = Bytes("\x81\x06\x0A\x0B\x0C\x0D\x83\x06\x0A\x0B\x0C\x0E"
                                        "\x82\x06\x0A\x0B\x0C\x0D\x84\x06\x0A\x0B\x0C\x0E");

// Every way to cut a stream in two, and byte by byte.
std::vector<std::vector<std::string>> Cuts(const std::string& stream)
{
    std::vector<std::vector<std::string>> cuts;
    for (std::size_t at = 0; at <= stream.size(); ++at)
        cuts.push_back({stream.substr(0, at), stream.substr(at)});
    std::vector<std::string> single;
    for (const char c : stream)
        single.emplace_back(1, c);
    cuts.push_back(single);
    return cuts;
}

// The host of the call: a PPP client on the module's terminal, as small as
// these checks allow.
class Host {
public:
    explicit Host(const std::string& path)
        : m_port(path)
    {
    }
    RawPort& Port() { return m_port; }

    void Send(const PppPacket& p) { ASSERT_TRUE(m_port.Write(FramePpp(p))); }
    // Our Configure-Request, with the next identifier of ours: that identifier.
    std::uint8_t Ask(std::uint16_t protocol, const std::string& options)
    {
        Send({protocol, 1, ++m_id, options});
        return m_id;
    }

    // The next packet from the peer that fits; the others stay for later
    // questions. Seen() has every packet read, in order.
    std::optional<PppPacket> Next(const std::function<bool(const PppPacket&)>& fits, std::chrono::seconds timeout = 10s)
    {
        const auto deadline = RawPort::Clock::now() + timeout;
        for (;;) {
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
                if (fits(*it)) {
                    PppPacket p = std::move(*it);
                    m_queue.erase(it);
                    return p;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RawPort::Clock::now());
            if (left <= 0ms)
                return std::nullopt;
            for (PppPacket& p : m_reader.Feed(m_port.ReadUntil(std::string(1, '\x7E'), left))) {
                m_seen.push_back(p);
                m_queue.push_back(std::move(p));
            }
        }
    }
    std::optional<PppPacket> Next(std::uint16_t protocol, std::uint8_t code, std::chrono::seconds timeout = 10s)
    {
        return Next([&](const PppPacket& p) { return p.protocol == protocol && p.code == code; }, timeout);
    }
    const std::vector<PppPacket>& Seen() const { return m_seen; }

    // One protocol negotiated to its end from here: our request (sent now
    // unless `asked`) acked by the peer and the peer's request acked by us.
    // LCP: every option of the peer acked. IPCP: we ask for an address, the
    // peer's compression is refused and its empty address given one.
    // Whether it ended so; the peer's requests are kept in Requests().
    bool Negotiate(std::uint16_t protocol, bool asked = false)
    {
        const bool ipcp = protocol == kPppIpcp;
        std::string own = ipcp ? kZeroAddress : std::string();
        if (!asked)
            Send({protocol, 1, ++m_id, own});
        bool ownAcked = false, peerAcked = false;
        while (!(ownAcked && peerAcked)) {
            const auto p = Next([&](const PppPacket& f) { return f.protocol == protocol; });
            if (!p)
                return false;
            if (p->code == 2 && p->id == m_id) {
                ownAcked = true;
                if (ipcp)
                    m_address = p->data;
            } else if (p->code == 3 && p->id == m_id) {
                own = p->data;
                Send({protocol, 1, ++m_id, own});
            } else if (p->code == 1) {
                m_requests.push_back(*p);
                if (ipcp && p->data.find(Bytes("\x02\x06")) != std::string::npos) {
                    Send({protocol, 4, p->id, p->data.substr(p->data.find(Bytes("\x02\x06")), 6)});
                } else if (ipcp && p->data == kZeroAddress) {
                    Send({protocol, 3, p->id, kPeerAddress});
                } else {
                    Send({protocol, 2, p->id, p->data});
                    peerAcked = true;
                }
            }
        }
        return true;
    }
    const std::vector<PppPacket>& Requests() const { return m_requests; }
    // Our address as the peer last acked it.
    const std::string& Address() const { return m_address; }

private:
    RawPort m_port;
    PppFrameReader m_reader;
    std::deque<PppPacket> m_queue;
    std::vector<PppPacket> m_seen;
    std::vector<PppPacket> m_requests;
    std::string m_address;
    std::uint8_t m_id = 0;
};

class PppPeerControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SlirpCall::InstalledProgram().empty())
            GTEST_SKIP() << "slirp is not installed (Debian package slirp): no PPP peer to play";
        const std::string home = ulv::test::TempHome().toStdString() + "/slirp-peer-control";
        std::filesystem::create_directories(home);
        m_sim.SetSlirp({home, {}, {}});
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
    }

    // A data call with LCP and IPCP (unless left to the test) up; the host's
    // terminal is in data mode.
    std::unique_ptr<Host> Call(bool verbose = true, bool ipcp = true)
    {
        auto host = std::make_unique<Host>(m_sim.SlavePath());
        const std::string ok = verbose ? "OK\r\n" : "0\r";
        EXPECT_TRUE(host->Port().Write(verbose ? "ATE0\r" : "ATE0V0\r"));
        EXPECT_NE(host->Port().ReadUntil(ok, 10s).find(ok), std::string::npos);
        EXPECT_TRUE(host->Port().Write("AT+CGDCONT=1,\"IP\",\"cmnet\"\r"));
        EXPECT_NE(host->Port().ReadUntil(ok, 10s).find(ok), std::string::npos);
        const std::string connect = verbose ? "\r\nCONNECT\r\n" : "1\r";
        EXPECT_TRUE(host->Port().Write("ATD*99#\r"));
        EXPECT_NE(host->Port().ReadUntil(connect, 10s).find(connect), std::string::npos);
        EXPECT_TRUE(host->Negotiate(kPppLcp)) << "LCP did not come up";
        if (!ipcp)
            return host;
        EXPECT_TRUE(host->Negotiate(kPppIpcp)) << "IPCP did not come up";
        EXPECT_EQ(host->Address(), kSlirpGives);
        return host;
    }

    SimModule m_sim{Family::Umts, {}};
};

} // namespace

TEST(PppTap, FramesReadBackWhereverTheStreamIsCut)
{
    const PppPacket lcp{kPppLcp, 1, 0x7E, Bytes("\x01\x04\x05\xDC\x05\x06\x7D\x11\x7E\x00")};
    const PppPacket ipcp{kPppIpcp, 5, 0x93, {}};
    std::string badFcs = FramePpp(ipcp);
    badFcs[badFcs.size() - 2] ^= 0x01;
    // Address and control left out, as a peer may once LCP agreed so.
    const std::string compressed = FramePpp(ipcp, false);
    const struct {
        const char* name;
        std::string stream;
        std::vector<PppPacket> packets;
    } cases[] = {
        {"two frames back to back", FramePpp(lcp) + FramePpp(ipcp), {lcp, ipcp}},
        {"noise between frames", "NO CARRIER" + FramePpp(lcp) + "\x7E\x7E" + FramePpp(ipcp), {lcp, ipcp}},
        {"a bad FCS is dropped, the next frame reads", badFcs + FramePpp(lcp), {lcp}},
        {"no address and control", compressed, {ipcp}},
        {"a frame longer than any MRU is dropped", "\x7E" + std::string(5000, 'a') + FramePpp(ipcp), {ipcp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& pieces : Cuts(c.stream)) {
            PppFrameReader reader;
            std::vector<PppPacket> got;
            for (const std::string& piece : pieces)
                for (PppPacket& p : reader.Feed(piece))
                    got.push_back(std::move(p));
            ASSERT_EQ(got.size(), c.packets.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].protocol, c.packets[i].protocol);
                EXPECT_EQ(got[i].code, c.packets[i].code);
                EXPECT_EQ(got[i].id, c.packets[i].id);
                EXPECT_EQ(got[i].data, c.packets[i].data);
            }
            EXPECT_TRUE(reader.BetweenFrames());
        }
    }
    // Inside a frame, escape byte included, the stream does not stand between frames.
    const std::string frame = FramePpp(lcp);
    for (const std::size_t end : {std::size_t(2), frame.find('\x7D') + 1, frame.size() - 1}) {
        PppFrameReader reader;
        reader.Feed(frame.substr(0, end));
        EXPECT_FALSE(reader.BetweenFrames()) << end;
    }
}

TEST(PppTap, OnlyTheAwaitedAnswerIsKeptBackAndTheRestPassesAsItCame)
{
    using Clock = PppAnswerFilter::Clock;
    const std::string ack = FramePpp({kPppLcp, 2, 0x85, Bytes("\x01\x04\x05\xDC")});
    const std::string termAck = FramePpp({kPppIpcp, 6, 0x90, {}});
    const std::string request = FramePpp({kPppLcp, 1, 0x85, {}});
    const std::string otherId = FramePpp({kPppLcp, 2, 0x05, Bytes("\x01\x04\x05\xDC")});
    const std::string ipcpAck = FramePpp({kPppIpcp, 2, 0x85, {}});
    const std::string datagram = "\x7E\x21\x45\x00\x00\x1C\x7D\x5E\x7E";
    // Address and control left out; an identifier that is escaped on the wire.
    const std::string compressedAck = FramePpp({kPppIpcp, 6, 0x11, {}}, false);
    const struct {
        const char* name;
        std::uint16_t protocol;
        std::uint8_t id;
        std::vector<std::uint8_t> codes;
        std::string stream;
        std::string passed;
    } cases[] = {
        {"the Ack between other frames", kPppLcp, 0x85, {2, 3, 4}, request + ack + datagram, request + "\x7E\x7E" + datagram},
        {"the Terminate-Ack", kPppIpcp, 0x90, {6}, termAck + request, "\x7E\x7E" + request},
        {"another identifier", kPppLcp, 0x85, {2, 3, 4}, otherId, otherId},
        {"another code", kPppLcp, 0x85, {2, 3, 4}, request, request},
        {"another protocol", kPppLcp, 0x85, {2, 3, 4}, ipcpAck, ipcpAck},
        {"kept back once only", kPppLcp, 0x85, {2, 3, 4}, ack + ack, "\x7E\x7E" + ack},
        {"no address and control", kPppIpcp, 0x11, {6}, compressedAck + datagram, "\x7E\x7E" + datagram},
        {"text, not frames", kPppLcp, 0x85, {2}, "+++ATH\r", "+++ATH\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& pieces : Cuts(c.stream)) {
            PppAnswerFilter filter;
            const auto now = Clock::now();
            filter.KeepBack(c.protocol, c.id, c.codes, now);
            std::string passed;
            for (const std::string& piece : pieces)
                passed += filter.Pass(piece, now);
            EXPECT_EQ(passed, c.stream.find('\x7E') == std::string::npos ? c.stream : c.passed);
        }
    }
}

TEST(PppTap, AnAnswerAfterItsWindowAndAFrameBegunBeforeTheWaitPass)
{
    using Clock = PppAnswerFilter::Clock;
    const std::string ack = FramePpp({kPppLcp, 2, 0x85, {}});
    const auto now = Clock::now();
    {
        PppAnswerFilter filter;
        filter.KeepBack(kPppLcp, 0x85, {2}, now);
        EXPECT_EQ(filter.Pass(ack, now + PppAnswerFilter::kAnswerWindow + 1s), ack);
    }
    {
        // Half the frame went on before the wait began: the rest must follow it.
        PppAnswerFilter filter;
        const std::size_t half = ack.size() / 2;
        std::string passed = filter.Pass(ack.substr(0, half), now);
        filter.KeepBack(kPppLcp, 0x85, {2}, now);
        passed += filter.Pass(ack.substr(half), now);
        EXPECT_EQ(passed, ack);
    }
}

// The requests the module answers itself are taken out of the host's
// stream, however it is cut, for the window after the first of them; the
// other frames, and a request after the window, pass as they came.
TEST(PppTap, TheRequestsTheModuleAnswersAreTakenOutForTheirWindow)
{
    using Clock = PppAnswerFilter::Clock;
    const std::string lcpRequest = FramePpp({kPppLcp, 1, 0x03, {}});
    const std::string ipcpAck = FramePpp({kPppIpcp, 2, 0x01, kPeerAddress});
    const std::string first = FramePpp({kPppIpcp, 1, 0x03, kZeroAddress});
    const std::string second = FramePpp({kPppIpcp, 1, 0x04, kZeroAddress});
    const std::string third = FramePpp({kPppIpcp, 1, 0x05, kZeroAddress});
    const std::string fourth = FramePpp({kPppIpcp, 1, 0x06, kZeroAddress});
    for (const auto& pieces : Cuts(lcpRequest + first + ipcpAck + second)) {
        PppAnswerFilter filter;
        filter.TakeRequests(kPppIpcp, 2s);
        const auto start = Clock::now();
        std::string passed;
        for (const std::string& piece : pieces)
            passed += filter.Pass(piece, start);
        ASSERT_EQ(passed, lcpRequest + "\x7E\x7E" + ipcpAck + "\x7E\x7E");
        ASSERT_EQ(filter.TakenRequests(), (std::vector<std::uint8_t>{0x03, 0x04}));
        // The window counts from the first request taken.
        ASSERT_EQ(filter.Pass(third, start + 2s - 1ms), "\x7E\x7E");
        ASSERT_EQ(filter.TakenRequests(), (std::vector<std::uint8_t>{0x05}));
        ASSERT_EQ(filter.Pass(fourth, start + 2s), fourth);
        ASSERT_TRUE(filter.TakenRequests().empty());
    }
}

// The control plays slirp's own last request again; the host answers it and
// asks again, and slirp, whose layer was up, renegotiates for real: a fresh
// request of its own, and the link comes up again with the same address.
TEST_F(PppPeerControl, ARenegotiationMakesSlirpNegotiateAnew)
{
    const struct {
        const char* control;
        std::uint16_t protocol;
    } cases[] = {{"pppreneg", kPppLcp}, {"pppipcp", kPppIpcp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        std::unique_ptr<Host> host = Call();
        ASSERT_FALSE(HasFailure());
        const auto last = std::find_if(host->Requests().rbegin(), host->Requests().rend(),
            [&](const PppPacket& p) { return p.protocol == c.protocol; });
        ASSERT_NE(last, host->Requests().rend());
        const PppPacket slirps = *last;
        EXPECT_EQ(m_sim.Control(c.control), "ok");
        const auto again = host->Next(c.protocol, 1);
        ASSERT_TRUE(again) << "no Configure-Request from the peer";
        EXPECT_EQ(again->data, slirps.data) << "not slirp's own options";
        EXPECT_NE(again->id, slirps.id);
        const std::size_t before = host->Requests().size();
        // RFC 1661 in the Opened state: down, our Ack, our own request.
        host->Send({c.protocol, 2, again->id, again->data});
        ASSERT_TRUE(host->Negotiate(c.protocol));
        ASSERT_GT(host->Requests().size(), before);
        const PppPacket& fresh = host->Requests()[before];
        EXPECT_NE(fresh.id, again->id) << "the copy again, not slirp";
        EXPECT_NE(fresh.id, slirps.id) << "slirp did not send a request of its own";
        if (c.protocol == kPppLcp) {
            // A new LCP brings IPCP down with it.
            ASSERT_TRUE(host->Negotiate(kPppIpcp));
        }
        EXPECT_EQ(host->Address(), kSlirpGives);
        EXPECT_EQ(m_sim.Control("pppdrop"), "ok");
        EXPECT_NE(host->Port().ReadUntil("NO CARRIER\r\n", 10s).find("NO CARRIER"), std::string::npos);
    }
}

// "ipcpwait": the module Naks the host's IPCP requests itself, each with the
// same placeholders, for the seconds after the first, as a module activating
// its context does; slirp hears none of them (no answer of its own comes),
// and a request after them negotiates with slirp as ever.
TEST_F(PppPeerControl, AnIpcpWaitNaksTheHostsRequestsWithPlaceholdersThenLetsThemThrough)
{
    EXPECT_EQ(m_sim.Control("ipcpwait 1"), "ok each data call's IPCP requests are Nak'd for 1 s after the first");
    std::unique_ptr<Host> host = Call(true, false);
    ASSERT_FALSE(HasFailure());
    const auto first = RawPort::Clock::now();
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t id = host->Ask(kPppIpcp, kZeroAddress);
        const auto answer = host->Next([&](const PppPacket& p) { return p.protocol == kPppIpcp && p.code != 1 && p.id == id; });
        ASSERT_TRUE(answer) << "request " << i << " went unanswered";
        EXPECT_EQ(answer->code, 3);
        EXPECT_EQ(answer->data, kPlaceholders);
    }
    EXPECT_FALSE(host->Next([](const PppPacket& p) { return p.protocol == kPppIpcp && p.code != 1; }, 2s))
        << "slirp answered a request the module took";
    ASSERT_TRUE(host->Negotiate(kPppIpcp));
    EXPECT_GE(RawPort::Clock::now() - first, 1s);
    EXPECT_EQ(host->Address(), kSlirpGives);
}

// A dial echo comes right after the host's first IPCP request, its CR and LF
// raw as under an ACCM of 0, once per call; the host's Echo-Reply goes no
// further, and IPCP goes on with slirp as before.
TEST_F(PppPeerControl, ADialEchoComesRawAfterTheHostsFirstIpcpRequest)
{
    EXPECT_EQ(m_sim.Control("dialecho 0D0A330D0A"), "ok each data call's dial gets the echo");
    std::unique_ptr<Host> host = Call(true, false);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(host->Next(kPppLcp, 9, 1s)) << "an echo before any IPCP request";
    ASSERT_TRUE(host->Negotiate(kPppIpcp));
    const auto echo = host->Next(kPppLcp, 9);
    ASSERT_TRUE(echo) << "no echo";
    EXPECT_EQ(echo->data, std::string(4, '\0') + "\r\n3\r\n");
    host->Send({kPppLcp, 10, echo->id, echo->data});
    EXPECT_EQ(host->Address(), kSlirpGives);
    EXPECT_FALSE(host->Next(kPppLcp, 9, 1s)) << "a second echo";
    EXPECT_EQ(m_sim.Control("dialecho off"), "ok no echo in the dial");
}

// The peer ends IPCP; the host's Terminate-Ack is the network's to hear, not
// slirp's (which would open IPCP again at once): slirp keeps still until the
// host asks for IPCP again.
TEST_F(PppPeerControl, TheEndOfIpcpIsAnsweredToTheNetworkAndIpcpOpensWhenTheHostAsks)
{
    std::unique_ptr<Host> host = Call();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(m_sim.Control("ipcpend"), "ok");
    const auto terminate = host->Next(kPppIpcp, 5);
    ASSERT_TRUE(terminate) << "no IPCP Terminate-Request";
    EXPECT_TRUE(terminate->data.empty());
    host->Send({kPppIpcp, 6, terminate->id, {}});
    // slirp answers in order: had the Terminate-Ack reached it, its IPCP
    // request would come before this Echo-Reply.
    const std::string magic("\x00\x00\x00\x00", 4);
    host->Send({kPppLcp, 9, 0x42, magic + "ping"});
    const std::size_t seen = host->Seen().size();
    ASSERT_TRUE(host->Next(kPppLcp, 10)) << "no Echo-Reply";
    for (std::size_t i = seen; i < host->Seen().size(); ++i) {
        const PppPacket& p = host->Seen()[i];
        if (p.protocol == kPppLcp && p.code == 10)
            break;
        EXPECT_NE(p.protocol, kPppIpcp) << "slirp heard the Terminate-Ack";
    }
    ASSERT_TRUE(host->Negotiate(kPppIpcp));
    EXPECT_EQ(host->Address(), kSlirpGives);
}

// The network drops the call: NO CARRIER in the module's current result format
// and the notice in one write; slirp is stopped and commands are answered.
TEST_F(PppPeerControl, ADropSaysNoCarrierAndTheNoticeInOneWrite)
{
    const struct {
        bool verbose;
        std::string write;
        std::string ok;
    } cases[] = {
        {true, "\r\nNO CARRIER\r\n\r\n+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1\r\n", "\r\nOK\r\n"},
        {false, "3\r\r\n+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1\r\n", "0\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verbose ? "ATV1" : "ATV0");
        std::unique_ptr<Host> host = Call(c.verbose);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(m_sim.Control("pppdrop"), "ok");
        EXPECT_NE(host->Port().ReadUntil("1\r\n", 10s).find(c.write), std::string::npos);
        bool oneWrite = false;
        for (const SimModule::LogEntry& e : m_sim.SentLog())
            oneWrite = oneWrite || e.bytes == c.write;
        EXPECT_TRUE(oneWrite);
        EXPECT_EQ(m_sim.Control("pppdrop"), "error no PPP data call is up");
        ASSERT_TRUE(host->Port().Write(c.verbose ? "ATV1\r" : "AT\r"));
        EXPECT_NE(host->Port().ReadUntil(c.ok, 10s).find(c.ok), std::string::npos);
    }
}

// The network drops the call as a module may write it: NO CARRIER in two
// writes 0.3 s apart, or after half a frame of the network's and the notice,
// with nothing more. slirp is stopped and commands are answered.
TEST_F(PppPeerControl, ASplitOrACutDropIsWrittenAsItsControlSays)
{
    const std::string notice = "\r\n+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1\r\n";
    const struct {
        const char* control;
        bool verbose;
        std::vector<std::string> writes; // the drop's writes; with cut, the end of its only one
        bool cut;                        // the write starts with a frame never finished
        std::string ok;
    } cases[] = {
        // (ATV0 stays for the calls after it.)
        {"pppsplit", true, {"\r\nNO CARRIER", "\r\n"}, false, "\r\nOK\r\n"},
        {"pppcut", true, {notice + "\r\nNO CARRIER\r\n"}, true, "\r\nOK\r\n"},
        {"pppsplit", false, {"\r\n3", "\r\n"}, false, "0\r"},
        {"pppcut", false, {notice + "\r\n3\r\n"}, true, "0\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.verbose ? " ATV1" : " ATV0"));
        std::unique_ptr<Host> host = Call(c.verbose);
        ASSERT_FALSE(HasFailure());
        const std::size_t before = m_sim.SentLog().size();
        EXPECT_EQ(m_sim.Control(c.control), "ok");
        const std::string end = c.verbose ? "NO CARRIER\r\n" : "\r\n3\r\n";
        EXPECT_NE(host->Port().ReadUntil(end, 10s).find(end), std::string::npos);
        const std::vector<SimModule::LogEntry> log = m_sim.SentLog();
        const auto first = std::find_if(log.begin() + std::ptrdiff_t(before), log.end(), [&](const SimModule::LogEntry& e) {
            return c.cut ? e.bytes.size() > c.writes[0].size() && e.bytes.ends_with(c.writes[0]) : e.bytes == c.writes[0];
        });
        ASSERT_NE(first, log.end()) << "the drop was not written as asked";
        if (c.cut) {
            const std::string frame = first->bytes.substr(0, first->bytes.size() - c.writes[0].size());
            EXPECT_EQ(frame.substr(0, 2), "\x7E\xFF");
            EXPECT_EQ(frame.find('\x7E', 1), std::string::npos) << "the frame was finished";
        } else {
            ASSERT_NE(first + 1, log.end());
            EXPECT_EQ((first + 1)->bytes, c.writes[1]);
            EXPECT_GE((first + 1)->time - first->time, 300ms);
        }
        EXPECT_EQ(m_sim.Control(c.control), "error no PPP data call is up");
        ASSERT_TRUE(host->Port().Write("AT\r"));
        EXPECT_NE(host->Port().ReadUntil(c.ok, 10s).find(c.ok), std::string::npos);
    }
}

namespace {

// What the host read of the peer's answers to a burst of LCP Echo-Requests.
struct EchoRead {
    std::string bytes;     // as read, up to the last reply's closing flag
    std::size_t reads = 0; // how many reads of the port they took
    std::size_t replies = 0;
};

EchoRead EchoBurst(RawPort& port, int count)
{
    std::string burst;
    for (int i = 0; i < count; ++i)
        burst += FramePpp({kPppLcp, 9, std::uint8_t(0x50 + i), Bytes("\x00\x00\x00\x00pace ") + char('a' + i)});
    port.ClearChunks();
    EXPECT_TRUE(port.Write(burst));
    EchoRead got;
    PppFrameReader reader;
    const auto deadline = RawPort::Clock::now() + 20s;
    while (got.replies < std::size_t(count)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RawPort::Clock::now());
        if (left <= 0ms)
            break;
        const std::string chunk = port.ReadUntil("\x7E", left);
        got.bytes += chunk;
        for (const PppPacket& p : reader.Feed(chunk))
            got.replies += p.protocol == kPppLcp && p.code == 10;
    }
    got.reads = port.Chunks().size();
    return got;
}

} // namespace

// At a pace the call's bytes reach the host one a write: the same bytes in the
// same order as unpaced, a reply in about as many reads as it has bytes. A
// burst bigger than the module holds waits on slirp's side, none of it lost.
TEST_F(PppPeerControl, APacedCallCarriesTheSameBytesOneAWrite)
{
    const struct {
        const char* pace;
        int requests;
        bool readByRead; // slow enough for each byte to end a read
    } cases[] = {{"pace 500", 1, true}, {"pace 9600", 16, false}};
    std::unique_ptr<Host> host = Call();
    ASSERT_FALSE(HasFailure());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pace);
        const EchoRead unpaced = EchoBurst(host->Port(), c.requests);
        ASSERT_EQ(unpaced.replies, std::size_t(c.requests));
        ASSERT_NE(m_sim.Control(c.pace).find("ok a byte every"), std::string::npos);
        const std::size_t before = m_sim.SentLog().size();
        const EchoRead paced = EchoBurst(host->Port(), c.requests);
        EXPECT_EQ(m_sim.Control("pace 0"), "ok no pacing");
        ASSERT_EQ(paced.replies, std::size_t(c.requests));
        EXPECT_EQ(paced.bytes, unpaced.bytes);
        const std::vector<SimModule::LogEntry> log = m_sim.SentLog();
        for (auto e = log.begin() + std::ptrdiff_t(before); e != log.end(); ++e)
            EXPECT_EQ(e->bytes.size(), 1u) << "a write of more than one byte";
        if (c.readByRead) {
            EXPECT_GE(paced.reads * 2, paced.bytes.size()) << "the bytes came together";
        }
    }
}

// A stall holds the paced line once, right after the bytes it names: the
// same bytes arrive, with one gap of at least the stall in the middle.
TEST_F(PppPeerControl, AStallHoldsThePacedLineOnceAfterItsBytes)
{
    std::unique_ptr<Host> host = Call();
    ASSERT_FALSE(HasFailure());
    const EchoRead unpaced = EchoBurst(host->Port(), 1);
    ASSERT_EQ(unpaced.replies, 1u);
    ASSERT_NE(m_sim.Control("pace 9600").find("ok a byte every"), std::string::npos);
    // "pace" in the echoed data: 70 61 63 65.
    ASSERT_EQ(m_sim.Control("stall 70616365 400"), "ok the line stalls 400 ms after those bytes");
    const std::size_t before = m_sim.SentLog().size();
    const EchoRead stalled = EchoBurst(host->Port(), 1);
    // Once only: the next reply runs through at the pace.
    const std::size_t second = m_sim.SentLog().size();
    const EchoRead after = EchoBurst(host->Port(), 1);
    EXPECT_EQ(m_sim.Control("pace 0"), "ok no pacing");
    ASSERT_EQ(stalled.replies, 1u);
    EXPECT_EQ(stalled.bytes, unpaced.bytes);
    EXPECT_EQ(after.bytes, unpaced.bytes);
    const std::vector<SimModule::LogEntry> log = m_sim.SentLog();
    const auto longestGap = [&](std::size_t from, std::size_t to) {
        SimModule::Clock::duration longest{};
        std::string written;
        std::string stalledAfter;
        for (std::size_t i = from + 1; i < to; ++i) {
            written += log[i - 1].bytes;
            if (log[i].time - log[i - 1].time > longest) {
                longest = log[i].time - log[i - 1].time;
                stalledAfter = written;
            }
        }
        return std::make_pair(longest, stalledAfter);
    };
    const auto [gap, upTo] = longestGap(before, second);
    EXPECT_GE(gap, 400ms);
    EXPECT_TRUE(upTo.ends_with("pace")) << upTo;
    EXPECT_LT(longestGap(second, log.size()).first, 400ms);
}

// A drop at a pace writes exactly the bytes it writes unpaced, one a write,
// after the rest of an answer of slirp's still being paced and with nothing
// after them; the reply to the next command is not paced.
TEST_F(PppPeerControl, APacedDropWritesItsBytesOneAWriteAndNothingMore)
{
    const struct {
        const char* control;
        std::string last; // how its bytes end
    } cases[] = {{"pppdrop", ",1\r\n"}, {"pppsplit", "NO CARRIER\r\n"}, {"pppcut", "NO CARRIER\r\n"}};
    for (const auto& [control, last] : cases) {
        SCOPED_TRACE(control);
        std::string unpaced; // the drop's bytes and the OK
        for (const char* pace : {"pace 0", "pace 2400"}) {
            std::unique_ptr<Host> host = Call();
            ASSERT_FALSE(HasFailure());
            ASSERT_EQ(m_sim.Control(pace).substr(0, 2), "ok");
            const std::size_t before = m_sim.SentLog().size();
            host->Send({kPppLcp, 9, 0x77, Bytes("\x00\x00\x00\x00" "before the drop")});
            std::string read = host->Port().ReadUntil("\x7E", 10s);
            ASSERT_NE(read.find('\x7E'), std::string::npos) << "no answer began";
            EXPECT_EQ(m_sim.Control(control), "ok");
            read += host->Port().ReadUntil(last, 10s);
            ASSERT_TRUE(read.ends_with(last)) << read;
            ASSERT_TRUE(host->Port().Write("AT\r"));
            read += host->Port().ReadUntil("\r\nOK\r\n", 10s);
            ASSERT_TRUE(read.ends_with(last + "\r\nOK\r\n")) << "more after the drop";
            // slirp's answer whole (its magic number is its own each call), then the drop.
            const std::size_t close = read.find('\x7E', 1);
            ASSERT_NE(close, std::string::npos);
            PppFrameReader reader;
            const std::vector<PppPacket> answer = reader.Feed(read.substr(0, close + 1));
            ASSERT_EQ(answer.size(), 1u) << read;
            EXPECT_EQ(answer[0].code, 10);
            EXPECT_EQ(answer[0].id, 0x77);
            EXPECT_TRUE(answer[0].data.ends_with("before the drop"));
            const std::string drop = read.substr(close + 1);
            if (unpaced.empty()) {
                unpaced = drop;
                continue;
            }
            EXPECT_EQ(drop, unpaced);
            const std::vector<SimModule::LogEntry> log = m_sim.SentLog();
            ASSERT_GT(log.size(), before);
            EXPECT_EQ(log.back().bytes, "\r\nOK\r\n");
            for (auto e = log.begin() + std::ptrdiff_t(before); e + 1 != log.end(); ++e)
                EXPECT_EQ(e->bytes.size(), 1u) << "a write of more than one byte";
        }
        EXPECT_EQ(m_sim.Control("pace 0"), "ok no pacing");
    }
}

// An unplug takes what waits for the pace with it: the line drops at once,
// not after the words of a drop being written and their second piece.
TEST_F(PppPeerControl, AnUnplugDropsTheBytesWaitingForThePace)
{
    std::unique_ptr<Host> host = Call();
    ASSERT_FALSE(HasFailure());
    // A byte every 200 ms: "\r\nNO CARRIER" would take seconds to write.
    ASSERT_EQ(m_sim.Control("pace 50"), "ok a byte every 200 ms");
    EXPECT_EQ(m_sim.Control("pppsplit"), "ok");
    std::string read = host->Port().ReadUntil("\r", 10s);
    ASSERT_NE(read.find('\r'), std::string::npos) << "the drop's words did not begin";
    EXPECT_EQ(m_sim.Control("unplug"), "ok");
    host->Port().ReadUntil("not before the hang-up", 10s);
    EXPECT_TRUE(host->Port().HungUp());
    ASSERT_TRUE(m_sim.WaitForHangUp(10s));
    EXPECT_EQ(m_sim.Sent().find("NO CARRIER"), std::string::npos) << "written whole before the line went";
}
