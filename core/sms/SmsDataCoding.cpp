/*
 * Reads a TP-Data-Coding-Scheme octet by its high nibble: 0-7 are the general and
 * automatic-deletion groups, C-E the message waiting groups and F the class group. High nibbles
 * 8-B, and an alphabet value of 3 in the general groups, come back as reserved 8-bit data.
 */
#include "core/sms/SmsDataCoding.h"

namespace ulv {

SmsDataCoding ReadDataCoding(unsigned char dcs)
{
    SmsDataCoding c;
    const int high = dcs >> 4;
    if (high <= 0x7) {
        // The general groups; 01xx also marks the message for automatic deletion.
        static constexpr SmsAlphabet kAlphabets[] = {SmsAlphabet::Gsm7, SmsAlphabet::Data8, SmsAlphabet::Ucs2};
        // Bits 2-3 pick the alphabet, so 0x08 gives index 2, UCS-2; index 3 is reserved and has no
        // entry in kAlphabets.
        const int alphabet = (dcs >> 2) & 0x3;
        if (alphabet == 0x3) {
            c.group = SmsCodingGroup::Reserved;
            c.alphabet = SmsAlphabet::Data8;
            return c;
        }
        c.group = high <= 0x3 ? SmsCodingGroup::General : SmsCodingGroup::AutoDelete;
        c.alphabet = kAlphabets[alphabet];
        c.compressed = (dcs & 0x20) != 0;
        // Bit 4 says the low two bits are a class: 0x11 reads as 7-bit text of class 1,
        // uncompressed.
        if (dcs & 0x10)
            c.messageClass = dcs & 0x3;
        return c;
    }
    if (high >= 0xC && high <= 0xE) {
        // Message waiting indication: 1100 discard, 1101 store (7-bit), 1110 store (UCS-2).
        static constexpr struct {
            SmsCodingGroup group;
            SmsAlphabet alphabet;
        } kWaiting[] = {
            {SmsCodingGroup::WaitingDiscard, SmsAlphabet::Gsm7},
            {SmsCodingGroup::WaitingStore, SmsAlphabet::Gsm7},
            {SmsCodingGroup::WaitingStore, SmsAlphabet::Ucs2},
        };
        c.group = kWaiting[high - 0xC].group;
        c.alphabet = kWaiting[high - 0xC].alphabet;
        return c;
    }
    if (high == 0xF) {
        c.group = SmsCodingGroup::ClassGroup;
        // For example, 0xF6 has bit 2 set, so it reads as 8-bit data of class 2.
        c.alphabet = (dcs & 0x04) ? SmsAlphabet::Data8 : SmsAlphabet::Gsm7;
        c.messageClass = dcs & 0x3;
        return c;
    }
    c.group = SmsCodingGroup::Reserved;
    c.alphabet = SmsAlphabet::Data8;
    return c;
}

} // namespace ulv
