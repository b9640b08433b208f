// Any frames a peer sends reach the dial client's reading of them without
// fault: LCP, PAP, the CHAP challenge and IPCP, in any order and cut into any
// chunks, for every authentication choice. The line answers the AT preamble
// as a module does, then hands over the input as the peer's bytes. Time is
// the line's own: a wait with nothing left to deliver moves the clock to its
// deadline and returns at once, so every time-out, repeat and pause of the
// dial runs at its full length without costing real time.
#include "core/ppp/PppDialClient.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

class FuzzLine : public ulv::PppLineIo {
public:
    FuzzLine(const std::uint8_t* data, std::size_t size, std::size_t cut, bool carrierDropsAtEnd)
        : m_data(data)
        , m_size(size)
        , m_cut(cut)
        , m_carrierDropsAtEnd(carrierDropsAtEnd)
    {
    }
    Clock::time_point Now() override { return m_now; }
    bool Running() override { return m_running; }
    void ClearReceived() override
    {
        m_text.clear();
        m_bytes.clear();
    }
    void SendText(const std::string& text, bool) override
    {
        static const std::map<std::string, std::string> kReplies{{"ATE0", "\r\nOK\r\n"}, {"ATV0", "0\r"},
            {"AT+CGDCONT=1,\"IP\",\"cmnet\"", "0\r"}, {"ATD*99#", "1\r"}, {"+++", "3\r"}, {"ATH", "0\r"},
            {"ATE1", "0\r"}, {"ATV1", "OK\r\n"}};
        const auto it = kReplies.find(text);
        if (it == kReplies.end())
            return;
        m_text += it->second;
        m_bytes += it->second;
        if (text == "ATD*99#")
            m_carrier = m_dialled = true;
        else if (text == "+++" || text == "ATH")
            m_carrier = false;
    }
    void SendRaw(const std::vector<std::uint8_t>&) override { }
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        if (m_text.empty() && m_bytes.empty()) {
            if (m_dialled && m_at < m_size) {
                const std::size_t n = std::min(m_cut, m_size - m_at);
                m_text.assign(reinterpret_cast<const char*>(m_data + m_at), n);
                m_bytes.assign(reinterpret_cast<const char*>(m_data + m_at), n);
                m_at += n;
            } else {
                // Nothing more will come: the wait runs to its end. A deadline
                // already passed still lets a moment go, so that no loop of the
                // client can spin on a clock that stands still.
                m_now = std::max(deadline, m_now + std::chrono::milliseconds(1));
                if (m_dialled && m_at >= m_size && m_carrierDropsAtEnd)
                    m_carrier = false;
                // A dial that outlasts every limit it has is stopped by the user.
                if (m_now - kStart > std::chrono::hours(1))
                    m_running = false;
            }
        }
        text.swap(m_text);
        bytes.swap(m_bytes);
        m_text.clear();
        m_bytes.clear();
    }
    void Note(int, const std::string&) override { }
    int DcdState() override { return m_carrier ? 1 : 0; }
    void SetRecvAsHex(bool) override { }

private:
    static constexpr Clock::time_point kStart {std::chrono::hours(24)};
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_cut;
    bool m_carrierDropsAtEnd;
    std::size_t m_at = 0;
    Clock::time_point m_now = kStart;
    bool m_running = true;
    bool m_dialled = false;
    bool m_carrier = false;
    std::string m_text;
    std::string m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1 << 15))
        return 0;
    // No debug log: it opens its file for every chunk received, which would
    // cost more than the dial itself.
    static const bool quiet = [] {
        ulv::PppDebugLog::SetPath("");
        return true;
    }();
    (void)quiet;
    // Byte 0: the authentication choice, the DNS count, the older procedure,
    // a Terminate after an up dial. Byte 1: the chunk length, and whether the
    // carrier falls once the input is used up.
    ulv::PppDialSettings settings;
    settings.user = "user";
    settings.password = "secret";
    settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
    settings.authIndex = data[0] % 4;
    settings.dnsNumber = (data[0] >> 2) % 3;
    FuzzLine line(data + 2, size - 2, 1 + data[1] % 128, (data[1] & 0x80) != 0);
    ulv::PppDialClient client(line);
    const ulv::PppDialResult result = (data[0] & 0x40) ? client.DialLegacyPap(settings) : client.Dial(settings);
    if (result.outcome == ulv::PppDialOutcome::Up && (data[0] & 0x80))
        (void)client.Terminate(result.lcp);
    return 0;
}
