// The PPP link's own glue whatever the peer sends: the dial over a line that
// plays the input, the hand-over to the up link, the up link fed the rest of
// the input through Feed, a Configure-Request handing it to a renegotiation
// and the renegotiation handing it back, the far side's end and our own
// Terminate. The link's workers run one after the other on this thread, as
// queued calls beside the link's calls for the user-interface thread; the
// input decides whether a piece arrives before each of them runs (between a
// negotiation's end and the up link's take-over among others), and how many
// pieces a negotiation reads before the peer goes quiet for it. Every piece
// reaches the link through Feed, as the port's reader hands it on. Every wait
// runs on the line's clock (PppFuzzLine.h), each time-out at its full length,
// none costing real time. A negotiation that outlives its own limits aborts.
//
// Then an up link is fed one good datagram whose text the input strings
// together from the module's words and other text, cut into chunks by the
// input with pauses shorter than the quiet time between them, at times after
// a stall of the window (the chunks reach the port on time but the link
// late): the datagram is handed on whole, and no call's end is told.
#include "PppFuzzLine.h"

#include "core/at/ModemSession.h"
#include "core/ppp/PppLink.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// The longest a worker of the link may run on the line's clock: the
// negotiation's total limit, checked as each phase begins, plus the longest
// phase, plus the way back to command mode and the AT steps around it.
std::chrono::milliseconds WorkerLimit(const ulv::PppDialClient::Timing& t)
{
    const int longestPhase = std::max({t.phaseTotal, t.ipcpTotal, t.firstLcpWait, t.lcpRestart * ulv::kPppLcpMaxRepeats});
    const int wayBack = t.terminateAnswerPause + 2 * t.guardTime + 2 * t.escapeWait + t.commandCheck + 4 * t.restorePause
        + 8 * t.atStep;
    return std::chrono::milliseconds(t.negotiationTotal + longestPhase + wayBack);
}

ulv::ModemSession& Session()
{
    // One for the whole run: it only lends the link its task gate and buffers.
    // The session expects an application, as in the program.
    static int argc = 1;
    static char name[] = "fuzz_ppp_uplink";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static ulv::ModemSession* session = new ulv::ModemSession;
    return *session;
}

// The input, read round and round; zero once it is empty.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint8_t Next() { return m_size ? m_data[m_at++ % m_size] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void DatagramStaysData(const std::uint8_t* data, std::size_t size)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    InputBytes in(data, size);
    static const char* const kWords[] = {"3", "0", "OK", "NO CARRIER", "+CGEV: NW DEACT \"IP\",\"10.0.2.15\",1", "\r",
        "\n", "\r\n", "1", "2", "n=", "end", " ", "\x7D", "~"};
    std::string text;
    const std::size_t words = 1 + in.Next() % 48;
    // Well within one datagram.
    for (std::size_t i = 0; i < words && text.size() < 1000; ++i)
        text += kWords[in.Next() % std::size(kWords)];
    ulv::LcpOptionState accm0; // the ACCM the dial asks for: CR and LF travel raw
    accm0.accmSeen = 1;
    ulv::PppUdpRequest request;
    request.source = {10, 0, 2, 2};
    request.dest = {10, 0, 2, 15};
    request.sourcePort = "6004";
    request.destPort = "5000";
    request.payload = text;
    const ulv::PppUdpFrame frame = ulv::BuildPppUdpFrame(request, accm0);
    Require(frame.error.empty());

    Clock::time_point now{std::chrono::hours(24)};
    Clock::time_point lastArrival = now;
    std::multimap<Clock::time_point, std::function<void()>> timers;
    std::string arrivedUnfed;
    std::deque<std::function<void()>> queued;
    std::vector<std::vector<std::uint8_t>> datagrams;
    bool ended = false;
    ulv::PppLink link(Session());
    link.seams.post = [&queued](std::function<void()> call) { queued.push_back(std::move(call)); };
    link.seams.start = [&](std::function<void(ulv::TaskGate::Token&)>) {
        ended = true;
        return false;
    };
    link.seams.portOpen = [] { return true; };
    link.seams.dcd = [] { return 1; };
    link.seams.now = [&now] { return now; };
    link.seams.after = [&](Ms delay, std::function<void()> call) { timers.emplace(now + delay, std::move(call)); };
    // Counted from when the bytes reached the port; bytes the window has not
    // handed on yet are looked at first.
    link.seams.quietUntil = [&](Ms gap) { return arrivedUnfed.empty() ? lastArrival + gap : now + gap; };
    link.SetListener([&](const ulv::PppLinkEvent& e) {
        if (e.kind == ulv::PppLinkEvent::Kind::Datagram)
            datagrams.push_back(e.payload);
        if (e.kind == ulv::PppLinkEvent::Kind::PeerEnded)
            ended = true;
    });
    const auto passTime = [&](Ms span) {
        const Clock::time_point until = now + span;
        while (!timers.empty() && timers.begin()->first <= until) {
            now = std::max(now, timers.begin()->first);
            const std::function<void()> call = std::move(timers.begin()->second);
            timers.erase(timers.begin());
            call();
        }
        now = until;
    };
    ulv::PppDialResult up;
    up.outcome = ulv::PppDialOutcome::Up;
    up.lcp = accm0;
    up.ipcp.ownAddress.present = 1;
    up.ipcp.ownAddress.address = request.dest;
    up.dcd = 1;
    link.Opened(up);
    Require(link.Up());

    const std::string wire(frame.wire.begin(), frame.wire.end());
    const auto feed = [&] {
        const QByteArray chunk(arrivedUnfed.data(), qsizetype(arrivedUnfed.size()));
        arrivedUnfed.clear();
        if (!chunk.isEmpty())
            link.Feed(chunk);
    };
    // Now and then the window is busy for a while: the chunks that reach the
    // port meanwhile wait for it, and its timers may run before them.
    Clock::time_point busyUntil = now;
    for (std::size_t at = 0; at < wire.size();) {
        const std::size_t n = std::min<std::size_t>(1 + in.Next() % 16, wire.size() - at);
        arrivedUnfed += wire.substr(at, n);
        lastArrival = now;
        at += n;
        if (now >= busyUntil) {
            feed();
            if (in.Next() % 4 == 0)
                busyUntil = now + Ms(in.Next() * 8);
        }
        passTime(Ms(in.Next() * (ulv::kPppCutFrameQuietMs - 1) / 255));
    }
    if (busyUntil > now)
        passTime(std::chrono::ceil<Ms>(busyUntil - now));
    feed();
    passTime(Ms(10 * ulv::kPppCutFrameQuietMs));
    Require(queued.empty() && !ended && link.Up());
    Require(datagrams.size() == 1 && datagrams[0] == std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > (1 << 15))
        return 0;
    ulv::fuzz::QuietDebugLog();
    // Byte 0: the authentication choice and the DNS count (its low four
    // bits), whether pieces arrive while workers wait to run, and whether the
    // user ends an up link at the end. Byte 1: the chunk length, and whether
    // the carrier falls once the input is used up. Byte 2: how many pieces a
    // negotiation's worker reads before the peer goes quiet for it (0: all),
    // the rest going to the up link.
    const ulv::PppDialSettings settings = ulv::fuzz::FuzzDialSettings(data[0]);
    const bool piecesInGaps = (data[0] & 0x40) != 0;
    const int workerPieces = data[2];
    ulv::fuzz::PppFuzzLine line(data + 3, size - 3, 1 + data[1] % 128, (data[1] & 0x80) != 0, false);

    ulv::ModemSession& session = Session();
    ulv::PppLink link(session);
    link.noCarrierWaitMs = 0;
    std::deque<std::function<void()>> queued;
    const auto limit = WorkerLimit(link.timing);
    link.seams.post = [&queued](std::function<void()> call) { queued.push_back(std::move(call)); };
    link.seams.start = [&](std::function<void(ulv::TaskGate::Token&)> body) {
        std::optional<ulv::TaskGate::Token> token = session.Gate().TryStart(ulv::TaskGate::OnStop::Hold);
        if (!token)
            return false;
        auto held = std::make_shared<ulv::TaskGate::Token>(std::move(*token));
        queued.push_back([&line, &limit, held, body = std::move(body)] {
            const auto begun = line.Now();
            body(*held);
            held->Release();
            Require(line.Now() - begun <= limit);
        });
        return true;
    };
    std::string piece;
    // The input's next piece reaches the link as the port's reader hands it on.
    const auto arrive = [&] {
        if (!line.NextPiece(piece))
            return false;
        link.Feed(QByteArray(piece.data(), qsizetype(piece.size())));
        link.OnModemLines();
        return true;
    };
    link.seams.line = [&](std::function<bool()> running, std::shared_ptr<ulv::PppHandedBytes> handed) {
        return std::make_unique<ulv::fuzz::PppFuzzHandedLine>(line, std::move(running), std::move(handed), arrive,
            workerPieces);
    };
    link.seams.portOpen = [] { return true; };
    link.seams.dcd = [&line] { return line.DcdState(); };
    link.SetListener([](const ulv::PppLinkEvent& e) {
        if (e.kind == ulv::PppLinkEvent::Kind::Datagram)
            Require(e.payload.size() <= ulv::PppRawReceiver::kFrameLimit);
    });

    const auto settle = [&] {
        while (!queued.empty()) {
            if (piecesInGaps)
                arrive();
            const std::function<void()> call = std::move(queued.front());
            queued.pop_front();
            call();
        }
        // At rest: no worker holds the module, and the link is up or not at all.
        Require(!session.Gate().Running());
        Require(link.State() == ulv::PppLinkState::Idle || link.State() == ulv::PppLinkState::Up);
    };

    Require(link.Dial(settings));
    settle();
    while (arrive())
        settle();
    if (link.Up() && (data[0] & 0x80)) {
        Require(link.Terminate());
        settle();
        Require(link.State() == ulv::PppLinkState::Idle);
    }
    DatagramStaysData(data + 3, size - 3);
    return 0;
}
