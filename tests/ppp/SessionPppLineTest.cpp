// The PPP client's line on the modem session: what ends its waits, and where
// its received data come from.
#include "core/at/ModemSession.h"
#include "core/ppp/SessionPppLine.h"
#include "serial/SerialMessages.h"

#include "common/EventLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace ulv;

// A wait of the client ends as soon as there is something for it to judge:
// the carrier's change (the dial ends on its drop), or bytes handed over by
// the up link when the peer negotiates again; those are the line's data, not
// the text the session's buffers held from before.
TEST(SessionPppLine, AWaitEndsAtOnceOnWhatTheClientMustJudge)
{
    struct Case {
        const char* name;
        bool handed;
        // Done again and again until the wait ends: the wait may begin after it.
        std::function<void(ModemSession&, PppHandedBytes&, int round)> act;
        std::function<void(ModemSession&, const std::string& text, const std::string& bytes)> expect;
    };
    const Case cases[] = {
        {"the carrier changes", false,
            [](ModemSession& s, PppHandedBytes&, int round) { s.OnLineChange(WM_SERIAL_DCD, round % 2); },
            [](ModemSession&, const std::string& text, const std::string& bytes) {
                EXPECT_EQ(text, "");
                EXPECT_EQ(bytes, "");
            }},
        {"bytes handed over", true, [](ModemSession&, PppHandedBytes& handed, int) { handed.Push("~"); },
            [](ModemSession&, const std::string& text, const std::string& bytes) {
                ASSERT_FALSE(bytes.empty());
                EXPECT_EQ(bytes.find_first_not_of('~'), std::string::npos) << bytes;
                EXPECT_EQ(text, bytes);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSession session;
        auto handed = std::make_shared<PppHandedBytes>(session.Buffers());
        std::unique_ptr<SessionPppLine> line = c.handed
            ? std::make_unique<HandedPppLine>(session, [] { return true; }, handed)
            : std::make_unique<SessionPppLine>(session, [] { return true; });
        if (c.handed) {
            // Older text, taken by nobody while the link was up.
            session.Buffers().AppendReceivedText(QStringLiteral("OK\r\n"));
        }
        std::atomic<bool> returned{false};
        std::string text, bytes;
        const auto deadline = PppLineIo::Clock::now() + std::chrono::minutes(10);
        std::thread waiter([&] {
            // A wait that ends at once on the older text would prove nothing.
            do {
                line->WaitReceived(deadline, text, bytes);
            } while (text == "OK\r\n" && PppLineIo::Clock::now() < deadline);
            returned = true;
        });
        int round = 0;
        const bool ended = test::RunEventsUntil(
            [&] {
                if (!returned)
                    c.act(session, *handed, ++round);
                return returned.load();
            },
            30000);
        if (!ended)
            session.Buffers().Wake(); // lets the thread go; the test has failed already
        waiter.join();
        ASSERT_TRUE(ended) << "the wait did not end";
        EXPECT_EQ(text.find("OK"), std::string::npos) << "the session's older text came as the line's data";
        c.expect(session, text, bytes);
        session.Shutdown();
    }
}

// The quiet after an open frame's tail counts from when its bytes were read
// from the port, never from when the client took them: a window that stalls
// does not make a slow frame look cut. Bytes read and not yet at the client
// (in the window's queue, or handed over and not taken) put it off.
TEST(SessionPppLine, TheQuietCountsFromTheReadAndWaitsForWhatIsOnItsWay)
{
    using Clock = PppLineIo::Clock;
    const auto gap = std::chrono::milliseconds(400);
    const QByteArray chunk("\x7E\xFF\x03", 3);
    for (const bool throughWindow : {true, false}) {
        SCOPED_TRACE(throughWindow ? "handed over by the window" : "from the session's buffers");
        ModemSession session;
        auto handed = std::make_shared<PppHandedBytes>(session.Buffers());
        std::unique_ptr<SessionPppLine> line = throughWindow
            ? std::make_unique<HandedPppLine>(session, [] { return true; }, handed)
            : std::make_unique<SessionPppLine>(session, [] { return true; });
        // The client took bytes long after these came.
        const Clock::time_point takenLate = Clock::now() + std::chrono::hours(1);
        const Clock::time_point before = Clock::now();
        session.ReceiveChunk(chunk);
        const Clock::time_point after = Clock::now();
        EXPECT_GE(line->QuietUntil(takenLate, gap), after + gap) << "bytes on their way were not waited for";
        if (throughWindow) {
            session.HandleChunk(chunk);
            handed->Push(std::string_view(chunk.constData(), std::size_t(chunk.size())));
            EXPECT_GE(line->QuietUntil(takenLate, gap), after + gap) << "handed bytes not yet taken were not waited for";
        }
        std::string text, bytes;
        line->WaitReceived(Clock::now(), text, bytes);
        EXPECT_EQ(bytes, chunk.toStdString());
        const Clock::time_point until = line->QuietUntil(takenLate, gap);
        EXPECT_GE(until, before + gap);
        EXPECT_LE(until, after + gap) << "counted from the take, not from the read";
    }
}
