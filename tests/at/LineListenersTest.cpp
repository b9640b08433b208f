// The session's line listeners: each hears the lines it can act on, as text,
// in the order they came, whatever the chunks.
#include "core/at/ModemSession.h"
#include "pages/data/core/TcpIpScripts.h"
#include "pages/module/core/VoiceCall.h"

#include <QStringList>
#include <vector>
#include <gtest/gtest.h>

using namespace ulv;

TEST(LineListeners, AFilteredListenerHearsOnlyTheLinesItTakesAndTheOthersHearAll)
{
    ModemSession session;
    QStringList all, call, data;
    session.AddLineListener([&](const QString& l) { all << l; });
    session.AddLineListener([&](const QString& l) { call << l; }, [](QByteArrayView l) {
        return CanChangeCall(l, LineEnding::Lf);
    });
    session.AddLineListener([&](const QString& l) { data << l; }, IsDataNoticeLine);
    for (const QByteArray& chunk : {QByteArray("OK\r\nRI"), QByteArray("NG\r\n+CLIP: \"123\",129\r"),
             QByteArray("\n+JIURC: \"recv\",0\r\n\xe4\xb8"), QByteArray("\xad RING\r\n+CSQ: 20,99\r\n")})
        session.HandleChunk(chunk);
    const QString cjk = QString::fromUtf8("\xe4\xb8\xad RING");
    EXPECT_EQ(all, QStringList({"OK", "RING", "+CLIP: \"123\",129", "+JIURC: \"recv\",0", cjk, "+CSQ: 20,99"}));
    // A text that holds the word is no RING of the module's.
    EXPECT_EQ(call, QStringList({"RING", "+CLIP: \"123\",129"}));
    EXPECT_EQ(data, QStringList({"+JIURC: \"recv\",0"}));
}

// A reader of the module's results hears each line as the module ended it,
// however the chunks cut it: a numeric result ends with a lone CR and may be
// the last thing the module says for a long time, so it is heard at once.
TEST(LineListeners, AModuleLineListenerHearsEachLineWithItsEndingAtOnce)
{
    const QString lf = "LF", cr = "CR", cut = "cut";
    const struct {
        const char* what;
        std::vector<QByteArray> chunks;
        QStringList heard; // line, then how it ended
    } cases[] = {
        {"verbose lines", {"\r\nRING\r\n\r\n+CLIP: \"123\",129\r\n"},
            {"", lf, "RING", lf, "", lf, "+CLIP: \"123\",129", lf}},
        {"a numeric RING glued to its caller line", {"2\r+CLIP: \"123\",129\r\n"},
            {"2", cr, "+CLIP: \"123\",129", lf}},
        {"a numeric NO CARRIER alone", {"3\r"}, {"3", cr}},
        {"CR LF cut between chunks", {"OK\r", "\nRING\r\n"}, {"OK", cr, "RING", lf}},
        {"a lone CR then a line of its own", {"0\r", "2\r"}, {"0", cr, "2", cr}},
        {"a line over chunks", {"NO CAR", "RIER\r\n"}, {"NO CARRIER", lf}},
        {"an LF alone", {"x\ny"}, {"x", lf}},
        {"a NUL", {QByteArray("a\0b\r\n", 5)}, {"a b", lf}},
        {"a line longer than any", {QByteArray(5120 + 3, 'x') + "\r\n"},
            {QString(5120, 'x'), cut, "xxx", lf}},
    };
    for (const auto& c : cases) {
        ModemSession session;
        QStringList heard;
        session.AddModuleLineListener(
            [&](const QString& l, LineEnding ending) {
                heard << l << (ending == LineEnding::Lf ? lf : ending == LineEnding::Cr ? cr : cut);
            },
            [](QByteArrayView, LineEnding) { return true; });
        for (const QByteArray& chunk : c.chunks)
            session.HandleChunk(chunk);
        EXPECT_EQ(heard, c.heard) << c.what;
    }

    // The voice page's filter: its lines only, numeric results with them.
    ModemSession session;
    QStringList call;
    session.AddModuleLineListener([&](const QString& l, LineEnding) { call << l; }, CanChangeCall);
    for (const QByteArray& chunk : {QByteArray("0\r2\r+CLIP: \"1\",129\r\n+CSQ: 20,99\r\n3"), QByteArray("\r")})
        session.HandleChunk(chunk);
    EXPECT_EQ(call, QStringList({"2", "+CLIP: \"1\",129", "3"}));
}
