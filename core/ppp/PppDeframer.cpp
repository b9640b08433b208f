#include "core/ppp/PppDeframer.h"

namespace ulv {

namespace {

constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEscape = 0x7D;
// Address, control and the FCS: anything shorter is line noise (RFC 1662 4.3).
constexpr std::size_t kShortestFrame = 4;

} // namespace

std::string PppFrameText(const std::uint8_t* frame, std::size_t count)
{
    return "7E" + PppBytesToHex(frame, count) + "7E";
}

PppFrameFields PppFrameFieldsOf(const std::uint8_t* frame, std::size_t count)
{
    return SplitPppFrame(PppFrameText(frame, count));
}

void PppDeframer::Reset(bool afterFlag)
{
    m_frame.clear();
    m_inFrame = afterFlag;
    m_escaped = m_sawEscape = m_aborted = m_overflow = false;
}

void PppDeframer::CloseFrame()
{
    const std::size_t n = m_frame.size();
    if (m_aborted || m_overflow || n < kShortestFrame)
        return;
    if (Fcs16Update(0xFFFF, m_frame.data(), n) != kPppGoodFcs) {
        if (m_note)
            m_note("/* checksum is wrong ,the source data is : " + PppFrameText(m_frame.data(), n) + " */");
        return;
    }
    m_sink(m_frame.data(), n);
}

void PppDeframer::Feed(const std::uint8_t* bytes, std::size_t count)
{
    const std::uint8_t* const end = bytes + count;
    for (const std::uint8_t* p = bytes; p < end; ++p) {
        const std::uint8_t b = *p;
        if (b == kFlag) {
            if (m_inFrame && m_escaped && !m_aborted && !m_overflow) {
                // RFC 1662 4.3: the sender aborts a frame with 7D 7E.
                m_aborted = true;
                if (m_note)
                    m_note("/* A received PPP frame was aborted by its sender (7D 7E) and dropped */");
            }
            if (m_inFrame)
                CloseFrame();
            Reset(true);
            continue;
        }
        if (!m_inFrame || m_overflow)
            continue;
        if (b == kEscape && !m_escaped) {
            m_escaped = m_sawEscape = true;
            continue;
        }
        if (m_frame.size() >= kPppMaxFrameBytes) {
            m_overflow = true;
            m_frame.clear();
            if (m_note)
                m_note("/* A received PPP frame longer than " + std::to_string(kPppMaxFrameBytes)
                    + " bytes was dropped */");
            continue;
        }
        m_frame.push_back(m_escaped ? static_cast<std::uint8_t>(b ^ 0x20) : b);
        m_escaped = false;
    }
}

} // namespace ulv
