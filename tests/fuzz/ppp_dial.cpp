// Any frames a peer sends reach the dial client's reading of them without
// fault: LCP, PAP, the CHAP challenge and IPCP, in any order and cut into any
// chunks, for every authentication choice. The line answers the AT preamble
// as a module does, then hands over the input as the peer's bytes; once they
// are used up the user stops the dial.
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
    FuzzLine(const std::uint8_t* data, std::size_t size, std::size_t cut)
        : m_data(data)
        , m_size(size)
        , m_cut(cut)
    {
    }
    // The waits run on a virtual clock: one that finds nothing ends at its
    // deadline at once, so a time-out costs no real time.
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
        m_dialled = m_dialled || text == "ATD*99#";
    }
    void SendRaw(const std::vector<std::uint8_t>&) override { }
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        if (m_text.empty() && m_bytes.empty()) {
            if (!m_dialled || m_at >= m_size) {
                // Nothing more will come: the user gives up at once.
                m_running = false;
            } else {
                const std::size_t n = std::min(m_cut, m_size - m_at);
                m_text.assign(reinterpret_cast<const char*>(m_data + m_at), n);
                m_bytes.assign(reinterpret_cast<const char*>(m_data + m_at), n);
                m_at += n;
            }
        }
        if (m_text.empty() && m_bytes.empty())
            m_now = std::max(m_now, deadline);
        else
            m_now += std::chrono::milliseconds(1);
        text.swap(m_text);
        bytes.swap(m_bytes);
        m_text.clear();
        m_bytes.clear();
    }
    void Note(int, const std::string&) override { }
    int DcdState() override { return 0; }
    void SetRecvAsHex(bool) override { }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_cut;
    std::size_t m_at = 0;
    bool m_running = true;
    bool m_dialled = false;
    std::string m_text;
    std::string m_bytes;
    Clock::time_point m_now{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1 << 15))
        return 0;
    static const bool quiet = [] {
        ulv::PppDebugLog::SetPath("/dev/null");
        return true;
    }();
    (void)quiet;
    // Byte 0: the authentication choice and the DNS count; byte 1: the chunk length.
    ulv::PppDialSettings settings;
    settings.user = "user";
    settings.password = "secret";
    settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
    settings.authIndex = data[0] % 4;
    settings.dnsNumber = (data[0] >> 2) % 3;
    FuzzLine line(data + 2, size - 2, 1 + data[1] % 128);
    ulv::PppDialClient client(line);
    // Waits end when the input is used up (the user stops), the clock being virtual.
    const ulv::PppDialResult result = (data[0] & 0x40) ? client.DialLegacyPap(settings) : client.Dial(settings);
    if (result.outcome == ulv::PppDialOutcome::Up && (data[0] & 0x80))
        (void)client.Terminate(result.lcp);
    return 0;
}
