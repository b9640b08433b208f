#pragma once

#include "core/ppp/IpcpAddressState.h"
#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppOptions.h"
#include "core/ppp/PppReject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ulv {

// The states of RFC 1661's option negotiation automaton (section 4.2).
enum class PppLayerState { Initial, Starting, Closed, Stopped, Closing, Stopping, ReqSent, AckRcvd, AckSent, Opened };

// One negotiated layer, LCP or IPCP: where its automaton stands, and our
// Configure-Request still waiting for its answer. An Ack, Nak or Reject is
// only ever taken for that request (a late answer to an earlier one would
// otherwise complete a negotiation it has nothing to do with).
struct PppLayer {
    PppLayerState state = PppLayerState::Initial;
    // Our last Configure-Request: its identifier (-1 before the first) and
    // options, and whether it still waits for its answer.
    int requestId = -1;
    std::string requestOptions;
    bool requestOpen = false;
    // The peer's Configure-Request we last acked, identifier and options: the
    // same again once the layer is open is its copy that crossed our Ack (a
    // new request after a reply must carry a new identifier), acked again.
    std::string peerAcked;
    // Since the layer started (afresh, or again in a renegotiation) or our
    // request was last acked: the Configure-Naks and -Rejects of our request,
    // how many of them got our next request at once, the Naks since it last
    // changed (each of which left it as it was), and the last refusal's code
    // (3 or 4) and options, which tell the user what the peer wants.
    int refusals = 0;
    int promptAnswers = 0;
    int fruitlessNaks = 0;
    int lastRefusalCode = 0;
    std::string lastRefusal;

    void ForgetRefusals()
    {
        refusals = promptAnswers = fruitlessNaks = lastRefusalCode = 0;
        lastRefusal.clear();
    }
};

// How many refusals of our request before it is acked, each of which changed
// it, get our next request at once: an address, then the DNS servers, then a
// Reject of the second one. Any other refusal's request waits its turn (the client
// paces it): a module that Naks with the same placeholders while it
// activates its context, or a peer that takes turns between two values,
// would otherwise get a request for every answer, as fast as the line goes.
// The client, which has the clock, gives up on a peer that refuses for too
// long.
inline constexpr int kPppPromptAnswers = 3;

// Ours as the side that is authenticated (PAP, CHAP-MD5), chosen when LCP
// opens. IPCP's packets are dropped until it is Off or Done.
enum class PppAuthState {
    Off,          // nothing asked of us
    Pap,          // our Authenticate-Request is (or is about to be) out
    Chap,         // waiting for the peer's Challenge
    ChapAnswered, // our Response is out
    Done,         // the peer accepted us
    Rechallenged, // accepted, and a later Challenge answered (RFC 1994 allows one at any time)
};

// What the packet was to the automaton. The Rcr/Rca/... names are RFC 1661's events.
enum class PppEvent {
    None,            // nothing for any automaton (a datagram, a packet its layer may not get yet)
    RcrGood,         // RCR+: a Configure-Request we ack
    RcrBad,          // RCR-: one we Nak or Reject
    Rca,
    Rcn,             // a Configure-Nak or Configure-Reject of our request
    Rtr,
    Rta,
    Ruc,             // an unknown code (Code-Reject sent)
    RxjGood,         // RXJ+: a Code- or Protocol-Reject of something we can do without
    RxjBad,          // RXJ-: one of what the link cannot do without
    Rxr,             // Echo-Request, Echo-Reply, Discard-Request
    StaleAnswer,     // an Ack, Nak or Reject whose identifier is not our outstanding request's
    UnknownProtocol, // a protocol we do not run (Protocol-Reject sent once LCP is open)
    AuthChallenge,
    AuthSuccess,
    AuthFailure,
};

enum class PppLayerKind { None, Lcp, Ipcp, Auth };

enum class PppConsequence {
    Stay,        // the packet is answered (or dropped); nothing else changes
    LayerUp,     // This-Layer-Up: LCP or IPCP opened, or the authentication succeeded
    Renegotiate, // an open layer goes down and negotiates again (This-Layer-Down)
    FailDial,    // we cannot go on: no option left to ask for, an address no host can have
    EndLink,     // the peer ended it, refused us, or rejected what the link needs
};

enum class PppEndCause {
    None,
    LcpTerminate,     // the peer's LCP Terminate-Request
    IpcpTerminate,    // the peer's IPCP Terminate-Request: no address is left
    AuthRefused,      // PAP Authenticate-Nak or CHAP Failure
    ProtocolRejected, // a Protocol-Reject of LCP, PAP, CHAP or IPCP
    CodeRejected,     // a Code-Reject of a code LCP or IPCP needs
    Unanswerable,     // our request has nothing left to ask, or the peer offered what cannot be taken
    TerminateAcked,   // the Terminate-Ack of our own Terminate-Request
};

// What the negotiation needs besides the automatons: the page's settings.
struct PppAuthSettings {
    int authIndex = kPppAuthAuto; // PppAuthIndex
    std::string user;
    std::string password;
};

// The negotiation's whole state, one record for the dial and the up link.
struct PppNegotiation {
    PppLayer lcp;
    PppLayer ipcp;
    PppAuthState auth = PppAuthState::Off;
    // The peer's options as its last Configure-Request asked (read afresh
    // each time), and ours (ownMagic, as acked).
    LcpOptionState lcpOptions;
    IpcpAddressState ipcpAddresses;
    PppAuthSettings settings;
    PppRejectIds rejectIds;
};

struct PppDecision {
    PppEvent event = PppEvent::None;
    PppLayerKind layer = PppLayerKind::None;
    // The layer's state after the packet (for Auth: LCP's, unchanged).
    PppLayerState next = PppLayerState::Initial;
    // What goes back at once, in order.
    std::vector<PppRejectFrame> answers;
    // The answers go out with every control byte escaped: LCP's negotiation,
    // and anything answered before LCP is open.
    bool escapeAll = false;
    // Our Configure-Request of the layer, to go now (its identifier already
    // recorded as the outstanding one).
    std::optional<PppRejectFrame> request;
    // The request answers a refusal that changed nothing in it, or one of
    // many: it waits its turn rather than going now. It is the outstanding
    // one all the same, so a late answer to the request before is stale.
    bool requestWaits = false;
    PppConsequence consequence = PppConsequence::Stay;
    PppEndCause cause = PppEndCause::None;
    // Why, in words for the notes and messages; empty when there is nothing to tell.
    std::string reason;
};

// The one decision for every received packet (PppFrameFieldsOf of a frame
// the deframer cut and checked: LCP, IPCP, PAP, CHAP or any other protocol):
// RFC 1661's state-event table for LCP and IPCP, RFC 1994 and 1334 for the
// authentication. `n` is updated: the layer's state, the options the packet
// carried, the outstanding request. A Configure-Request to an Opened layer
// is not answered here: the layer goes down (ReqSent, no request
// outstanding) and the caller, renegotiating, decides it again from there;
// only a copy of the request last acked is acked again and changes nothing.
PppDecision DecidePppPacket(const PppFrameFields& packet, PppNegotiation& n);

// Records our Configure-Request of `layer` as the outstanding one and gives
// the frame to send. The identifier is the next after the last one (LCP's
// run 1 to 90, IPCP's 3 to 240 and round from 160).
PppRejectFrame PppOwnRequest(PppLayerKind layer, PppNegotiation& n, std::string options);

// Why a layer gives up on a peer that keeps refusing our request, in words
// for the message: what the peer keeps asking for, or how often it refused
// and what it last asked for or rejected. Empty before any refusal.
std::string PppRefusalReason(PppLayerKind kind, const PppLayer& layer);

// Our IPCP options as the address state asks for them: address, DNS 1, DNS 2.
std::string PppOwnIpcpOptions(const IpcpAddressState& state);

// The authentication LCP's options call for once LCP opens.
PppAuthState PppAuthFor(const LcpOptionState& lcp, int authIndex);

} // namespace ulv
