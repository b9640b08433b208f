#include "core/at/AnnouncedData.h"

#include "core/at/ModuleLine.h"

#include <algorithm>

namespace ulv {

namespace {

// The count's leading digits, saturated well above any real read (twenty
// digits must not overflow); -1 when none leads. Blanks and CRs inside the
// count of a read or a push are skipped, as the module's own readers do.
long long CountOf(QByteArrayView text, bool skipBlanks)
{
    long long n = -1;
    for (char c : text) {
        if (skipBlanks && (c == ' ' || c == '\r'))
            continue;
        if (c < '0' || c > '9')
            break;
        n = std::min<long long>((n < 0 ? 0 : n) * 10 + (c - '0'), 1LL << 40);
    }
    return n;
}

AnnouncedHeader Verdict(AnnouncedHeader::State state, qsizetype next = 0)
{
    AnnouncedHeader h;
    h.state = state;
    h.next = next;
    return h;
}

AnnouncedHeader Header(long long count, qsizetype dataAt)
{
    // No count: a malformed header, not data.
    if (count < 0)
        return Verdict(AnnouncedHeader::State::None, dataAt);
    AnnouncedHeader h = Verdict(AnnouncedHeader::State::Header);
    h.dataAt = dataAt;
    h.announced = count;
    h.length = qsizetype(std::min<long long>(count, kMaxAnnouncedData));
    return h;
}

} // namespace

QByteArrayView AnnouncedToken(AnnouncedKind kind)
{
    switch (kind) {
    case AnnouncedKind::Read: return "+JIRD:";
    case AnnouncedKind::Push: return "+JIURC: \"recv\",";
    case AnnouncedKind::Packet: return "IPD";
    }
    return {};
}

AnnouncedHeader ReadAnnouncedHeader(QByteArrayView text, qsizetype at, AnnouncedKind kind)
{
    const qsizetype afterToken = at + AnnouncedToken(kind).size();
    if (kind == AnnouncedKind::Packet) {
        // "IPD" and at most seven characters of count before the colon.
        const qsizetype colon = text.indexOf(':', afterToken);
        if (colon < 0 || colon - afterToken > 7) {
            const bool mayComplete = text.size() - afterToken <= 7;
            return Verdict(mayComplete ? AnnouncedHeader::State::Incomplete : AnnouncedHeader::State::None, afterToken);
        }
        return Header(CountOf(text.sliced(afterToken, colon - afterToken).trimmed(), false), colon + 1);
    }
    const qsizetype lineEnd = text.indexOf('\n', at);
    if (lineEnd < 0 && text.size() - at <= kMaxHeaderLine)
        return Verdict(AnnouncedHeader::State::Incomplete);
    // A header that never ends is no header (however the stream is cut).
    if (lineEnd < 0 || lineEnd - at > kMaxHeaderLine)
        return Verdict(AnnouncedHeader::State::None, at + 1);
    qsizetype countAt = afterToken;
    if (kind == AnnouncedKind::Push) {
        // Without a count after the id it is a notice: the data wait in the module.
        const qsizetype comma = text.indexOf(',', afterToken);
        if (comma < 0 || comma > lineEnd)
            return Verdict(AnnouncedHeader::State::None, lineEnd + 1);
        countAt = comma + 1;
    }
    return Header(CountOf(text.sliced(countAt, std::max<qsizetype>(0, lineEnd - countAt)), true), lineEnd + 1);
}

ShortData EndShortData(QByteArrayView text, qsizetype dataAt, qsizetype quietAt, AnnouncedKind kind,
    ResultFormat format)
{
    quietAt = std::min(quietAt, text.size());
    ShortData out {quietAt, quietAt};
    if (quietAt <= dataAt)
        return out;
    const int moduleType = kind == AnnouncedKind::Packet ? 0 : 1;
    // The tail: from a line start to the quiet, whole lines of the module's
    // own (blank lines between them aside), the first of them a module line.
    // A line of the far end's after such a line makes it theirs, text like
    // any other.
    const QByteArrayView received = text.sliced(dataAt, quietAt - dataAt);
    qsizetype tail = -1;
    ForEachModuleLine(received, format, [&](const TextLine& line, ModuleLine what) {
        if (received.sliced(line.start, line.length).trimmed().isEmpty() && line.ending != LineEnding::None)
            return true;
        const bool whole = line.ending != LineEnding::None;
        if (whole && (IsFinalResult(what) || IsConnectionNotice(what, moduleType))) {
            if (tail < 0)
                tail = line.start;
        } else {
            tail = -1;
        }
        return true;
    });
    if (tail < 0)
        return out;
    out.resume = dataAt + tail;
    out.dataEnd = out.resume;
    // The line ends the module writes before its own line: the UMTS/HSPA
    // family ends data with CR LF and frames each line in CR LF, the GSM
    // family only frames its line.
    const int pairs = kind == AnnouncedKind::Packet ? 1 : 2;
    for (int pair = 0; pair < pairs && out.dataEnd - 2 >= dataAt && text.sliced(out.dataEnd - 2, 2) == "\r\n"; ++pair)
        out.dataEnd -= 2;
    return out;
}

std::chrono::milliseconds QuietGapFor(int baud, int bitsPerCharacter)
{
    constexpr long long kFloorMs = 500;
    constexpr long long kCeilingMs = 10000;
    if (baud <= 0)
        return std::chrono::milliseconds(kFloorMs);
    const long long ms = 100LL * std::max(bitsPerCharacter, 1) * 1000 / baud;
    return std::chrono::milliseconds(std::clamp(ms, kFloorMs, kCeilingMs));
}

} // namespace ulv
