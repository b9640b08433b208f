#pragma once

#include "core/ppp/IpcpAddressState.h"
#include "core/ppp/LcpOptionState.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ulv {

// LCP and IPCP option lists in hex text: per option one type byte, one length
// byte (counting type and length) and length - 2 value bytes. The operations
// compare on the upper-case text; every out list and text is emptied first.

struct PppOption {
    std::string_view text;  // the whole option
    std::string_view type;  // two digits
    std::string_view value; // what follows type and length
};

struct PppOptionWalk {
    std::vector<PppOption> options;
    // From the first option whose length is below 2 or runs past the end of the
    // list, to the end; nothing after it can be trusted.
    std::string_view malformed;
};

// Splits a list without blanks; the views point into text.
PppOptionWalk WalkPppOptions(std::string_view text);

// Answer to a peer's Configure-Request, in the order of precedence.
enum class PeerRequestVerdict { Ack = 0, Nak = 1, Reject = 2 };

// Authentication choice of the dial page: the index of its combo box. An index
// outside these (a box with no selection) counts as AUTO.
enum PppAuthIndex { kPppAuthAuto = 0, kPppAuthChap = 1, kPppAuthPap = 2, kPppAuthNone = 3 };

// Classifies the peer's LCP Configure-Request and records its options in state.
// Unknown options, compression options and a malformed rest are rejected; an
// authentication protocol the choice does not allow is nak'ed with the one it does.
PeerRequestVerdict ParsePeerLcpRequest(std::string_view options, std::string& rejectList, std::string& nakList,
    LcpOptionState& state, int authIndex);

// Takes over the values of a Configure-Nak of our request. False when any option
// (or a malformed rest) was not understood.
bool ApplyLcpNak(std::string_view options, LcpOptionState& state);

// How a Configure-Nak of our request may change it, one entry per option type
// a layer lets it touch: whether a value the Nak names for the type is one we
// can take (the value's digits, upper case), and whether the Nak may add the
// option when our request does not carry it.
struct PppNakRule {
    std::string_view type;
    bool (*fits)(std::string_view value);
    bool mayAdd;
};

// The smallest MRU a Nak may talk us into. RFC 1661 sets no floor, but an MRU
// of 0 lets the peer send us nothing, and one near it no IP datagram worth
// the name (IPv4 wants 68 bytes whole on every link); pppd's floor is the same.
inline constexpr std::size_t kPppMinOwnMru = 128;

// Our LCP request carries ACCM; a Nak may add MRU (no larger than a frame the
// deframer takes, no smaller than kPppMinOwnMru; a value out of that range
// leaves ours as it was) and a non-zero magic number, RFC 1661's hints.
// Authentication is never added (we are the side authenticated, and never
// authenticate the peer), nor compression (the frame layout is fixed), nor
// ACCM once the peer has rejected it.
std::span<const PppNakRule> LcpNakRules();

// Address and the two DNS servers, each four bytes, all of which a Nak may add.
std::span<const PppNakRule> IpcpNakRules();

struct PppNakMerge {
    std::string request; // our next Configure-Request's options
    std::string taken;   // the options of the Nak that went into it
    // False when the request is as it was: nothing taken, or only the values
    // we asked for. Such a Nak brings the negotiation no nearer an end.
    bool changed = false;
};

// Our next request after the peer's Configure-Nak of `request`: each option of
// ours whose type the Nak names with a value that fits takes the Nak's option
// (the first such of its type), in our order; then the options the Nak adds
// that the rules allow, once per type, in the Nak's order. Everything else of
// the Nak is left out, a malformed rest included; no option of ours is dropped.
PppNakMerge MergePppNak(std::string_view request, std::string_view nak, std::span<const PppNakRule> rules);

// Forgets the options a Configure-Reject names.
void ApplyLcpReject(std::string_view options, LcpOptionState& state);

// An ACCM value of exactly 8 digits to flags (flag k = bit k); anything else
// leaves every flag 0.
void AccmTextToFlags(std::string_view text, AccmFlags& flags);

// The inverse: one lower-case digit per four flags, highest group first.
std::string AccmFlagsToText(std::span<const int> flags);

// Classifies the peer's IPCP Configure-Request (address and DNS options are
// accepted and recorded as the peer's, anything else rejected): Ack or Reject.
PeerRequestVerdict ParsePeerIpcpRequest(std::string_view options, std::string& rejectList, std::string& acceptList,
    IpcpAddressState& state);

// Records the address and DNS options of an Ack of our IPCP request as ours.
void AdoptIpcpValues(std::string_view options, IpcpAddressState& state);

// As AdoptIpcpValues for a Configure-Nak; false when any option was not understood.
bool ApplyIpcpNak(std::string_view options, IpcpAddressState& state);

// Stops asking for the address and DNS options a Configure-Reject names.
void ApplyIpcpReject(std::string_view options, IpcpAddressState& state);

// PAP Authenticate-Request data (RFC 1334): length and bytes of the user name,
// then of the password. Each length is one byte, so each text is cut at 255 bytes.
std::string BuildPapRequestData(std::string_view user, std::string_view password);

// Splits CHAP Challenge data into its value-size byte and the value. False (both
// empty) when the data are shorter than the size byte says.
bool SplitChapValue(std::string_view data, std::string& size, std::string& value);

// Adds a Nak asking for an all-zero ACCM for every ACCM option that asks otherwise.
bool NakNonZeroAccm(std::string_view options, std::string& nakList);

} // namespace ulv
