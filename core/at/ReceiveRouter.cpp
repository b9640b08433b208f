#include "core/at/ReceiveRouter.h"

#include "core/at/ModuleLine.h"
#include "core/sms/SmsStorage.h"

#include <algorithm>

namespace ulv {

namespace {

constexpr qsizetype kSmsGatherLimit = 2000;
constexpr qsizetype kVoiceGatherLimit = 1024;

QByteArray Without(QByteArray text, std::initializer_list<char> drop)
{
    for (char c : drop)
        text.replace(QByteArray(1, c), QByteArray());
    return text;
}

// The storage index a notice names: its leading decimal digits, or -1 when
// none lead or they name more than any storage holds.
int NoticeIndex(const QByteArray& text)
{
    long long n = -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        n = std::max(n, 0LL) * 10 + (c - '0');
        if (n > kMaxSmsIndex)
            return -1;
    }
    return int(n);
}

} // namespace

void ReceiveRouter::Dispatch(Page page, int moduleType, ResultFormat format, const QByteArray& chunk)
{
    // What was gathered for another page means nothing to this one.
    if (page != m_lastPage) {
        ClearTcp();
        m_lastPage = page;
    }
    switch (page) {
    case Page::Other:
        return;
    case Page::Sms:
        Sms(chunk);
        return;
    case Page::Voice:
        m_strPageReceive += chunk;
        if (m_strPageReceive.size() > kVoiceGatherLimit || m_strPageReceive.endsWith('\n'))
            m_strPageReceive.clear();
        return;
    case Page::TcpUdp:
        // Nothing is dropped for size: what stays gathered is an announced
        // read still coming (at most one read's length), or at most the end
        // of an unfinished line.
        m_strPageReceive += chunk;
        m_lastModuleType = moduleType;
        Tcp(moduleType, format);
        return;
    }
}

void ReceiveRouter::Sms(const QByteArray& chunk)
{
    m_strPageReceive += chunk;
    if (m_strPageReceive.size() > kSmsGatherLimit)
        m_strPageReceive.clear();
    if (!chunk.endsWith('\n'))
        return;
    // The echo of a read command without its result: the result is still coming.
    if (chunk.contains("AT+CMGR") && !chunk.contains("+CMGR:"))
        return;
    QByteArray text;
    text.swap(m_strPageReceive);
    // Every notification in the gathered text counts, in order: several messages
    // can arrive between two line ends.
    const QByteArray tag = "+CMTI: \"SM\"";
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + tag.size())) {
        const qsizetype end = text.indexOf('\n', at);
        QByteArray part = text.mid(at, end < 0 ? -1 : end - at);
        const qsizetype comma = part.lastIndexOf(',');
        QByteArray index = comma >= 0 ? part.mid(comma + 1) : part;
        while (index.startsWith(' '))
            index.remove(0, 1);
        index = Without(index, {'\r', '\n'});
        if (index.isEmpty())
            continue;
        if (m_hooks.note)
            m_hooks.note(QString("/* New message arrived, saved in SIM storage and index number is %1 (if module can't "
                                 "receive messages, you may check the storage is full or not)*/")
                             .arg(QString::fromLatin1(index)));
        const int n = NoticeIndex(index);
        if (n < 0) {
            // Read as a number it would become some other place's index.
            if (m_hooks.note)
                m_hooks.note(QString("/* The notice names no storage place (index %1): that message is not read */")
                                 .arg(QString::fromLatin1(index.left(32))));
            continue;
        }
        if (m_hooks.queueNewMessage)
            m_hooks.queueNewMessage(n);
    }
}

QByteArray ReceiveRouter::PrepareEchoPayload(QByteArray payload)
{
    const qsizetype banner = payload.indexOf("MORVANE ECHO SERVER");
    if (banner >= 0)
        payload = payload.mid(banner);
    if (payload.size() > 40 && payload[20] == '[' && payload[40] == ']')
        payload = payload.mid(42);
    if (payload.endsWith("\r\n"))
        payload.chop(2);
    return payload;
}

void ReceiveRouter::Deliver(const QByteArray& payload)
{
    const bool echo = m_hooks.echoTestOn && m_hooks.echoTestOn();
    if (m_hooks.tcpData)
        m_hooks.tcpData(echo ? PrepareEchoPayload(payload) : payload);
}

namespace {

// The earliest of the positions that are not -1.
qsizetype Earliest(std::initializer_list<qsizetype> positions)
{
    qsizetype best = -1;
    for (qsizetype p : positions)
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    return best;
}

} // namespace

qsizetype ReadReplyScan::Resume(QByteArrayView reply)
{
    const QByteArrayView token = AnnouncedToken(AnnouncedKind::Read);
    while (!m_found) {
        const qsizetype at = reply.indexOf(token, m_searched);
        if (at < 0) {
            m_searched = std::max<qsizetype>(m_searched, reply.size() - token.size() + 1);
            return 0;
        }
        m_searched = at;
        const AnnouncedHeader h = ReadAnnouncedHeader(reply, at, AnnouncedKind::Read);
        if (h.state == AnnouncedHeader::State::Incomplete)
            return -1;
        if (h.state == AnnouncedHeader::State::None) {
            m_searched = h.next;
            continue;
        }
        m_found = true;
        m_dataAt = h.dataAt;
        m_resume = h.dataAt + h.length;
    }
    return m_resume;
}

bool ReadReplyScan::Quiet(QByteArrayView reply, qsizetype at, ResultFormat format)
{
    at = std::min(at, reply.size());
    if (Resume(reply.first(at)) <= at)
        return false;
    m_resume = EndShortData(reply, m_dataAt, at, AnnouncedKind::Read, format).resume;
    return true;
}

void ReadReplyScan::Drop(qsizetype n)
{
    m_searched = std::max<qsizetype>(0, m_searched - n);
    m_dataAt = std::max<qsizetype>(0, m_dataAt - n);
    m_resume = std::max<qsizetype>(0, m_resume - n);
}

void PushedDataMask::Follow(bool on, int moduleType)
{
    m_mode = on ? (moduleType != 0 ? 1 : 0) : -1;
    ++m_changes;
}

QByteArray PushedDataMask::Mask(const QByteArray& chunk, bool quietBefore)
{
    if (const unsigned changes = m_changes.load(); changes != m_seen) {
        m_seen = changes;
        m_type = m_mode.load();
        m_tail.clear();
        m_dataLeft = 0;
    }
    if (quietBefore)
        m_dataLeft = 0;
    if (m_type < 0 || chunk.isEmpty())
        return chunk;
    QByteArray out = chunk;
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = std::max<qsizetype>(from, 0); k < to; ++k)
            out[k] = ' ';
    };
    qsizetype start = 0;
    if (m_dataLeft > 0) {
        start = std::min(m_dataLeft, chunk.size());
        blank(0, start);
        m_dataLeft -= start;
        if (m_dataLeft > 0)
            return out;
    }
    // The text searched: what the last chunk left of a header, then the rest
    // of this one; a position in it is `base` more in the chunk.
    const QByteArray text = m_tail + chunk.mid(start);
    const qsizetype base = start - m_tail.size();
    m_tail.clear();
    const AnnouncedKind kind = m_type != 0 ? AnnouncedKind::Push : AnnouncedKind::Packet;
    const QByteArrayView token = AnnouncedToken(kind);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype h = text.indexOf(token, pos);
        if (h < 0) {
            // A token the chunk's end may have cut.
            m_tail = text.mid(std::max(pos, text.size() - token.size() + 1));
            return out;
        }
        const AnnouncedHeader header = ReadAnnouncedHeader(text, h, kind);
        if (header.state == AnnouncedHeader::State::Incomplete) {
            m_tail = text.mid(h);
            return out;
        }
        if (header.state == AnnouncedHeader::State::None) {
            pos = header.next;
            continue;
        }
        const qsizetype end = std::min(header.dataAt + header.length, text.size());
        blank(header.dataAt + base, end + base);
        m_dataLeft = header.dataAt + header.length - end;
        if (m_dataLeft > 0)
            return out;
        pos = end;
    }
}

qsizetype ReceiveRouter::Finder::Find(const QByteArray& text, qsizetype from)
{
    // Known: the token does not begin in [lo, found), or in [lo, searched)
    // when it was not found.
    qsizetype start = from;
    if (from >= lo) {
        if (found >= from)
            return found;
        if (found < 0)
            start = std::max(from, searched);
    }
    lo = from;
    found = text.indexOf(token, start);
    // Where the token could first begin once more text has come.
    searched = found >= 0 ? found : std::max(start, text.size() - token.size() + 1);
    return found;
}

void ReceiveRouter::Finder::Drop(qsizetype n)
{
    found = found >= n ? found - n : -1;
    searched = std::max<qsizetype>(0, searched - n);
    lo = std::max<qsizetype>(0, lo - n);
}

void ReceiveRouter::Consume(qsizetype n)
{
    m_strPageReceive.remove(0, n);
    for (Finder* f : {&m_deact, &m_read, &m_push, &m_ipd})
        f->Drop(n);
    m_closingFrom = std::max<qsizetype>(0, m_closingFrom - n);
    if (m_awaited)
        m_awaited->dataAt -= n;
}

void ReceiveRouter::ClearTcp()
{
    m_strPageReceive.clear();
    for (Finder* f : {&m_deact, &m_read, &m_push, &m_ipd})
        *f = Finder{f->token};
    m_closingFrom = 0;
    m_awaited.reset();
}

void ReceiveRouter::EndAnnouncedData(ResultFormat format)
{
    if (m_lastPage != Page::TcpUdp || !m_awaited)
        return;
    m_quiet = true;
    Tcp(m_lastModuleType, format);
    m_quiet = false;
}

void ReceiveRouter::Tcp(int moduleType, ResultFormat format)
{
    if (moduleType != 0)
        TcpUmts(format);
    else
        TcpGsm(format);
}

qsizetype ReceiveRouter::FindClosing(qsizetype from, qsizetype before)
{
    const QByteArrayView text(m_strPageReceive);
    // Either family's close notice closes: a module of one family that says
    // the other's words has still closed the connection.
    qsizetype at = std::max(from, m_closingFrom);
    // Lines from an earlier notice or header on wait for the next round: the
    // lines after announced data start afresh, and a flood of packets in one
    // chunk must not have its rest read again for each of them.
    // A line that runs on into that notice is none of them (a close notice is
    // a whole line): it is not read to its end here.
    const QByteArrayView head = before >= 0 ? text.first(std::min(before, text.size())) : text;
    while (at < head.size()) {
        const TextLine line = LineAt(head, at);
        // A closing counts once its line has ended: a CR at the end may still
        // get its LF.
        if (line.ending == LineEnding::None || (line.ending == LineEnding::Cr && line.next == text.size()))
            break;
        // No close notice is a numeric result: the format does not matter here.
        const ModuleLine kind = ClassifyModuleLine(text.sliced(line.start, line.length), line.ending, ResultFormat::Verbose);
        if (kind == ModuleLine::GsmClosed || kind == ModuleLine::UmtsClosed) {
            m_closingFrom = at;
            return at;
        }
        at = line.next;
    }
    m_closingFrom = at;
    return -1;
}

ReceiveRouter::Taken ReceiveRouter::TakeHeader(AnnouncedKind kind, qsizetype at, qsizetype& pos)
{
    const AnnouncedHeader h = ReadAnnouncedHeader(m_strPageReceive, at, kind);
    if (h.state == AnnouncedHeader::State::Incomplete) {
        // The header may still be coming.
        Consume(at);
        return Taken::Incomplete;
    }
    if (h.state == AnnouncedHeader::State::None) {
        pos = h.next;
        return Taken::Skipped;
    }
    if (h.announced > kMaxRead && m_hooks.note)
        m_hooks.note(QStringLiteral("/* The module announced %1 bytes in one read, more than the %2 it can send: "
                                    "at most %2 are taken as data, the rest is read as replies */")
                         .arg(h.announced)
                         .arg(kMaxRead));
    // From here the gathered text starts at the header: what is kept while
    // the data come is at most the header and one read's bytes.
    Consume(at);
    m_awaited = Awaited {kind, h.dataAt - at, h.length, h.announced};
    pos = 0;
    return Taken::Awaiting;
}

bool ReceiveRouter::DeliverAwaited(qsizetype& pos, ResultFormat format)
{
    const Awaited a = *m_awaited;
    const QByteArray& text = m_strPageReceive;
    ShortData end {a.dataAt + a.length, a.dataAt + a.length};
    const bool fellShort = text.size() < end.resume;
    if (fellShort) {
        if (!m_quiet)
            return false;
        end = EndShortData(text, a.dataAt, text.size(), a.kind, format);
    }
    m_awaited.reset();
    if (end.dataEnd > a.dataAt)
        Deliver(text.mid(a.dataAt, end.dataEnd - a.dataAt));
    if (a.kind == AnnouncedKind::Packet && m_hooks.terminalLineEnd)
        m_hooks.terminalLineEnd();
    // After the data (and the packet's line end), so the note follows them.
    if (fellShort && m_hooks.note)
        m_hooks.note(QStringLiteral("/* The module announced %1 bytes of data and sent %2 before it fell silent: "
                                    "those %2 are the data, and what comes next is read as its own lines again */")
                         .arg(a.announced)
                         .arg(end.dataEnd - a.dataAt));
    pos = end.resume;
    // The module's lines start again after the data, whatever was looked at
    // before they were whole.
    m_closingFrom = pos;
    return true;
}

// The gathered text is worked through once: every notification and every
// announced read is handled in the order it came, and a read's bytes are data
// whatever they hold. An announced read that is not complete stops the work
// until more comes (or the stream goes quiet); what was looked at is not
// looked at again.
void ReceiveRouter::TcpUmts(ResultFormat format)
{
    QByteArray& text = m_strPageReceive;
    qsizetype pos = 0;
    for (;;) {
        if (m_awaited && !DeliverAwaited(pos, format))
            return;
        const qsizetype d = m_deact.Find(text, pos);
        const qsizetype r = m_read.Find(text, pos);
        const qsizetype p = m_push.Find(text, pos);
        const qsizetype c = FindClosing(pos, Earliest({d, r, p}));
        const qsizetype first = Earliest({d, r, p, c});
        if (first < 0)
            break;
        if (first == d) {
            if (m_hooks.tcpContextDeactivated)
                m_hooks.tcpContextDeactivated();
            pos = d + m_deact.token.size();
        } else if (first == r || first == p) {
            // An announced read ("+JIRD: <n>") or a push ("+JIURC: "recv",<id>,<n>").
            if (TakeHeader(first == r ? AnnouncedKind::Read : AnnouncedKind::Push, first, pos) == Taken::Incomplete)
                return;
        } else {
            if (m_hooks.tcpClosed)
                m_hooks.tcpClosed();
            pos = LineAt(QByteArrayView(text), c).next;
        }
    }
    KeepUnfinishedLine(pos);
}

// What is kept of text that holds no unfinished notification: the line not yet
// ended, at most a little of it (a notification is short).
void ReceiveRouter::KeepUnfinishedLine(qsizetype from)
{
    constexpr qsizetype kKeep = 256;
    const qsizetype lineEnd = m_strPageReceive.lastIndexOf('\n');
    qsizetype keep = std::max(from, lineEnd + 1);
    keep = std::max(keep, m_strPageReceive.size() - kKeep);
    Consume(std::min(keep, m_strPageReceive.size()));
}

// The GSM family pushes each packet as "IPD<length>:" and the bytes; several
// packets and a closing can come in one piece.
void ReceiveRouter::TcpGsm(ResultFormat format)
{
    QByteArray& text = m_strPageReceive;
    qsizetype pos = 0;
    for (;;) {
        if (m_awaited && !DeliverAwaited(pos, format))
            return;
        const qsizetype ipd = m_ipd.Find(text, pos);
        const qsizetype c = FindClosing(pos, ipd);
        const qsizetype first = Earliest({ipd, c});
        if (first < 0)
            break;
        if (first == c) {
            if (m_hooks.tcpClosed)
                m_hooks.tcpClosed();
            pos = LineAt(QByteArrayView(text), c).next;
            continue;
        }
        if (TakeHeader(AnnouncedKind::Packet, ipd, pos) == Taken::Incomplete)
            return;
    }
    KeepUnfinishedLine(pos);
}

} // namespace ulv
