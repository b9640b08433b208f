#include "core/at/ReceiveRouter.h"

#include <QStringList>
#include <gtest/gtest.h>

using ulv::ReceiveRouter;
using Page = ReceiveRouter::Page;
using ulv::ResultFormat;
// The module's default: the words are its own, a digit on a line is data.
constexpr ResultFormat Verbose = ResultFormat::Verbose;

namespace {

struct Recorder {
    QStringList notes;
    QList<int> queued;
    QList<QByteArray> data;
    int deactivated = 0, closed = 0, lineEnds = 0;
    bool echo = false;

    ReceiveRouter Make()
    {
        return ReceiveRouter({
            [this](const QString& n) { notes << n; },
            [this](int i) { queued << i; },
            [this](const QByteArray& d) { data << d; },
            [this] { ++deactivated; },
            [this] { ++closed; },
            [this] { ++lineEnds; },
            [this] { return echo; },
        });
    }
};

} // namespace

TEST(ReceiveRouter, SmsPageQueuesEveryNewMessageInOrder)
{
    Recorder r;
    ReceiveRouter router = r.Make();
    router.Dispatch(Page::Sms, 1, Verbose, "\r\n+CMTI: \"SM\",5\r\n");
    ASSERT_EQ(r.queued, QList<int>({5}));
    EXPECT_EQ(r.notes.value(0), "/* New message arrived, saved in SIM storage and index number is 5 (if module can't "
                                "receive messages, you may check the storage is full or not)*/");
    router.Dispatch(Page::Sms, 1, Verbose, "\r\n+CMTI: \"SM\",6\r\n\r\n+CMTI: \"SM\",7\r\n");
    EXPECT_EQ(r.queued, QList<int>({5, 6, 7}));
    EXPECT_TRUE(router.Gathered().isEmpty());
}

TEST(ReceiveRouter, ANoticeNamingNoStoragePlaceIsNotQueuedAndSaysSo)
{
    const struct {
        const char* index;
        int queued; // -1: refused with a note
    } cases[] = {
        {"0", 0},
        {"65535", 65535},
        {"7 ", 7},
        {"65536", -1},
        {"99999999999", -1},   // read as an int it became 2147483647
        {"4294967301", -1},    // and this one 5
        {"-1", -1},
        {"x", -1},
    };
    for (const auto& c : cases) {
        Recorder r;
        ReceiveRouter router = r.Make();
        router.Dispatch(Page::Sms, 1, Verbose, QByteArray("\r\n+CMTI: \"SM\",") + c.index + "\r\n");
        if (c.queued >= 0) {
            EXPECT_EQ(r.queued, QList<int>({c.queued})) << c.index;
            EXPECT_EQ(r.notes.size(), 1) << c.index;
        } else {
            EXPECT_TRUE(r.queued.isEmpty()) << c.index;
            EXPECT_EQ(r.notes.value(1), QStringLiteral("/* The notice names no storage place (index %1): that "
                                                       "message is not read */")
                                            .arg(QString::fromLatin1(c.index).trimmed()))
                << c.index;
        }
    }
}

TEST(ReceiveRouter, SmsPageWaitsForTheReadResultAfterTheEcho)
{
    Recorder r;
    ReceiveRouter router = r.Make();
    router.Dispatch(Page::Sms, 0, Verbose, "AT+CMGR=1\r\n");
    EXPECT_EQ(router.Gathered(), "AT+CMGR=1\r\n");
    router.Dispatch(Page::Sms, 0, Verbose, "+CMTI: \"SM\",2");
    EXPECT_TRUE(r.queued.isEmpty()) << "nothing is judged before a line end";
    router.Dispatch(Page::Sms, 0, Verbose, "\r\n+CMGR: \"REC UNREAD\"\r\n");
    EXPECT_EQ(r.queued, QList<int>({2}));
}

TEST(ReceiveRouter, UmtsSocketDataDeliversExactlyTheAnnouncedBytes)
{
    Recorder r;
    ReceiveRouter router = r.Make();
    router.Dispatch(Page::TcpUdp, 1, Verbose, "\r\n+JIRD: 10\r\nhello");
    EXPECT_TRUE(r.data.isEmpty()) << "10 announced, 5 came: wait";
    router.Dispatch(Page::TcpUdp, 1, Verbose, "world\r\nOK\r\n");
    EXPECT_EQ(r.data, QList<QByteArray>({"helloworld"}));
    EXPECT_TRUE(router.Gathered().isEmpty());

    router.Dispatch(Page::TcpUdp, 1, Verbose, "\r\n+JIURC: \"PDPdeact\",0\r\n");
    EXPECT_EQ(r.deactivated, 1);
    router.Dispatch(Page::TcpUdp, 1, Verbose, "\r\n+JIURC: \"closed\",0\r\n");
    EXPECT_EQ(r.closed, 1);
}

TEST(ReceiveRouter, GsmIpdDeliversOnlyTheAnnouncedLength)
{
    Recorder r;
    ReceiveRouter router = r.Make();
    router.Dispatch(Page::TcpUdp, 0, Verbose, "\r\n+IPD5:ab");
    EXPECT_TRUE(r.data.isEmpty());
    router.Dispatch(Page::TcpUdp, 0, Verbose, "cde\r\nOK\r\n");
    EXPECT_EQ(r.data, QList<QByteArray>({"abcde"}));
    EXPECT_EQ(r.lineEnds, 1);
    EXPECT_EQ(r.data.size(), 1) << "what follows the packet is no data";
    router.Dispatch(Page::Other, 0, Verbose, "CLOSED\r\n");
    EXPECT_EQ(r.closed, 0);
    router.Dispatch(Page::TcpUdp, 0, Verbose, "CLOSED\r\n");
    EXPECT_EQ(r.closed, 1);
}

TEST(ReceiveRouter, EchoServerBannerIsStripped)
{
    const QByteArray banner = "MORVANE ECHO SERVER [2026-12-10 13:00:00] payload\r\n";
    // The bracketed stamp must sit at offsets 20 and 40 for the banner to go.
    ASSERT_EQ(banner[20], '[');
    ASSERT_EQ(banner[40], ']');
    EXPECT_EQ(ReceiveRouter::PrepareEchoPayload("junk" + banner), "payload");
    EXPECT_EQ(ReceiveRouter::PrepareEchoPayload("plain\r\n"), "plain");
}

namespace {

// What the page saw of one stream, in order: data as "D:<bytes>", and the events.
QList<QByteArray> Events(int moduleType, const QList<QByteArray>& pieces)
{
    QList<QByteArray> events;
    ReceiveRouter router({
        {},
        {},
        [&](const QByteArray& d) { events << "D:" + d; },
        [&] { events << "deact"; },
        [&] { events << "closed"; },
        {},
        [] { return false; },
    });
    for (const QByteArray& piece : pieces)
        router.Dispatch(Page::TcpUdp, moduleType, Verbose, piece);
    return events;
}

struct SplitCase {
    const char* name;
    int moduleType;
    QByteArray stream;
    QList<QByteArray> expected;
};

// The reads hold text that looks like notifications: it is data all the same.
const QList<SplitCase>& SplitCases()
{
    static const QList<SplitCase> cases = {
        {"umts two reads, a closing and a deactivation", 1,
         "AT+JIRD=0\r\r\n+JIRD: 14\r\nCLOSED\r\n+JIRD:\r\n\r\nOK\r\n"
         "\r\n+JIRD: 9\r\nab\r\ncd\r\ne\r\n\r\nOK\r\n"
         "\r\n+JIURC: \"closed\",0\r\n\r\n+JIURC: \"PDPdeact\",0\r\n",
         {"D:CLOSED\r\n+JIRD:", "D:ab\r\ncd\r\ne", "closed", "deact"}},
        {"umts deactivation before the read it precedes", 1,
         "\r\n+JIURC: \"PDPdeact\",0\r\n\r\n+JIRD: 5\r\nhello\r\n\r\nOK\r\n\r\n+JIRD: 0\r\n\r\nOK\r\n",
         {"deact", "D:hello"}},
        {"umts pushed data between a notice and a read", 1,
         "\r\n+JIURC: \"recv\",0\r\n\r\n+JIURC: \"recv\",0,7\r\nab\r\nCLO\r\n\r\n+JIRD: 2\r\nxy\r\n\r\nOK\r\n",
         {"D:ab\r\nCLO", "D:xy"}},
        {"gsm two packets and a closing", 0,
         "\r\n+IPD5:CLOSE\r\n+IPD7:IPD3:ab\r\nCLOSED\r\n",
         {"D:CLOSE", "D:IPD3:ab", "closed"}},
    };
    return cases;
}

} // namespace

TEST(ReceiveRouter, EveryByteArrivesOnceWhateverTheChunking)
{
    for (const SplitCase& c : SplitCases()) {
        const QByteArray& s = c.stream;
        EXPECT_EQ(Events(c.moduleType, {s}), c.expected) << c.name << ": in one piece";
        QList<QByteArray> bytes;
        for (char b : s)
            bytes << QByteArray(1, b);
        EXPECT_EQ(Events(c.moduleType, bytes), c.expected) << c.name << ": byte by byte";
        for (qsizetype i = 1; i < s.size(); ++i) {
            for (qsizetype j = i; j < s.size(); ++j) {
                const QList<QByteArray> pieces = {s.left(i), s.mid(i, j - i), s.mid(j)};
                ASSERT_EQ(Events(c.moduleType, pieces), c.expected) << c.name << ": cut at " << i << " and " << j;
            }
        }
    }
}

TEST(ReceiveRouter, TheLongestReadIsDeliveredWhole)
{
    // As long as one read can be, in pieces of a serial read's size.
    QByteArray payload;
    for (int i = 0; payload.size() < ReceiveRouter::kMaxRead; ++i)
        payload += QByteArray::number(i % 10);
    const QByteArray stream = "\r\n+JIRD: " + QByteArray::number(payload.size()) + "\r\n" + payload + "\r\n\r\nOK\r\n";
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += 700)
        pieces << stream.mid(at, 700);
    EXPECT_EQ(Events(1, pieces), QList<QByteArray>({"D:" + payload}));
}

TEST(ReceiveRouter, LyingLengthsAreCutToOneReadAndWhatFollowsStillCounts)
{
    // What came after the lie, then reads that tell the truth, then the end
    // of the link: the lie takes at most one read's worth, the rest is seen.
    const QByteArray came(ReceiveRouter::kMaxRead, 'x');
    struct Case {
        const char* name;
        int moduleType;
        QByteArray lie, read, end, endEvent;
    };
    const Case cases[] = {
        {"read of 99999999999", 1, "\r\n+JIRD: 99999999999\r\n", "\r\n+JIRD: 5\r\nhello\r\n\r\nOK\r\n",
            "\r\n+JIURC: \"PDPdeact\",0\r\n", "deact"},
        {"read of 1500000000", 1, "\r\n+JIRD: 1500000000\r\n", "\r\n+JIRD: 5\r\nhello\r\n\r\nOK\r\n",
            "\r\n+JIURC: \"closed\",0\r\n", "closed"},
        {"push of 99999999999999999999", 1, "\r\n+JIURC: \"recv\",0,99999999999999999999\r\n",
            "\r\n+JIURC: \"recv\",0,5\r\nhello\r\n", "\r\n+JIURC: \"PDPdeact\",0\r\n", "deact"},
        {"gsm packet of 9999999", 0, "\r\n+IPD9999999:", "\r\n+IPD5:hello", "\r\nCLOSED\r\n", "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.lie + came + c.read + c.read + c.read + c.end;
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(700), stream.size()}) {
            QByteArray data;
            QList<QByteArray> events;
            QStringList notes;
            qsizetype mostGathered = 0;
            ReceiveRouter router({
                [&](const QString& n) { notes << n; },
                {},
                [&](const QByteArray& d) { data += d; },
                [&] { events << "deact"; },
                [&] { events << "closed"; },
                {},
                [] { return false; },
            });
            for (qsizetype at = 0; at < stream.size(); at += piece) {
                router.Dispatch(Page::TcpUdp, c.moduleType, Verbose, stream.mid(at, piece));
                mostGathered = std::max(mostGathered, router.Gathered().size());
            }
            EXPECT_EQ(data, came + "hellohellohello") << "pieces of " << piece;
            EXPECT_EQ(events, QList<QByteArray>({c.endEvent})) << "pieces of " << piece;
            ASSERT_EQ(notes.size(), 1) << "pieces of " << piece;
            EXPECT_TRUE(notes[0].contains("more than the 1500 it can send")) << notes[0].toStdString();
            // Never more than one read and its header is held.
            EXPECT_LE(mostGathered, ReceiveRouter::kMaxRead + 64) << "pieces of " << piece;
        }
    }
}

TEST(ReceiveRouter, AHeaderThatNeverEndsHoldsNothingBack)
{
    Recorder r;
    ReceiveRouter router = r.Make();
    router.Dispatch(Page::TcpUdp, 1, Verbose, "\r\n+JIRD: 5");
    for (int i = 0; i < 1000; ++i)
        router.Dispatch(Page::TcpUdp, 1, Verbose, QByteArray(100, '7'));
    EXPECT_LE(router.Gathered().size(), 256);
    router.Dispatch(Page::TcpUdp, 1, Verbose, "\r\n+JIURC: \"PDPdeact\",0\r\n\r\n+JIRD: 2\r\nok\r\n\r\nOK\r\n");
    EXPECT_EQ(r.deactivated, 1);
    EXPECT_EQ(r.data, QList<QByteArray>({"ok"}));
}

TEST(ReadReplyScan, TheModulesWordsResumeAfterTheAnnouncedBytes)
{
    const QByteArray header = "\r\n+JIRD: 3\r\n";
    const QByteArray lie = "\r\n+JIRD: 99999999999999999999\r\n";
    const struct {
        const char* what;
        QByteArray reply;
        qsizetype resume;
    } cases[] = {
        {"nothing yet", "", 0},
        {"the echo alone", "AT+JIRD=0\r\r\n", 0},
        {"a refused read", "AT+JIRD=0\r\r\nERROR\r\n", 0},
        {"a header line not ended", "\r\n+JIRD: 3\r", -1},
        {"data that hold replies", header + "OK\r" + "\n\r\nOK\r\n", header.size() + 3},
        {"data still coming", header + "OK", header.size() + 3},
        {"no data", "\r\n+JIRD: 0\r\n\r\nOK\r\n", 12},
        {"a header without a count", "\r\n+JIRD:\r\n\r\nERROR\r\n", 0},
        {"a length above one read", lie, lie.size() + ReceiveRouter::kMaxRead},
        {"a header that never ends", "\r\n+JIRD: " + QByteArray(100, '7'), 0},
        {"only the first header counts", header + "+JIRD: 9\r\n", header.size() + 3},
    };
    for (const auto& c : cases) {
        ulv::ReadReplyScan whole;
        EXPECT_EQ(whole.Resume(c.reply), c.resume) << c.what;
        // Grown a byte at a time, as the reply comes, the scan ends the same.
        ulv::ReadReplyScan grown;
        for (qsizetype n = 0; n <= c.reply.size(); ++n)
            grown.Resume(c.reply.left(n));
        EXPECT_EQ(grown.Resume(c.reply), c.resume) << c.what;
    }
}

TEST(PushedDataMask, BlanksTheFarEndsBytesWhereverTheChunksAreCut)
{
    const struct {
        const char* what;
        int moduleType;
        QByteArray stream;
        QByteArray answers; // what waiting code sees
    } cases[] = {
        {"a push amid replies", 1, "\r\nOK\r\n\r\n+JIURC: \"recv\",0,9\r\nERROR\r\nOK\r\n\r\nOK\r\n",
            "\r\nOK\r\n\r\n+JIURC: \"recv\",0,9\r\n         \r\n\r\nOK\r\n"},
        {"a notice without a length", 1, "\r\n+JIURC: \"recv\",0\r\nOK\r\n", "\r\n+JIURC: \"recv\",0\r\nOK\r\n"},
        {"a GSM packet", 0, "\r\nIPD6:\r\nOK\r\nX\r\nSEND OK\r\n", "\r\nIPD6:      X\r\nSEND OK\r\n"},
        {"two GSM packets", 0, "IPD2:OKIPD 3 :ERRx", "IPD2:  IPD 3 :   x"},
        {"a header without a count", 0, "IPDx:OK\r\n", "IPDx:OK\r\n"},
        {"a length above one read", 1, "+JIURC: \"recv\",0,99999\r\n" + QByteArray(1500, 'E') + "\r\nOK\r\n",
            "+JIURC: \"recv\",0,99999\r\n" + QByteArray(1500, ' ') + "\r\nOK\r\n"},
        {"the other family's header", 0, "+JIURC: \"recv\",0,2\r\nOK\r\n", "+JIURC: \"recv\",0,2\r\nOK\r\n"},
    };
    for (const auto& c : cases) {
        // Whole, and cut after every byte.
        for (qsizetype cut = 0; cut < c.stream.size(); ++cut) {
            SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut));
            ulv::PushedDataMask mask;
            mask.Follow(true, c.moduleType);
            QByteArray seen = mask.Mask(cut == 0 ? c.stream : c.stream.left(cut));
            if (cut > 0)
                seen += mask.Mask(c.stream.mid(cut));
            ASSERT_EQ(seen, c.answers);
        }
    }
    // Off (no connection of the page open), nothing is touched.
    ulv::PushedDataMask mask;
    EXPECT_EQ(mask.Mask(cases[0].stream), cases[0].stream);
    mask.Follow(true, 1);
    mask.Follow(false, 1);
    EXPECT_EQ(mask.Mask(cases[0].stream), cases[0].stream);
}

TEST(ReceiveRouter, DataThatFallShortEndWhenTheStreamFallsQuietAndWhatFollowsCounts)
{
    // The count is never met; the quiet stream ends the data with what came,
    // and what comes after is read as the module's lines again.
    struct Case {
        const char* name;
        int moduleType;
        QByteArray lie, shown, truth, closing;
    };
    const Case cases[] = {
        {"pushed +JIURC recv", 1, "\r\n+JIURC: \"recv\",0,1500\r\n0123456789", "0123456789",
            "\r\n+JIURC: \"recv\",0,5\r\nHELLO", "\r\n+JIURC: \"closed\",0\r\n"},
        {"GSM IPD", 0, "\r\nIPD1500:0123456789", "0123456789", "\r\nIPD5:HELLO", "\r\nCLOSED\r\n"},
        // A read ends with the module's final result: that is not data.
        {"read +JIRD", 1, "\r\n+JIRD: 1500\r\n0123456789\r\n\r\nOK\r\n", "0123456789",
            "\r\n+JIRD: 5\r\nHELLO\r\n\r\nOK\r\n", "\r\n+JIURC: \"closed\",1\r\n"},
        {"read +JIRD refused midway", 1, "\r\n+JIRD: 40\r\n01234\r\n+CME ERROR: 3\r\n", "01234",
            "\r\n+JIRD: 5\r\nHELLO\r\n\r\nOK\r\n", "\r\n+JIURC: \"closed\",0\r\n"},
        {"a count above one read", 1, "\r\n+JIURC: \"recv\",0,99999\r\n0123456789", "0123456789",
            "\r\n+JIURC: \"recv\",0,5\r\nHELLO", "\r\n+JIURC: \"closed\",0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), c.lie.size()}) {
            Recorder r;
            ReceiveRouter router = r.Make();
            for (qsizetype at = 0; at < c.lie.size(); at += piece)
                router.Dispatch(Page::TcpUdp, c.moduleType, Verbose, c.lie.mid(at, piece));
            EXPECT_TRUE(r.data.isEmpty()) << "the count is not met yet";
            EXPECT_TRUE(router.AwaitingData());
            router.EndAnnouncedData(Verbose);
            EXPECT_FALSE(router.AwaitingData());
            EXPECT_EQ(r.data, QList<QByteArray>({c.shown}));
            ASSERT_FALSE(r.notes.isEmpty());
            EXPECT_TRUE(r.notes.back().contains(
                QStringLiteral("sent %1 before it fell silent").arg(c.shown.size())))
                << r.notes.back().toStdString();
            const qsizetype notesAfterLie = r.notes.size();
            router.Dispatch(Page::TcpUdp, c.moduleType, Verbose, c.truth + c.closing);
            EXPECT_EQ(r.data, QList<QByteArray>({c.shown, "HELLO"}));
            EXPECT_EQ(r.closed, 1);
            EXPECT_EQ(r.notes.size(), notesAfterLie);
            // A quiet stream with nothing awaited changes nothing.
            router.EndAnnouncedData(Verbose);
            EXPECT_EQ(r.data.size(), 2);
        }
    }
}

TEST(ReceiveRouter, AModuleLineThatEndsShortDataIsTheModulesAndTheSameTextInsideThemIsData)
{
    // The count is not met and the stream falls quiet: a tail of whole
    // module lines at a line start is the module's (a close notice closes
    // the connection), the note counts the data alone. The far end's text
    // with more after it stays data, and so does a digit on a line while the
    // module speaks verbose results.
    const QByteArray fifty(50, 'd');
    const QByteArray push = "\r\n+JIURC: \"recv\",0,100\r\n";
    const QByteArray read = "\r\n+JIRD: 100\r\n";
    const QByteArray packet = "\r\nIPD100:";
    const struct {
        const char* name;
        int moduleType;
        QByteArray header, received, data;
        int closed;
        ResultFormat format = Verbose;
    } cases[] = {
        {"UMTS push, close notice", 1, push, fifty + "\r\n\r\n+JIURC: \"closed\",0\r\n", fifty, 1},
        {"UMTS read, close notice", 1, read, fifty + "\r\n\r\n+JIURC: \"closed\",0\r\n", fifty, 1},
        {"GSM packet, close notice", 0, packet, fifty + "\r\nCLOSED\r\n", fifty, 1},
        {"UMTS push, final result", 1, push, fifty + "\r\n\r\nOK\r\n", fifty, 0},
        {"UMTS read, final result and close", 1, read, fifty + "\r\n\r\nERROR\r\n\r\n+JIURC: \"closed\",0\r\n", fifty,
            1},
        {"UMTS read, ATV0 result", 1, read, fifty + "\r\n0\r", fifty, 0, ResultFormat::Numeric},
        {"UMTS read, the same tail under verbose results", 1, read, fifty + "\r\n0\r", {}, 0},
        {"GSM packet, data ending in a CR-ended 0", 0, packet, fifty + "\r0\r" + "\r\nCLOSED\r\n",
            fifty + "\r0\r", 1},
        {"GSM packet, the same tail under ATV0", 0, packet, fifty + "\r0\r" + "CLOSED\r\n", fifty + "\r", 1,
            ResultFormat::Numeric},
        {"UMTS read, data ending in a CR-ended 3", 1, read, fifty + "\n3\r" + "\r\n+JIURC: \"closed\",0\r\n",
            fifty + "\n3\r", 1},
        {"UMTS read, the same tail under ATV0", 1, read, fifty + "\n3\r", fifty + "\n", 0, ResultFormat::Numeric},
        {"GSM packet, final result", 0, packet, fifty + "\r\n+CME ERROR: 3\r\n", fifty, 0},
        {"UMTS push, a close notice in the middle", 1, push, fifty + "\r\n+JIURC: \"closed\",0\r\nmore", {}, 0},
        {"GSM packet, a close notice in the middle", 0, packet, fifty + "\r\nCLOSED\r\nmore\r\n", {}, 0},
        {"GSM packet, a result in the middle", 0, packet, "OK\r\n" + fifty, {}, 0},
        {"UMTS read, a result in the middle", 1, read, "\r\nOK\r\n" + fifty, {}, 0},
        {"GSM packet, the other family's notice", 0, packet, fifty + "\r\n+JIURC: \"closed\",0\r\n", {}, 0},
        {"UMTS push, a notice not ended", 1, push, fifty + "\r\n+JIURC: \"closed\",0", {}, 0},
        {"UMTS push, text 0 on a line", 1, push, fifty + "\r\n0\r\n", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty: all that came is data.
        const QByteArray data = c.data.isEmpty() ? c.received : c.data;
        const QByteArray stream = c.header + c.received;
        for (const qsizetype piece : {qsizetype(1), stream.size()}) {
            Recorder r;
            ReceiveRouter router = r.Make();
            for (qsizetype at = 0; at < stream.size(); at += piece)
                router.Dispatch(Page::TcpUdp, c.moduleType, c.format, stream.mid(at, piece));
            ASSERT_TRUE(router.AwaitingData());
            router.EndAnnouncedData(c.format);
            ASSERT_EQ(r.data.size(), 1);
            EXPECT_EQ(r.data[0].toStdString(), data.toStdString());
            ASSERT_EQ(r.notes.size(), 1);
            EXPECT_TRUE(r.notes[0].contains(
                QStringLiteral("announced 100 bytes of data and sent %1 before it fell silent").arg(data.size())))
                << r.notes[0].toStdString();
            EXPECT_EQ(r.closed, c.closed);
        }
    }
}

// A connection closes on the family's close notice, a whole line of the
// module's own, never on other text that holds the word.
TEST(ReceiveRouter, ClosesOnlyOnAWholeLineThatIsACloseNotice)
{
    const struct {
        const char* name;
        int moduleType;
        QByteArray stream;
        int closed;
        ResultFormat format = Verbose;
    } cases[] = {
        {"GSM notice", 0, "\r\nCLOSED\r\n", 1},
        {"GSM notice, ATV0", 0, "CLOSED\r\n", 1, ResultFormat::Numeric},
        {"GSM notice after a numeric result", 0, "0\rCLOSED\r\n", 1, ResultFormat::Numeric},
        {"GSM two notices", 0, "\r\nCLOSED\r\n\r\nCLOSED\r\n", 2},
        {"GSM notice not ended", 0, "\r\nCLOSED", 0},
        {"GSM notice whose LF may still come", 0, "\r\nCLOSED\r", 0},
        {"GSM word inside a line", 0, "\r\nTHE DOOR IS CLOSED\r\n", 0},
        {"GSM word in a longer word", 0, "\r\nUNCLOSED\r\n", 0},
        {"GSM word in lower case", 0, "\r\nclosed\r\n", 0},
        {"GSM the other family's notice", 0, "\r\n+JIURC: \"closed\",0\r\n", 1},
        {"UMTS notice", 1, "\r\n+JIURC: \"closed\",0\r\n", 1},
        {"UMTS notice, another id", 1, "\r\n+JIURC: \"CLOSED\",2\r\n", 1},
        {"UMTS notice without an id", 1, "\r\n+JIURC: \"closed\"\r\n", 0},
        {"UMTS word in a text", 1, "\r\nconnection closed by peer\r\n", 0},
        {"UMTS the other family's notice", 1, "\r\nCLOSED\r\n", 1},
        {"UMTS an echo that holds the word", 1, "AT+JIPSTAT=\"CLOSED\"\r\r\nOK\r\n", 0},
        {"GSM notice inside a packet's data", 0, "\r\n+IPD10:\r\nCLOSED\r\n\r\nOK\r\n", 0},
        {"GSM notice right after a packet's data", 0, "\r\n+IPD2:xyCLOSED\r\n", 1},
        {"GSM notice after packets in one line", 0, "\r\n+IPD2:xy+IPD3:abc\r\nCLOSED\r\n", 1},
        {"UMTS notice after pushes", 1,
            "\r\n+JIURC: \"recv\",0,2\r\nxy\r\n+JIURC: \"recv\",0,8\r\nCLOSED\r\n\r\n+JIURC: \"closed\",0\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype piece : {qsizetype(1), c.stream.size()}) {
            Recorder r;
            ReceiveRouter router = r.Make();
            for (qsizetype at = 0; at < c.stream.size(); at += piece)
                router.Dispatch(Page::TcpUdp, c.moduleType, c.format, c.stream.mid(at, piece));
            EXPECT_EQ(r.closed, c.closed) << "pieces of " << piece;
        }
    }
}
