/*
 * Converts module bytes to QString and big-endian UTF-16 units to UTF-8. AnsiToString copies ASCII
 * runs directly and passes each other character, sized by DecodeUtf8Sequence, to ForEachAnsiUnit,
 * writing the units it yields in place. Ucs2BytesToUtf8 encodes each code point through PutUtf8.
 */
#include "platform/AnsiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ulv {

// Returns the length of one well-formed multibyte UTF-8 sequence and stores its code point. It
// returns 0 for an ASCII byte, a bad lead byte, a short buffer, a bad continuation byte, an
// overlong form, a surrogate or a value past U+10FFFF. E4 B8 AD gives 4, then 0x138, then 0x4E2D,
// length 3; E0 80 80 gives 0, below 0x800, and is refused.
int DecodeUtf8Sequence(const unsigned char* s, qsizetype n, char32_t* cp)
{
    if (n <= 0)
        return 0;
    const unsigned char b0 = s[0];
    int len;
    char32_t v;
    char32_t min;
    // Lead bytes C0 and C1 are left out because every two-byte form they start is overlong.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        v = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        v = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        v = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (s[k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

QString AnsiToString(QByteArrayView bytes)
{
    // A byte gives at most one UTF-16 unit (four give two): written in place,
    // not appended a character at a time.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* p = begin;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // A module's text is mostly ASCII: eight bytes a step while it is.
        while (n - i >= 8) {
            std::uint64_t v;
            std::memcpy(&v, s + i, 8);
            if (v & 0x8080808080808080u)
                break;
            for (int k = 0; k < 8; ++k)
                p[k] = s[i + k];
            p += 8;
            i += 8;
        }
        if (i >= n)
            break;
        // One character the general way, then look for a run again.
        char32_t cp = 0;
        // An invalid sequence is passed on as a single byte, so each step always advances.
        const qsizetype len = s[i] < 0x80 ? 1 : std::max(1, DecodeUtf8Sequence(s + i, n - i, &cp));
        ForEachAnsiUnit(bytes.sliced(i, len), [&p](char16_t u) { *p++ = u; });
        i += len;
    }
    out.truncate(p - begin);
    return out;
}

char* PutUtf8(char* p, char32_t cp)
{
    // Surrogates and values past U+10FFFF become U+FFFD; the caller must leave room for four
    // bytes.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        *p++ = char(cp);
    } else if (cp < 0x800) {
        *p++ = char(0xC0 | (cp >> 6));
        *p++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = char(0xE0 | (cp >> 12));
        *p++ = char(0x80 | ((cp >> 6) & 0x3F));
        *p++ = char(0x80 | (cp & 0x3F));
    } else {
        *p++ = char(0xF0 | (cp >> 18));
        *p++ = char(0x80 | ((cp >> 12) & 0x3F));
        *p++ = char(0x80 | ((cp >> 6) & 0x3F));
        *p++ = char(0x80 | (cp & 0x3F));
    }
    return p;
}

// Joins a high surrogate with a following low one: D83D DE00 gives 0x10000 + 0x3D * 1024 + 0x200 =
// 0x1F600. An unpaired surrogate becomes U+FFFD. Returns the bytes written, with no terminator.
qsizetype Ucs2BytesToUtf8(const unsigned char* s, qsizetype units, char* out)
{
    char* p = out;
    for (qsizetype i = 0; i < units; ++i) {
        char32_t u = char32_t(s[2 * i] << 8 | s[2 * i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = char32_t(s[2 * i + 2] << 8 | s[2 * i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        p = PutUtf8(p, u);
    }
    return p - out;
}

} // namespace ulv
