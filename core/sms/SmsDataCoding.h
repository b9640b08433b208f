#pragma once

// What a TP-Data-Coding-Scheme octet says about the user data: its alphabet,
// the message class and the group it belongs to.
namespace ulv {

enum class SmsAlphabet {
    Gsm7,  // septets of the GSM default alphabet
    Data8, // bytes
    Ucs2,  // UTF-16 big-endian units
};

enum class SmsCodingGroup {
    General,        // 00xx xxxx
    AutoDelete,     // 01xx xxxx: the same codings, the message marked for automatic deletion
    WaitingDiscard, // 1100 xxxx: message waiting indication, the text may be discarded
    WaitingStore,   // 1101 and 1110 xxxx: message waiting indication, the text is stored
    ClassGroup,     // 1111 xxxx: 7-bit or 8-bit data with a class
    Reserved,       // 1000-1011 xxxx, and an alphabet the general groups reserve
};

struct SmsDataCoding {
    SmsCodingGroup group = SmsCodingGroup::General;
    // Reserved codings read as 8-bit data: the bytes are shown as they came
    // rather than guessed at.
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    // 0 (flash) to 3; -1 when the scheme gives none.
    int messageClass = -1;
    // The user data are compressed: no alphabet applies to them as they stand,
    // and their length counts octets.
    bool compressed = false;

    // The user-data length counts septets.
    bool CountsSeptets() const { return alphabet == SmsAlphabet::Gsm7 && !compressed; }
};

SmsDataCoding ReadDataCoding(unsigned char dcs);

} // namespace ulv
