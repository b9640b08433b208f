#pragma once

#include "core/ppp/PppFrameCodec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ulv {

// A frame as it goes on the wire: escaped (upper-case hex text) and its bytes.
// False, with both left empty, for a text that is no whole number of hex
// pairs or escapes to more than a link frame can hold.
bool PppWireFrame(std::string_view frame, int useAccm, const AccmFlags& flags, std::string& escaped,
    std::vector<std::uint8_t>& bytes);

// The one way a frame leaves the program: escaped for the link, shown in the
// terminal as sent, then written to the port. The dial, the link's own answers
// once it is up and the UDP sender all go through one, so a frame is never
// shown in one form and sent in another.
class PppFrameWriter {
public:
    // A line for the terminal, as sent (its line end included).
    using Show = std::function<void(const std::string& line)>;
    using Port = std::function<void(const std::vector<std::uint8_t>& bytes)>;
    // `note` hears, as a terminal note, of a frame that could not be sent.
    PppFrameWriter(Show show, Port port, PppNoteSink note = {})
        : m_show(std::move(show)), m_send(std::move(port)), m_note(std::move(note))
    {
    }

    // The unescaped frame text; the terminal shows `shown` (spaced hex) or,
    // when that is empty, the escaped frame. False when nothing went out.
    bool Write(std::string_view frame, int useAccm, const AccmFlags& flags, std::string_view shown = {}) const;
    // A frame built from its fields (BuildPppFrame).
    bool Send(std::string_view protocol, std::string_view code, std::string_view identifier, std::string_view data,
        int useAccm, const AccmFlags& flags) const;

private:
    Show m_show;
    Port m_send;
    PppNoteSink m_note;
};

} // namespace ulv
