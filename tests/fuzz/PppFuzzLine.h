#pragma once

// The module's port as the PPP fuzz targets give it to the client: the AT
// steps answered as a module answers them, the input handed over as the
// peer's bytes in pieces of one length, and a clock of its own. A wait with
// nothing left to deliver moves the clock to its deadline and returns at once,
// so every time-out, repeat and pause runs at its full length without costing
// real time.

#include "core/ppp/PppDialClient.h"
#include "core/ppp/SessionPppLine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ulv::fuzz {

// No debug log: it opens its file for every chunk received, which would cost
// more than the dial itself.
inline void QuietDebugLog()
{
    static const bool quiet = [] {
        PppDebugLog::SetPath("");
        return true;
    }();
    (void)quiet;
}

// What the user dials with; `choice` picks the authentication (its two low
// bits) and the DNS count.
inline PppDialSettings FuzzDialSettings(std::uint8_t choice)
{
    PppDialSettings settings;
    settings.user = "user";
    settings.password = "secret";
    settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
    settings.authIndex = choice % 4;
    settings.dnsNumber = (choice >> 2) % 3;
    return settings;
}

class PppFuzzLine : public PppLineIo {
public:
    // `inCall`: the call is up already (the up link), rather than dialled by the client.
    PppFuzzLine(const std::uint8_t* data, std::size_t size, std::size_t cut, bool carrierDropsAtEnd, bool inCall)
        : m_data(data)
        , m_size(size)
        , m_cut(cut)
        , m_carrierDropsAtEnd(carrierDropsAtEnd)
        , m_dialled(inCall)
        , m_carrier(inCall)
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
            if (m_piecesHere && NextPiece(m_bytes)) {
                m_text = m_bytes;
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

    // While false a wait takes no piece of the input: the peer is quiet.
    void SetPiecesHere(bool here) { m_piecesHere = here; }

    // The peer's next piece, once the call is up; false when none is left.
    // Each takes a moment of the clock, as bytes on a line do.
    bool NextPiece(std::string& piece)
    {
        if (!m_dialled || m_at >= m_size)
            return false;
        const std::size_t n = std::min(m_cut, m_size - m_at);
        piece.assign(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        m_now += std::chrono::milliseconds(1);
        return true;
    }

private:
    static constexpr Clock::time_point kStart{std::chrono::hours(24)};
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_cut;
    bool m_carrierDropsAtEnd;
    std::size_t m_at = 0;
    Clock::time_point m_now = kStart;
    bool m_running = true;
    bool m_dialled;
    bool m_carrier;
    bool m_piecesHere = true;
    std::string m_text;
    std::string m_bytes;
};

// The fuzz line as a worker of the link has it: the bytes the link handed
// over first; when none are left, `arrive` brings the input's next piece
// through the link (as the port brings it), at most `pieces` times (0: no
// limit), after which the peer is quiet for this worker. A worker without
// handed bytes reads the line's own pieces. The worker's task flag beside
// the line's.
class PppFuzzHandedLine : public PppLineIo {
public:
    PppFuzzHandedLine(PppFuzzLine& line, std::function<bool()> running, std::shared_ptr<PppHandedBytes> handed,
        std::function<bool()> arrive, int pieces)
        : m_line(line)
        , m_running(std::move(running))
        , m_handed(std::move(handed))
        , m_arrive(std::move(arrive))
        , m_pieces(pieces)
    {
    }
    Clock::time_point Now() override { return m_line.Now(); }
    bool Running() override { return m_line.Running() && (!m_running || m_running()); }
    void ClearReceived() override
    {
        m_line.ClearReceived();
        if (m_handed)
            m_handed->Clear();
    }
    void SendText(const std::string& text, bool lineEnd) override { m_line.SendText(text, lineEnd); }
    void SendRaw(const std::vector<std::uint8_t>& bytes) override { m_line.SendRaw(bytes); }
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        if (!m_handed) {
            m_line.WaitReceived(deadline, text, bytes);
            return;
        }
        bytes = m_handed->Take();
        while (bytes.empty() && (m_pieces == 0 || m_arrived < m_pieces) && m_arrive && m_arrive()) {
            ++m_arrived;
            bytes = m_handed->Take();
        }
        if (!bytes.empty()) {
            text = bytes;
            return;
        }
        // The module's own answers still come; the peer's bytes only through the link.
        m_line.SetPiecesHere(false);
        m_line.WaitReceived(deadline, text, bytes);
        m_line.SetPiecesHere(true);
    }
    void Note(int kind, const std::string& text) override { m_line.Note(kind, text); }
    int DcdState() override { return m_line.DcdState(); }
    void SetRecvAsHex(bool hex) override { m_line.SetRecvAsHex(hex); }

private:
    PppFuzzLine& m_line;
    std::function<bool()> m_running;
    std::shared_ptr<PppHandedBytes> m_handed;
    std::function<bool()> m_arrive;
    int m_pieces;
    int m_arrived = 0;
};

} // namespace ulv::fuzz
