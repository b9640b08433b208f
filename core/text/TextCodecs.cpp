/*
 * Converts between byte strings and hex text, UCS-2 byte pairs and the program's ANSI text, and
 * dial digits and swapped semi-octets. TextToUcs2Hex chains two of them, and each semi-octet
 * function undoes the other's swapping and 'F' padding.
 */
#include "core/text/TextCodecs.h"

#include "platform/AnsiText.h"

namespace ulv {

namespace {

const char kUpperHex[] = "0123456789ABCDEF";

} // namespace

QByteArray HexToBytes(QByteArrayView hex, bool* ok)
{
    bool good = true;
    // An odd length leaves its last digit unread: "ABC" gives one byte, 0xAB.
    const qsizetype pairs = hex.size() / 2;
    QByteArray out(pairs, Qt::Uninitialized);
    for (qsizetype i = 0; i < pairs; ++i) {
        int hi = HexDigitValue(hex[2 * i]);
        int lo = HexDigitValue(hex[2 * i + 1]);
        // A bad digit counts as 0 and clears *ok, but the loop goes on, so the output length
        // depends only on the input length.
        if (hi < 0 || lo < 0) {
            good = false;
            hi = hi < 0 ? 0 : hi;
            lo = lo < 0 ? 0 : lo;
        }
        out[i] = char((hi << 4) | lo);
    }
    if (ok)
        *ok = good;
    return out;
}

QByteArray BytesToHex(QByteArrayView bytes)
{
    // Two uppercase characters per byte, high nibble first: 0x3A becomes "3A".
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    char* p = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kUpperHex[b >> 4];
        *p++ = kUpperHex[b & 0xF];
    }
    return out;
}

QByteArray AnsiToUcs2(QByteArrayView text)
{
    // Every input byte gives at most one unit (a 4-byte sequence two).
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* p = out.data();
    // Each unit is written big-endian, high byte first, and the buffer is cut back to the bytes
    // actually written.
    ForEachAnsiUnit(text, [&p](char16_t u) {
        *p++ = char(u >> 8);
        *p++ = char(u & 0xFF);
    });
    out.truncate(p - out.data());
    return out;
}

QByteArray Ucs2ToAnsi(QByteArrayView ucs2)
{
    const qsizetype units = ucs2.size() / 2;
    // Three UTF-8 bytes cover any unit from a single pair. A trailing odd byte of ucs2 is dropped.
    QByteArray out(units * 3, Qt::Uninitialized);
    out.truncate(Ucs2BytesToUtf8(reinterpret_cast<const unsigned char*>(ucs2.data()), units, out.data()));
    return out;
}

QByteArray TextToUcs2Hex(QByteArrayView text)
{
    return BytesToHex(AnsiToUcs2(text));
}

QByteArray DigitsToSemiOctets(QByteArrayView digits)
{
    const qsizetype n = digits.size();
    // A digit string such as "12345" becomes "2143F5": pairs are swapped, and an odd last digit is
    // padded with 'F' before it.
    QByteArray out((n + 1) / 2 * 2, Qt::Uninitialized);
    char* p = out.data();
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        *p++ = digits[i + 1];
        *p++ = digits[i];
    }
    if (i < n) {
        *p++ = 'F';
        *p++ = digits[i];
    }
    return out;
}

QByteArray SemiOctetsToDigits(QByteArrayView semiOctets)
{
    const qsizetype n = semiOctets.size();
    QByteArray out(n, Qt::Uninitialized);
    char* p = out.data();
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        *p++ = semiOctets[i + 1];
        *p++ = semiOctets[i];
    }
    if (i < n)
        *p++ = semiOctets[i];
    // After unswapping, "2143F5" gives "12345F", and the pad is dropped here in either case.
    if (!out.isEmpty() && (out.back() == 'F' || out.back() == 'f'))
        out.chop(1);
    return out;
}

} // namespace ulv
