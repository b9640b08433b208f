#include "core/ppp/PppDeframer.h"

#include <string_view>

namespace ulv {

namespace {

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;
constexpr std::uint8_t kAddress = 0xFF;
// Address, control and the FCS: anything shorter is line noise (RFC 1662 4.3).
constexpr std::size_t kShortestFrame = 4;
// No line of the module's that is told here is longer.
constexpr std::size_t kLongestWords = 80;
// The received tail of an open frame that is judged: room for the module's
// few lines around its NO CARRIER.
constexpr std::size_t kRawTail = 1024;
// Of that tail, the complete lines judged: the module's notice, its NO
// CARRIER and the blank lines around them fit.
constexpr int kJudgedLines = 8;

bool IsTextByte(std::uint8_t b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n';
}

// One line of a run of text bytes.
struct RunLine {
    std::size_t start = 0, length = 0;
    LineEnding ending = LineEnding::None;
};

// The complete lines of text[from, to), as the module ends them.
std::vector<RunLine> LinesOf(const std::uint8_t* text, std::size_t from, std::size_t to)
{
    std::vector<RunLine> lines;
    std::size_t start = from;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] == '\n') {
            const std::size_t end = i > start && text[i - 1] == '\r' ? i - 1 : i;
            lines.push_back({start, end - start, LineEnding::Lf});
            start = i + 1;
        } else if (text[i] == '\r' && (i + 1 == to || text[i + 1] != '\n')) {
            lines.push_back({start, i - start, LineEnding::Cr});
            start = i + 1;
        }
    }
    return lines;
}

ModuleLine Classified(const std::uint8_t* text, const RunLine& line)
{
    if (line.length > kLongestWords)
        return ModuleLine::Other;
    return ClassifyModuleLine(QByteArrayView(reinterpret_cast<const char*>(text) + line.start, qsizetype(line.length)),
        line.ending, ResultFormat::Numeric, true);
}

// The frame's last line before the module's own may hold the frame's bytes
// first (an escaping peer sends them as printable pairs, a checksum may hold
// a CR or LF): the module's result then stands at its end ("3" before its
// line end, CR or CR LF, or "NO CARRIER").
bool EndsWithCallEnded(const std::uint8_t* text, const RunLine& line)
{
    const std::string_view words(reinterpret_cast<const char*>(text) + line.start, line.length);
    return (words.size() >= 1 && words.back() == '3')
        || (words.size() >= 10 && words.substr(words.size() - 10) == "NO CARRIER");
}

bool Blank(const std::uint8_t* text, const RunLine& line)
{
    for (std::size_t i = line.start; i < line.start + line.length; ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return true;
}

// The first non-blank character of the line.
std::uint8_t Lead(const std::uint8_t* text, const RunLine& line)
{
    for (std::size_t i = line.start; i < line.start + line.length; ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return text[i];
    return 0;
}

// A line the module may say around its results: blank, a result, or an
// unsolicited report, which modules start with "+" or "^".
bool ModuleKind(const std::uint8_t* text, const RunLine& line)
{
    const std::uint8_t lead = Lead(text, line);
    return lead == 0 || lead == '+' || lead == '^' || Classified(text, line) != ModuleLine::Other;
}

} // namespace

std::string PppFrameText(const std::uint8_t* frame, std::size_t count)
{
    return "7E" + PppBytesToHex(frame, count) + "7E";
}

namespace {

bool IsIpv4Frame(const std::uint8_t* frame, std::size_t count)
{
    return count >= 4 && frame[2] == 0x00 && frame[3] == 0x21;
}

// Where the packet's data ends (without the FCS); 0 when its length field does not fit.
std::size_t PacketEnd(const std::uint8_t* frame, std::size_t count)
{
    if (count < 4 + 4 + 2 || IsIpv4Frame(frame, count))
        return 0;
    const std::size_t info = count - 2 - 4;
    const std::size_t length = std::size_t(frame[6]) << 8 | frame[7];
    return length >= 4 && length <= info ? 4 + length : 0;
}

} // namespace

bool PppFrameHoldsPacket(const std::uint8_t* frame, std::size_t count)
{
    return PacketEnd(frame, count) != 0;
}

PppFrameFields PppFrameFieldsOf(const std::uint8_t* frame, std::size_t count)
{
    const std::size_t info = count >= 2 ? count - 2 : 0; // without the FCS
    const auto hex = [&](std::size_t from, std::size_t to) {
        to = std::min(to, info);
        return from < to ? PppBytesToHex(frame + from, to - from) : std::string();
    };
    PppFrameFields f;
    f.protocol = hex(2, 4);
    f.code = hex(4, 5);
    f.identifier = hex(5, 6);
    const std::size_t end = PacketEnd(frame, count);
    f.data = hex(8, end ? end : info);
    return f;
}

void PppDeframer::AfterFlag()
{
    m_frame.clear();
    m_raw.clear();
    m_state = State::Open;
    m_escaped = false;
    m_line.clear();
    m_lineCut = m_pendingCr = false;
    m_awaiting = Awaiting::Nothing;
    m_tailText = true;
    m_setAside = false;
}

void PppDeframer::Reset(PppReadStart start, PppLineMode mode)
{
    AfterFlag();
    m_mode = m_modeBefore = mode;
    switch (start) {
    case PppReadStart::Text: m_state = State::Text; break;
    case PppReadStart::AfterFlag: m_state = State::Open; break;
    case PppReadStart::MaybeInFrame: m_state = State::Tail; break;
    }
}

PppReadStart PppDeframer::Position() const
{
    switch (m_state) {
    case State::Text: return PppReadStart::Text;
    case State::Open: return PppReadStart::AfterFlag;
    case State::Frame:
    case State::Skip:
    case State::Tail: break;
    }
    return PppReadStart::MaybeInFrame;
}

void PppDeframer::TakeOver(const PppDeframer& from)
{
    Sink sink = std::move(m_sink);
    PppNoteSink note = std::move(m_note);
    Words words = std::move(m_words);
    *this = from;
    m_sink = std::move(sink);
    m_note = std::move(note);
    m_words = std::move(words);
    m_paused = false;
}

void PppDeframer::Settle(PppLineMode mode)
{
    m_mode = mode;
    if (mode != PppLineMode::Command)
        return;
    // No frame is open in command mode: the module's words are text.
    AfterFlag();
    m_state = State::Text;
}

void PppDeframer::ForgetTail()
{
    m_raw.clear();
    m_tailText = true;
    m_awaiting = Awaiting::Nothing;
}

void PppDeframer::Tell(ModuleLine line, bool inFrame)
{
    if (line == ModuleLine::Other)
        return;
    m_modeBefore = m_mode;
    if (!inFrame) {
        // Outside frames every line is the module's.
        if (line == ModuleLine::Connect)
            m_mode = PppLineMode::Data;
        else if (IsFinalResult(line))
            m_mode = PppLineMode::Command;
    } else if (line == ModuleLine::CallEnded && m_mode == PppLineMode::Data) {
        // The module's end, or a frame's text that looks like it.
        m_mode = PppLineMode::Unsure;
    }
    m_endInFrame = inFrame;
    if (m_words)
        m_words(line);
    m_endInFrame = false;
}

void PppDeframer::EndTextLine(LineEnding ending)
{
    if (!m_lineCut && !m_line.empty())
        Tell(ClassifyModuleLine(
                 QByteArrayView(m_line.data(), qsizetype(m_line.size())), ending, ResultFormat::Numeric, true),
            false);
    m_line.clear();
    m_lineCut = false;
}

void PppDeframer::FlushText()
{
    // A CR at the end of what came ends its line as the module ends a
    // numeric result; an LF in the next chunk then ends an empty line.
    if (m_pendingCr) {
        m_pendingCr = false;
        EndTextLine(LineEnding::Cr);
    }
}

void PppDeframer::TextByte(std::uint8_t b)
{
    if (m_pendingCr) {
        m_pendingCr = false;
        EndTextLine(b == '\n' ? LineEnding::Lf : LineEnding::Cr);
        if (b == '\n')
            return;
    }
    if (b == '\r') {
        m_pendingCr = true;
    } else if (b == '\n') {
        EndTextLine(LineEnding::Lf);
    } else if (m_line.size() < kLongestWords) {
        m_line.push_back(char(b));
    } else {
        m_lineCut = true;
    }
}

void PppDeframer::JudgeOpenTail()
{
    if (m_raw.empty() || (m_raw.back() != '\r' && m_raw.back() != '\n'))
        return;
    // The module says a few lines at its call's end: only the last of them
    // are read, so a datagram of many short lines costs no more per line
    // than one of a few.
    std::size_t run = m_raw.size();
    int ends = 0;
    while (run > 0 && IsTextByte(m_raw[run - 1])) {
        const std::uint8_t b = m_raw[run - 1];
        const bool end = b == '\n' || (b == '\r' && (run == m_raw.size() || m_raw[run] != '\n'));
        if (end && ++ends > kJudgedLines)
            break;
        --run;
    }
    // From the end: what the module says after NO CARRIER is its own kind
    // of line; the NO CARRIER is a line of its own or stands at the end of
    // the last other line, wherever the frame's own line ends fell before
    // it. Any other text makes the tail a datagram's.
    const std::vector<RunLine> lines = LinesOf(m_raw.data(), run, m_raw.size());
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (Classified(m_raw.data(), lines[i]) == ModuleLine::CallEnded || EndsWithCallEnded(m_raw.data(), lines[i])) {
            m_awaiting = Awaiting::Cut;
            return;
        }
        if (!ModuleKind(m_raw.data(), lines[i]))
            return;
    }
}

void PppDeframer::JudgeTextTail()
{
    // The module answers in a few short lines; a longer run of text is a
    // datagram's, whatever its lines look like.
    constexpr std::size_t kLongestAnswer = kJudgedLines * (kLongestWords + 2);
    if (m_raw.empty() || m_raw.size() > kLongestAnswer || (m_raw.back() != '\r' && m_raw.back() != '\n'))
        return;
    const std::vector<RunLine> lines = LinesOf(m_raw.data(), 0, m_raw.size());
    if (lines.size() > std::size_t(kJudgedLines))
        return;
    bool words = false;
    for (const RunLine& line : lines) {
        if (!ModuleKind(m_raw.data(), line))
            return;
        words = words || !Blank(m_raw.data(), line);
    }
    if (words)
        m_awaiting = Awaiting::Lines;
}

void PppDeframer::CutFrame()
{
    if (m_note)
        m_note("/* The module's NO CARRIER came inside a received PPP frame, which was cut there */");
    // Set aside: should more of it come after all, the words were its data.
    // A frame too long to keep goes on being skipped.
    const bool keep = m_state == State::Frame || (m_state == State::Tail && m_setAside);
    if (!keep) {
        m_frame.clear();
        m_escaped = false;
    }
    m_state = State::Tail;
    m_setAside = keep;
    m_raw.clear();
    m_tailText = true;
    m_awaiting = Awaiting::Nothing;
    Tell(ModuleLine::CallEnded, true);
}

void PppDeframer::TellTail()
{
    const std::vector<std::uint8_t> raw = std::exchange(m_raw, {});
    // Told as read in a frame, and the read goes on in the tail: a frame
    // that paused here may go on after them, and only its bytes or its flag
    // show where the line stands. A frame set aside keeps its bytes.
    for (const RunLine& line : LinesOf(raw.data(), 0, raw.size()))
        Tell(Classified(raw.data(), line), true);
}

void PppDeframer::QuietElapsed()
{
    const Awaiting awaiting = std::exchange(m_awaiting, Awaiting::Nothing);
    if (awaiting == Awaiting::Cut && (m_state == State::Frame || m_state == State::Skip || m_state == State::Tail))
        CutFrame();
    else if (awaiting == Awaiting::Lines && m_state == State::Tail)
        TellTail();
}

void PppDeframer::CloseTail()
{
    // A tail whose start was never seen is nothing to hand on; a frame set
    // aside that went on to a good FCS was a frame all along.
    if (!m_setAside || m_escaped || m_frame.size() < kShortestFrame
        || Fcs16Update(0xFFFF, m_frame.data(), m_frame.size()) != kPppGoodFcs)
        return;
    if (m_note)
        m_note("/* The received PPP frame went on after the words taken for NO CARRIER: they were its data */");
    m_sink(m_frame.data(), m_frame.size());
}

void PppDeframer::CloseFrame()
{
    const std::size_t n = m_frame.size();
    if (m_escaped) {
        // RFC 1662 4.3: the sender aborts a frame with 7D 7E.
        if (m_note)
            m_note("/* A received PPP frame was aborted by its sender (7D 7E) and dropped */");
        return;
    }
    if (n < kShortestFrame)
        return;
    if (Fcs16Update(0xFFFF, m_frame.data(), n) != kPppGoodFcs) {
        if (m_note)
            m_note("/* checksum is wrong ,the source data is : " + PppFrameText(m_frame.data(), n) + " */");
        return;
    }
    m_sink(m_frame.data(), n);
}

void PppDeframer::TrimRaw()
{
    m_raw.erase(m_raw.begin(), m_raw.begin() + std::ptrdiff_t(kRawTail));
}

// Every byte of a frame passes here: kept in line, the trim out of it.
[[gnu::always_inline]] inline void PppDeframer::KeepRaw(std::uint8_t b)
{
    // The tail is all the judge reads: a window of it, trimmed in halves.
    if (m_raw.size() >= 2 * kRawTail) [[unlikely]]
        TrimRaw();
    m_raw.push_back(b);
}

// Every byte of a frame passes here too: false, and the frame forgotten,
// when it would make the frame longer than any frame is.
[[gnu::always_inline]] inline bool PppDeframer::AddFrameByte(std::uint8_t b)
{
    if (b == kEscape && !m_escaped) {
        m_escaped = true;
        return true;
    }
    if (m_frame.size() >= kPppMaxFrameBytes) [[unlikely]] {
        m_frame.clear();
        m_escaped = false;
        return false;
    }
    m_frame.push_back(m_escaped ? static_cast<std::uint8_t>(b ^ 0x20) : b);
    m_escaped = false;
    return true;
}

void PppDeframer::TailByte(std::uint8_t b)
{
    KeepRaw(b);
    if (!IsTextByte(b)) {
        m_tailText = false;
        FrameData();
    }
    if (m_setAside && !AddFrameByte(b))
        m_setAside = false;
}

void PppDeframer::FrameByte(std::uint8_t b)
{
    KeepRaw(b);
    if (m_state == State::Skip || AddFrameByte(b))
        return;
    if (m_note)
        m_note("/* A received PPP frame longer than " + std::to_string(kPppMaxFrameBytes) + " bytes was dropped */");
    // No frame is that long. What follows up to the next flag is still the
    // peer's: skipped, its tail judged as an open frame's.
    m_state = State::Skip;
}

std::size_t PppDeframer::Feed(const std::uint8_t* bytes, std::size_t count)
{
    m_paused = false;
    // More came: the tail is judged again at the end of these bytes.
    m_awaiting = Awaiting::Nothing;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == kFlag) {
            // A skipped frame was dropped already, with its note.
            if (m_state == State::Frame)
                CloseFrame();
            else if (m_state == State::Tail)
                CloseTail();
            // A line the flag cuts off was never ended: no result of the module's.
            FlushText();
            FrameData();
            AfterFlag();
            if (m_paused) {
                m_paused = false;
                return i + 1;
            }
            continue;
        }
        switch (m_state) {
        case State::Open:
            m_state = b == kAddress || b == kEscape ? State::Frame : State::Text;
            if (m_state == State::Frame)
                FrameByte(b);
            else
                TextByte(b);
            break;
        case State::Frame:
        case State::Skip: FrameByte(b); break;
        case State::Tail: TailByte(b); break;
        case State::Text: TextByte(b); break;
        }
    }
    FlushText();
    if (m_state == State::Tail && m_tailText)
        JudgeTextTail();
    // A long run of text, or frame bytes before it: a NO CARRIER at its end
    // may still be the call's.
    if (m_awaiting == Awaiting::Nothing && (m_state == State::Frame || m_state == State::Skip || m_state == State::Tail))
        JudgeOpenTail();
    return count;
}

} // namespace ulv
