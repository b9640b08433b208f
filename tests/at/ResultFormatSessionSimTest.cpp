#include "SessionSim.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulv;

namespace {

class ResultFormatSession : public test::SessionSim {};

} // namespace

// The session follows the result format from the command lines it writes,
// whoever writes them (a script, the send panel, keys typed in the terminal);
// what goes out as data (a message body after the prompt, a link's frames)
// is no command, and a new port starts from the module's default.
TEST_F(ResultFormatSession, FollowsTheCommandsWrittenAndNotTheDataSent)
{
    const QByteArray atv0 = "ATV0\r\n";
    const struct {
        const char* what;
        std::function<void(PortTransmitter&)> send;
        ResultFormat format;
    } cases[] = {
        {"a command", [](PortTransmitter& tx) { tx.SendToModule(QStringLiteral("ATV0"), 0, true); },
            ResultFormat::Numeric},
        {"a script line", [&](PortTransmitter& tx) { tx.SendScriptBytes("ATE0V0", 0, true); }, ResultFormat::Numeric},
        {"the send panel's text", [&](PortTransmitter& tx) { tx.SendUnpaced(atv0); }, ResultFormat::Numeric},
        {"keys typed one by one",
            [&](PortTransmitter& tx) {
                for (const char key : atv0)
                    tx.SendByte(static_cast<unsigned char>(key));
            },
            ResultFormat::Numeric},
        {"ATV0 then ATV1",
            [](PortTransmitter& tx) {
                tx.SendToModule(QStringLiteral("ATV0"), 0, true);
                tx.SendToModule(QStringLiteral("ATV1"), 0, true);
            },
            ResultFormat::Verbose},
        {"a message body", [&](PortTransmitter& tx) { tx.SendPayload(atv0); }, ResultFormat::Verbose},
        {"a link's frames", [&](PortTransmitter& tx) { tx.SendRawBytes(atv0); }, ResultFormat::Verbose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open());
        EXPECT_EQ(session->ResultFormatNow(), ResultFormat::Verbose) << "a new port";
        c.send(session->Transmitter());
        EXPECT_EQ(session->ResultFormatNow(), c.format);
        ASSERT_TRUE(session->Transmitter().WaitUntilWritten(std::chrono::seconds(10)));
        session->Close();
    }
}
