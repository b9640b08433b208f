/*
 * Turns unescaped PPP frame text into what goes on the link. PppWireFrame escapes the text and
 * converts the hex to bytes, rejecting empty, malformed or oversized results. Write shows the text
 * in the terminal and passes those same bytes to the port, or sends a note when building fails.
 * Send builds a frame from its fields and passes it to Write.
 */
#include "core/ppp/PppFrameWriter.h"

namespace ulv {

bool PppWireFrame(std::string_view frame, int useAccm, const AccmFlags& flags, std::string& escaped,
    std::vector<std::uint8_t>& bytes)
{
    escaped.clear();
    bytes.clear();
    if (frame.empty())
        return false;
    std::string text = EscapePppBytes(frame, useAccm, flags);
    std::vector<std::uint8_t> out;
    // Every byte escaped doubles a frame at most.
    if (!HexTextToBytes(text, out) || out.empty() || out.size() > 2 * kPppMaxFrameBytes + 2)
        return false;
    // The outputs are filled only after every check passes, so any failure leaves both as cleared
    // above.
    escaped = std::move(text);
    bytes = std::move(out);
    return true;
}

bool PppFrameWriter::Write(std::string_view frame, int useAccm, const AccmFlags& flags, std::string_view shown) const
{
    std::string escaped;
    std::vector<std::uint8_t> bytes;
    if (!PppWireFrame(frame, useAccm, flags, escaped, bytes)) {
        // Said, never dropped silently: the peer would wait for it in vain.
        if (m_note)
            m_note(frame.empty() ? std::string("/* A PPP frame could not be built and was not sent */")
                                 : "/* A PPP frame could not be sent (longer than a link frame may be, or no whole "
                                   "number of bytes): "
                    + std::string(frame.substr(0, 64)) + (frame.size() > 64 ? "..." : "") + " */");
        return false;
    }
    // With no `shown` text, the terminal gets the escaped hex spaced into pairs, so it matches the
    // bytes sent.
    if (m_show)
        m_show((shown.empty() ? PppSpaceHexPairs(escaped) : std::string(shown)) + "\r\n");
    // Without a port sink nothing is written, yet Write still returns true.
    if (m_send)
        m_send(bytes);
    return true;
}

bool PppFrameWriter::Send(std::string_view protocol, std::string_view code, std::string_view identifier,
    std::string_view data, int useAccm, const AccmFlags& flags) const
{
    return Write(BuildPppFrame(protocol, code, identifier, data), useAccm, flags);
}

} // namespace ulv
