#include "core/at/LineAssembler.h"

#include <QList>
#include <gtest/gtest.h>

using ulv::LineAssembler;

namespace {
QList<QByteArray> Feed(LineAssembler& a, const QList<QByteArray>& chunks)
{
    QList<QByteArray> lines;
    for (const QByteArray& c : chunks)
        a.Feed(c, [&](QByteArrayView l) { lines << l.toByteArray(); });
    return lines;
}
} // namespace

TEST(LineAssembler, LinesEndAtCrLfWhereverTheChunksSplit)
{
    struct Case {
        const char* what;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        QByteArray pending;
    } cases[] = {
        {"one chunk", {"OK\r\n"}, {"OK"}, ""},
        {"split word", {"O", "K\r\n"}, {"OK"}, ""},
        {"CR | LF", {"OK\r", "\nRING\r\n"}, {"OK", "RING"}, ""},
        {"empty lines", {"\r\n\r\nOK\r\n"}, {"", "", "OK"}, ""},
        {"unfinished", {"\r\n+CMTI: \"SM\",3"}, {""}, "+CMTI: \"SM\",3"},
        {"lone CR stays", {"a\rb\r\n"}, {"a\rb"}, ""},
        {"NUL shows as blank", {QByteArray("A\0B\r\n", 5)}, {"A B"}, ""},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        EXPECT_EQ(Feed(a, c.chunks), c.lines) << c.what;
        EXPECT_EQ(a.Pending(), c.pending) << c.what;
    }
}

TEST(LineAssembler, AnOverlongLineIsHandedOnWholeNotOverwritten)
{
    LineAssembler a;
    QByteArray big(LineAssembler::kMaxLine + 100, 'x');
    big[0] = 'S';
    const QList<QByteArray> lines = Feed(a, {big, "tail\r\n"});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), LineAssembler::kMaxLine);
    EXPECT_EQ(lines[0][0], 'S');
    EXPECT_EQ(lines[0] + lines[1], big + "tail");
}

TEST(LineAssembler, ACrAtTheCapKeepsItsLineFeedAndTheLinesDoNotDependOnTheChunks)
{
    {
        LineAssembler a;
        const QByteArray full(LineAssembler::kMaxLine - 1, 'x');
        EXPECT_EQ(Feed(a, {full + "\r", "\nnext\r\n"}), QList<QByteArray>({full, "next"}));
    }
    {
        // A flood of CRs after a CR at the cap: nothing grows past the cap.
        LineAssembler a;
        const QByteArray full(LineAssembler::kMaxLine - 1, 'x');
        const QList<QByteArray> lines = Feed(a, {full + "\r", QByteArray(3 * LineAssembler::kMaxLine, '\r'), "\n"});
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], full + "\r");
        for (const QByteArray& line : lines)
            ASSERT_LE(line.size(), LineAssembler::kMaxLine);
        EXPECT_LE(a.Pending().size(), LineAssembler::kMaxLine);
    }
    // Lines of every length around the cap, NULs, lone CRs and LFs: fed whole
    // or byte by byte, the same lines come out.
    QByteArray stream;
    for (int k = -3; k <= 3; ++k)
        stream += QByteArray(LineAssembler::kMaxLine + k, 'y') + "\r\n";
    quint32 s = 1;
    for (int i = 0; i < 100000; ++i) {
        s = s * 1103515245u + 12345u;
        const int r = int((s >> 16) % 1000);
        stream += r < 3 ? QByteArray("\r") : r < 5 ? QByteArray("\n") : r < 7 ? QByteArray(1, '\0')
            : r < 9 ? QByteArray("\r\n") : QByteArray(1, char('a' + r % 26));
    }
    LineAssembler whole, bytes;
    const QList<QByteArray> expected = Feed(whole, {stream});
    QList<QByteArray> pieces;
    for (char c : stream)
        pieces << QByteArray(1, c);
    EXPECT_EQ(Feed(bytes, pieces), expected);
    EXPECT_EQ(bytes.Pending(), whole.Pending());
    for (const QByteArray& line : expected)
        ASSERT_LE(line.size(), LineAssembler::kMaxLine);
    EXPECT_EQ(expected[0], QByteArray(LineAssembler::kMaxLine - 3, 'y'));
}

#include "core/at/ReceiveBuffers.h"

TEST(ReceiveBuffers, UntakenTextKeepsTheNewestUpToTheLimit)
{
    ulv::ReceiveBuffers buffers;
    const QString piece(1024 * 1024, 'a');
    for (int i = 0; i < 5; ++i)
        buffers.AppendReceivedText(piece);
    buffers.AppendReceivedText("\r\nOK\r\n");
    const QString kept = buffers.TakeReceivedText();
    EXPECT_LE(kept.size(), ulv::ReceiveBuffers::kTextLimit);
    EXPECT_TRUE(kept.endsWith("a\r\nOK\r\n"));
    EXPECT_TRUE(buffers.TakeReceivedText().isEmpty());

}

// The received bytes come out as upper-case hex pairs, every byte value as
// itself, and only once.
TEST(ReceiveBuffers, ReceivedBytesAreTakenAsUpperCaseHexPairs)
{
    ulv::ReceiveBuffers buffers;
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    buffers.AppendReceivedBytes(all.left(100));
    buffers.AppendReceivedBytes(all.mid(100));
    EXPECT_EQ(buffers.TakeReceivedHex(), QString::fromLatin1(all.toHex().toUpper()));
    EXPECT_TRUE(buffers.TakeReceivedHex().isEmpty());
    buffers.AppendReceivedBytes("\x7E\xFF\x03");
    buffers.ClearReceivedHex();
    EXPECT_TRUE(buffers.TakeReceivedHex().isEmpty());
}

// Untaken hex past its limit loses its oldest half, never the frames at its
// end, and what it keeps starts at a flag: a frame is never cut in two.
TEST(ReceiveBuffers, UntakenHexKeepsWholeFramesAtItsEnd)
{
    ulv::ReceiveBuffers buffers;
    const QString frame = "7EFF7D23C0217D217D217D207D2E7D227D267D207D207D207D20C3D37E";
    // A burst far bigger than any old limit, in one piece, is kept whole.
    QString burst;
    for (int i = 0; i < 100; ++i)
        burst += frame;
    buffers.AppendReceivedHex(burst);
    EXPECT_EQ(buffers.TakeReceivedHex(), burst);

    // Nobody reading: the oldest half goes, cut at a flag.
    constexpr qsizetype kLimit = ulv::ReceiveBuffers::kHexLimit;
    const QString filler = QString(kLimit / 8 * 5, 'A') + "7E" + QString(kLimit / 8 * 3, 'B');
    buffers.AppendReceivedHex(filler);
    buffers.AppendReceivedHex(burst);
    const QString kept = buffers.TakeReceivedHex();
    EXPECT_LE(kept.size(), ulv::ReceiveBuffers::kHexLimit);
    EXPECT_TRUE(kept.startsWith("7E")) << kept.left(16).toStdString();
    EXPECT_TRUE(kept.endsWith(burst));
}
