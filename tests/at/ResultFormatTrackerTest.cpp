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
        // Blanks inside a command line are no part of it.
        {"ATV 1", kVerbose},
        {"AT V0", kNumeric},
        {"ATS0 = 1 V0", kNumeric},
        {"ATE 0 V 0", kNumeric},
        {"AT &F", kVerbose},
        {"AT+CMEE = 2 ; V0", kNumeric},
        {"AT+CGDCONT=1,\"IP\",\"a ;V0\"", kNone},
        {"ATD 123 V0", kNone},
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

// What goes out without a CR ("+++", "A/") is no part of the command line
// glued after it; a message text after the module's "> " prompt is no command
// line, whatever it says, until Ctrl-Z or ESC ends it or the module answers
// with a final result. Steps are what was sent and, marked so, received.
TEST(ResultFormatTracker, ReadsGluedCommandsAndLeavesMessageTextsAlone)
{
    struct Step {
        bool received;
        QByteArray bytes;
    };
    const auto sent = [](QByteArray b) { return Step{false, std::move(b)}; };
    const auto got = [](QByteArray b) { return Step{true, std::move(b)}; };
    const QByteArray cmgs = "AT+CMGS=\"+31641600986\"\r";
    const struct {
        const char* what;
        std::vector<Step> steps;
        ResultFormat expected;
    } cases[] = {
        {"+++ glued to ATV0", {sent("+++ATV0\r")}, ResultFormat::Numeric},
        {"+++ then ATZ, apart", {sent("ATV0\r"), sent("+++"), sent("ATZ\r")}, ResultFormat::Verbose},
        {"+++ glued to ATZ", {sent("ATV0\r"), got("0\r"), sent("+++ATZ\r")}, ResultFormat::Verbose},
        {"A/ glued to ATV0", {sent("ATI\r"), sent("A/ATV0\r")}, ResultFormat::Numeric},
        {"a/ typed, then ATV0", {sent("AT\r"), sent("a"), sent("/"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"A/ after ATV1 then ATV0 glued", {sent("ATV1\r"), sent("A/"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"a message text that reads like ATV0",
            {sent(cmgs), got("\r\n> "), sent("At every level\r"), got("At every level\r\n> "), sent("ATV0\r"),
                sent("ok\x1a")},
            ResultFormat::Verbose},
        {"ATV0 after the message went",
            {sent(cmgs), got("\r\n> "), sent("At every level\x1a"), got("At every level\r\n+CMGS: 7\r\n\r\nOK\r\n"),
                sent("ATV0\r")},
            ResultFormat::Numeric},
        {"ATV0 after the prompt was left with ESC",
            {sent(cmgs), got("\r\n> "), sent("ATV0\r\x1b"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"the prompt split over reads", {sent(cmgs), got("\r\n>"), got(" "), sent("ATV0\r")}, ResultFormat::Verbose},
        {"the prompt comes after a typed start of the text",
            {sent(cmgs), sent("AT"), got("\r\n> "), sent("V0\r")}, ResultFormat::Verbose},
        {"a text and its Ctrl-Z sent before the prompt came",
            {sent(cmgs + "ATV0\x1a"), got("\r\n> "), got("ATV0\r\n+CMGS: 7\r\n\r\nOK\r\n"), sent("ATV0\r")},
            ResultFormat::Numeric},
        {"the prompt refused: no text follows",
            {sent(cmgs), got("\r\n+CMS ERROR: 330\r\n"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"the prompt ended by the module",
            {sent(cmgs), got("\r\n> "), got("\r\nERROR\r\n"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"the prompt ended by a numeric error",
            {sent("ATV0\r"), sent(cmgs), got("\r\n> "), got("4\r"), sent("ATV1\r")}, ResultFormat::Verbose},
        {"the echo of a text line that reads like a numeric error",
            {sent("ATV0\r"), sent(cmgs), got("\r\n> "), sent("4\r"), got("4\r\n> "), sent("ATV1\r")},
            ResultFormat::Numeric},
        {"a line of the module's that starts with > is a prompt once",
            {sent(cmgs), got("\r\n> "), sent("x\x1a"), got("x"), got("y"), sent("ATV0\r")}, ResultFormat::Numeric},
        {"a message text after ATV0 that reads like ATV1",
            {sent("ATV0\r"), sent(cmgs), got("\r\n> "), sent("ATV1 is no command here\r")}, ResultFormat::Numeric},
    };
    for (const auto& c : cases) {
        ulv::ResultFormatTracker tracker;
        for (const Step& step : c.steps) {
            if (step.received)
                tracker.OnReceived(step.bytes);
            else
                tracker.OnSent(step.bytes);
        }
        EXPECT_EQ(tracker.Current(), c.expected) << c.what;
        // A new port: no prompt is open any more.
        tracker.Reset();
        tracker.OnSent("ATV0\r");
        EXPECT_EQ(tracker.Current(), ResultFormat::Numeric) << c.what;
    }
}
