/*
 * Parses, classifies and rewrites LCP and IPCP option lists held as hex text. Every entry point
 * first passes its input through Normalised and then splits it with WalkPppOptions, so all type
 * and value comparisons are made on blank-free upper-case digits. The peer's Configure-Requests
 * are sorted into Ack, Nak or Reject lists, and the options seen are recorded in LcpOptionState or
 * IpcpAddressState. Our own requests are rebuilt from the peer's Nak by MergePppNak, guided by the
 * per-layer PppNakRule tables. The PAP, CHAP and ACCM helpers at the end build or split the data
 * those packets carry.
 */
#include "core/ppp/PppOptions.h"

#include <algorithm>

namespace ulv {

namespace {

// Whole option texts appended to the Nak list when the peer's authentication option is refused;
// the CHAP one is used only when the dial page's choice is CHAP.
constexpr std::string_view kNakPap = "0304C023";
constexpr std::string_view kNakChapMd5 = "0305C22305";
// Compared with an option's whole text, so an ACCM option with any other value or length is nak'd.
constexpr std::string_view kZeroAccmOption = "020600000000";
constexpr std::size_t kMaxPapFieldBytes = 255;

std::string Normalised(std::string_view text)
{
    // Blanks go and only ASCII a-z are raised, so digits and the letters A-F compare the same
    // whatever case the peer's text used.
    std::string s = PppRemoveBlanks(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    return s;
}

void ReadAddress(std::string_view value, std::array<std::uint8_t, 4>& address)
{
    // Expects at least eight digits; callers check that the value is exactly eight before calling.
    for (std::size_t i = 0; i < address.size(); ++i)
        address[i] = PppHexByteAt(value, 2 * i);
}

// The record of an address or DNS option, the peer's or ours; null for any other type.
IpcpAddressState::Entry* EntryFor(IpcpAddressState& state, std::string_view type, bool own)
{
    if (type == "03")
        return own ? &state.ownAddress : &state.peerAddress;
    if (type == "81")
        return own ? &state.ownDns1 : &state.peerDns1;
    if (type == "83")
        return own ? &state.ownDns2 : &state.peerDns2;
    return nullptr;
}

// Shared by the Ack and the Nak of our IPCP request; false for an option that is
// not ours to ask for, or a malformed rest.
bool TakeOwnIpcpValues(std::string_view options, IpcpAddressState& state)
{
    const std::string list = Normalised(options);
    const PppOptionWalk walk = WalkPppOptions(list);
    bool understood = walk.malformed.empty();
    for (const PppOption& o : walk.options) {
        IpcpAddressState::Entry* e = EntryFor(state, o.type, true);
        if (!e) {
            understood = false;
            continue;
        }
        // Present is set even for a value that is not eight digits long; the address then keeps
        // whatever it held before.
        e->present = 1;
        if (o.value.size() == 8)
            ReadAddress(o.value, e->address);
    }
    return understood;
}

// The largest MRU we can ask for: a frame of it, with address, control,
// protocol and FCS, must fit what the deframer takes.
constexpr std::size_t kMaxOwnMru = kPppMaxFrameBytes - 6;

bool FitsMru(std::string_view value)
{
    if (value.size() != 4)
        return false;
    // Big-endian 16-bit value: for example, "05DC" gives 0x05 << 8 | 0xDC = 1500.
    const std::size_t mru = std::size_t(PppHexByteAt(value, 0) << 8 | PppHexByteAt(value, 2));
    return mru >= kPppMinOwnMru && mru <= kMaxOwnMru;
}

bool FitsFourBytes(std::string_view value)
{
    return value.size() == 8;
}

// Zero is no magic number (RFC 1661, 6.4): a peer suggesting it is not followed.
bool FitsMagic(std::string_view value)
{
    return value.size() == 8 && value != "00000000";
}

constexpr PppNakRule kLcpNakRules[] = {
    {"01", FitsMru, true},
    {"02", FitsFourBytes, false},
    {"05", FitsMagic, true},
};

constexpr PppNakRule kIpcpNakRules[] = {
    {"03", FitsFourBytes, true},
    {"81", FitsFourBytes, true},
    {"83", FitsFourBytes, true},
};

void AppendCounted(std::string& out, std::string_view text)
{
    // Cut to 255 so that the count fits the single length byte written before the text.
    text = text.substr(0, kMaxPapFieldBytes);
    const char length = static_cast<char>(text.size());
    // For example, the user "ab" becomes the count 02 in hex, followed by the hex of its two
    // bytes.
    out += PppStringToHex(std::string_view(&length, 1));
    out += PppStringToHex(text);
}

} // namespace

PppOptionWalk WalkPppOptions(std::string_view text)
{
    PppOptionWalk walk;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t left = text.size() - pos;
        // A length below 2 would never advance; one past the end is truncated.
        const std::size_t chars = left < 4 ? 0 : 2 * std::size_t(PppHexByteAt(text, pos + 2));
        if (chars < 4 || chars > left) {
            walk.malformed = text.substr(pos);
            break;
        }
        PppOption o;
        o.text = text.substr(pos, chars);
        o.type = o.text.substr(0, 2);
        // The value is everything after the type and length digits; it is empty when the length
        // byte is exactly 2.
        o.value = o.text.substr(4);
        walk.options.push_back(o);
        pos += chars;
    }
    return walk;
}

PeerRequestVerdict ParsePeerLcpRequest(std::string_view options, std::string& rejectList, std::string& nakList,
    LcpOptionState& state, int authIndex)
{
    rejectList.clear();
    nakList.clear();
    const std::string list = Normalised(options);
    const PppOptionWalk walk = WalkPppOptions(list);
    for (const PppOption& o : walk.options) {
        // An MRU whose value is not exactly four digits falls through to the final else and is
        // rejected.
        if (o.type == "01" && o.value.size() == 4) {
            // The most the peer takes in a frame's information field: what
            // we send must fit it (RFC 1661, 6.1).
            state.mruSeen = 1;
            state.mru = PppHexByteAt(o.value, 0) << 8 | PppHexByteAt(o.value, 2);
        } else if (o.type == "02") {
            state.accmSeen = 1;
            AccmTextToFlags(o.value, state.accmFlags);
        } else if (o.type == "03" && authIndex != kPppAuthNone) {
            state.authSeen = 1;
            if (o.value == kPppProtocolPap) {
                state.authKind = LcpOptionState::kAuthPap;
            } else if (o.value.substr(0, 4) == kPppProtocolChap) {
                state.authKind = LcpOptionState::kAuthChap;
                if (o.value.size() == 6)
                    state.chapAlgorithm = PppHexByteAt(o.value, 4);
            } else {
                state.authKind = LcpOptionState::kAuthOther;
            }
            // "PAP" lets the peer choose between PAP and CHAP; "AUTO" insists on PAP.
            // Only MD5 can answer a challenge: another CHAP algorithm is refused like an unknown protocol.
            const bool chapMd5 = state.authKind == LcpOptionState::kAuthChap && state.chapAlgorithm == 5;
            // CHAP accepts only CHAP with MD5. PAP accepts PAP or CHAP with MD5. AUTO, or any
            // other index, accepts only PAP.
            const bool accepted = authIndex == kPppAuthChap ? chapMd5
                : authIndex == kPppAuthPap ? state.authKind == LcpOptionState::kAuthPap || chapMd5
                                           : state.authKind == LcpOptionState::kAuthPap;
            if (!accepted)
                nakList += authIndex == kPppAuthChap ? kNakChapMd5 : kNakPap;
        } else if (o.type == "05") {
            state.magicSeen = 1;
            state.magic = {};
            // Copies as many bytes as both the value and the array hold; bytes beyond a short
            // value stay zero.
            for (std::size_t i = 0; i < state.magic.size() && 2 * i < o.value.size(); ++i)
                state.magic[i] = PppHexByteAt(o.value, 2 * i);
        } else {
            // Also the compression options 07 and 08: the frame layout has no room for them.
            rejectList += o.text;
        }
    }
    // A malformed rest is rejected as it stands, so the peer sees exactly what could not be
    // parsed.
    rejectList += walk.malformed;
    // A Reject takes precedence: any Nak entries are dropped when something is also rejected.
    if (!rejectList.empty())
        return PeerRequestVerdict::Reject;
    return nakList.empty() ? PeerRequestVerdict::Ack : PeerRequestVerdict::Nak;
}

bool ApplyLcpNak(std::string_view options, LcpOptionState& state)
{
    const std::string list = Normalised(options);
    const PppOptionWalk walk = WalkPppOptions(list);
    bool understood = walk.malformed.empty();
    for (const PppOption& o : walk.options) {
        if (o.type == "01") {
            // Only the fact that the MRU was nak'd is noted; the Nak's MRU value is not stored
            // here.
            state.mruSeen = 1;
        } else if (o.type == "02") {
            state.accmSeen = 1;
            AccmTextToFlags(o.value, state.accmFlags);
        } else if (o.type == "03") {
            state.authSeen = 1;
            if (o.value == kPppProtocolPap) {
                state.authKind = LcpOptionState::kAuthPap;
            } else if (o.value == kPppProtocolChap) {
                state.authKind = LcpOptionState::kAuthChap;
            } else {
                state.authKind = LcpOptionState::kAuthOther;
                understood = false;
            }
        } else if (o.type == "05") {
            state.magicSeen = 1;
        } else {
            understood = false;
        }
    }
    return understood;
}

std::span<const PppNakRule> LcpNakRules()
{
    return kLcpNakRules;
}

std::span<const PppNakRule> IpcpNakRules()
{
    return kIpcpNakRules;
}

PppNakMerge MergePppNak(std::string_view request, std::string_view nak, std::span<const PppNakRule> rules)
{
    const std::string ours = Normalised(request);
    const std::string theirs = Normalised(nak);
    // The views in `named` point into `theirs`, which lives to the end of the call. The views in
    // `taken` and `request` are copied into the output strings.
    const std::vector<PppOption> named = WalkPppOptions(theirs).options;
    auto ruleOf = [&](std::string_view type) -> const PppNakRule* {
        for (const PppNakRule& r : rules)
            if (r.type == type)
                return &r;
        return nullptr;
    };
    // The first option of the Nak of that type whose value we can take.
    auto takeable = [&](std::string_view type) -> const PppOption* {
        const PppNakRule* rule = ruleOf(type);
        if (!rule)
            return nullptr;
        for (const PppOption& o : named)
            if (o.type == type && rule->fits(o.value))
                return &o;
        return nullptr;
    };
    PppNakMerge out;
    std::vector<std::string_view> types;
    const PppOptionWalk walk = WalkPppOptions(ours);
    // First pass, in our order: each of our options either takes the Nak's fitting option of the
    // same type or stays as we sent it. `changed` becomes true only when the taken text differs
    // from ours.
    for (const PppOption& o : walk.options) {
        types.push_back(o.type);
        if (const PppOption* t = takeable(o.type)) {
            out.request += t->text;
            out.taken += t->text;
            out.changed = out.changed || t->text != o.text;
        } else {
            out.request += o.text;
        }
    }
    // Second pass, in the Nak's order: `types` holds every type already seen, so each type is
    // added at most once. Only types whose rule has mayAdd are added, and only with a value that
    // fits.
    for (const PppOption& o : named) {
        if (std::find(types.begin(), types.end(), o.type) != types.end())
            continue;
        types.push_back(o.type);
        const PppNakRule* rule = ruleOf(o.type);
        if (!rule || !rule->mayAdd)
            continue;
        if (const PppOption* t = takeable(o.type)) {
            out.request += t->text;
            out.taken += t->text;
            out.changed = true;
        }
    }
    return out;
}

void ApplyLcpReject(std::string_view options, LcpOptionState& state)
{
    const std::string list = Normalised(options);
    for (const PppOption& o : WalkPppOptions(list).options) {
        // Clearing only the seen flags leaves the stored values in place; callers should read a
        // value only while its flag is set.
        if (o.type == "01")
            state.mruSeen = 0;
        else if (o.type == "02")
            state.accmSeen = 0;
        else if (o.type == "03")
            state.authSeen = 0;
        else if (o.type == "05")
            state.magicSeen = 0;
    }
}

void AccmTextToFlags(std::string_view text, AccmFlags& flags)
{
    flags.fill(0);
    const std::string t = PppRemoveBlanks(text);
    if (t.size() != 8)
        return;
    std::uint32_t value = 0;
    // The eight digits are read as a big-endian 32-bit number, and flag k takes bit k. For
    // example, "000A0000" sets flags 17 and 19.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | PppHexByteAt(t, 2 * i);
    for (std::size_t k = 0; k < flags.size(); ++k)
        flags[k] = (value >> k) & 1;
}

std::string AccmFlagsToText(std::span<const int> flags)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // Walks the groups of four flags from the highest down. Flags beyond the last whole group of
    // four are left out. For example, flags 17 and 19 give digit 0xA for group 4, so the text is
    // "000a0000".
    for (std::size_t g = flags.size() / 4; g-- > 0;) {
        const int digit = (flags[4 * g] != 0) | (flags[4 * g + 1] != 0) << 1 | (flags[4 * g + 2] != 0) << 2
            | (flags[4 * g + 3] != 0) << 3;
        out.push_back(kDigits[digit]);
    }
    return out;
}

PeerRequestVerdict ParsePeerIpcpRequest(std::string_view options, std::string& rejectList, std::string& acceptList,
    IpcpAddressState& state)
{
    rejectList.clear();
    acceptList.clear();
    const std::string list = Normalised(options);
    const PppOptionWalk walk = WalkPppOptions(list);
    for (const PppOption& o : walk.options) {
        // Entries are looked up as the peer's, so these options record the peer's address and DNS
        // values, never our own.
        IpcpAddressState::Entry* e = EntryFor(state, o.type, false);
        if (!e) {
            rejectList += o.text;
            continue;
        }
        e->present = 1;
        if (o.value.size() == 8)
            ReadAddress(o.value, e->address);
        // Accepted options are collected whole, so the caller can echo them back in an Ack.
        acceptList += o.text;
    }
    rejectList += walk.malformed;
    return rejectList.empty() ? PeerRequestVerdict::Ack : PeerRequestVerdict::Reject;
}

void AdoptIpcpValues(std::string_view options, IpcpAddressState& state)
{
    TakeOwnIpcpValues(options, state);
}

bool ApplyIpcpNak(std::string_view options, IpcpAddressState& state)
{
    return TakeOwnIpcpValues(options, state);
}

void ApplyIpcpReject(std::string_view options, IpcpAddressState& state)
{
    // Only our own entries are cleared, so we stop asking for those options; the peer's recorded
    // values are kept.
    const std::string list = Normalised(options);
    for (const PppOption& o : WalkPppOptions(list).options)
        if (IpcpAddressState::Entry* e = EntryFor(state, o.type, true))
            e->present = 0;
}

std::string BuildPapRequestData(std::string_view user, std::string_view password)
{
    std::string out;
    AppendCounted(out, user);
    AppendCounted(out, password);
    return out;
}

bool SplitChapValue(std::string_view data, std::string& size, std::string& value)
{
    size.clear();
    value.clear();
    const std::string d = Normalised(data);
    // At most three digits cannot hold both the size byte and a value digit.
    if (d.size() <= 3)
        return false;
    // For example, "04AABBCCDD" gives n = 4, needs at least 10 digits, and splits into the size
    // "04" and the value "AABBCCDD". A size of 0 gives an empty value and still returns true.
    const std::size_t n = PppHexByteAt(d, 0);
    if (d.size() < 2 * n + 2)
        return false;
    size = d.substr(0, 2);
    value = d.substr(2, 2 * n);
    return true;
}

bool NakNonZeroAccm(std::string_view options, std::string& nakList)
{
    nakList.clear();
    const std::string list = Normalised(options);
    bool added = false;
    for (const PppOption& o : WalkPppOptions(list).options) {
        // One zero-ACCM option is appended for each offending ACCM option, so a request with two
        // of them gets two.
        if (o.type == "02" && o.text != kZeroAccmOption) {
            nakList += kZeroAccmOption;
            added = true;
        }
    }
    return added;
}

} // namespace ulv
