#include "core/at/ResultFormatTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using ulv::ResultFormat;

namespace {

constexpr std::optional<ResultFormat> kNumeric = ResultFormat::Numeric;
constexpr std::optional<ResultFormat> kVerbose = ResultFormat::Verbose;
constexpr std::optional<ResultFormat> kNone = std::nullopt;

} // namespace

// The basic commands of a line set the format in the order the module runs
// them; the same letters inside an extended command's value, a dial string
// or a text that is no command line set nothing.
TEST(ResultFormatTracker, ACommandLineSetsTheFormatOnlyByItsBasicCommands)
{
    const struct {
        const char* line;
        std::optional<ResultFormat> format;
    } cases[] = {
        {"ATV0", kNumeric},
        {"atv0", kNumeric},
        {"ATV", kNumeric},
        {"ATE0V0", kNumeric},
        {"ATE0 V0", kNumeric},
        {"ATQ0V0E1", kNumeric},
        {"ATV0;+CMEE=2", kNumeric},
        {"AT+CMEE=2;V0", kNumeric},
        {"  ATV0\r", kNumeric},
        {"ATS0=0V0", kNumeric},
        {"AT&C1&D2V0", kNumeric},
        {"ATV1", kVerbose},
        {"ATE1V1", kVerbose},
        {"ATZ", kVerbose},
        {"ATZ0", kVerbose},
        {"AT&F", kVerbose},
        {"at&f0", kVerbose},
        {"ATV0Z", kVerbose},
        {"AT&FV0", kNumeric},
        {"ATZV0", kNumeric},
        {"ATV0;V1", kVerbose},
        {"AT", kNone},
        {"ATE0", kNone},
        {"ATI", kNone},
        {"ATV?", kNone},
        {"ATV2", kNone},
        {"ATS3?", kNone},
        {"AT&V", kNone},
        {"AT+CGDCONT=1,\"IP\",\"V0\"", kNone},
        {"AT+CGDCONT=1,\"IP\",\"a;V0\"", kNone},
        {"AT+CSCS=\"GSM\";+CMGF=1", kNone},
        {"ATD*99#", kNone},
        {"ATDV0;", kNone},
        {"ATDT12345;", kNone},
        {"V0", kNone},
        {"A", kNone},
        {"hello ATV0", kNone},
        {"", kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ulv::ResultFormatSetBy(c.line), c.format) << c.line;
}

// The tracker follows the lines as they go out, in any pieces: verbose from
// the start (and again after Reset, a new port), a line counting once its CR
// goes, a typed correction taken back as the module takes it back.
TEST(ResultFormatTracker, FollowsTheCommandLinesAsTheyAreSent)
{
    const struct {
        const char* what;
        std::vector<QByteArray> sent;
        ResultFormat expected;
    } cases[] = {
        {"nothing sent", {}, ResultFormat::Verbose},
        {"ATV0", {"ATV0\r\n"}, ResultFormat::Numeric},
        {"ATV0 not ended yet", {"ATV0"}, ResultFormat::Verbose},
        {"ATV0 then ATV1", {"ATV0\r\n", "AT+CPIN?\r\n", "ATV1\r\n"}, ResultFormat::Verbose},
        {"ATV0 then a reset", {"ATV0\r\n", "ATZ\r\n"}, ResultFormat::Verbose},
        {"ATV0 then other commands", {"ATV0\r\n", "AT+CSQ\r\n", "ATE1\r\n"}, ResultFormat::Numeric},
        {"typed a key at a time", {"A", "T", "V", "0", "\r"}, ResultFormat::Numeric},
        {"a typed correction", {"ATV0", "\b", "1\r"}, ResultFormat::Verbose},
        {"two lines in one text", {"ATV0\r\nAT+CSQ\r\n"}, ResultFormat::Numeric},
        {"a line longer than any command", {QByteArray(5000, ' ') + "ATV0\r\n"}, ResultFormat::Verbose},
        {"the line after a long one", {QByteArray(5000, 'x') + "\r\nATV0\r\n"}, ResultFormat::Numeric},
        {"ATV0 after a message ended with Ctrl-Z", {"AT+CMGS=5\r", "\x1a", "ATV0\r"}, ResultFormat::Numeric},
        {"ATV0 after a prompt left with ESC", {"AT+CMGS=5\r", "hi\x1b", "ATV0\r"}, ResultFormat::Numeric},
    };
    for (const auto& c : cases) {
        ulv::ResultFormatTracker tracker;
        for (const QByteArray& bytes : c.sent)
            tracker.OnSent(bytes);
        EXPECT_EQ(tracker.Current(), c.expected) << c.what;
        tracker.Reset();
        EXPECT_EQ(tracker.Current(), ResultFormat::Verbose) << c.what;
        // What was not ended before Reset is forgotten with it.
        tracker.OnSent("\r\n");
        EXPECT_EQ(tracker.Current(), ResultFormat::Verbose) << c.what;
    }
}
