// The session's line listeners: each hears the lines it can act on, as text,
// in the order they came, whatever the chunks.
#include "core/at/ModemSession.h"
#include "pages/data/core/TcpIpScripts.h"
#include "pages/module/core/VoiceCall.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace ulv;

TEST(LineListeners, AFilteredListenerHearsOnlyTheLinesItTakesAndTheOthersHearAll)
{
    ModemSession session;
    QStringList all, call, data;
    session.AddLineListener([&](const QString& l) { all << l; });
    session.AddLineListener([&](const QString& l) { call << l; }, CanChangeCall);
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
