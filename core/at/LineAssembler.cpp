#include "core/at/LineAssembler.h"

#include <algorithm>
#include <cstring>

namespace ulv {

void LineAssembler::Feed(QByteArrayView chunk, const LineHandler& onLine)
{
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        if (*p == '\n' && m_line.endsWith('\r')) {
            onLine(QByteArrayView(m_line.constData(), m_line.size() - 1));
            // Emptied, not freed: the next line that is cut by a chunk reuses it.
            m_line.resize(0);
            ++p;
            continue;
        }
        // A CR at the cap whose LF came next ended the line above; any other
        // byte ends it here, so a flood of CRs cannot grow it.
        if (m_line.size() >= kMaxLine) {
            onLine(m_line);
            m_line.resize(0);
        }
        // The bytes up to the next LF go in at once, as far as the cap leaves
        // room (at least this one byte): one copy per line, not one per byte.
        const qsizetype room = std::max<qsizetype>(1, kMaxLine - m_line.size());
        const char* const limit = std::min(end, p + room);
        const void* lf = p + 1 < limit ? std::memchr(p + 1, '\n', size_t(limit - p - 1)) : nullptr;
        const char* const stop = lf ? static_cast<const char*>(lf) : limit;
        // A whole line of this chunk with nothing before it goes on as it
        // lies in the chunk, not copied (a NUL in it must become a blank).
        if (lf && m_line.isEmpty() && stop[-1] == '\r' && !std::memchr(p, '\0', size_t(stop - 1 - p))) {
            onLine(QByteArrayView(p, stop - 1 - p));
            p = stop + 1;
            continue;
        }
        const qsizetype from = m_line.size();
        m_line.append(p, stop - p);
        if (std::memchr(p, '\0', size_t(stop - p)))
            std::replace(m_line.begin() + from, m_line.end(), '\0', ' ');
        p = stop;
    }
}

void ModuleLineSplitter::Feed(QByteArrayView chunk, const LineHandler& onLine)
{
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (p == end)
        return;
    if (m_crEndedChunk && *p == '\n')
        ++p; // the LF of a CR LF the last chunk cut: its line went already
    m_crEndedChunk = false;
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        const qsizetype length = stop - p;
        // A whole line of this chunk with nothing before it goes on as it lies
        // in the chunk, not copied (a NUL in it must become a blank).
        const bool inPlace = stop < end && m_line.isEmpty() && length <= LineAssembler::kMaxLine
            && !std::memchr(p, '\0', size_t(length));
        // The bytes up to the line's end, as far as the cap leaves room.
        while (!inPlace && p < stop) {
            if (m_line.size() >= LineAssembler::kMaxLine) {
                onLine(m_line, LineEnding::None);
                m_line.resize(0);
            }
            const qsizetype n = std::min<qsizetype>(stop - p, LineAssembler::kMaxLine - m_line.size());
            const qsizetype from = m_line.size();
            m_line.append(p, n);
            std::replace(m_line.begin() + from, m_line.end(), '\0', ' ');
            p += n;
        }
        if (stop == end)
            break;
        const QByteArrayView line = inPlace ? QByteArrayView(p, length) : QByteArrayView(m_line);
        p = stop;
        LineEnding ending = LineEnding::Lf;
        if (*p == '\r') {
            if (p + 1 < end && p[1] == '\n')
                ++p;
            else
                ending = LineEnding::Cr;
        }
        ++p;
        onLine(line, ending);
        m_line.resize(0);
        m_crEndedChunk = ending == LineEnding::Cr && p == end;
    }
}

} // namespace ulv
