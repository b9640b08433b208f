#pragma once

#include "core/ppp/PppFrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ulv {

// Cuts the frames of RFC 1662's HDLC-like framing out of the received bytes,
// however they are chunked: a flag opens and closes a frame (one flag between
// two frames suffices), 0x7D escapes the byte after it, 0x7D followed by the
// flag aborts the frame. A frame is handed on only whole and with its FCS
// right: the bytes from the address through the FCS, unescaped. What it holds
// is the frame in progress, never more than kPppMaxFrameBytes of it.
class PppDeframer {
public:
    // The frame: address, control, protocol, information, FCS (2 bytes).
    using Sink = std::function<void(const std::uint8_t* frame, std::size_t count)>;
    // Why a frame was not handed on, for the terminal (a step note).
    PppDeframer(Sink sink, PppNoteSink note) : m_sink(std::move(sink)), m_note(std::move(note))
    {
        m_frame.reserve(kPppMaxFrameBytes);
    }

    void Feed(const std::uint8_t* bytes, std::size_t count);
    // Forgets the frame in progress. `afterFlag`: the next byte already
    // belongs to a frame (a link that is up may start its next frame without
    // a flag of its own, the last one having closed the previous frame);
    // otherwise everything up to the first flag is passed over.
    void Reset(bool afterFlag);
    // The bytes of the frame in progress as received, escapes included, when
    // no escape stood in them; what a module says between frames ("NO
    // CARRIER") is found here.
    const std::vector<std::uint8_t>& Held() const { return m_frame; }
    bool HeldIsPlain() const { return !m_sawEscape && !m_overflow; }

private:
    void CloseFrame();

    Sink m_sink;
    PppNoteSink m_note;
    std::vector<std::uint8_t> m_frame;
    bool m_inFrame = false;
    bool m_escaped = false;
    bool m_sawEscape = false;
    bool m_aborted = false;
    bool m_overflow = false;
};

// A deframed frame (address through FCS) as the unescaped frame text with
// its flags, and its fields.
std::string PppFrameText(const std::uint8_t* frame, std::size_t count);
PppFrameFields PppFrameFieldsOf(const std::uint8_t* frame, std::size_t count);

} // namespace ulv
