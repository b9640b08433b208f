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
            m_line.chop(1);
            QByteArray line;
            line.swap(m_line);
            onLine(line);
            ++p;
            continue;
        }
        // A CR at the cap whose LF came next ended the line above; any other
        // byte ends it here, so a flood of CRs cannot grow it.
        if (m_line.size() >= kMaxLine) {
            QByteArray line;
            line.swap(m_line);
            onLine(line);
        }
        // The bytes up to the next LF go in at once, as far as the cap leaves
        // room (at least this one byte): one copy per line, not one per byte.
        const qsizetype room = std::max<qsizetype>(1, kMaxLine - m_line.size());
        const char* const limit = std::min(end, p + room);
        const void* lf = p + 1 < limit ? std::memchr(p + 1, '\n', size_t(limit - p - 1)) : nullptr;
        const char* const stop = lf ? static_cast<const char*>(lf) : limit;
        const qsizetype from = m_line.size();
        m_line.append(p, stop - p);
        std::replace(m_line.begin() + from, m_line.end(), '\0', ' ');
        p = stop;
    }
}

} // namespace ulv
