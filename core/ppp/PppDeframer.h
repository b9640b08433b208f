#pragma once

#include "core/at/ModuleLine.h"
#include "core/ppp/PppFrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ulv {

// How long an open frame whose received tail is the module's NO CARRIER
// must stay quiet before the call's end is taken to have cut it. The module
// writes a frame in one go, so its bytes come within milliseconds of each
// other whatever the port's chunking; a pause this long inside a frame is
// its end. Short enough that the link's end shows at once to the user.
inline constexpr int kPppCutFrameQuietMs = 400;

// Cuts the frames of RFC 1662's HDLC-like framing out of the received bytes,
// however they are chunked: a flag opens and closes a frame (one flag between
// two frames suffices), 0x7D escapes the byte after it, 0x7D followed by the
// flag aborts the frame. A frame is handed on only whole and with its FCS
// right: the bytes from the address through the FCS, unescaped. What it holds
// is the frame in progress, never more than kPppMaxFrameBytes of it.
//
// The module's own lines share the stream with the frames: its CONNECT
// before them, its NO CARRIER (or OK after an escape) when the call ends.
// Text outside frames is read line by line and every line the module's line
// classifier knows is told (numeric results read as such: the module is in
// ATV0 while its call is up). In data mode every line outside frames is the
// module's, never the far end's text, so a numeric result counts on any line
// ending: "3\r", "3\r\n", "\r\n3\r\n" (modules end them with CR LF too).
// A frame always starts with its address 0xFF (the link never takes
// address-and-control compression), so what follows a flag and starts
// otherwise is text, not a frame.
//
// The module's words may also stand inside a frame that is open when the
// call drops. Only the line can tell them from a datagram's text: the
// frame's bytes stop and nothing more comes. A slow line ends a read after
// any byte, so the module's kind of lines at the end of what came prove
// nothing by themselves; what follows them does:
//  - the frame is still open, what was received ends in complete text lines
//    with a NO CARRIER among them (its first line may start inside the
//    frame's bytes: "3" just before a lone CR) and nothing after it but blank
//    lines and lines of the module's kind (a result, an unsolicited "+..."
//    report), and then nothing more comes for kPppCutFrameQuietMs: the
//    call's end cut the frame. The deframer has no clock: AwaitingQuiet()
//    says such a tail is held, and whoever feeds it calls QuietElapsed()
//    once that quiet time passed with nothing fed;
//  - any byte after them (more of the frame, its closing flag, an abort)
//    comes from a line still in data mode: the words were data. A frame
//    that closes good is handed on, one that closes bad is dropped with
//    its note, and nothing is told.
// Words inside frames are only told for the call's end (CallEnded), and
// EndReadInFrame() says so while that is told.
class PppDeframer {
public:
    // The frame: address, control, protocol, information, FCS (2 bytes).
    using Sink = std::function<void(const std::uint8_t* frame, std::size_t count)>;
    // A line of the module's that the classifier knows (never Other).
    using Words = std::function<void(ModuleLine line)>;
    // Why a frame was not handed on, for the terminal (a step note).
    PppDeframer(Sink sink, PppNoteSink note, Words words = {})
        : m_sink(std::move(sink)), m_note(std::move(note)), m_words(std::move(words))
    {
        m_frame.reserve(kPppMaxFrameBytes);
    }

    void SetWords(Words words) { m_words = std::move(words); }
    // Returns the bytes taken: all of them, unless the sink called Pause(),
    // then those up to and including the flag that closed that frame.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
    // From the sink: the bytes after this frame are someone else's.
    void Pause() { m_paused = true; }
    // Forgets the frame in progress. `afterFlag`: the next byte already
    // belongs to a frame (a link that is up may start its next frame without
    // a flag of its own, the last one having closed the previous frame);
    // otherwise everything up to the first flag is text.
    void Reset(bool afterFlag);
    // The unescaped bytes of the frame in progress.
    const std::vector<std::uint8_t>& Held() const { return m_frame; }
    // An open frame ends in the module's NO CARRIER and nothing after it:
    // QuietElapsed() is due once nothing more came for kPppCutFrameQuietMs.
    bool AwaitingQuiet() const { return m_awaitingQuiet; }
    // Nothing was fed for the quiet time: a held tail tells the call's end
    // and its frame is dropped. Nothing happens when none is held.
    void QuietElapsed();
    // While Words is told CallEnded: true when the call's end was read from
    // words inside a cut frame (the module may yet be in data mode, should
    // that reading be wrong), false for a line outside frames.
    bool EndReadInFrame() const { return m_endInFrame; }

private:
    // Skip: a frame past the size limit, dropped up to the next flag.
    enum class State { Text, Open, Frame, Skip };
    void CloseFrame();
    void FrameByte(std::uint8_t b);
    void TextByte(std::uint8_t b);
    void EndTextLine(LineEnding ending);
    void FlushText();
    void TrimRaw();
    // An open frame whose received bytes end in the module's lines.
    void JudgeOpenTail();
    // The open frame was cut by the call's end: dropped, the end told.
    void DropCutFrame();
    void Tell(ModuleLine line);

    Sink m_sink;
    PppNoteSink m_note;
    Words m_words;
    State m_state = State::Text;
    std::vector<std::uint8_t> m_frame;
    // The last bytes of the frame in progress as received, escapes
    // included: the module's text is never escaped.
    std::vector<std::uint8_t> m_raw;
    bool m_escaped = false;
    bool m_paused = false;
    bool m_awaitingQuiet = false;
    bool m_endInFrame = false;
    // The text line in progress outside frames.
    std::string m_line;
    bool m_lineCut = false;
    bool m_pendingCr = false;
};

// A deframed frame (address through FCS) as the unescaped frame text with
// its flags, and its fields. The data of a packet whose length field fits
// what came ends where that field says (the rest is padding, RFC 1661);
// an IPv4 frame's, and one whose length does not fit, run to the FCS.
std::string PppFrameText(const std::uint8_t* frame, std::size_t count);
PppFrameFields PppFrameFieldsOf(const std::uint8_t* frame, std::size_t count);
// True for a frame of a protocol other than IPv4 whose packet's length
// field (code, identifier, length) fits what came; such a packet is read,
// any other silently dropped (RFC 1661, 5).
bool PppFrameHoldsPacket(const std::uint8_t* frame, std::size_t count);

} // namespace ulv
