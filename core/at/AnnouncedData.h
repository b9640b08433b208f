#pragma once

#include "core/at/ModuleLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <chrono>

namespace ulv {

// The module's IP stack hands on the far end's bytes behind a header that
// announces how many follow:
//   Read    "+JIRD: <n>" and its line end (the answer to AT+JIRD)
//   Push    '+JIURC: "recv",<id>,<n>' and its line end (pushed unasked)
//   Packet  "IPD<n>:" (the GSM family's push)
// Those bytes are the far end's whatever lines they hold. Everything that
// reads the received stream for them (the page's receive router, a read's
// reply, the mask that keeps pushed data out of the module's answers) reads the
// headers here, so that all of them take the same bytes as data.
enum class AnnouncedKind { Read, Push, Packet };

// The text that starts a header of the kind.
QByteArrayView AnnouncedToken(AnnouncedKind kind);

struct AnnouncedHeader {
    enum class State {
        Incomplete, // the header may still be completed by bytes to come
        None,       // not a header: look on from `next`
        Header,     // data follow from `dataAt`
    };
    State state = State::None;
    qsizetype next = 0;
    qsizetype dataAt = 0;
    // The bytes to take as data: the announced count, cut to kMaxData.
    qsizetype length = 0;
    // The count as announced, saturated well above any real one.
    long long announced = 0;
};

// The most one read (or one GSM packet) carries: a count above it is a lie
// and only this many bytes are taken as data.
inline constexpr qsizetype kMaxAnnouncedData = 1500;
// No header line of a read or a push is longer: a longer "line" is no header
// however the stream is cut.
inline constexpr qsizetype kMaxHeaderLine = 64;

// Reads the header whose token starts at `at` in `text` (the text received so
// far; more may follow). A push without a count after its id is a notice, not
// a header: the data wait in the module.
AnnouncedHeader ReadAnnouncedHeader(QByteArrayView text, qsizetype at, AnnouncedKind kind);

// Where data that fell short end, when the stream went quiet at `quietAt`
// before the announced count came (a module that lied about its count, or a
// byte lost on the line): the data are the bytes from `dataAt`, and the
// module's own words resume at `resume`. What came may end with the module's
// own lines: a read's final result, a close notice of the connection (see
// ModuleLine). A tail that starts at a line start and holds nothing but such
// whole lines is the module's, with the line ends it writes before them;
// such a line with the far end's text after it is data like the rest. A
// numeric result ("0", "3") is the module's only while it speaks them
// (`format`): else that line is the far end's text.
struct ShortData {
    qsizetype dataEnd = 0;
    qsizetype resume = 0;
};
ShortData EndShortData(QByteArrayView text, qsizetype dataAt, qsizetype quietAt, AnnouncedKind kind,
    ResultFormat format);

// How long the stream must stay quiet before announced data still missing are
// taken as never coming: a hundred character times at the line's rate, and
// never less than half a second (a module sends one read's bytes without a
// pause, and the reader thread of a busy machine is rarely held that long).
std::chrono::milliseconds QuietGapFor(int baud, int bitsPerCharacter);

} // namespace ulv
