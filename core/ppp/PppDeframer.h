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

// Where a read of the port starts. Text: the module's own lines come first
// (before a dial's CONNECT). AfterFlag: the next byte already belongs to a
// frame (a link that is up may start its next frame without a flag of its
// own, the last one having closed the previous frame). MaybeInFrame: the
// link was up and the read starts wherever the line happened to be, perhaps
// inside a frame: what comes before the next flag is a frame's tail unless
// the line shows otherwise (see the deframer).
enum class PppReadStart { Text, AfterFlag, MaybeInFrame };

// What the module's line carries, as far as the received bytes and the
// module's answers show: PPP frames (data mode), the module's own words
// (command mode), or not known yet. A frame's text can look like any of the
// module's lines, so a word read where a frame may be open proves nothing:
// the mode is Unsure then, until a frame byte (Data), the module's answers
// to probes a frame cannot fake, an escape or the carrier's drop (Command),
// or silence to our AT (Data) settles it.
enum class PppLineMode { Data, Command, Unsure };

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
//    with a NO CARRIER among them (the last line before the module's own
//    may start inside the frame's bytes: "…3" before its line end, or
//    "…NO CARRIER", wherever the frame's own line ends fell) and nothing
//    after it but blank lines and lines of the module's kind (a result, an
//    unsolicited "+..." or "^..." report), and then nothing more comes for
//    kPppCutFrameQuietMs: the call's end cut the frame. The deframer has no
//    clock: AwaitingQuiet() says such a tail is held, and whoever feeds it
//    calls QuietElapsed() once that quiet time passed with nothing fed;
//  - any byte after them (more of the frame, its closing flag, an abort)
//    comes from a line still in data mode: the words were data. A frame
//    that closes good is handed on, one that closes bad is dropped with
//    its note, and nothing is told.
// A frame the quiet time cut is set aside, not forgotten: should the reading
// prove wrong (more of it comes, then its flag), it is handed on whole.
//
// A read that starts MaybeInFrame, and the bytes after a frame the quiet
// time cut, are a frame's tail until the next flag: nothing there is known
// to stand outside frames, however many pauses the line makes. A few
// complete lines of the module's kind, all text, followed by the quiet time
// are told (as read in a frame) and the read goes on in the tail; a flag,
// or a byte no line of the module's holds, proves the line in data mode; a
// tail with frame bytes in it tells only a NO CARRIER at its end, by the
// rule for open frames.
//
// The deframer keeps the line's mode (PppLineMode): a flag or a frame byte
// sets Data, unless the module is known to have left data mode; the
// module's final result read outside frames sets Command (its CONNECT,
// Data); its NO CARRIER read where a frame may be open sets Unsure while the
// mode was Data. The rest is settled by the reader (Settle).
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
    // Forgets the frame in progress and what was seen; the next byte is
    // read as `start` says, the line's mode taken as `mode`.
    void Reset(PppReadStart start, PppLineMode mode);
    // Takes over where another deframer stands (its frame in progress, its
    // held lines and tail, its mode); keeps its own sink, notes and words.
    void TakeOver(const PppDeframer& from);
    // Where the stream stands after what was fed: the start for a reader
    // that takes over from here.
    PppReadStart Position() const;
    // The unescaped bytes of the frame in progress.
    const std::vector<std::uint8_t>& Held() const { return m_frame; }
    // An open frame ends in the module's NO CARRIER and nothing after it, or
    // a frame's tail is a few lines of the module's: QuietElapsed() is due
    // once nothing more came for kPppCutFrameQuietMs.
    bool AwaitingQuiet() const { return m_awaiting != Awaiting::Nothing; }
    // Nothing was fed for the quiet time: a held open frame tells the call's
    // end and is set aside; a tail's lines are told as the module's. Nothing
    // happens when nothing is held.
    void QuietElapsed();
    // While Words is told: true when the line was read inside a cut frame or
    // a tail that may have been a frame's (the module may yet be in data
    // mode, should that reading be wrong), false for a line outside frames.
    bool EndReadInFrame() const { return m_endInFrame; }
    PppLineMode Mode() const { return m_mode; }
    // While Words is told: the mode before this line.
    PppLineMode ModeBefore() const { return m_modeBefore; }
    // The reader settled the mode: Command (the module answered probes, an
    // escape, the carrier fell; its words are read as text from here on,
    // outside frames) or Data (silence to our AT; the read goes on where it
    // stands).
    void Settle(PppLineMode mode);
    // Our probe goes out: what the tail held before it answers nothing.
    void ForgetTail();

private:
    // Skip: a frame past the size limit, dropped up to the next flag.
    // Tail: a frame's tail (perhaps), up to the next flag.
    enum class State { Text, Open, Frame, Skip, Tail };
    void CloseFrame();
    void FrameByte(std::uint8_t b);
    void TextByte(std::uint8_t b);
    void EndTextLine(LineEnding ending);
    void FlushText();
    void TrimRaw();
    void KeepRaw(std::uint8_t b);
    bool AddFrameByte(std::uint8_t b);
    void TailByte(std::uint8_t b);
    // The position after a flag; what was seen stays.
    void AfterFlag();
    // An open frame whose received bytes end in the module's lines.
    void JudgeOpenTail();
    // A tail of text only: a few complete lines of the module's kind.
    void JudgeTextTail();
    // The open frame was cut by the call's end: set aside, the end told.
    void CutFrame();
    // The tail's lines were the module's: told in order.
    void TellTail();
    // The flag after a tail: a frame set aside that went on is handed on
    // when it checks out; nothing else of a tail is.
    void CloseTail();
    void Tell(ModuleLine line, bool inFrame);
    // The module's word that it left data mode stands until its CONNECT.
    void FrameData()
    {
        if (m_mode != PppLineMode::Command)
            m_mode = PppLineMode::Data;
    }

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
    // What the quiet time will prove, once it has passed with nothing fed.
    enum class Awaiting { Nothing, Cut, Lines };
    Awaiting m_awaiting = Awaiting::Nothing;
    bool m_endInFrame = false;
    PppLineMode m_mode = PppLineMode::Command;
    PppLineMode m_modeBefore = PppLineMode::Command;
    // In a tail: every byte of it is text so far.
    bool m_tailText = true;
    // In a tail: m_frame holds the frame the quiet time cut, and the tail's
    // bytes go on with it.
    bool m_setAside = false;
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
