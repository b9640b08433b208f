#pragma once

#include "core/at/AnnouncedData.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace ulv {

// Routes unsolicited results in the received stream to the page on show: new
// SMS notifications on the SMS page, socket data and closings on the TCP/UDP
// page. Keeps the text gathered for the page since it was shown. Works on the
// bytes as received (a NUL shown as a blank), so announced lengths count bytes.
class ReceiveRouter {
public:
    enum class Page { Other, Sms, Voice, TcpUdp };

    struct Hooks {
        std::function<void(const QString& note)> note;      // a terminal note (kind 2)
        std::function<void(int index)> queueNewMessage;       // the SMS page's new-message queue
        std::function<void(const QByteArray& payload)> tcpData; // the TCP/UDP page's received-data pane
        std::function<void()> tcpContextDeactivated;
        std::function<void()> tcpClosed;
        std::function<void()> terminalLineEnd;                // CR LF to the terminal (received)
        std::function<bool()> echoTestOn;                     // the echo-server test is running
    };

    ReceiveRouter() = default;
    explicit ReceiveRouter(Hooks hooks) : m_hooks(std::move(hooks)) { }
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // A page was shown: forget what was gathered.
    void Reset() { ClearTcp(); }
    // The most one read of the module's stack carries (and one GSM packet):
    // an announced length above it is a lie and is cut to it.
    static constexpr qsizetype kMaxRead = kMaxAnnouncedData;
    // moduleType: 0 GSM family, else UMTS/HSPA; format: how the module words
    // its results now.
    void Dispatch(Page page, int moduleType, ResultFormat format, const QByteArray& chunk);
    // The stream went quiet (see QuietGapFor) after what was dispatched:
    // announced data still missing never come. What came of them is shown as
    // data, a note names both counts, and the text after them is read as the
    // module's lines again (a later push, a closing).
    void EndAnnouncedData(ResultFormat format);
    // Announced data are still coming.
    bool AwaitingData() const { return m_awaited.has_value(); }

    const QByteArray& Gathered() const { return m_strPageReceive; }

    // The echo server's banner and time stamp are not part of the data.
    static QByteArray PrepareEchoPayload(QByteArray payload);

private:
    void Sms(const QByteArray& chunk);
    void Deliver(const QByteArray& payload);
    // A header at `at` (its data awaited from there on); false: not a header
    // (pos moved on) or not whole yet (the work stops).
    enum class Taken { Awaiting, Skipped, Incomplete };
    Taken TakeHeader(AnnouncedKind kind, qsizetype at, qsizetype& pos);
    // True once the awaited data are handed on (pos after them).
    bool DeliverAwaited(qsizetype& pos, ResultFormat format);
    void Tcp(int moduleType, ResultFormat format);
    void TcpUmts(ResultFormat format);
    void TcpGsm(ResultFormat format);
    // The start of the first whole line from `from` on, and before `before`
    // (-1: anywhere), that is a close notice (either family's), or -1. Lines
    // before m_closingFrom were looked at already.
    qsizetype FindClosing(qsizetype from, qsizetype before);
    void KeepUnfinishedLine(qsizetype from);
    // Drops the first n gathered bytes.
    void Consume(qsizetype n);
    void ClearTcp();

    // The next place of a token in the gathered text, remembered between
    // chunks so that each byte is looked at once, not on every chunk again.
    struct Finder {
        QByteArray token;
        qsizetype found = -1;
        qsizetype searched = 0; // the token cannot begin before this
        qsizetype lo = 0;       // from where found and searched hold
        qsizetype Find(const QByteArray& text, qsizetype from);
        void Drop(qsizetype n);
    };

    Hooks m_hooks;
    QByteArray m_strPageReceive;
    Page m_lastPage = Page::Other;
    int m_lastModuleType = 1;
    Finder m_deact{"+JIURC: \"PDPdeact\",0"};
    // The announced-data tokens are the header reader's own.
    Finder m_read{AnnouncedToken(AnnouncedKind::Read).toByteArray()};
    Finder m_push{AnnouncedToken(AnnouncedKind::Push).toByteArray()};
    Finder m_ipd{AnnouncedToken(AnnouncedKind::Packet).toByteArray()};
    qsizetype m_closingFrom = 0;
    // The data a header announced, while they are still coming; the gathered
    // text then starts at that header.
    struct Awaited {
        AnnouncedKind kind;
        qsizetype dataAt;
        qsizetype length;
        long long announced;
    };
    std::optional<Awaited> m_awaited;
    bool m_quiet = false; // within EndAnnouncedData
};

// Follows the reply to a read of the module's IP stack as it grows, to tell
// where the module's own words resume after the read's data: after
// "+JIRD: <n>", its line end and n bytes (cut to ReceiveRouter::kMaxRead, as
// Dispatch cuts them). Each byte is searched for the header once.
class ReadReplyScan {
public:
    // 0 while the reply holds no header; -1 while a header's line has not
    // ended; else the offset after the data (which may still be coming).
    qsizetype Resume(QByteArrayView reply);
    // The stream went quiet after the reply's first `at` bytes: data the
    // header announced that had not come by then never come, and the module's
    // words resume after what came (see EndShortData). True when that cut the
    // data short.
    bool Quiet(QByteArrayView reply, qsizetype at, ResultFormat format);
    // The reply's first n bytes were dropped.
    void Drop(qsizetype n);

private:
    qsizetype m_searched = 0; // no header begins before this
    qsizetype m_dataAt = 0;
    qsizetype m_resume = 0;
    bool m_found = false;
};

// While a connection of the module's own IP stack is open, the module pushes
// the far end's data unasked: the UMTS/HSPA family as '+JIURC: "recv",<id>,<n>'
// and a line end, the GSM family as "IPD<n>:", each followed by n bytes (at
// most ReceiveRouter::kMaxRead, as the router takes them). Those bytes may
// hold any line ("OK", "ERROR", "SEND OK", "+JISEND: ..."): this blanks them in
// the text that waits for the module's answers, so that no exchange takes the
// far end's words for the module's. The terminal, the log and the page's data
// pane still get every byte as it came.
class PushedDataMask {
public:
    // From the next chunk on: follow the pushes of the family (0 GSM, else
    // UMTS/HSPA), or none.
    void Follow(bool on, int moduleType);
    // On the port's reader thread: the chunk with every pushed data byte
    // blanked; the chunk itself when it holds none. quietBefore: the stream
    // was quiet before the chunk (see QuietGapFor), so data still missing
    // then never come and the chunk is the module's own again.
    QByteArray Mask(const QByteArray& chunk, bool quietBefore = false);

private:
    std::atomic<int> m_mode{-1}; // -1: none; else the module type
    std::atomic<unsigned> m_changes{0};
    // The reader thread's own.
    unsigned m_seen = 0;
    int m_type = -1;
    QByteArray m_tail;      // the start of a header the last chunk cut
    qsizetype m_dataLeft = 0; // data bytes still to come after the last chunk
};

} // namespace ulv
