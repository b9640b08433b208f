#include "core/text/ModuleCharset.h"

#include "core/at/ResultFormatTracker.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulv;

namespace {

struct Wire {
    bool sent;
    QByteArray bytes;
};

} // namespace

// The set follows the commands that choose it once the module accepts them,
// and the module's own word on it at once; received text may come in any pieces.
TEST(ModuleCharsetTracker, FollowsTheSetAsCommandedAndAsReadBack)
{
    const struct {
        const char* what;
        std::vector<Wire> wire;
        ModuleCharset expected;
    } cases[] = {
        { "nothing yet", {}, ModuleCharset::Unknown },
        { "set and accepted", { { true, "AT+CSCS=\"GSM\"\r\n" }, { false, "AT+CSCS=\"GSM\"\r\r\nOK\r\n" } },
            ModuleCharset::Gsm },
        { "not accepted yet", { { true, "AT+CSCS=\"GSM\"\r\n" }, { false, "AT+CSCS=\"GSM\"\r" } },
            ModuleCharset::Unknown },
        { "refused", { { true, "AT+CSCS=\"UCS2\"\r\n" }, { false, "\r\n+CME ERROR: 4\r\n" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Unknown },
        { "answer cut anywhere",
            { { true, "at+cscs=ucs2\r\n" }, { false, "\r\nO" }, { false, "K" }, { false, "\r\n" } },
            ModuleCharset::Ucs2 },
        { "chained, the last one counts",
            { { true, "AT+CMGF=1;+CSCS=\"IRA\";+CSCS=\"HEX\"\r\n" }, { false, "\r\nOK\r\n" } }, ModuleCharset::Hex },
        { "an earlier command's error answers that command",
            { { true, "AT+CPIN?\r\n" }, { true, "AT+CSCS=\"GSM\"\r\n" }, { false, "\r\nERROR\r\n" },
                { false, "\r\nOK\r\n" } },
            ModuleCharset::Gsm },
        { "one text, two commands",
            { { true, "AT+CSCS=\"UCS2\"\r\nAT+CSCS=\"IRA\"\r\n" }, { false, "\r\nOK\r\n\r\n+CMS ERROR: 500\r\n" } },
            ModuleCharset::Ucs2 },
        { "read back", { { false, "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n" } }, ModuleCharset::Ucs2 },
        { "read back over an earlier setting",
            { { true, "AT+CSCS=\"GSM\"\r\n" }, { false, "\r\nOK\r\n" }, { false, "+CSCS: \"IRA\"\r\n" } },
            ModuleCharset::Ira },
        { "the list of sets is no setting", { { false, "\r\n+CSCS: (\"IRA\",\"GSM\",\"UCS2\")\r\n\r\nOK\r\n" } },
            ModuleCharset::Unknown },
        { "a set the program does not know", { { true, "AT+CSCS=\"8859-1\"\r\n" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Other },
        { "a message text is no command", { { true, "+CSCS=\"GSM\"" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Unknown },
        { "a digit line under verbose results is text, not the answer",
            { { true, "AT+CSCS=\"UCS2\"\r\n" }, { false, "0\r" }, { true, "AT+CSCS=\"GSM\"\r\n" },
                { false, "\r\nOK\r\n" }, { false, "\r\nERROR\r\n" } },
            ModuleCharset::Ucs2 },
        { "after ATV1 a digit line is text again",
            { { true, "ATV0\r\n" }, { false, "0\r" }, { true, "ATV1\r\n" }, { false, "\r\nOK\r\n" },
                { true, "AT+CSCS=\"HEX\"\r\n" }, { false, "3\r" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Hex },
        { "a dial's CONNECT ends the dial, not the setting after it",
            { { true, "ATD*99#\r\n" }, { false, "\r\nCONNECT 115200\r\n" }, { false, "\r\nNO CARRIER\r\n" },
                { true, "AT+CSCS=\"GSM\"\r\n" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Gsm },
        { "numeric results end their commands",
            { { true, "ATV0\r\n" }, { false, "0\r" }, { false, "\n" }, { true, "AT+CPIN?\r\n" }, { false, "4\r\n" },
                { true, "AT+CSCS=\"UCS2\"\r\n" }, { false, "0\r\n" } },
            ModuleCharset::Ucs2 },
        { "numeric results ending in a CR alone, as a module in ATV0 sends them",
            { { true, "ATV0\r\n" }, { false, "0\r" }, { true, "AT+CPIN?\r" }, { false, "4\r" },
                { true, "AT+CSCS=\"UCS2\"\r" }, { false, "0\r" } },
            ModuleCharset::Ucs2 },
        { "a command typed a key at a time, with a correction",
            { { true, "A" }, { true, "T" }, { true, "+CSCS=\"GSX" }, { true, "\b" }, { true, "M\"" },
                { true, "\r" }, { false, "AT+CSCS=\"GSM\"\r\r\nOK\r\n" } },
            ModuleCharset::Gsm },
        { "a setting sent after a message ended with Ctrl-Z",
            { { true, "AT+CMGS=5\r" }, { false, "\r\n> " }, { true, "\x1a" }, { false, "\r\n+CMGS: 3\r\n\r\nOK\r\n" },
                { true, "AT+CSCS=\"UCS2\"\r" }, { false, "\r\nOK\r\n" } },
            ModuleCharset::Ucs2 },
        { "a typed command's answer is its own, not the next command's",
            { { true, "A" }, { true, "T" }, { true, "\r" }, { true, "AT+CSCS=\"GSM\"\r\n" },
                { false, "\r\nOK\r\n" } },
            ModuleCharset::Unknown },
        { "a long line hiding an answer",
            { { false, QByteArray(100, 'x') + "+CSCS: \"GSM\"\r\n" }, { false, "+CSCS: \"UCS2\"\r\n" } },
            ModuleCharset::Ucs2 },
        { "a long line hiding an answer, in two pieces",
            { { false, QByteArray(60, 'x') }, { false, "+CSCS: \"GSM\"\r\n" } }, ModuleCharset::Unknown },
        { "an answer after a long line that came in pieces",
            { { false, QByteArray(40, 'x') }, { false, QByteArray(40, 'x') + "\r\n+CSCS: \"HEX\"\r\n" } },
            ModuleCharset::Hex },
        { "lines ended by LF alone, long and short, in one piece",
            { { false, QByteArray(200, 'y') + "\n+CSCS: \"GSM\"\n" + QByteArray(300, 'z') + "\n" } },
            ModuleCharset::Gsm },
        { "a read-back answer in three pieces",
            { { false, "\r\n+CS" }, { false, "CS: \"U" }, { false, "CS2\"\r\n" } }, ModuleCharset::Ucs2 },
    };
    for (const auto& c : cases) {
        ModuleCharsetTracker tracker;
        // The format follows the same commands, as the session's does.
        ResultFormatTracker format;
        for (const Wire& w : c.wire) {
            if (w.sent) {
                tracker.OnSent(w.bytes);
                format.OnSent(w.bytes);
            } else {
                tracker.OnReceived(w.bytes, format.Current());
            }
        }
        EXPECT_EQ(int(tracker.Current()), int(c.expected)) << c.what;
        tracker.Reset();
        EXPECT_EQ(int(tracker.Current()), int(ModuleCharset::Unknown)) << c.what;
    }
}

// A value for a quoted field: ASCII as typed, the rest in the module's set or refused by name.
TEST(ModuleCharset, FieldTextGoesInTheModulesSetOrNotAtAll)
{
    const struct {
        const char* value;
        ModuleCharset set;
        QString text; // empty with a refusal
        const char* refusal;
    } cases[] = {
        { "user@isp", ModuleCharset::Ira, "user@isp", "" },
        { "user@isp", ModuleCharset::Unknown, "user@isp", "" },
        { "jürgen", ModuleCharset::Gsm, QStringLiteral("j~rgen"), "" },
        { "ñÄΔ", ModuleCharset::Gsm, QString::fromLatin1("\x7D\x5B\x10"), "" },
        { "jürgen", ModuleCharset::Ira, {},
            "\"User name\" cannot carry the character \"ü\" in the module's character set IRA!" },
        { "jürgen", ModuleCharset::Ucs2, {},
            "\"User name\" cannot carry the character \"ü\" in the module's character set UCS2!" },
        { "jürgen", ModuleCharset::Unknown, {},
            "\"User name\" cannot carry the character \"ü\": the module's character set is not known (AT+CSCS)!" },
        { "a€", ModuleCharset::Gsm, {},
            "\"User name\" cannot carry the character \"€\" in the module's character set GSM!" },
        { "ò", ModuleCharset::Gsm, {},
            "\"User name\" cannot carry the character \"ò\" in the module's character set GSM!" },
        { "Ξ", ModuleCharset::Gsm, {},
            "\"User name\" cannot carry the character \"Ξ\" in the module's character set GSM!" },
        { "x😀", ModuleCharset::Gsm, {},
            "\"User name\" cannot carry the character \"😀\" in the module's character set GSM!" },
    };
    for (const auto& c : cases) {
        const FieldText out = EncodeFieldText(QStringLiteral("User name"), QString::fromUtf8(c.value), c.set);
        EXPECT_EQ(out.refusal.toStdString(), c.refusal) << c.value;
        EXPECT_EQ(out.text, c.text) << c.value;
    }
}

TEST(ModuleCharset, DecodesOnlyTheGsmAlphabet)
{
    const QString wire = QString::fromLatin1("\x1B\x65 \x00 \x7D \x7E", 8);
    EXPECT_EQ(DecodeModuleText(wire, ModuleCharset::Gsm).toStdString(), "€ @ ñ ü");
    for (ModuleCharset set : { ModuleCharset::Ira, ModuleCharset::Ucs2, ModuleCharset::Hex, ModuleCharset::Unknown })
        EXPECT_EQ(DecodeModuleText(QStringLiteral("00E9"), set), QStringLiteral("00E9"));
}
