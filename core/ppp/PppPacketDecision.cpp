#include "core/ppp/PppPacketDecision.h"

#include "core/ppp/PppOptions.h"
#include "core/text/TextCodecs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>

namespace ulv {

namespace {

using S = PppLayerState;

// The address offered to a peer without one (pppd's choice for an unknown remote).
constexpr const char* kPeerAddressNak = "03060A404040";

std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string Dotted(const std::array<std::uint8_t, 4>& a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

const char* ProtocolName(std::string_view protocol)
{
    if (protocol == kPppProtocolLcp)
        return "LCP";
    if (protocol == kPppProtocolPap)
        return "PAP";
    if (protocol == kPppProtocolChap)
        return "CHAP";
    if (protocol == kPppProtocolIpcp)
        return "IPCP";
    return nullptr;
}

const char* CodeName(int code)
{
    static const char* const kNames[] = {"Configure-Request", "Configure-Ack", "Configure-Nak", "Configure-Reject",
        "Terminate-Request", "Terminate-Ack"};
    return code >= 1 && code <= 6 ? kNames[code - 1] : nullptr;
}

// The peer's refusal of our authentication, its message (hex pairs) as text.
std::string RefusalText(const char* phase, std::string_view message)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < message.size() && text.size() < 200; i += 2) {
        const int hi = HexDigitValue(message[i]);
        const int lo = HexDigitValue(message[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        const int c = hi * 16 + lo;
        // Control bytes would break a note; "*/" would end it early.
        text.push_back(c >= 0x20 && c < 0x7F && !(c == '/' && !text.empty() && text.back() == '*') ? char(c) : '.');
    }
    return std::string("the peer refused the authentication in ") + phase + ": "
        + (text.empty() ? std::string("(no message)") : "\"" + text + "\"");
}

// An option as the user reads it: "81 (primary DNS) 8.8.8.8", the value as
// the option's kind is written, else in hex (cut when long).
std::string OptionText(bool lcp, const PppOption& o)
{
    struct Name {
        std::string_view type;
        const char* name;
    };
    static constexpr Name kLcpNames[] = {{"01", "MRU"}, {"02", "ACCM"}, {"03", "authentication protocol"},
        {"04", "quality protocol"}, {"05", "magic number"}, {"07", "protocol field compression"},
        {"08", "address and control field compression"}};
    static constexpr Name kIpcpNames[] = {{"02", "IP compression protocol"}, {"03", "IP address"},
        {"81", "primary DNS"}, {"82", "primary NBNS"}, {"83", "secondary DNS"}, {"84", "secondary NBNS"}};
    std::string text(o.type);
    for (const Name& n : lcp ? std::span<const Name>(kLcpNames) : std::span<const Name>(kIpcpNames))
        if (n.type == o.type)
            text += std::string(" (") + n.name + ")";
    const std::string_view v = o.value;
    if (v.empty())
        return text;
    if (lcp && o.type == "01" && v.size() == 4)
        return text + " " + std::to_string(PppHexByteAt(v, 0) << 8 | PppHexByteAt(v, 2));
    if (lcp && o.type == "03" && v == kPppProtocolPap)
        return text + " PAP";
    if (lcp && o.type == "03" && v.size() == 6 && v.substr(0, 4) == kPppProtocolChap && v.substr(4) == "05")
        return text + " CHAP-MD5";
    if (!lcp && o.type != "02" && v.size() == 8) {
        std::array<std::uint8_t, 4> address{};
        for (std::size_t i = 0; i < address.size(); ++i)
            address[i] = PppHexByteAt(v, 2 * i);
        return text + " " + Dotted(address);
    }
    constexpr std::size_t kShownDigits = 16;
    return text + " 0x" + std::string(v.substr(0, kShownDigits)) + (v.size() > kShownDigits ? "..." : "");
}

// The options of a Configure-Nak or -Reject as the user reads them, the
// first few of a long list ("option 01 (MRU) 0", "options 03 (IP address)
// 0.0.0.0, 81 (primary DNS) 0.0.0.0"); empty when it names none.
std::string OptionsText(bool lcp, std::string_view data)
{
    std::string list = PppRemoveBlanks(data);
    for (char& c : list)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<PppOption> options = WalkPppOptions(list).options;
    if (options.empty())
        return "";
    constexpr std::size_t kShown = 4;
    std::string text = options.size() == 1 ? "option " : "options ";
    for (std::size_t i = 0; i < options.size() && i < kShown; ++i)
        text += (i ? ", " : "") + OptionText(lcp, options[i]);
    if (options.size() > kShown)
        text += " and " + std::to_string(options.size() - kShown) + " more";
    return text;
}

// The Terminate-Ack a closed layer gives any negotiation packet (RFC 1661's sta).
PppRejectFrame TerminateAckOf(const PppFrameFields& packet)
{
    return {packet.protocol, "06", packet.identifier, ""};
}

class Decider {
public:
    Decider(const PppFrameFields& packet, PppNegotiation& n)
        : p(packet)
        , n(n)
    {
    }

    PppDecision Run();

private:
    PppDecision Layer(PppLayerKind kind);
    PppDecision Auth();
    void ConfigureRequest(PppLayerKind kind, PppLayer& layer);
    void ConfigureAnswer(PppLayerKind kind, PppLayer& layer, int code);
    void TerminateRequest(PppLayerKind kind, PppLayer& layer);
    void RejectReceived(PppLayerKind kind, PppLayer& layer, int code);
    PeerRequestVerdict ReadRequest(PppLayerKind kind, std::string& answerOptions);
    void LayerDown(PppLayerKind kind);
    void Opened(PppLayerKind kind);
    void End(PppConsequence c, PppEndCause cause, std::string reason)
    {
        d.consequence = c;
        d.cause = cause;
        d.reason = std::move(reason);
    }
    bool LcpOpen() const { return n.lcp.state == S::Opened; }
    // An Ack or Nak giving us an address no host can have fails the dial: true when it did.
    bool RefusedAddress(std::string_view options);
    // Counts the peer's Nak (code 3) or Reject of our request, `changed`
    // when our next request differs from the last, and decides whether that
    // request goes at once.
    void CountRefusal(PppLayer& layer, int code, bool changed);

    const PppFrameFields& p;
    PppNegotiation& n;
    PppDecision d;
};

PppDecision Decider::Run()
{
    if (p.protocol == kPppProtocolLcp)
        return Layer(PppLayerKind::Lcp);
    if (p.protocol == kPppProtocolIpcp) {
        // IPCP's packets count only once LCP is open and we are authenticated
        // (RFC 1661's Network-Layer Protocol phase); before, they are dropped.
        const bool authenticated = n.auth == PppAuthState::Off || n.auth == PppAuthState::Done
            || n.auth == PppAuthState::Rechallenged;
        // A Terminate-Request is acked in every state past Starting, LCP
        // closing or not (the peer would repeat it for as long as it waits).
        const bool terminate = p.code == "05" && n.ipcp.state != S::Initial && n.ipcp.state != S::Starting;
        if (!terminate && (!LcpOpen() || !authenticated)) {
            d.layer = PppLayerKind::Ipcp;
            d.next = n.ipcp.state;
            return d;
        }
        return Layer(PppLayerKind::Ipcp);
    }
    if (p.protocol == kPppProtocolPap || p.protocol == kPppProtocolChap)
        return Auth();
    d.next = n.lcp.state;
    if (p.protocol == kPppProtocolIp)
        return d;
    if (std::optional<PppRejectFrame> reject = PppProtocolReject(p, LcpOpen(), n.rejectIds)) {
        d.event = PppEvent::UnknownProtocol;
        d.answers.push_back(std::move(*reject));
    }
    return d;
}

bool Decider::RefusedAddress(std::string_view options)
{
    IpcpAddressState offered;
    AdoptIpcpValues(options, offered);
    if (!offered.ownAddress.present || IsHostAddress(offered.ownAddress.address))
        return false;
    End(PppConsequence::FailDial, PppEndCause::Unanswerable,
        "the peer offered the IP address " + Dotted(offered.ownAddress.address) + ", which no host can have");
    return true;
}

PppDecision Decider::Layer(PppLayerKind kind)
{
    PppLayer& layer = kind == PppLayerKind::Lcp ? n.lcp : n.ipcp;
    d.layer = kind;
    const int code = p.code.size() == 2 ? PppHexPairToByte(p.code) : -1;
    const bool lcp = kind == PppLayerKind::Lcp;
    if (layer.state == S::Initial || layer.state == S::Starting) {
        // Nothing has started the layer: no packet of it can be answered yet.
        d.next = layer.state;
        return d;
    }
    switch (code) {
    case 1: ConfigureRequest(kind, layer); break;
    case 2:
    case 3:
    case 4: ConfigureAnswer(kind, layer, code); break;
    case 5: TerminateRequest(kind, layer); break;
    case 6:
        d.event = PppEvent::Rta;
        if (layer.state == S::Closing || layer.state == S::Stopping) {
            layer.state = layer.state == S::Closing ? S::Closed : S::Stopped;
            End(PppConsequence::EndLink, PppEndCause::TerminateAcked, "");
        } else if (layer.state == S::AckRcvd) {
            layer.state = S::ReqSent;
        } else if (layer.state == S::Opened) {
            LayerDown(kind);
        }
        break;
    case 7: RejectReceived(kind, layer, code); break;
    case 8:
        if (lcp) {
            RejectReceived(kind, layer, code);
            break;
        }
        [[fallthrough]];
    case 9:
    case 10:
    case 11:
        if (lcp) {
            d.event = PppEvent::Rxr;
            if (std::optional<PppRejectFrame> reply = PppEchoReply(p, LcpOpen(), n.lcpOptions.ownMagic))
                d.answers.push_back(std::move(*reply));
            break;
        }
        [[fallthrough]];
    default:
        d.event = PppEvent::Ruc;
        if (std::optional<PppRejectFrame> reject = PppCodeReject(p, LcpOpen(), n.rejectIds)) {
            d.escapeAll = !LcpOpen();
            d.answers.push_back(std::move(*reject));
        }
        break;
    }
    d.next = d.layer == PppLayerKind::Ipcp ? n.ipcp.state : d.layer == PppLayerKind::Lcp ? n.lcp.state : layer.state;
    return d;
}

PeerRequestVerdict Decider::ReadRequest(PppLayerKind kind, std::string& answerOptions)
{
    std::string rejectList, nakList;
    if (kind == PppLayerKind::Lcp) {
        // Each request is read afresh: a refused one leaves nothing behind
        // (an authentication we Nak'd must not be waited for once the peer
        // asks again without it).
        LcpOptionState fresh;
        fresh.ownMagic = n.lcpOptions.ownMagic;
        const PeerRequestVerdict v = ParsePeerLcpRequest(p.data, rejectList, nakList, fresh, n.settings.authIndex);
        n.lcpOptions = fresh;
        answerOptions = v == PeerRequestVerdict::Reject ? rejectList : nakList;
        return v;
    }
    IpcpAddressState& a = n.ipcpAddresses;
    a.peerAddress = a.peerDns1 = a.peerDns2 = IpcpAddressState::Entry{};
    std::string acceptList;
    if (ParsePeerIpcpRequest(p.data, rejectList, acceptList, a) == PeerRequestVerdict::Reject) {
        answerOptions = rejectList;
        return PeerRequestVerdict::Reject;
    }
    // A peer asking for 0.0.0.0 wants to be given an address; acked, it has
    // none and closes IPCP again.
    if (a.peerAddress.present && a.peerAddress.address == std::array<std::uint8_t, 4>{}) {
        answerOptions = kPeerAddressNak;
        return PeerRequestVerdict::Nak;
    }
    return PeerRequestVerdict::Ack;
}

void Decider::ConfigureRequest(PppLayerKind kind, PppLayer& layer)
{
    const bool lcp = kind == PppLayerKind::Lcp;
    switch (layer.state) {
    case S::Closed:
        d.event = PppEvent::RcrBad;
        d.answers.push_back(TerminateAckOf(p));
        return;
    case S::Closing:
    case S::Stopping:
        // Ending: the request is silently dropped.
        return;
    case S::Opened:
        d.event = PppEvent::RcrGood;
        if (!layer.peerAcked.empty() && layer.peerAcked == p.identifier + PppRemoveBlanks(p.data)) {
            d.escapeAll = lcp;
            d.answers.push_back(PppConfigureAck(p));
            return;
        }
        // This-Layer-Down; the caller negotiates again from this request.
        LayerDown(kind);
        return;
    default: break;
    }
    std::string options;
    const PeerRequestVerdict v = ReadRequest(kind, options);
    d.escapeAll = lcp;
    if (v == PeerRequestVerdict::Ack) {
        d.event = PppEvent::RcrGood;
        d.answers.push_back(PppConfigureAck(p));
    } else {
        d.event = PppEvent::RcrBad;
        d.answers.push_back(v == PeerRequestVerdict::Reject ? PppConfigureReject(p, options)
                                                            : PppConfigureNak(p, options));
    }
    const bool good = v == PeerRequestVerdict::Ack;
    layer.peerAcked = good ? p.identifier + PppRemoveBlanks(p.data) : std::string();
    switch (layer.state) {
    case S::Stopped:
        // irc, scr: our request goes (anew) with the answer.
        layer.state = good ? S::AckSent : S::ReqSent;
        layer.ForgetRefusals();
        d.request = PppOwnRequest(kind, n, layer.requestOptions);
        d.consequence = PppConsequence::Renegotiate;
        d.reason = std::string("the peer negotiates ") + (lcp ? "LCP" : "IPCP") + " again";
        break;
    case S::ReqSent:
    case S::AckSent: layer.state = good ? S::AckSent : S::ReqSent; break;
    case S::AckRcvd:
        if (good)
            Opened(kind);
        break;
    default: break;
    }
}

void Decider::ConfigureAnswer(PppLayerKind kind, PppLayer& layer, int code)
{
    const bool lcp = kind == PppLayerKind::Lcp;
    if (layer.state == S::Closed || layer.state == S::Stopped) {
        d.event = code == 2 ? PppEvent::Rca : PppEvent::Rcn;
        d.answers.push_back(TerminateAckOf(p));
        return;
    }
    if (layer.state == S::Closing || layer.state == S::Stopping)
        return;
    // An answer to anything but our outstanding request is dropped (RFC 1661 5.2-5.4).
    if (!layer.requestOpen || p.identifier.size() != 2 || PppHexPairToByte(p.identifier) != layer.requestId) {
        d.event = PppEvent::StaleAnswer;
        return;
    }
    layer.requestOpen = false;
    if (code == 2) {
        d.event = PppEvent::Rca;
        layer.ForgetRefusals();
        if (lcp) {
            n.lcpOptions.ownMagic = PppAckedMagic(p.data);
        } else {
            if (RefusedAddress(p.data))
                return;
            AdoptIpcpValues(p.data, n.ipcpAddresses);
        }
        switch (layer.state) {
        case S::ReqSent: layer.state = S::AckRcvd; break;
        case S::AckSent: Opened(kind); break;
        case S::AckRcvd:
            // A second Ack: the crossed connection of RFC 1661 (x), our request again.
            layer.state = S::ReqSent;
            d.request = PppOwnRequest(kind, n, layer.requestOptions);
            break;
        case S::Opened:
            LayerDown(kind);
            d.request = PppOwnRequest(kind, n, layer.requestOptions);
            break;
        default: break;
        }
        return;
    }
    d.event = PppEvent::Rcn;
    std::string options;
    bool changed = true;
    if (code == 3) {
        // The Nak changes our request, it does not replace it: what it does
        // not name is still wanted (a Nak of the address alone must not stop
        // us asking for DNS), and what it adds that we cannot take is left
        // out rather than leaving the request unanswerable. A Nak that gives
        // nothing usable still gets our request again, with a new identifier.
        PppNakMerge merged = MergePppNak(layer.requestOptions, p.data, lcp ? LcpNakRules() : IpcpNakRules());
        if (lcp) {
            ApplyLcpNak(merged.taken, n.lcpOptions);
        } else {
            if (RefusedAddress(merged.taken))
                return;
            // What we want is what we ask: a later Reject is answered from it.
            IpcpAddressState& a = n.ipcpAddresses;
            a.ownAddress = a.ownDns1 = a.ownDns2 = IpcpAddressState::Entry{};
            AdoptIpcpValues(merged.request, a);
        }
        changed = merged.changed;
        options = std::move(merged.request);
    } else if (lcp) {
        ApplyLcpReject(p.data, n.lcpOptions);
        // What we asked for less the options the peer rejected.
        const std::string rejected = PppRemoveBlanks(p.data);
        std::vector<std::string> types;
        for (const PppOption& o : WalkPppOptions(rejected).options)
            types.emplace_back(o.type);
        for (const PppOption& o : WalkPppOptions(layer.requestOptions).options)
            if (std::find(types.begin(), types.end(), std::string(o.type)) == types.end())
                options += o.text;
        changed = options != layer.requestOptions;
    } else {
        ApplyIpcpReject(p.data, n.ipcpAddresses);
        options = PppOwnIpcpOptions(n.ipcpAddresses);
        if (options.empty()) {
            End(PppConsequence::FailDial, PppEndCause::Unanswerable,
                "the peer rejected every IPCP option we ask for");
            return;
        }
        changed = options != layer.requestOptions;
    }
    CountRefusal(layer, code, changed);
    switch (layer.state) {
    case S::ReqSent:
    case S::AckSent: break;
    case S::AckRcvd: layer.state = S::ReqSent; break;
    case S::Opened: LayerDown(kind); break;
    default: break;
    }
    d.request = PppOwnRequest(kind, n, std::move(options));
}

void Decider::CountRefusal(PppLayer& layer, int code, bool changed)
{
    ++layer.refusals;
    if (changed)
        layer.fruitlessNaks = 0;
    else if (code == 3)
        ++layer.fruitlessNaks;
    layer.lastRefusalCode = code;
    layer.lastRefusal = p.data;
    const bool prompt = changed && layer.promptAnswers < kPppPromptAnswers;
    if (prompt)
        ++layer.promptAnswers;
    d.requestWaits = !prompt;
}

void Decider::TerminateRequest(PppLayerKind kind, PppLayer& layer)
{
    const bool lcp = kind == PppLayerKind::Lcp;
    d.event = PppEvent::Rtr;
    // Acked in every state past Starting.
    d.answers.push_back(PppTerminateAck(p));
    switch (layer.state) {
    case S::Closed:
    case S::Stopped:
    case S::Closing:
    case S::Stopping: return;
    case S::AckRcvd:
    case S::AckSent: layer.state = S::ReqSent; break;
    case S::Opened: layer.state = S::Stopping; break;
    default: break;
    }
    layer.requestOpen = false;
    if (!lcp) {
        // The peer dropped IPCP: the address it gave is gone with it.
        n.ipcpAddresses.Reset();
    }
    End(PppConsequence::EndLink, lcp ? PppEndCause::LcpTerminate : PppEndCause::IpcpTerminate,
        std::string("the peer ended ") + (lcp ? "LCP" : "IPCP") + " with a Terminate-Request");
}

void Decider::RejectReceived(PppLayerKind kind, PppLayer& layer, int code)
{
    // A Protocol-Reject names the protocol in the first two bytes of its
    // data; a Code-Reject carries the rejected packet, its code first.
    std::string why;
    PppEndCause cause = PppEndCause::None;
    PppLayer* hit = &layer;
    if (code == 8) {
        const std::string rejected = p.data.substr(0, 4);
        if (const char* name = p.data.size() >= 4 ? ProtocolName(rejected) : nullptr) {
            why = std::string("the peer rejected the protocol ") + name + " (" + rejected + ") with a Protocol-Reject";
            cause = PppEndCause::ProtocolRejected;
            hit = rejected == kPppProtocolIpcp ? &n.ipcp : rejected == kPppProtocolLcp ? &n.lcp : nullptr;
            d.layer = hit == &n.ipcp ? PppLayerKind::Ipcp : hit == &n.lcp ? PppLayerKind::Lcp : PppLayerKind::Auth;
        }
    } else if (p.data.size() >= 2) {
        const std::string rejected = p.data.substr(0, 2);
        if (const char* name = CodeName(PppHexPairToByte(rejected))) {
            why = std::string("the peer rejected the ") + (kind == PppLayerKind::Lcp ? "LCP" : "IPCP") + " " + name
                + " (code " + rejected + ") with a Code-Reject";
            cause = PppEndCause::CodeRejected;
        }
    }
    if (why.empty()) {
        d.event = PppEvent::RxjGood;
        if (layer.state == S::AckRcvd)
            layer.state = S::ReqSent;
        return;
    }
    d.event = PppEvent::RxjBad;
    // This-Layer-Finished (or, open, down and stopping): nothing we send can get further.
    if (hit) {
        hit->state = hit->state == S::Opened ? S::Stopping
            : hit->state == S::Closing || hit->state == S::Closed ? S::Closed
                                                                   : S::Stopped;
        hit->requestOpen = false;
    }
    if (hit == &n.ipcp)
        n.ipcpAddresses.Reset();
    End(PppConsequence::EndLink, cause, why);
}

void Decider::LayerDown(PppLayerKind kind)
{
    PppLayer& layer = kind == PppLayerKind::Lcp ? n.lcp : n.ipcp;
    layer.state = S::ReqSent;
    layer.requestOpen = false;
    layer.ForgetRefusals();
    d.consequence = PppConsequence::Renegotiate;
    d.reason = std::string("the peer negotiates ") + (kind == PppLayerKind::Lcp ? "LCP" : "IPCP") + " again";
    if (kind == PppLayerKind::Lcp) {
        // LCP down takes the authentication and IPCP down with it.
        n.auth = PppAuthState::Off;
        n.ipcp.state = S::Starting;
        n.ipcp.requestOpen = false;
        n.ipcp.ForgetRefusals();
    }
}

void Decider::Opened(PppLayerKind kind)
{
    PppLayer& layer = kind == PppLayerKind::Lcp ? n.lcp : n.ipcp;
    layer.state = S::Opened;
    d.consequence = PppConsequence::LayerUp;
    if (kind == PppLayerKind::Lcp) {
        n.auth = PppAuthFor(n.lcpOptions, n.settings.authIndex);
        // IPCP's Up: it may negotiate (once authenticated).
        n.ipcp.state = S::ReqSent;
        n.ipcp.requestOpen = false;
        n.ipcp.ForgetRefusals();
    }
}

PppDecision Decider::Auth()
{
    d.layer = PppLayerKind::Auth;
    d.next = n.lcp.state;
    // Before LCP is open an authentication packet is dropped.
    if (!LcpOpen())
        return d;
    const bool chap = p.protocol == kPppProtocolChap;
    if (!chap) {
        // PAP: our Authenticate-Request's answer.
        if (n.auth != PppAuthState::Pap)
            return d;
        if (p.code == "02") {
            d.event = PppEvent::AuthSuccess;
            n.auth = PppAuthState::Done;
            d.consequence = PppConsequence::LayerUp;
        } else if (p.code == "03") {
            // Its message follows a one-byte length. The request may go again
            // (the peer's restart decides); the phase counts the refusals.
            d.event = PppEvent::AuthFailure;
            d.cause = PppEndCause::AuthRefused;
            d.reason = RefusalText("PAP", p.data.size() >= 2 ? std::string_view(p.data).substr(2) : std::string_view());
        }
        return d;
    }
    if (p.code == "01") {
        d.event = PppEvent::AuthChallenge;
        // Only MD5 was accepted in LCP: another algorithm has no answer.
        if (n.lcpOptions.authSeen && n.lcpOptions.authKind == LcpOptionState::kAuthChap
            && n.lcpOptions.chapAlgorithm != 5) {
            End(PppConsequence::FailDial, PppEndCause::Unanswerable,
                "the peer asked for a CHAP algorithm other than MD5");
            return d;
        }
        std::optional<PppRejectFrame> response = PppChapResponse(p, n.settings.user, n.settings.password);
        if (!response)
            return d;
        d.answers.push_back(std::move(*response));
        // A challenge after we were accepted, or when none was asked for, is
        // answered all the same; its refusal ends the link.
        n.auth = n.auth == PppAuthState::Chap || n.auth == PppAuthState::ChapAnswered ? PppAuthState::ChapAnswered
            : n.auth == PppAuthState::Pap                                              ? PppAuthState::Pap
                                                                                       : PppAuthState::Rechallenged;
        return d;
    }
    if (p.code == "03") {
        if (n.auth == PppAuthState::ChapAnswered) {
            d.event = PppEvent::AuthSuccess;
            n.auth = PppAuthState::Done;
            d.consequence = PppConsequence::LayerUp;
        } else if (n.auth == PppAuthState::Rechallenged) {
            d.event = PppEvent::AuthSuccess;
            n.auth = PppAuthState::Done;
        }
        return d;
    }
    if (p.code == "04" && (n.auth == PppAuthState::ChapAnswered || n.auth == PppAuthState::Rechallenged)) {
        d.event = PppEvent::AuthFailure;
        End(PppConsequence::EndLink, PppEndCause::AuthRefused, RefusalText("CHAP", p.data));
    }
    return d;
}

} // namespace

PppDecision DecidePppPacket(const PppFrameFields& packet, PppNegotiation& n)
{
    return Decider(packet, n).Run();
}

PppRejectFrame PppOwnRequest(PppLayerKind layer, PppNegotiation& n, std::string options)
{
    const bool lcp = layer == PppLayerKind::Lcp;
    PppLayer& l = lcp ? n.lcp : n.ipcp;
    int id = l.requestId < 0 ? (lcp ? 1 : 3) : l.requestId + 1;
    if (lcp && id > 90)
        id = 1;
    if (!lcp && id > 240)
        id = 160;
    l.requestId = id;
    l.requestOptions = std::move(options);
    l.requestOpen = true;
    return {std::string(lcp ? kPppProtocolLcp : kPppProtocolIpcp), "01", Hex2(id), l.requestOptions};
}

std::string PppRefusalReason(PppLayerKind kind, const PppLayer& layer)
{
    if (layer.refusals == 0)
        return "";
    const bool lcp = kind == PppLayerKind::Lcp;
    const std::string name = lcp ? "LCP" : "IPCP";
    const std::string options = OptionsText(lcp, layer.lastRefusal);
    const bool nak = layer.lastRefusalCode == 3;
    if (nak && layer.fruitlessNaks > 0 && options.empty())
        return "the peer keeps answering our " + name + " request with a Configure-Nak that names no option";
    if (nak && layer.fruitlessNaks > 0)
        return "the peer keeps asking for " + name + " " + options + " and never accepts our request";
    std::string why = "the peer refused our " + name + " request " + std::to_string(layer.refusals)
        + " times and never accepted it";
    if (!options.empty())
        why += std::string("; it last ") + (nak ? "asked for " : "rejected ") + options;
    return why;
}

std::string PppOwnIpcpOptions(const IpcpAddressState& state)
{
    auto option = [](const char* type, const IpcpAddressState::Entry& e) {
        std::string text = std::string(type) + "06";
        for (std::uint8_t b : e.address)
            text += Hex2(b);
        return text;
    };
    std::string options;
    if (state.ownAddress.present)
        options += option("03", state.ownAddress);
    if (state.ownDns1.present)
        options += option("81", state.ownDns1);
    if (state.ownDns2.present)
        options += option("83", state.ownDns2);
    return options;
}

PppAuthState PppAuthFor(const LcpOptionState& lcp, int authIndex)
{
    if (authIndex == kPppAuthNone || !lcp.authSeen || lcp.authKind == LcpOptionState::kAuthOther)
        return PppAuthState::Off;
    return lcp.authKind == LcpOptionState::kAuthPap ? PppAuthState::Pap : PppAuthState::Chap;
}

} // namespace ulv
