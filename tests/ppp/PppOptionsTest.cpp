/*
 * Tests PPP option handling, where each option list is a string of hex digits in which every
 * option is a type byte, a length byte that counts both, and a value. The tests cover LCP and IPCP
 * requests from the peer, the Nak and Reject answers to our own requests, merging a Nak into our
 * next request, ACCM conversion, PAP and CHAP data, and the option walk that every parser shares.
 * Each test runs a table of cases. Output strings start as "old", so each check shows that the
 * function replaces its outputs rather than appending to them.
 */
#include "core/ppp/PppOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulv;

namespace {

using Address = std::array<std::uint8_t, 4>;

// Lists the indices of the set flags among the 32 ACCM entries so that expectations stay short;
// for example, text "000A0000" sets bits 17 and 19 and yields {17, 19}.
std::vector<int> SetFlags(const AccmFlags& flags)
{
    std::vector<int> set;
    for (int k = 0; k < 32; ++k)
        if (flags[k])
            set.push_back(k);
    return set;
}

} // namespace

// The verdict is Reject whenever anything is refused, even when a Nak text is also built, as the
// "unknown option and refused auth" case shows. authKind reads 0 for C023, 1 for C223, and -1 for
// any other protocol that was seen.
TEST(ParsePeerLcpRequest, ClassifiesOptionsByAuthenticationChoice)
{
    // reject and nak hold the exact option text expected in each reply, and an empty string means
    // no such reply.
    struct Case {
        const char* name;
        const char* options;
        int authIndex;
        PeerRequestVerdict verdict;
        const char* reject;
        const char* nak;
        int authSeen;
        int authKind;
    } cases[] = {
        {"MRU, zero ACCM, magic", "010405DC020600000000050612345678", kPppAuthAuto, PeerRequestVerdict::Ack, "", "",
            0, 0},
        {"protocol compression", "0702", kPppAuthAuto, PeerRequestVerdict::Reject, "0702", "", 0, 0},
        {"both compressions among good ones", "010405DC07020802", kPppAuthPap, PeerRequestVerdict::Reject,
            "07020802", "", 0, 0},
        {"AUTO, peer asks CHAP", "0305C22305", kPppAuthAuto, PeerRequestVerdict::Nak, "", "0304C023", 1, 1},
        {"PAP label, peer asks CHAP", "0305C22305", kPppAuthPap, PeerRequestVerdict::Ack, "", "", 1, 1},
        {"None, peer asks CHAP", "0305C22305", kPppAuthNone, PeerRequestVerdict::Reject, "0305C22305", "", 0, 0},
        {"AUTO, peer asks PAP", "0304C023", kPppAuthAuto, PeerRequestVerdict::Ack, "", "", 1, 0},
        {"CHAP, peer asks PAP", "0304C023", kPppAuthChap, PeerRequestVerdict::Nak, "", "0305C22305", 1, 0},
        {"CHAP, peer asks CHAP", "0305C22305", kPppAuthChap, PeerRequestVerdict::Ack, "", "", 1, 1},
        {"CHAP, peer asks CHAP with MS-CHAP", "0305C22380", kPppAuthChap, PeerRequestVerdict::Nak, "", "0305C22305", 1,
            1},
        {"PAP label, peer asks CHAP with MS-CHAPv2", "0305C22381", kPppAuthPap, PeerRequestVerdict::Nak, "", "0304C023",
            1, 1},
        {"AUTO, peer asks EAP", "0304C227", kPppAuthAuto, PeerRequestVerdict::Nak, "", "0304C023", 1, -1},
        {"CHAP, peer asks EAP", "0304C227", kPppAuthChap, PeerRequestVerdict::Nak, "", "0305C22305", 1, -1},
        {"PAP label, peer asks EAP", "0304C227", kPppAuthPap, PeerRequestVerdict::Nak, "", "0304C023", 1, -1},
        {"unknown option and refused auth", "0305C223051104FFFF", kPppAuthAuto, PeerRequestVerdict::Reject,
            "1104FFFF", "0304C023", 1, 1},
        {"lower case with blanks", "03 04 c0 23", kPppAuthAuto, PeerRequestVerdict::Ack, "", "", 1, 0},
        {"empty request", "", kPppAuthAuto, PeerRequestVerdict::Ack, "", "", 0, 0},
        // A length below 2 or past the end ends the walk; the rest is refused.
        {"length 0", "010405DC0100020600000000", kPppAuthAuto, PeerRequestVerdict::Reject, "0100020600000000", "",
            0, 0},
        {"length 1", "0101", kPppAuthAuto, PeerRequestVerdict::Reject, "0101", "", 0, 0},
        {"length past the end", "010405DC0206000000", kPppAuthAuto, PeerRequestVerdict::Reject, "0206000000", "",
            0, 0},
        {"type without length", "010405DC02", kPppAuthAuto, PeerRequestVerdict::Reject, "02", "", 0, 0},
        {"an MRU without its two bytes", "010300020600000000", kPppAuthAuto, PeerRequestVerdict::Reject, "010300", "",
            0, 0},
    };
    // A fresh state for each case keeps fields taken from one request out of the next.
    for (const Case& c : cases) {
        LcpOptionState state;
        std::string reject = "old", nak = "old";
        EXPECT_EQ(ParsePeerLcpRequest(c.options, reject, nak, state, c.authIndex), c.verdict) << c.name;
        EXPECT_EQ(reject, c.reject) << c.name;
        EXPECT_EQ(nak, c.nak) << c.name;
        EXPECT_EQ(state.authSeen, c.authSeen) << c.name;
        // authKind is compared only when an authentication option was recorded.
        if (c.authSeen) {
            EXPECT_EQ(state.authKind, c.authKind) << c.name;
        }
    }
}

// Checks the values that a peer request leaves in the state, and not the verdict.
TEST(ParsePeerLcpRequest, RecordsAccmChapAlgorithmAndMagic)
{
    struct Case {
        const char* options;
        int accmSeen;
        std::vector<int> accmFlags;
        int chapAlgorithm;
        int magicSeen;
        std::array<std::uint8_t, 4> magic;
        // 1500 is the value the state holds when the peer names no MRU; the cases "010405DC"
        // (0x05DC = 1500), "01040064" (100) and "0104FFFF" (65535) are read from the two value
        // bytes.
        int mru = 1500; // the peer's, what our datagrams must fit
    } cases[] = {
        {"0206000A0000", 1, {17, 19}, 0, 0, {}},
        {"0206FFFFFFFF", 1, [] { std::vector<int> all; for (int k = 0; k < 32; ++k) all.push_back(k); return all; }(),
            0, 0, {}},
        {"02050A0000", 1, {}, 0, 0, {}}, // not 8 digits: no flags
        {"0305C22380", 0, {}, 0x80, 0, {}},
        {"0304C223", 0, {}, 0, 0, {}},
        {"050612345678", 0, {}, 0, 1, {0x12, 0x34, 0x56, 0x78}},
        {"050A1122334455667788", 0, {}, 0, 1, {0x11, 0x22, 0x33, 0x44}}, // no more than 4 bytes kept
        {"0504ABCD", 0, {}, 0, 1, {0xAB, 0xCD, 0, 0}},
        {"010405DC", 0, {}, 0, 0, {}, 1500},
        {"01040064020600000000", 1, {}, 0, 0, {}, 100},
        {"0104FFFF", 0, {}, 0, 0, {}, 65535},
        {"010300", 0, {}, 0, 0, {}, 1500}, // no value to read: refused, not taken
    };
    for (const Case& c : cases) {
        LcpOptionState state;
        // Presetting every byte to 0xEE shows that a short magic is zero-filled: "0504ABCD" leaves
        // AB CD 00 00, not AB CD EE EE.
        state.magic = {0xEE, 0xEE, 0xEE, 0xEE};
        std::string reject, nak;
        // The PAP choice is fixed here because only the recorded fields are checked.
        ParsePeerLcpRequest(c.options, reject, nak, state, kPppAuthPap);
        EXPECT_EQ(state.accmSeen, c.accmSeen) << c.options;
        EXPECT_EQ(SetFlags(state.accmFlags), c.accmFlags) << c.options;
        EXPECT_EQ(state.chapAlgorithm, c.chapAlgorithm) << c.options;
        EXPECT_EQ(state.magicSeen, c.magicSeen) << c.options;
        if (c.magicSeen) {
            EXPECT_EQ(state.magic, c.magic) << c.options;
        }
        EXPECT_EQ(state.mru, c.mru) << c.options;
    }
}

// The return value is true only when every option in the Nak was understood; the options before a
// failure are still taken, as "010405DC0100" sets mruSeen and then fails on the zero length.
TEST(ApplyLcpNak, TakesUnderstoodValues)
{
    struct Case {
        const char* options;
        bool understood;
        // The expected fields are read from a fresh state after the Nak.
        int mruSeen, accmSeen, authSeen, authKind, magicSeen;
    } cases[] = {
        {"020600000000", true, 0, 1, 0, 0, 0},
        {"0304C023", true, 0, 0, 1, 0, 0},
        {"0304C223", true, 0, 0, 1, 1, 0},
        {"0305C22305", false, 0, 0, 1, -1, 0}, // only the bare protocol counts
        {"010405DC0506CAFEBABE", true, 1, 0, 0, 0, 1},
        {"1104FFFF", false, 0, 0, 0, 0, 0},
        {"010405DC0100", false, 1, 0, 0, 0, 0},
        {"", true, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LcpOptionState state;
        EXPECT_EQ(ApplyLcpNak(c.options, state), c.understood) << c.options;
        EXPECT_EQ(state.mruSeen, c.mruSeen) << c.options;
        EXPECT_EQ(state.accmSeen, c.accmSeen) << c.options;
        EXPECT_EQ(state.authSeen, c.authSeen) << c.options;
        EXPECT_EQ(state.authKind, c.authKind) << c.options;
        EXPECT_EQ(state.magicSeen, c.magicSeen) << c.options;
    }
    // A Nak's ACCM value is turned into flags in the same way as a peer request's.
    LcpOptionState state;
    ApplyLcpNak("0206000A0000", state);
    EXPECT_EQ(SetFlags(state.accmFlags), (std::vector<int>{17, 19}));
}

// A Reject clears the seen flag of each option type it names and ignores types it does not know,
// such as 0x11.
TEST(ApplyLcpReject, ForgetsNamedOptions)
{
    LcpOptionState state;
    // Chained assignment marks all four options as requested before the Rejects.
    state.mruSeen = state.accmSeen = state.authSeen = state.magicSeen = 1;
    ApplyLcpReject("020600000000" "1104FFFF", state);
    EXPECT_EQ(state.accmSeen, 0);
    // A sum of 3 shows that rejecting only the ACCM left the other three set.
    EXPECT_EQ(state.mruSeen + state.authSeen + state.magicSeen, 3);
    // The trailing "0100" has length 0, yet the MRU, authentication and magic options before it
    // are still cleared.
    ApplyLcpReject("010405DC0304C0230506000000000100", state);
    EXPECT_EQ(state.mruSeen + state.authSeen + state.magicSeen, 0);
}

// Only eight hex digits, with blanks allowed, set flags; six or ten digits leave every flag clear.
// Text comes back in lower case.
TEST(Accm, TextAndFlagsConvertBothWays)
{
    struct Case {
        const char* text;
        std::vector<int> set;
        const char* back;
    } cases[] = {
        {"000A0000", {17, 19}, "000a0000"},
        {"00000000", {}, "00000000"},
        {"80000001", {0, 31}, "80000001"},
        {"00 0a 00 00", {17, 19}, "000a0000"},
        {"000A00", {}, "00000000"},
        {"000A000000", {}, "00000000"},
    };
    for (const Case& c : cases) {
        AccmFlags flags;
        // Prefilling with 1 shows that the conversion rewrites all 32 flags, including on input of
        // the wrong length.
        flags.fill(1);
        AccmTextToFlags(c.text, flags);
        EXPECT_EQ(SetFlags(flags), c.set) << c.text;
        EXPECT_EQ(AccmFlagsToText(flags), c.back) << c.text;
    }
    // A shorter array converts too: flags 0 and 7 give 0x81, so flag k stands for bit k of the
    // value.
    const int eight[8] = {1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(AccmFlagsToText(eight), "81");
}

// Address (03), first DNS (81) and second DNS (83) options are copied to the accept text in their
// request order, and any other type, such as IP compression (02), goes to reject.
TEST(ParsePeerIpcpRequest, AcceptsAddressesAndRejectsTheRest)
{
    struct Case {
        const char* name;
        const char* options;
        PeerRequestVerdict verdict;
        const char* reject;
        const char* accept;
        // Each *Present field is expected to be 1 when that option appeared in the request.
        int peerPresent, dns1Present, dns2Present;
        // In the "second DNS, short address" case, the four-digit address "03040A00" marks the
        // address present but leaves it as zeros.
        Address peer;
    } cases[] = {
        {"address and first DNS", "03060A000001810600000000", PeerRequestVerdict::Ack, "", "03060A000001810600000000",
            1, 1, 0, {10, 0, 0, 1}},
        {"with IP compression", "03060A0000018106000000000206002D0F01", PeerRequestVerdict::Reject, "0206002D0F01",
            "03060A000001810600000000", 1, 1, 0, {10, 0, 0, 1}},
        {"second DNS, short address", "830608080808" "03040A00", PeerRequestVerdict::Ack, "", "83060808080803040A00", 1, 0,
            1, {0, 0, 0, 0}},
        {"length 0", "03060A0000010300", PeerRequestVerdict::Reject, "0300", "03060A000001", 1, 0, 0, {10, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        IpcpAddressState state;
        std::string reject = "old", accept = "old";
        EXPECT_EQ(ParsePeerIpcpRequest(c.options, reject, accept, state), c.verdict) << c.name;
        EXPECT_EQ(reject, c.reject) << c.name;
        EXPECT_EQ(accept, c.accept) << c.name;
        EXPECT_EQ(state.peerAddress.present, c.peerPresent) << c.name;
        EXPECT_EQ(state.peerDns1.present, c.dns1Present) << c.name;
        EXPECT_EQ(state.peerDns2.present, c.dns2Present) << c.name;
        EXPECT_EQ(state.peerAddress.address, c.peer) << c.name;
        // A peer request never marks our own values present.
        EXPECT_EQ(state.ownAddress.present + state.ownDns1.present + state.ownDns2.present, 0) << c.name;
    }
    IpcpAddressState state;
    std::string reject, accept;
    ParsePeerIpcpRequest("830608080404", reject, accept, state);
    EXPECT_EQ(state.peerDns2.address, (Address{8, 8, 4, 4}));
}

// Our own address and DNS values are filled from the peer's Nak and Ack and dropped by its Reject.
TEST(IpcpOwnValues, NakAckAndRejectShapeOurRequest)
{
    IpcpAddressState state;
    state.ownAddress.present = 1;
    state.ownDns1.present = 1;
    state.ownDns2.present = 1;

    // A Nak that supplies all three.
    EXPECT_TRUE(ApplyIpcpNak("03060A00020F810608080808830608080404", state));
    EXPECT_EQ(state.ownAddress.address, (Address{10, 0, 2, 15}));
    EXPECT_EQ(state.ownDns1.address, (Address{8, 8, 8, 8}));
    EXPECT_EQ(state.ownDns2.address, (Address{8, 8, 4, 4}));

    // What the Nak does not understand makes it fail; the rest is still taken.
    EXPECT_FALSE(ApplyIpcpNak("0206002D0F01" "03060A000010", state));
    EXPECT_EQ(state.ownAddress.address, (Address{10, 0, 0, 16}));
    // The zero length of the second option makes the Nak fail.
    EXPECT_FALSE(ApplyIpcpNak("03060A00020F0300", state));

    // The peer rejects the second DNS; the Ack of the rest is adopted.
    ApplyIpcpReject("830600000000" "0206002D0F01", state);
    EXPECT_EQ(state.ownDns2.present, 0);
    EXPECT_EQ(state.ownAddress.present, 1);
    AdoptIpcpValues("03060A000063" "0206002D0F01" "810601020304", state);
    EXPECT_EQ(state.ownAddress.address, (Address{10, 0, 0, 99}));
    EXPECT_EQ(state.ownDns1.address, (Address{1, 2, 3, 4}));
    EXPECT_EQ(state.ownDns2.present, 0);
    // Acked values go into our own fields only, so the peer's address stays absent.
    EXPECT_EQ(state.peerAddress.present, 0);

    // Reset clears both the presence flags and the stored addresses.
    state.Reset();
    EXPECT_EQ(state.ownAddress.present + state.ownDns1.present, 0);
    EXPECT_EQ(state.ownAddress.address, (Address{}));
}

// The merge keeps our request's order and replaces a value when the Nak names it with the right
// length, taking only the first copy of a type. Whether an unrequested option may be added depends
// on the layer's rules. Output is upper-case hex without blanks. "taken" lists the Nak options
// used, in request order followed by added options in Nak order. "changed" compares the result
// with our request regardless of case.
TEST(MergePppNak, PutsTheNaksValuesIntoOurRequest)
{
    const std::string ipcp3 = "030600000000" "810600000000" "830600000000";
    const std::string lcp = "020600000000";
    struct Case {
        const char* name;
        // Selects LcpNakRules when true and IpcpNakRules otherwise.
        bool lcp; // the layer's rules
        std::string request;
        const char* nak;
        const char* next;  // our next request
        // Empty when none of the Nak's options were used.
        const char* taken; // what of the Nak went into it
        bool changed;      // the next request differs from ours
    } cases[] = {
        {"the address named, IP compression added", false, ipcp3, "03060A404041" "0206002D0F01",
            "03060A404041" "810600000000" "830600000000", "03060A404041", true},
        {"the address named, NBNS added", false, ipcp3, "03060A404041" "820608080808",
            "03060A404041" "810600000000" "830600000000", "03060A404041", true},
        {"DNS 1 alone named", false, ipcp3, "810608080808", "030600000000" "810608080808" "830600000000",
            "810608080808", true},
        {"named out of our order", false, ipcp3, "830608080404" "03060A404041",
            "03060A404041" "810600000000" "830608080404", "03060A404041" "830608080404", true},
        {"DNS added to the address alone", false, "030600000000", "03060A404041" "830608080404" "810608080808",
            "03060A404041" "830608080404" "810608080808", "03060A404041" "830608080404" "810608080808", true},
        {"an address of three bytes, then one of four", false, ipcp3, "03050A4040" "03060A404041",
            "03060A404041" "810600000000" "830600000000", "03060A404041", true},
        {"an address of five bytes", false, "030600000000", "03070A40404100", "030600000000", "", false},
        {"a type named twice and added twice", false, "030600000000",
            "03060A404041" "03060A404042" "810608080808" "810601010101", "03060A404041" "810608080808",
            "03060A404041" "810608080808", true},
        {"a malformed rest ignored", false, ipcp3, "03060A404041" "8106080808",
            "03060A404041" "810600000000" "830600000000", "03060A404041", true},
        {"lower case with blanks", false, "030600000000", "03 06 0a 40 40 41", "03060A404041", "03060A404041", true},
        {"an empty Nak", false, ipcp3, "", ipcp3.c_str(), "", false},
        {"exactly what we asked: taken, nothing changed", false, ipcp3, ipcp3.c_str(), ipcp3.c_str(), ipcp3.c_str(),
            false},
        {"what we asked in other case and order", true, "0206000a0000" "010405DC", "010405dc" "0206000A0000",
            "0206000A0000" "010405DC", "0206000A0000" "010405DC", false},
        {"ACCM named", true, lcp, "0206000A0000", "0206000A0000", "0206000A0000", true},
        {"MRU and magic number added", true, lcp, "010405DC" "05061A2B3C4D", "020600000000" "010405DC" "05061A2B3C4D",
            "010405DC" "05061A2B3C4D", true},
        {"authentication and compression never added", true, lcp, "0304C023" "0702" "0802", "020600000000", "",
            false},
        {"an ACCM of three bytes", true, lcp, "02050000FF", "020600000000", "", false},
        {"an MRU past what we receive, an MRU of one byte", true, lcp, "0104FFFF" "010305", "020600000000", "",
            false},
        {"an MRU of 0 leaves ours", true, "010405DC" + lcp, "01040000", "010405DC020600000000", "", false},
        {"an MRU just below the floor leaves ours", true, "010405DC" + lcp, "0104007F", "010405DC020600000000", "",
            false},
        {"an MRU at the floor replaces ours", true, "010405DC" + lcp, "01040080", "01040080020600000000", "01040080",
            true},
        {"a magic number of zero", true, lcp, "050600000000", "020600000000", "", false},
        {"ACCM added to a request the peer took it out of", true, "", "020600000000", "", "", false},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since the checks below carry no message of their
        // own.
        SCOPED_TRACE(c.name);
        const PppNakMerge merged = MergePppNak(c.request, c.nak, c.lcp ? LcpNakRules() : IpcpNakRules());
        EXPECT_EQ(merged.request, c.next);
        EXPECT_EQ(merged.taken, c.taken);
        EXPECT_EQ(merged.changed, c.changed);
    }
}

// The data is each text preceded by a one-byte length, written in lower-case hex; a 300-character
// user is cut to 255, giving "ff", then 255 times "61", then "01" and "70" for the password.
TEST(BuildPapRequestData, CountsUserAndPassword)
{
    struct Case {
        std::string user;
        std::string password;
        std::string data;
    } cases[] = {
        {"", "", "0000"},
        {"ab", "cd", "026162026364"},
        {"user", "", "047573657200"},
        // Each length is one byte: longer texts are cut at 255.
        {std::string(300, 'a'), "p", "ff" + [] { std::string s; for (int i = 0; i < 255; ++i) s += "61"; return s; }()
            + "0170"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPapRequestData(c.user, c.password), c.data) << c.user.size();
}

// The first byte gives the value's size, and that many bytes must follow; bytes after the value,
// such as the name here, are ignored. "10" means 16 bytes. On failure both outputs become empty,
// including for an odd digit count or for "FF00", where only one byte follows a size of 255.
TEST(SplitChapValue, SplitsSizeAndValue)
{
    struct Case {
        const char* data;
        bool ok;
        const char* size;
        const char* value;
    } cases[] = {
        {"10000102030405060708090A0B0C0D0E0F" "6E616D65", true, "10", "000102030405060708090A0B0C0D0E0F"},
        {"04AABBCCDD", true, "04", "AABBCCDD"},
        {"04AABBCC", false, "", ""},
        {"000", false, "", ""},
        {"", false, "", ""},
        {"FF00", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string size = "old", value = "old";
        EXPECT_EQ(SplitChapValue(c.data, size, value), c.ok) << c.data;
        EXPECT_EQ(size, c.size) << c.data;
        EXPECT_EQ(value, c.value) << c.data;
    }
}

// Any ACCM option with a value other than zero makes the function return true and the Nak ask for
// "020600000000"; otherwise the Nak text is emptied and the function returns false.
TEST(NakNonZeroAccm, AsksForAZeroMap)
{
    struct Case {
        const char* options;
        bool added;
        const char* nak;
    } cases[] = {
        {"020600000000", false, ""},
        {"0206FFFFFFFF", true, "020600000000"},
        {"010405DC0206000A0000", true, "020600000000"},
        {"010405DC", false, ""},
    };
    for (const Case& c : cases) {
        std::string nak = "old";
        EXPECT_EQ(NakNonZeroAccm(c.options, nak), c.added) << c.options;
        EXPECT_EQ(nak, c.nak) << c.options;
    }
}

// The walk ends at the first option whose length is below 2, runs past the end, or cannot be read,
// and it keeps everything from that point as malformed text. In "01FF00", the length 255 runs past
// the end, and "010" has no complete length byte.
TEST(WalkPppOptions, StopsAtMalformedLengths)
{
    struct Case {
        const char* text;
        std::vector<std::string> options;
        const char* malformed;
    } cases[] = {
        {"010405DC020600000000", {"010405DC", "020600000000"}, ""},
        {"0702", {"0702"}, ""},
        {"010405DC0100AABB", {"010405DC"}, "0100AABB"},
        {"0101", {}, "0101"},
        {"01FF00", {}, "01FF00"},
        {"010", {}, "010"},
        {"", {}, ""},
    };
    // Only the text of each walked option is compared.
    for (const Case& c : cases) {
        const PppOptionWalk walk = WalkPppOptions(c.text);
        std::vector<std::string> got;
        for (const PppOption& o : walk.options)
            got.emplace_back(o.text);
        EXPECT_EQ(got, c.options) << c.text;
        EXPECT_EQ(walk.malformed, c.malformed) << c.text;
    }
}
