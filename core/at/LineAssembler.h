#pragma once

#include "core/at/ModuleLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace ulv {

// Cuts the received byte stream into lines for the line listeners. A line ends
// at CR LF, also when the CR ends one chunk and the LF starts the next. A NUL
// inside a line becomes a blank. A line that grows to kMaxLine bytes without an
// end is handed on as it is and the rest starts a new line, so nothing is lost.
class LineAssembler {
public:
    static constexpr qsizetype kMaxLine = 5120;
    // The line is valid during the call only (it may lie in the chunk).
    using LineHandler = std::function<void(QByteArrayView line)>;

    void Feed(QByteArrayView chunk, const LineHandler& onLine);
    // Bytes of the unfinished line.
    const QByteArray& Pending() const { return m_line; }

private:
    QByteArray m_line;
};

// Cuts the received stream into lines as the module ends them, for a reader
// of its results: at LF (a CR before it belongs to the ending) or at a CR no
// LF follows, which is how a numeric result ends under ATV0 ("3" and a CR,
// and then perhaps nothing for a long time). A CR that ends a chunk ends its
// line at once; an LF that opens the next chunk then belongs to it. A line is
// cut at LineAssembler::kMaxLine bytes as there, and a NUL becomes a blank.
class ModuleLineSplitter {
public:
    // The line is valid during the call only.
    using LineHandler = std::function<void(QByteArrayView line, LineEnding ending)>;

    void Feed(QByteArrayView chunk, const LineHandler& onLine);
    // Bytes of the unfinished line.
    const QByteArray& Pending() const { return m_line; }
    void Clear()
    {
        m_line.clear();
        m_crEndedChunk = false;
    }

private:
    QByteArray m_line;
    bool m_crEndedChunk = false;
};

} // namespace ulv
