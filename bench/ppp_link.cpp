// The PPP link against slirp: time from ATD*99# to the dial's end (IPCP done
// and the line quiet), and UDP round trips per second over the link to a
// loopback echo server. Usage: ppp_link [dials] [seconds of UDP]
#include "common/EventLoopWait.h"
#include "core/at/ModemSession.h"
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppOptions.h"
#include "core/ppp/PppUdp.h"
#include "core/ppp/SessionPppLine.h"
#include "sim/SlirpBridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ulv;
using Clock = std::chrono::steady_clock;

namespace {

// Notes when ATD*99# goes out, when its answer (CONNECT) comes, and when
// IPCP is open: both sides' Configure-Requests acknowledged.
class TimedLine : public SessionPppLine {
public:
    using SessionPppLine::SessionPppLine;
    // Only the exact dial command stamps atd, so the ATD-to-CONNECT time starts when ATD*99# is
    // handed to the session; any later send of it stamps again.
    void SendText(const std::string& text, bool lineEnd) override
    {
        if (text == "ATD*99#")
            atd = Clock::now();
        SessionPppLine::SendText(text, lineEnd);
    }
    // Runs after the base read has filled text and bytes: connect is stamped by the first
    // non-empty text after ATD and then kept, and the received bytes go through their own deframer
    // so an IPCP Configure-Ack from the peer marks peerAckedUs.
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        SessionPppLine::WaitReceived(deadline, text, bytes);
        if (atd != Clock::time_point{} && connect == Clock::time_point{} && !text.empty())
            connect = Clock::now();
        if (Seen(m_received, m_receivedAck, bytes))
            peerAckedUs = true;
        Opened();
    }
    // Our outgoing raw bytes are scanned before they are written, so ipcpOpened is stamped just
    // before the write of our own Configure-Ack when the peer's came first.
    void SendRaw(const std::vector<std::uint8_t>& bytes) override
    {
        if (Seen(m_sent, m_sentAck, std::string(bytes.begin(), bytes.end())))
            weAckedPeer = true;
        Opened();
        SessionPppLine::SendRaw(bytes);
    }
    void Note(int, const std::string&) override {}
    // A default-constructed time point means the event has not been seen yet; atd, connect and
    // ipcpOpened are each compared with it before being set.
    Clock::time_point atd, connect, ipcpOpened;

private:
    // True when the bytes complete an IPCP Configure-Ack.
    static bool Seen(PppDeframer& deframer, bool& ack, const std::string& bytes)
    {
        // Cleared on each call, so the result reports only frames that these bytes complete; the
        // deframer keeps partial frames between calls, so an Ack split across reads counts when
        // its last part arrives.
        ack = false;
        deframer.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return ack;
    }
    // The returned deframer's callback holds a reference to ack, so ack must be constructed before
    // the deframer and outlive it.
    static PppDeframer AckWatch(bool& ack)
    {
        return PppDeframer(
            [&ack](const std::uint8_t* frame, std::size_t n) {
                const PppFrameFields f = PppFrameFieldsOf(frame, n);
                // Or-ed in, so one matching frame among several completed by the same feed keeps
                // the flag true; code 02 is Configure-Ack.
                ack = ack || (f.protocol == kPppProtocolIpcp && f.code == "02");
            },
            {});
    }
    // Stamps only once, the first time both directions have seen an Ack; later calls leave
    // ipcpOpened alone.
    void Opened()
    {
        if (weAckedPeer && peerAckedUs && ipcpOpened == Clock::time_point{})
            ipcpOpened = Clock::now();
    }
    // Declared before the deframers on purpose: members are built in declaration order, so the
    // flags exist when AckWatch binds references to them.
    bool m_receivedAck = false, m_sentAck = false;
    PppDeframer m_received = AckWatch(m_receivedAck), m_sent = AckWatch(m_sentAck);
    // Both flags only ever turn true, so IPCP counts as open once each side has acknowledged,
    // whatever the order.
    bool weAckedPeer = false, peerAckedUs = false;
};

// Runs fn on its own thread while this thread turns the event loop until the future is ready or
// the wait's limit passes; future.get then returns fn's result, rethrows its exception, or blocks
// until it ends.
template <class Fn>
auto OnWorker(Fn fn)
{
    auto future = std::async(std::launch::async, fn);
    test::RunEventsUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120000);
    return future.get();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (sim::SlirpBridge::SlirpProgram().empty()) {
        std::fprintf(stderr, "slirp is not installed\n");
        return 1;
    }
    // A missing or non-numeric argument gives at least 1: atoi("x") is 0, raised to 1.
    const int dials = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir home;
    PppDebugLog::SetPath((home.path() + "/ulvenscoper.log").toStdString());

    // Bound to port 0 on loopback so the kernel picks a free port; getsockname writes it back into
    // a, whose sin_port later becomes the datagram's destination port.
    int echoFd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(echoFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(echoFd, reinterpret_cast<sockaddr*>(&a), &len);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buf[2048];
        while (!stop) {
            pollfd p{echoFd, POLLIN, 0};
            // The 100 ms poll lets the thread see stop within about that long even when no
            // datagram comes.
            if (poll(&p, 1, 100) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            const ssize_t n = recvfrom(echoFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n > 0)
                sendto(echoFd, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });

    // Each dial gets a fresh bridge, session, line and client; only the last dial, and only if it
    // came up, goes on to the UDP round trips.
    for (int i = 0; i < dials; ++i) {
        sim::SlirpBridge bridge(home.path().toStdString(), {});
        ModemSession session;
        session.Open(QString::fromStdString(bridge.SlavePath()), 115200, 8, 1, 'N', 0, 2048);
        TimedLine line(session, [] { return true; });
        PppDialClient client(line);
        const PppDialSettings settings{"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", kPppAuthNone, 0};
        const PppDialResult r = OnWorker([&] { return client.Dial(settings); });
        const auto ms = [](Clock::time_point from, Clock::time_point to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        // Taken after Dial returns, so ATD to link up includes the quiet-line wait printed as
        // settleIdle.
        const Clock::time_point up = Clock::now();
        std::printf("dial %d: %s, ATD to CONNECT %.0f ms, CONNECT to IPCP open %.0f ms, ATD to link up %.0f ms "
                    "(of which the quiet line %d ms)\n",
            i + 1, r.outcome == PppDialOutcome::Up ? "up" : "FAILED", ms(line.atd, line.connect),
            ms(line.connect, line.ipcpOpened), ms(line.atd, up), client.timing.settleIdle);
        if (r.outcome != PppDialOutcome::Up || i + 1 < dials) {
            session.Shutdown();
            continue;
        }

        int received = 0;
        PppRawReceiver rx([&](const std::vector<std::uint8_t>&) { ++received; });
        // As the page's: the peer's next frame may share the last one's flag.
        rx.Reset();
        session.m_pppRawReceiver = [&](const QByteArray& c) {
            rx.Feed(reinterpret_cast<const std::uint8_t*>(c.constData()), static_cast<std::size_t>(c.size()));
        };
        const PppUdpFrame frame = BuildPppUdpFrame(
            {r.ipcp.ownAddress.address, {10, 0, 2, 2}, "4321", std::to_string(ntohs(a.sin_port)), "0123456789abcdef"},
            r.lcp);
        const QByteArray wire(reinterpret_cast<const char*>(frame.wire.data()), static_cast<qsizetype>(frame.wire.size()));
        const auto start = Clock::now();
        int trips = 0;
        // One datagram in flight at a time: each send waits for received to grow, and a reply
        // missing for 5000 ends the loop early. For example, 2000 trips in 5.0 s prints 400 per
        // second.
        while (Clock::now() - start < std::chrono::seconds(seconds)) {
            const int before = received;
            session.Transmitter().SendRawBytes(wire);
            if (!test::RunEventsUntil([&] { return received > before; }, 5000))
                break;
            ++trips;
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("UDP round trips: %d in %.1f s = %.0f per second\n", trips, s, trips / s);
        session.Shutdown();
    }
    // Stops and joins the echo thread only after every dial, since all of them share it.
    stop = true;
    echo.join();
    close(echoFd);
    return 0;
}
