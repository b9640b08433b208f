// The one decision for every received packet: RFC 1661's state-event table
// for LCP and IPCP in the states the client passes through, and the
// authentication's answers.
#include "core/ppp/PppPacketDecision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace ulv;

namespace {

using S = PppLayerState;
using E = PppEvent;
using C = PppConsequence;
using Why = PppEndCause;

// "C021 01 07 020600000000": protocol, code, identifier, data (whose
// options may stand apart).
PppFrameFields Packet(const std::string& text)
{
    std::istringstream in(text);
    PppFrameFields f;
    in >> f.protocol >> f.code >> f.identifier;
    for (std::string option; in >> option;)
        f.data += option;
    return f;
}

// The same form for an answer; "" for none.
std::string Text(const std::optional<PppRejectFrame>& frame)
{
    if (!frame)
        return "";
    std::string text = frame->protocol + " " + frame->code + " " + frame->identifier;
    if (!frame->data.empty())
        text += " " + frame->data;
    return text;
}

std::string Answers(const PppDecision& d)
{
    std::string text;
    for (const PppRejectFrame& f : d.answers)
        text += (text.empty() ? "" : " | ") + Text(f);
    return text;
}

// Our outstanding requests: LCP's "01" asking for an all-zero ACCM, IPCP's
// "04" for an address and two DNS servers.
PppNegotiation Negotiation(S lcp, S ipcp)
{
    PppNegotiation n;
    n.settings = {kPppAuthAuto, "user", "pass"};
    n.lcp.state = lcp;
    n.ipcp.state = ipcp;
    n.lcpOptions.ownMagic = 0x01020304;
    n.lcp.requestId = 1;
    n.lcp.requestOptions = "020600000000";
    n.lcp.requestOpen = lcp == S::ReqSent || lcp == S::AckSent;
    n.ipcp.requestId = 4;
    n.ipcp.requestOptions = "030600000000810600000000830600000000";
    n.ipcp.requestOpen = ipcp == S::ReqSent || ipcp == S::AckSent;
    // The peer's request acked last: "06" for LCP, "02" for IPCP.
    n.lcp.peerAcked = "06020600000000";
    n.ipcp.peerAcked = "0203060A404001";
    n.ipcpAddresses.ownAddress.present = n.ipcpAddresses.ownDns1.present = n.ipcpAddresses.ownDns2.present = 1;
    return n;
}

TEST(PppPacketDecision, EveryEventGetsRfc1661sAnswerInEveryState)
{
    struct Row {
        const char* what;
        S lcp, ipcp; // the states before the packet
        const char* packet;
        E event;
        const char* answer;  // what goes back at once ("" nothing), answers joined by " | "
        const char* request; // our Configure-Request going again
        S next;              // the packet's layer after it
        C consequence;
        Why cause;
    };
    const Row rows[] = {
        // LCP, Req-Sent: our request "01" out, the peer's not yet acked.
        {"RCR+ acked", S::ReqSent, S::Starting, "C021 01 07 020600000000", E::RcrGood, "C021 02 07 020600000000", "",
            S::AckSent, C::Stay, Why::None},
        {"RCR- MS-CHAP nak'd with PAP", S::ReqSent, S::Starting, "C021 01 07 0305C22380", E::RcrBad,
            "C021 03 07 0304C023", "", S::ReqSent, C::Stay, Why::None},
        {"RCR- compression rejected", S::ReqSent, S::Starting, "C021 01 07 07020802", E::RcrBad,
            "C021 04 07 07020802", "", S::ReqSent, C::Stay, Why::None},
        {"RCA", S::ReqSent, S::Starting, "C021 02 01 020600000000", E::Rca, "", "", S::AckRcvd, C::Stay, Why::None},
        {"RCA of another request dropped", S::ReqSent, S::Starting, "C021 02 09 020600000000", E::StaleAnswer, "",
            "", S::ReqSent, C::Stay, Why::None},
        {"RCN: the request again with its values", S::ReqSent, S::Starting, "C021 03 01 0206FFFFFFFF", E::Rcn, "",
            "C021 01 02 0206FFFFFFFF", S::ReqSent, C::Stay, Why::None},
        {"RCN of another request dropped", S::ReqSent, S::Starting, "C021 03 05 0206FFFFFFFF", E::StaleAnswer, "",
            "", S::ReqSent, C::Stay, Why::None},
        {"Configure-Reject: the request again without the option", S::ReqSent, S::Starting,
            "C021 04 01 020600000000", E::Rcn, "", "C021 01 02", S::ReqSent, C::Stay, Why::None},
        {"RTR", S::ReqSent, S::Starting, "C021 05 07 4142", E::Rtr, "C021 06 07 4142", "", S::ReqSent, C::EndLink,
            Why::LcpTerminate},
        {"RTA", S::ReqSent, S::Starting, "C021 06 07", E::Rta, "", "", S::ReqSent, C::Stay, Why::None},
        {"RUC: Code-Reject, escaped", S::ReqSent, S::Starting, "C021 0C 07 AA", E::Ruc, "C021 07 60 0C070005AA", "",
            S::ReqSent, C::Stay, Why::None},
        {"RXJ+ of the Echo-Request", S::ReqSent, S::Starting, "C021 07 08 0901000800000000", E::RxjGood, "", "",
            S::ReqSent, C::Stay, Why::None},
        {"RXJ- of the Configure-Request", S::ReqSent, S::Starting, "C021 07 08 010100080206", E::RxjBad, "", "",
            S::Stopped, C::EndLink, Why::CodeRejected},
        {"RXR before LCP opens: no Echo-Reply", S::ReqSent, S::Starting, "C021 09 07 00000000", E::Rxr, "", "",
            S::ReqSent, C::Stay, Why::None},
        {"unknown protocol before LCP opens: dropped", S::ReqSent, S::Starting, "8057 01 01 0104", E::None, "", "",
            S::ReqSent, C::Stay, Why::None},
        // Ack-Rcvd: ours acked, the peer's not yet.
        {"Ack-Rcvd RCR+ opens LCP", S::AckRcvd, S::Starting, "C021 01 07 020600000000", E::RcrGood,
            "C021 02 07 020600000000", "", S::Opened, C::LayerUp, Why::None},
        {"Ack-Rcvd RCR-", S::AckRcvd, S::Starting, "C021 01 07 0305C22380", E::RcrBad, "C021 03 07 0304C023", "",
            S::AckRcvd, C::Stay, Why::None},
        {"Ack-Rcvd late Ack dropped", S::AckRcvd, S::Starting, "C021 02 01 020600000000", E::StaleAnswer, "", "",
            S::AckRcvd, C::Stay, Why::None},
        {"Ack-Rcvd RTR", S::AckRcvd, S::Starting, "C021 05 07", E::Rtr, "C021 06 07", "", S::ReqSent, C::EndLink,
            Why::LcpTerminate},
        {"Ack-Rcvd RTA", S::AckRcvd, S::Starting, "C021 06 07", E::Rta, "", "", S::ReqSent, C::Stay, Why::None},
        // Ack-Sent: the peer's acked, ours "01" out.
        {"Ack-Sent RCA opens LCP", S::AckSent, S::Starting, "C021 02 01 020600000000", E::Rca, "", "", S::Opened,
            C::LayerUp, Why::None},
        {"Ack-Sent RCA of another request", S::AckSent, S::Starting, "C021 02 02 020600000000", E::StaleAnswer, "",
            "", S::AckSent, C::Stay, Why::None},
        {"Ack-Sent RCN", S::AckSent, S::Starting, "C021 03 01 0206FFFFFFFF", E::Rcn, "", "C021 01 02 0206FFFFFFFF",
            S::AckSent, C::Stay, Why::None},
        {"Ack-Sent RCR-", S::AckSent, S::Starting, "C021 01 08 0305C22380", E::RcrBad, "C021 03 08 0304C023", "",
            S::ReqSent, C::Stay, Why::None},
        // Opened (the settle, the up link).
        {"Opened RCR: down, renegotiated from it", S::Opened, S::Opened, "C021 01 07 020600000000", E::RcrGood, "",
            "", S::ReqSent, C::Renegotiate, Why::None},
        {"Opened: a copy of the request acked (crossed our Ack)", S::Opened, S::Opened, "C021 01 06 020600000000",
            E::RcrGood, "C021 02 06 020600000000", "", S::Opened, C::Stay, Why::None},
        {"Opened stale Ack", S::Opened, S::Opened, "C021 02 01 020600000000", E::StaleAnswer, "", "", S::Opened,
            C::Stay, Why::None},
        {"Opened RTR", S::Opened, S::Opened, "C021 05 07", E::Rtr, "C021 06 07", "", S::Stopping, C::EndLink,
            Why::LcpTerminate},
        {"Opened RTA", S::Opened, S::Opened, "C021 06 07", E::Rta, "", "", S::ReqSent, C::Renegotiate, Why::None},
        {"Opened RUC", S::Opened, S::Opened, "C021 00 07", E::Ruc, "C021 07 60 00070004", "", S::Opened, C::Stay,
            Why::None},
        {"Opened RXJ+ of IPv6CP", S::Opened, S::Opened, "C021 08 08 8057", E::RxjGood, "", "", S::Opened, C::Stay,
            Why::None},
        {"Opened RXJ- of IPCP", S::Opened, S::Opened, "C021 08 08 80210104000A", E::RxjBad, "", "", S::Stopping,
            C::EndLink, Why::ProtocolRejected},
        {"Opened RXR: Echo-Reply with our magic", S::Opened, S::Opened, "C021 09 07 AABBCCDD0102", E::Rxr,
            "C021 0A 07 010203040102", "", S::Opened, C::Stay, Why::None},
        {"Opened unknown protocol: Protocol-Reject", S::Opened, S::Opened, "8057 01 01 0104", E::UnknownProtocol,
            "C021 08 60 8057010100060104", "", S::Opened, C::Stay, Why::None},
        // Ending: our Terminate-Request out.
        {"Closing RTA", S::Closing, S::Opened, "C021 06 05", E::Rta, "", "", S::Closed, C::EndLink,
            Why::TerminateAcked},
        {"Closing RTR", S::Closing, S::Opened, "C021 05 09", E::Rtr, "C021 06 09", "", S::Closing, C::Stay,
            Why::None},
        {"Closing: IPCP's Terminate-Request acked all the same", S::Closing, S::Opened, "8021 05 09", E::Rtr,
            "8021 06 09", "", S::Stopping, C::EndLink, Why::IpcpTerminate},
        {"Closing RCR dropped", S::Closing, S::Opened, "C021 01 07 020600000000", E::None, "", "", S::Closing,
            C::Stay, Why::None},
        {"Stopping RTA", S::Stopping, S::Opened, "C021 06 05", E::Rta, "", "", S::Stopped, C::EndLink,
            Why::TerminateAcked},
        {"Stopped RCR: answered and ours again", S::Stopped, S::Starting, "C021 01 07 020600000000", E::RcrGood,
            "C021 02 07 020600000000", "C021 01 02 020600000000", S::AckSent, C::Renegotiate, Why::None},
        {"Closed RCR: Terminate-Ack", S::Closed, S::Starting, "C021 01 07 020600000000", E::RcrBad, "C021 06 07",
            "", S::Closed, C::Stay, Why::None},
        // IPCP, LCP open and nothing to authenticate; our request "04" out.
        {"IPCP before LCP opens: dropped", S::AckSent, S::Starting, "8021 01 01 03060A404001", E::None, "", "",
            S::Starting, C::Stay, Why::None},
        {"IPCP RCR+", S::Opened, S::ReqSent, "8021 01 01 03060A404001", E::RcrGood, "8021 02 01 03060A404001", "",
            S::AckSent, C::Stay, Why::None},
        {"IPCP RCR- asking for 0.0.0.0", S::Opened, S::ReqSent, "8021 01 01 030600000000", E::RcrBad,
            "8021 03 01 03060A404040", "", S::ReqSent, C::Stay, Why::None},
        {"IPCP RCR- with compression", S::Opened, S::ReqSent, "8021 01 01 0206002D0F01", E::RcrBad,
            "8021 04 01 0206002D0F01", "", S::ReqSent, C::Stay, Why::None},
        {"IPCP RCA", S::Opened, S::ReqSent, "8021 02 04 03060A404041", E::Rca, "", "", S::AckRcvd, C::Stay,
            Why::None},
        {"IPCP RCA of another request", S::Opened, S::AckSent, "8021 02 03 03060A404041", E::StaleAnswer, "", "",
            S::AckSent, C::Stay, Why::None},
        {"IPCP RCA opens IPCP", S::Opened, S::AckSent, "8021 02 04 03060A404041", E::Rca, "", "", S::Opened,
            C::LayerUp, Why::None},
        {"IPCP RCA of an address no host can have", S::Opened, S::AckSent, "8021 02 04 03067F000001", E::Rca, "", "",
            S::AckSent, C::FailDial, Why::Unanswerable},
        {"IPCP RCN: the offered address asked for, the DNS still", S::Opened, S::ReqSent, "8021 03 04 03060A404041",
            E::Rcn, "", "8021 01 05 03060A404041810600000000830600000000", S::ReqSent, C::Stay, Why::None},
        {"IPCP RCN of an address no host can have", S::Opened, S::ReqSent, "8021 03 04 0306FFFFFFFF", E::Rcn, "", "",
            S::ReqSent, C::FailDial, Why::Unanswerable},
        {"IPCP Configure-Reject of the DNS", S::Opened, S::ReqSent, "8021 04 04 810600000000830600000000", E::Rcn,
            "", "8021 01 05 030600000000", S::ReqSent, C::Stay, Why::None},
        {"IPCP Configure-Reject of every option", S::Opened, S::ReqSent,
            "8021 04 04 030600000000810600000000830600000000", E::Rcn, "", "", S::ReqSent, C::FailDial,
            Why::Unanswerable},
        {"IPCP RTR in the negotiation", S::Opened, S::AckSent, "8021 05 02", E::Rtr, "8021 06 02", "", S::ReqSent,
            C::EndLink, Why::IpcpTerminate},
        {"IPCP RTR when open", S::Opened, S::Opened, "8021 05 02", E::Rtr, "8021 06 02", "", S::Stopping, C::EndLink,
            Why::IpcpTerminate},
        {"IPCP RCR when open, a new identifier", S::Opened, S::Opened, "8021 01 03 03060A404001", E::RcrGood, "", "", S::ReqSent,
            C::Renegotiate, Why::None},
        {"IPCP RUC", S::Opened, S::Opened, "8021 09 02", E::Ruc, "8021 07 60 09020004", "", S::Opened, C::Stay,
            Why::None},
        {"IPCP RXJ- of the Configure-Request", S::Opened, S::ReqSent, "8021 07 02 01040004", E::RxjBad, "", "",
            S::Stopped, C::EndLink, Why::CodeRejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PppNegotiation n = Negotiation(row.lcp, row.ipcp);
        const PppDecision d = DecidePppPacket(Packet(row.packet), n);
        EXPECT_EQ(d.event, row.event);
        EXPECT_EQ(Answers(d), row.answer);
        EXPECT_EQ(Text(d.request), row.request);
        EXPECT_EQ(d.next, row.next);
        EXPECT_EQ(d.consequence, row.consequence);
        EXPECT_EQ(d.cause, row.cause);
        // The state the decision tells is the one it left.
        const PppLayer& layer = d.layer == PppLayerKind::Ipcp ? n.ipcp : n.lcp;
        EXPECT_EQ(layer.state, row.next);
        // Anything that ends or fails says why.
        EXPECT_EQ(d.reason.empty(), row.consequence == C::Stay || row.consequence == C::LayerUp
                                        || row.cause == Why::TerminateAcked);
        // LCP's negotiation answers go out with every control byte escaped.
        if (!d.answers.empty() && d.answers[0].protocol == "C021" && d.answers[0].code <= "04") {
            EXPECT_TRUE(d.escapeAll);
        }
    }
}

TEST(PppPacketDecision, TheAuthenticationAnswersByItsOwnState)
{
    // "user"/"pass"; the challenge value 00112233445566778899AABBCCDDEEFF.
    const std::string challenge = "1000112233445566778899AABBCCDDEEFF";
    struct Row {
        const char* what;
        PppAuthState auth;
        const char* packet;
        E event;
        const char* answer;
        PppAuthState next;
        C consequence;
    };
    const Row rows[] = {
        {"PAP Ack", PppAuthState::Pap, "C023 02 02 00", E::AuthSuccess, "", PppAuthState::Done, C::LayerUp},
        {"PAP Nak: the phase decides on a repeat", PppAuthState::Pap, "C023 03 02 03626164", E::AuthFailure, "",
            PppAuthState::Pap, C::Stay},
        {"CHAP Challenge", PppAuthState::Chap, "C223 01 21", E::AuthChallenge,
            "C223 02 21 101290FD799102A2A1CA2E6FC80ECFD6EA75736572", PppAuthState::ChapAnswered, C::Stay},
        {"CHAP Success", PppAuthState::ChapAnswered, "C223 03 21", E::AuthSuccess, "", PppAuthState::Done,
            C::LayerUp},
        {"CHAP Failure", PppAuthState::ChapAnswered, "C223 04 21 6E6F", E::AuthFailure, "",
            PppAuthState::ChapAnswered, C::EndLink},
        {"a re-challenge once up", PppAuthState::Done, "C223 01 22", E::AuthChallenge,
            "C223 02 22 1029180FB14436938A96D7BB08BFBCB81475736572", PppAuthState::Rechallenged, C::Stay},
        {"a challenge nobody asked for in LCP", PppAuthState::Off, "C223 01 22", E::AuthChallenge,
            "C223 02 22 1029180FB14436938A96D7BB08BFBCB81475736572", PppAuthState::Rechallenged, C::Stay},
        {"its Success: no second Up", PppAuthState::Rechallenged, "C223 03 22", E::AuthSuccess, "",
            PppAuthState::Done, C::Stay},
        {"its Failure ends the link", PppAuthState::Rechallenged, "C223 04 22", E::AuthFailure, "",
            PppAuthState::Rechallenged, C::EndLink},
        {"a Failure with no challenge answered", PppAuthState::Done, "C223 04 22", E::None, "", PppAuthState::Done,
            C::Stay},
        {"IPCP while CHAP is not done: dropped", PppAuthState::ChapAnswered, "8021 01 01 03060A404001", E::None, "",
            PppAuthState::ChapAnswered, C::Stay},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PppNegotiation n = Negotiation(S::Opened, S::ReqSent);
        n.lcpOptions.authSeen = 1;
        n.lcpOptions.authKind = LcpOptionState::kAuthChap;
        n.lcpOptions.chapAlgorithm = 5;
        n.auth = row.auth;
        PppFrameFields packet = Packet(row.packet);
        if (packet.protocol == "C223" && packet.code == "01")
            packet.data = challenge;
        const PppDecision d = DecidePppPacket(packet, n);
        EXPECT_EQ(d.event, row.event);
        EXPECT_EQ(Answers(d), row.answer);
        EXPECT_EQ(n.auth, row.next);
        EXPECT_EQ(d.consequence, row.consequence);
        if (row.event == E::AuthFailure) {
            EXPECT_EQ(d.cause, Why::AuthRefused);
        }
    }
    // MS-CHAP's challenge has no answer of ours: the dial cannot go on.
    PppNegotiation n = Negotiation(S::Opened, S::ReqSent);
    n.lcpOptions.authSeen = 1;
    n.lcpOptions.authKind = LcpOptionState::kAuthChap;
    n.lcpOptions.chapAlgorithm = 0x80;
    n.auth = PppAuthState::Chap;
    const PppDecision d = DecidePppPacket(Packet("C223 01 21 " + challenge), n);
    EXPECT_TRUE(d.answers.empty());
    EXPECT_EQ(d.consequence, C::FailDial);
    // Before LCP opens, an authentication packet is no one's.
    PppNegotiation early = Negotiation(S::AckSent, S::Starting);
    early.auth = PppAuthState::Chap;
    EXPECT_TRUE(DecidePppPacket(Packet("C223 01 21 " + challenge), early).answers.empty());
}

std::string LcpSeen(const LcpOptionState& o)
{
    std::string seen;
    for (const auto& [flag, name] : {std::pair{o.mruSeen, "mru"}, {o.accmSeen, "accm"}, {o.authSeen, "auth"},
             {o.magicSeen, "magic"}})
        if (flag)
            seen += seen.empty() ? name : std::string(" ") + name;
    return seen;
}

// A Configure-Nak changes our outstanding request, never replaces it: what
// it names with a value we can take goes in, what it adds that we cannot take
// is left out, the rest stays. Whatever it holds, our request goes again, as
// the outstanding one, and what we want follows it.
TEST(PppPacketDecision, ANakChangesOurRequestAndNeverReplacesIt)
{
    struct Row {
        const char* what;
        const char* ipcpRequest; // ours, "" for the fixture's address and two DNS
        const char* packet;
        const char* request; // ours going again
        const char* wanted;  // IPCP: what a later Reject would ask from; LCP: the options seen
    };
    const Row rows[] = {
        {"the address named, IP compression added", "", "8021 03 04 03060A404041 0206002D0F01",
            "8021 01 05 03060A404041810600000000830600000000", "03060A404041810600000000830600000000"},
        {"the address named, NBNS added", "", "8021 03 04 03060A404041 820608080808",
            "8021 01 05 03060A404041810600000000830600000000", "03060A404041810600000000830600000000"},
        {"DNS 1 alone named", "", "8021 03 04 810608080808", "8021 01 05 030600000000810608080808830600000000",
            "030600000000810608080808830600000000"},
        {"DNS 1 added to the address", "030600000000", "8021 03 04 03060A404041 810608080808",
            "8021 01 05 03060A404041810608080808", "03060A404041810608080808"},
        {"an address of three bytes not taken, DNS 2 taken", "", "8021 03 04 03050A4040 830608080404",
            "8021 01 05 030600000000810600000000830608080404", "030600000000810600000000830608080404"},
        {"nothing we can take: our request again", "", "8021 03 04 820608080808",
            "8021 01 05 030600000000810600000000830600000000", "030600000000810600000000830600000000"},
        {"LCP: MRU added", "", "C021 03 01 010405DC", "C021 01 02 020600000000010405DC", "mru"},
        {"LCP: magic number added", "", "C021 03 01 05061A2B3C4D", "C021 01 02 02060000000005061A2B3C4D", "magic"},
        {"LCP: ACCM named, authentication and compression left out", "", "C021 03 01 0206000A0000 0304C023 0702",
            "C021 01 02 0206000A0000", "accm"},
        {"LCP: an ACCM of three bytes not taken", "", "C021 03 01 02050000FF", "C021 01 02 020600000000", ""},
        {"LCP: an MRU of 0 not taken", "", "C021 03 01 01040000", "C021 01 02 020600000000", ""},
        {"LCP: an MRU just below the floor not taken", "", "C021 03 01 0104007F", "C021 01 02 020600000000", ""},
        {"LCP: an MRU at the floor taken", "", "C021 03 01 01040080", "C021 01 02 02060000000001040080", "mru"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const PppFrameFields nak = Packet(row.packet);
        const bool lcp = nak.protocol == "C021";
        PppNegotiation n = lcp ? Negotiation(S::ReqSent, S::Starting) : Negotiation(S::Opened, S::ReqSent);
        if (*row.ipcpRequest) {
            n.ipcp.requestOptions = row.ipcpRequest;
            n.ipcpAddresses.ownDns1.present = n.ipcpAddresses.ownDns2.present = 0;
        }
        const PppDecision d = DecidePppPacket(nak, n);
        EXPECT_EQ(d.event, E::Rcn);
        EXPECT_EQ(d.consequence, C::Stay);
        ASSERT_EQ(Text(d.request), row.request);
        EXPECT_EQ(lcp ? LcpSeen(n.lcpOptions) : PppOwnIpcpOptions(n.ipcpAddresses), row.wanted);
        // The new request is the outstanding one: the Nak again is stale, an Ack of it counts.
        EXPECT_EQ(DecidePppPacket(nak, n).event, E::StaleAnswer);
        const PppFrameFields ack{nak.protocol, "02", d.request->identifier, d.request->data};
        EXPECT_EQ(DecidePppPacket(ack, n).event, E::Rca);
    }
}

// The peer's answer ("03 <options>": code and options) to our outstanding
// request of the layer, with its identifier.
PppFrameFields AnswerToOurs(const PppNegotiation& n, PppLayerKind kind, const std::string& answer)
{
    const bool lcp = kind == PppLayerKind::Lcp;
    char id[4];
    std::snprintf(id, sizeof id, "%02X", (lcp ? n.lcp : n.ipcp).requestId);
    return Packet(std::string(lcp ? "C021 " : "8021 ") + answer.substr(0, 2) + " " + id + answer.substr(2));
}

// Our requests after each of `answers` (code and options, to our request of
// the time): "A" for one that goes at once, "W" for one that waits its turn.
std::string RequestsAfter(PppNegotiation& n, PppLayerKind kind, const std::vector<std::string>& answers)
{
    std::string paces;
    for (const std::string& answer : answers) {
        const int id = (kind == PppLayerKind::Lcp ? n.lcp : n.ipcp).requestId;
        const PppDecision d = DecidePppPacket(AnswerToOurs(n, kind, answer), n);
        EXPECT_EQ(d.event, E::Rcn) << answer;
        EXPECT_EQ(d.consequence, C::Stay) << d.reason;
        if (!d.request)
            return paces + "-";
        EXPECT_EQ(PppHexPairToByte(d.request->identifier), id + 1);
        paces += d.requestWaits ? "W" : "A";
    }
    return paces;
}

// A peer that answers each request of ours with a Nak or a Reject and never
// acks gets our request again every time, with a new identifier: the dial's
// clock decides when to give up. A refusal that changed nothing, and any
// after the first few that did, gets a request that waits its turn; the
// reason names the layer and what the peer last asked for or rejected.
TEST(PppPacketDecision, APeerThatNeverAgreesGetsPacedRequestsAndIsNamed)
{
    struct Row {
        const char* what;
        PppLayerKind layer;
        std::vector<std::string> answers; // to our requests in turn, round and round
        const char* paces;                // RequestsAfter's, one a refusal
        const char* reason;
    };
    const PppLayerKind lcp = PppLayerKind::Lcp, ipcp = PppLayerKind::Ipcp;
    const std::string placeholders = "03 81060A0B0C0D 83060A0B0C0E 82060A0B0C0D 84060A0B0C0E";
    const Row rows[] = {
        {"LCP: a Nak of just what we asked", lcp, {"03 020600000000"}, "WWWWWWWW",
            "the peer keeps asking for LCP option 02 (ACCM) 0x00000000 and never accepts our request"},
        // (A Nak of the address 0.0.0.0 we ask with fails at once: no host can have it.)
        {"IPCP: a Nak of just the DNS servers we asked for", ipcp, {"03 810600000000830600000000"}, "WWWWWWWW",
            "the peer keeps asking for IPCP options 81 (primary DNS) 0.0.0.0, 83 (secondary DNS) 0.0.0.0 and never "
            "accepts our request"},
        {"LCP: a Nak of an MRU we do not take", lcp, {"03 01040000"}, "WWWWWWWW",
            "the peer keeps asking for LCP option 01 (MRU) 0 and never accepts our request"},
        {"LCP: a Nak that names nothing", lcp, {"03"}, "WWWWWWWW",
            "the peer keeps answering our LCP request with a Configure-Nak that names no option"},
        {"LCP: the ACCM changed back and forth", lcp, {"03 0206FFFFFFFF", "03 020600000000"}, "AAAWWWWW",
            "the peer refused our LCP request 8 times and never accepted it; it last asked for option 02 (ACCM) "
            "0x00000000"},
        {"IPCP: the address changed back and forth", ipcp, {"03 03060A404041", "03 03060A404042"}, "AAAWWWWW",
            "the peer refused our IPCP request 8 times and never accepted it; it last asked for option 03 (IP "
            "address) 10.64.64.66"},
        {"LCP: an MRU added by each Nak, rejected by each Reject", lcp, {"03 010405DC", "04 010405DC"}, "AAAWWWWW",
            "the peer refused our LCP request 8 times and never accepted it; it last rejected option 01 (MRU) 1500"},
        {"LCP: a Reject of an option we do not ask for", lcp, {"04 0506CAFEBABE"}, "WWWWWWWW",
            "the peer refused our LCP request 8 times and never accepted it; it last rejected option 05 (magic "
            "number) 0xCAFEBABE"},
        // A module activating its context: the same placeholders (and NBNS
        // we never ask for) until it offers its address, which goes at once.
        {"IPCP: placeholders, then the address and DNS servers", ipcp,
            {placeholders, placeholders, placeholders, placeholders, placeholders, placeholders,
                "03 03060A404041 810608080808 830608080404"},
            "AWWWWWA",
            "the peer refused our IPCP request 7 times and never accepted it; it last asked for options 03 (IP "
            "address) 10.64.64.65, 81 (primary DNS) 8.8.8.8, 83 (secondary DNS) 8.8.4.4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool isLcp = row.layer == lcp;
        PppNegotiation n = isLcp ? Negotiation(S::ReqSent, S::Starting) : Negotiation(S::Opened, S::ReqSent);
        const PppLayer& layer = isLcp ? n.lcp : n.ipcp;
        EXPECT_EQ(PppRefusalReason(row.layer, layer), "");
        std::vector<std::string> answers;
        for (std::size_t i = 0; i < std::string_view(row.paces).size(); ++i)
            answers.push_back(row.answers[i % row.answers.size()]);
        EXPECT_EQ(RequestsAfter(n, row.layer, answers), row.paces);
        EXPECT_EQ(PppRefusalReason(row.layer, layer), row.reason);
    }
}

// The count is the negotiation's: an Ack of our request, a layer that opens
// and negotiates again (and IPCP, after LCP has) give the peer its few
// prompt answers anew, and forget its refusals.
TEST(PppPacketDecision, EachNegotiationCountsItsOwnRefusals)
{
    const std::vector<std::string> lcpNaks = {"03 0206FFFFFFFF", "03 020600000000", "03 0206FFFFFFFF", "03 020600000000"};
    const std::vector<std::string> ipcpNaks = {"03 810608080808", "03 810608080404", "03 810608080808", "03 810608080404"};
    // LCP open, our IPCP request out: the peer's changes use up its prompt answers.
    PppNegotiation n = Negotiation(S::Opened, S::ReqSent);
    ASSERT_EQ(RequestsAfter(n, PppLayerKind::Ipcp, ipcpNaks), "AAAW");
    // LCP again: its own count, then its request acked, and the peer's.
    ASSERT_EQ(DecidePppPacket(Packet("C021 01 09 020600000000"), n).consequence, C::Renegotiate);
    PppOwnRequest(PppLayerKind::Lcp, n, "020600000000");
    ASSERT_EQ(RequestsAfter(n, PppLayerKind::Lcp, lcpNaks), "AAAW");
    ASSERT_EQ(DecidePppPacket(AnswerToOurs(n, PppLayerKind::Lcp, "02 020600000000"), n).event, E::Rca);
    EXPECT_EQ(PppRefusalReason(PppLayerKind::Lcp, n.lcp), "");
    ASSERT_EQ(DecidePppPacket(Packet("C021 01 0A 020600000000"), n).consequence, C::LayerUp);
    // IPCP starts afresh.
    EXPECT_EQ(PppRefusalReason(PppLayerKind::Ipcp, n.ipcp), "");
    PppOwnRequest(PppLayerKind::Ipcp, n, PppOwnIpcpOptions(n.ipcpAddresses));
    EXPECT_EQ(RequestsAfter(n, PppLayerKind::Ipcp, ipcpNaks), "AAAW");
    // LCP renegotiated once more: its refusals before the Ack are forgotten too.
    ASSERT_EQ(DecidePppPacket(Packet("C021 01 0B 020600000000"), n).consequence, C::Renegotiate);
    PppOwnRequest(PppLayerKind::Lcp, n, "020600000000");
    EXPECT_EQ(RequestsAfter(n, PppLayerKind::Lcp, lcpNaks), "AAAW");
    EXPECT_EQ(PppRefusalReason(PppLayerKind::Lcp, n.lcp),
        "the peer refused our LCP request 4 times and never accepted it; it last asked for option 02 (ACCM) "
        "0x00000000");
}

// A refused request's options do not carry over: MS-CHAP Nak'd, then a
// request with no authentication acked leaves nothing to authenticate.
TEST(PppPacketDecision, EachLcpRequestIsReadAfresh)
{
    PppNegotiation n = Negotiation(S::AckRcvd, S::Starting);
    EXPECT_EQ(DecidePppPacket(Packet("C021 01 01 0305C22380020600000000"), n).event, E::RcrBad);
    EXPECT_TRUE(n.lcpOptions.authSeen);
    const PppDecision d = DecidePppPacket(Packet("C021 01 02 020600000000"), n);
    EXPECT_EQ(d.consequence, C::LayerUp);
    EXPECT_FALSE(n.lcpOptions.authSeen);
    EXPECT_EQ(n.auth, PppAuthState::Off);
    EXPECT_EQ(n.ipcp.state, S::ReqSent);
    EXPECT_EQ(n.lcpOptions.ownMagic, 0x01020304u);
}

// A late Ack of an earlier request completes nothing; the Ack of the
// request out does.
TEST(PppPacketDecision, OnlyTheOutstandingRequestsAnswerCounts)
{
    PppNegotiation n = Negotiation(S::AckSent, S::Starting);
    const PppDecision nak = DecidePppPacket(Packet("C021 03 01 0206FFFFFFFF"), n);
    ASSERT_EQ(Text(nak.request), "C021 01 02 0206FFFFFFFF");
    EXPECT_EQ(DecidePppPacket(Packet("C021 02 01 020600000000"), n).event, E::StaleAnswer);
    EXPECT_EQ(n.lcp.state, S::AckSent);
    const PppDecision ack = DecidePppPacket(Packet("C021 02 02 0206FFFFFFFF0506CAFEBABE"), n);
    EXPECT_EQ(ack.consequence, C::LayerUp);
    EXPECT_EQ(n.lcpOptions.ownMagic, 0xCAFEBABEu);
    // Answered once: a repeat of that Ack is stale too.
    EXPECT_EQ(DecidePppPacket(Packet("C021 02 02 0206FFFFFFFF"), n).event, E::StaleAnswer);
    EXPECT_EQ(n.lcp.state, S::Opened);
}

} // namespace
