#include "core/at/ModemSession.h"
#include "core/at/ReceiveBuffers.h"
#include "core/at/TerminalOutput.h"

#include <gtest/gtest.h>
#include <functional>

using namespace ulv;

namespace {

constexpr qsizetype kLimit = ReceiveBuffers::kTextLimit;

// Numbered lines of unsolicited results, as a module that nobody asks keeps
// sending them; appended in pieces that cut lines anywhere.
class Stream {
public:
    QString Next(qsizetype chars)
    {
        while (m_pending.size() < chars)
            m_pending += QStringLiteral("+CREG: 1,\"%1\",\"00C8\"\r\n").arg(m_line++, 6, 10, QLatin1Char('0'));
        const QString piece = m_pending.left(chars);
        m_pending.remove(0, chars);
        return piece;
    }
    // Appends until `total` characters went in, as text or as the chunks a
    // port reads; returns the last piece.
    QString Feed(ReceiveBuffers& buffers, qsizetype total, bool chunks = false)
    {
        QString piece;
        for (qsizetype sent = 0; sent < total; sent += piece.size()) {
            piece = Next(std::min<qsizetype>(65537, total - sent));
            if (chunks)
                buffers.AppendReceivedChunk(piece.toLatin1());
            else
                buffers.AppendReceivedText(piece);
        }
        return piece;
    }

private:
    int m_line = 0;
    QString m_pending;
};

} // namespace

TEST(ReceiveBufferBound, UnreadTextKeepsItsNewestWholeLinesAndSaysSoOncePerStretch)
{
    // How the unread stretch ends before the buffer overflows again.
    struct Case {
        const char* what;
        std::function<void(ReceiveBuffers&)> read;
        int notices;
    } cases[] = {
        {"nobody reads in between", [](ReceiveBuffers&) {}, 1},
        {"a worker takes the text", [](ReceiveBuffers& b) { b.TakeReceivedText(); }, 2},
        {"a worker empties it before a command", [](ReceiveBuffers& b) { b.ClearReceivedText(); }, 2},
        {"a worker waits for it",
            [](ReceiveBuffers& b) { b.WaitAndTakeReceivedText(std::chrono::steady_clock::now(), b.WakeCount()); }, 2},
    };
    for (const bool chunks : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(chunks ? "chunks" : "text");
        ReceiveBuffers buffers;
        int notices = 0;
        buffers.SetDropNotice([&] { ++notices; });
        Stream stream;
        stream.Feed(buffers, kLimit + kLimit / 8, chunks);
        EXPECT_EQ(notices, 1) << c.what;
        c.read(buffers);
        const QString last = stream.Feed(buffers, 2 * kLimit, chunks);
        EXPECT_EQ(notices, c.notices) << c.what;

        const QString kept = buffers.TakeReceivedText();
        EXPECT_LE(kept.size(), kLimit) << c.what;
        EXPECT_GE(kept.size(), kLimit / 4) << c.what;
        EXPECT_TRUE(kept.startsWith("+CREG: 1,\"")) << c.what << ": the kept text starts at a line";
        EXPECT_TRUE(kept.endsWith(last)) << c.what << ": the newest text stays";
    }
}

TEST(ReceiveBufferBound, NothingIsDroppedWhileAWorkerCollectsItsReply)
{
    ReceiveBuffers buffers;
    int notices = 0;
    buffers.SetDropNotice([&] { ++notices; });
    Stream stream;
    QString reply;
    {
        const ReceiveBuffers::Reading reading(buffers);
        reply = stream.Next(3 * kLimit) + "OK\r\n";
        for (qsizetype pos = 0; pos < reply.size(); pos += 40000)
            buffers.AppendReceivedText(reply.mid(pos, 40000));
        EXPECT_EQ(buffers.TakeReceivedText(), reply);
        EXPECT_EQ(notices, 0);
    }
    // With the exchange over, text nobody reads is bounded again.
    stream.Feed(buffers, kLimit + 1);
    EXPECT_EQ(notices, 1);
    EXPECT_LE(buffers.TakeReceivedText().size(), kLimit);
}

TEST(ReceiveBufferBound, TheSessionNotesInTheTerminalThatUnreadTextWasDropped)
{
    struct Sink : TerminalSink {
        std::vector<std::pair<int, QByteArray>> outputs;
        void OnTerminalOutput(int kind, const QByteArray& text) override { outputs.emplace_back(kind, text); }
    } sink;
    SetTerminalSink(&sink);
    {
        ModemSession session;
        QByteArray lines;
        while (lines.size() <= kLimit)
            lines += "+CSQ: 20,99\r\n";
        session.FeedReplyText(lines);
        session.FeedReplyText(lines);
        const QString kept = session.Buffers().TakeReceivedText();
        EXPECT_LE(kept.size(), kLimit);
        EXPECT_TRUE(kept.endsWith("+CSQ: 20,99\r\n"));
    }
    SetTerminalSink(nullptr);
    ASSERT_EQ(sink.outputs.size(), 1u);
    EXPECT_EQ(sink.outputs[0].first, kTerminalNote);
    EXPECT_EQ(sink.outputs[0].second, kUnreadTextDropped);
}

// Chunks become text only when taken, exactly as decoding each on arrival
// would make it: a character cut between chunks stays one character, also
// across a take or an emptying between its two halves.
TEST(ReceiveBufferBound, ChunksTakenAsTextKeepACharacterCutBetweenThemWhole)
{
    const QByteArray euro = "\xe2\x82\xac";
    const struct {
        const char* what;
        std::vector<QByteArray> before; // chunks before the take or emptying
        bool clear;                     // emptied (else taken) in between
        std::vector<QByteArray> after;
        QString expected; // what the last take gives
    } cases[] = {
        {"cut, then taken", {"A" + euro.left(1)}, false, {euro.mid(1) + "B\r\n"}, QString::fromUtf8(euro + "B\r\n")},
        {"cut, then emptied", {"A" + euro.left(2)}, true, {euro.mid(2) + "B\r\n"}, QString::fromUtf8(euro + "B\r\n")},
        {"cut in a one-byte chunk", {"A", euro.left(1), euro.mid(1, 1)}, true, {euro.mid(2)}, QString::fromUtf8(euro)},
        {"a byte that is no UTF-8", {"A\xe9"}, true, {"B"}, QStringLiteral("\u00e9B")},
        {"whole chunks", {"+CSQ: 1"}, true, {"4,99\r\n"}, QStringLiteral("4,99\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveBuffers buffers;
        for (const QByteArray& chunk : c.before)
            buffers.AppendReceivedChunk(chunk);
        if (c.clear)
            buffers.ClearReceivedText();
        else
            buffers.TakeReceivedText();
        for (const QByteArray& chunk : c.after)
            buffers.AppendReceivedChunk(chunk);
        EXPECT_EQ(buffers.TakeReceivedText(), c.expected);
    }
}

// The bound is judged on the bytes of chunks not yet decoded; text of
// several bytes a character that is still within the limit as characters is
// kept whole, and no drop is announced for it.
TEST(ReceiveBufferBound, TextOfManyBytesACharacterWithinTheLimitIsKeptWhole)
{
    const QByteArray line = QByteArray(40, 'A') + QByteArray("\xe2\x82\xac").repeated(20) + "\r\n";
    const struct {
        const char* what;
        std::function<void(ReceiveBuffers&)> before; // leaves decoded text waiting
    } cases[] = {
        {"text appended as text", [](ReceiveBuffers& b) { b.AppendReceivedText(QStringLiteral("+CMT: 1\r\n")); }},
        {"chunks of a port since reopened",
            [](ReceiveBuffers& b) {
                b.AppendReceivedChunk("+CMT: 1\r\n");
                b.RestartChunks();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveBuffers buffers;
        int notices = 0;
        buffers.SetDropNotice([&] { ++notices; });
        c.before(buffers);
        QByteArray sent = "+CMT: 1\r\n";
        QByteArray chunk;
        while (chunk.size() < 65536)
            chunk += line;
        while (sent.size() <= kLimit + kLimit / 8) {
            buffers.AppendReceivedChunk(chunk);
            sent += chunk;
        }
        const QString expected = QString::fromUtf8(sent);
        ASSERT_LE(expected.size(), kLimit);
        EXPECT_EQ(notices, 0);
        EXPECT_TRUE(buffers.TakeReceivedText() == expected);
    }
}
