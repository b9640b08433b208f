#include "shell/CTestView2.h"

#include "platform/Gui.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/TempLog.h"
#include "platform/AnsiText.h"
#include "core/text/HexView.h"
#include "shell/CTerminalRichEdit.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "shell/core/TerminalText.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>

namespace ulv {

CTestView2* g_pTestView2 = nullptr;


namespace {

// Most live text moved into the box in one frame. The box takes about 20 MB/s
// (a block per line), so such a flush costs under 2 ms, and with the paint
// after it the frame fits in one turn of the scheduler when every core is
// busy: a longer piece of work is cut off by other threads' turns, and the
// window then waits tens of milliseconds for the rest.
constexpr qsizetype kFlushBudget = 32 * 1024;
// A live backlog larger than this is never shown: the box goes on from the
// newest frame's worth of text, and the record, the log and Save Log keep
// every byte. A smaller one (a long listing that came at once, a hiccup of
// the window) is drawn over the next frames.
constexpr qsizetype kSkipBacklogBytes = 256 * 1024;
// A rebuild (text to hex and back) shows the whole record from its start, a
// frame at a time: the user asked for it and waits for it, so its frames are
// larger.
constexpr qsizetype kRebuildBudget = 128 * 1024;
// Text with no line end in this many bytes is taken as a long line.
constexpr qsizetype kLongLineProbe = 4096;
constexpr int kFlushQuietMs = 10;
// A piece of output this large becomes a segment of its own that shares its
// bytes; smaller ones are copied into gathering segments of a fixed size. No
// segment ever grows: a buffer grown is copied into fresh memory, and in a
// flood that cost the window milliseconds per chunk.
constexpr qsizetype kOwnSegmentBytes = 16 * 1024;
constexpr qsizetype kGatherSegmentBytes = 64 * 1024;
constexpr int kFlushMaxDelayMs = 40;
// While more comes than a frame takes, the box is drawn twenty times a
// second, not on every turn of the loop: nobody reads a flood line by line,
// and the time between frames goes to the reader and the log.
constexpr int kFloodFrameMs = 50;
// A burst this large is followed by giving its memory back, once the output
// has been still this long.
constexpr qint64 kReleaseAfterBytes = 32 * 1024 * 1024;
constexpr int kReleaseAfterQuietMs = 2000;

QColor FromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The box shows line breaks, not carriage returns; the record keeps them. A
// CR before an LF adds nothing; any other CR ends its line as the module meant
// it (echoes "AT\r" of a module that answers nothing would otherwise run
// together). `next` is the byte after these in the terminal's stream, -1 while
// it has not come: a CR at the very end is then decided by whatever follows.
QString ForDisplayDecoded(QByteArrayView bytes, int next)
{
    QString s = AnsiToString(QByteArray::fromRawData(bytes.data(), bytes.size()));
    qsizetype out = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\r')) {
            // A NUL cannot be drawn: the box shows a blank, the record keeps the byte.
            s[out++] = s[i].isNull() ? QLatin1Char(' ') : s[i];
            continue;
        }
        const int after = i + 1 < s.size() ? s[i + 1].unicode() : next;
        if (after >= 0 && after != '\n')
            s[out++] = QLatin1Char('\n');
    }
    s.truncate(out);
    return s;
}

// The same in one pass for what a module mostly sends: ASCII without NUL.
QString ForDisplay(QByteArrayView bytes, int next)
{
    QString s(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const char* in = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = uchar(in[i]);
        if (c >= 0x80 || c == 0)
            return ForDisplayDecoded(bytes, next);
        if (c != '\r') {
            out[n++] = c;
            continue;
        }
        const int after = i + 1 < size ? uchar(in[i + 1]) : next;
        if (after >= 0 && after != '\n')
            out[n++] = u'\n';
    }
    s.truncate(n);
    return s;
}

// The number of characters ForDisplay gives for the same bytes, counted
// without building them (what the box loses when the record is trimmed).
qsizetype DisplayedLength(QByteArrayView bytes, int next)
{
    qsizetype n = 0;
    bool cr = false;
    ForEachAnsiUnit(bytes, [&](char16_t c) {
        if (cr && c != u'\n')
            ++n; // the CR before it ended a line
        cr = c == u'\r';
        if (!cr)
            ++n;
    });
    if (cr && next >= 0 && next != '\n')
        ++n;
    return n;
}

} // namespace

CTestView2::CTestView2(QWidget* parent)
    : QWidget(parent)
    , m_editTerminal(new CTerminalRichEdit(this))
    , m_log(TerminalLogFile::Hooks {
          {},
          [] { return theApp.ReadLastLogName(); },
          // On the log's own thread: the window is reached by posting only.
          [](const QString& name) {
              if (!theApp.WriteLastLogName(name))
                  TempLog::Append(QStringLiteral("Can't record the current log file %1 in tempfile_log.txt\n").arg(name));
          },
          [self = QPointer<CTestView2>(this)](const QString& pane) {
              Gui::Post([self, pane] {
                  if (self && self->m_logPane)
                      self->m_logPane(pane);
              });
          },
          [](const QString& text) { Gui::Post([text] { ShowMessageBox(text); }); },
          {},
      })
    , m_now([] { return QDateTime::currentDateTime(); })
{
    QFont font(QStringLiteral("Arial Unicode MS"));
    font.setPointSize(10);
    m_editTerminal->setFont(font);
    m_editTerminal->SetClearHandler([this] { ClearAll(); });
    ApplyColours();
    TakeLogSettings();
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &CTestView2::FlushPending);
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        // Only when the output has been still for a while: never in a flood.
        if (m_lastFlush.isValid() && m_lastFlush.elapsed() < kReleaseAfterQuietMs) {
            m_releaseTimer.start(int(kReleaseAfterQuietMs - m_lastFlush.elapsed()));
            return;
        }
        m_bytesSinceRelease = 0;
        ReleaseFreeMemory();
    });
    g_pTestView2 = this;
    SetTerminalSink(this);
}

CTestView2::~CTestView2()
{
    if (GetTerminalSink() == this) {
        SetTerminalSink(nullptr);
        if (m_ownsClock)
            SetTerminalClock(nullptr);
    }
    if (g_pTestView2 == this)
        g_pTestView2 = nullptr;
}

void CTestView2::ApplyColours()
{
    QPalette p = m_editTerminal->palette();
    p.setColor(QPalette::Base, FromColorRef(g_sysParams.BackgroundColor()));
    p.setColor(QPalette::Text, FromColorRef(g_sysParams.SentColor()));
    m_editTerminal->setPalette(p);
}

void CTestView2::SetSendPanel(QWidget* panel)
{
    m_sendPanel = panel;
    if (panel) {
        panel->setParent(this);
        panel->setVisible(m_bSendPanelVisible);
    }
    Layout();
}

void CTestView2::ShowSendPanel(bool show)
{
    m_bSendPanelVisible = show;
    if (m_sendPanel)
        m_sendPanel->setVisible(show);
    Layout();
}

void CTestView2::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CTestView2::Layout()
{
    const int w = width(), h = height();
    if (m_bSendPanelVisible && m_sendPanel) {
        m_editTerminal->setGeometry(0, 0, w, std::max(0, h - 160));
        m_sendPanel->setGeometry(0, h - 160, w, 160);
    } else {
        m_editTerminal->setGeometry(0, 0, w, h);
    }
}

void CTestView2::OnTerminalOutput(int kind, const QByteArray& text)
{
    OnTerminalEntry(TerminalEntry{kind, text, m_now().toMSecsSinceEpoch(), true, {}, -1});
}

void CTestView2::TakeLogSettings()
{
    TerminalLogFile::Settings settings;
    settings.saveLog = g_sysParams.savelog != 0;
    settings.logPath = g_sysParams.logpath;
    settings.prefix = g_sysParams.logname_prefix;
    settings.sizeLimit = g_sysParams.logfilesize_limited;
    m_log.SetSettings(settings);
}

void CTestView2::RecordEntry(TerminalEntry& entry)
{
    // The parameters are the UI thread's: other threads use what it last took.
    if (Gui::IsUiThread())
        TakeLogSettings();
    TerminalFormat format;
    {
        std::lock_guard params(SysParamsLock());
        format.showCRLF = g_sysParams.showCRLF != 0;
        format.showTime = g_sysParams.showtime != 0 && entry.stamped;
    }
    std::lock_guard g(m_recordLock);
    const int kind = entry.kind;
    format.hexMode = m_bHexMode.load() != 0 && !m_recordAsText;
    entry.recordTag = format.hexMode ? 1 : 0;
    if (entry.text.isEmpty())
        return;
    const bool data = kind == kTerminalSent || kind == kTerminalReceived;
    // Whether a line is open is the stream's record, not the pane's.
    const bool lineOpen = entry.lineKind >= 0;
    // Sent and received bytes never share a line: one that follows the other's
    // unfinished line starts a line of its own, with its own stamp.
    const bool breakFirst = data && lineOpen && entry.lineKind != kind;
    QByteArray stamp;
    if (format.showTime && data) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(entry.stampMs);
        stamp = QStringLiteral("[%1_%2:] ")
                    .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")), kind == kTerminalSent ? "S" : "R")
                    .toLatin1();
    }
    QByteArray formatted = FormatTerminalOutput(kind, entry.text, format, !lineOpen || breakFirst, stamp);
    if (formatted.isEmpty())
        return;
    // A line the module ended with a bare CR only lacks its LF (a hex view
    // shows that CR as "0d ": its line takes a whole line end).
    if (breakFirst)
        formatted.prepend(entry.lineCr && !format.hexMode ? "\n" : "\r\n");
    // The log holds the bytes as they went and came, with the stamps, markers
    // and line ends the terminal adds: a byte that is no text (a NUL, a byte
    // of another character set) is never re-encoded or blanked there.
    m_log.Append(formatted);
    entry.recorded = std::move(formatted);
}

void CTestView2::RecordSwitchToText()
{
    std::lock_guard g(m_recordLock);
    m_recordAsText = true;
}

void CTestView2::OnTerminalEntry(const TerminalEntry& entry)
{
    if (entry.recordTag >= 0) {
        AppendRecorded(entry);
        return;
    }
    // Not through the stream (or before this pane was its sink): recorded here.
    TerminalEntry recorded = entry;
    RecordEntry(recorded);
    AppendRecorded(recorded);
}

void CTestView2::AppendRecorded(const TerminalEntry& entry)
{
    if (entry.recorded.isEmpty())
        return;
    const bool hex = m_bHexMode.load() != 0;
    if ((entry.recordTag == 1) == hex) {
        Append(entry.recorded, entry.kind);
        return;
    }
    // Recorded just before the display turned to hex views or back: shown as
    // the rest is now (the log keeps it as it was recorded).
    QByteArray out;
    for (qsizetype pos = 0; pos < entry.recorded.size();) {
        const qsizetype lf = entry.recorded.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? entry.recorded.size() : lf + 1;
        const QByteArrayView line(entry.recorded.constData() + pos, end - pos);
        QByteArray converted;
        if (hex)
            StampedTextToHexView(line, converted);
        else
            HexViewToText(line, converted);
        out += converted;
        pos = end;
    }
    if (!out.isEmpty())
        Append(out, entry.kind);
}

void CTestView2::ShowAsText()
{
    if (m_bHexMode.exchange(0) != 0)
        ShowTerminalAsText();
    std::lock_guard g(m_recordLock);
    m_recordAsText = false;
}

void CTestView2::Append(const QByteArray& formatted, int kind)
{
    m_recordedBytes += formatted.size();
    m_bytesSinceRelease += formatted.size();
    m_writtenBytes += formatted.size();
    // A segment takes more of its kind even when part of it is already
    // shown: the flush point stays where it was.
    Segment* last = m_segments.empty() ? nullptr : &m_segments.back();
    if (formatted.size() >= kOwnSegmentBytes) {
        m_segments.push_back({formatted, kind});
    } else if (last && last->gathering && last->kind == kind
        && last->bytes.size() + formatted.size() <= last->bytes.capacity()) {
        last->bytes += formatted;
    } else {
        QByteArray bytes;
        bytes.reserve(kGatherSegmentBytes);
        bytes += formatted;
        m_segments.push_back({std::move(bytes), kind, true});
    }
    Trim();
    ScheduleFlush();
}

void CTestView2::SetKeptBytes(qsizetype bytes)
{
    m_keptBytes = std::max<qsizetype>(bytes, 64);
    Trim();
    if (m_boxTrimChars > 0)
        ScheduleFlush();
}

void CTestView2::Trim()
{
    const qsizetype block = m_keptBytes / 4;
    if (m_recordedBytes <= m_keptBytes + block)
        return;
    // Where the kept part would start: moved on to just after the next line
    // end within one block, else (a line longer than that) to the next
    // character.
    qsizetype cut = m_recordedBytes - m_keptBytes;
    {
        qsizetype base = 0;
        size_t i = 0;
        while (base + m_segments[i].bytes.size() <= cut)
            base += m_segments[i++].bytes.size();
        qsizetype found = -1;
        for (size_t j = i, from = size_t(cut - base); j < m_segments.size() && base < cut + block; ++j, from = 0) {
            const qsizetype lf = m_segments[j].bytes.indexOf('\n', qsizetype(from));
            if (lf >= 0) {
                found = base + lf + 1;
                break;
            }
            base += m_segments[j].bytes.size();
        }
        if (found >= 0 && found < cut + block) {
            cut = found;
        } else {
            // Past the continuation bytes of a character the cut falls in.
            base = 0;
            i = 0;
            for (;;) {
                while (i < m_segments.size() && base + m_segments[i].bytes.size() <= cut)
                    base += m_segments[i++].bytes.size();
                if (i == m_segments.size())
                    return;
                if ((uchar(m_segments[i].bytes[cut - base]) & 0xC0) != 0x80)
                    break;
                ++cut;
            }
        }
    }
    // The same bytes leave the record and, as far as they are shown, the box.
    qsizetype shownChars = 0;
    for (qsizetype left = cut; left > 0;) {
        Segment& front = m_segments.front();
        const qsizetype n = std::min(left, front.bytes.size());
        const qsizetype shown = std::min(n, m_flushSegment > 0 ? front.bytes.size() : m_flushOffset);
        // Bytes of a skipped backlog went past the flush point but never into the box.
        const qsizetype unboxed = std::min(shown, m_unboxedBytes);
        m_unboxedBytes -= unboxed;
        if (shown > unboxed)
            shownChars += DisplayedLength(QByteArrayView(front.bytes.constData() + unboxed, shown - unboxed),
                StreamByteAfter(0, shown, true));
        if (n == front.bytes.size()) {
            m_segments.pop_front();
            if (m_flushSegment > 0)
                --m_flushSegment;
            else
                m_flushOffset = 0;
        } else {
            front.bytes.remove(0, n);
            if (m_flushSegment == 0)
                m_flushOffset = std::max<qsizetype>(0, m_flushOffset - n);
        }
        m_recordedBytes -= n;
        left -= n;
    }
    if (shownChars > 0) {
        // The breaks the box added within the trimmed text go with it.
        m_trimmedChars += shownChars;
        qsizetype extra = 0;
        while (!m_shownExtras.empty() && m_shownExtras.front().first <= m_trimmedChars) {
            extra += m_shownExtras.front().second;
            m_shownExtras.pop_front();
        }
        // The box loses them on the next flush, together with the text that
        // comes meanwhile: changed on its own it would lay out the lines on
        // screen once more, only for the flush to do it again.
        m_boxTrimChars += shownChars + extra;
    }
}

qsizetype CTestView2::PendingBytes() const
{
    qsizetype n = 0;
    for (size_t i = m_flushSegment; i < m_segments.size(); ++i)
        n += m_segments[i].bytes.size() - (i == m_flushSegment ? m_flushOffset : 0);
    return n;
}

void CTestView2::SkipBacklog()
{
    // From the first line that starts soon after the newest budget of text
    // begins (or, in a line longer than that, the first whole character there).
    const qsizetype skip = PendingBytes() - kFlushBudget;
    auto advance = [this](qsizetype n) {
        while (n > 0) {
            const qsizetype step = std::min(n, m_segments[m_flushSegment].bytes.size() - m_flushOffset);
            m_flushOffset += step;
            n -= step;
            if (m_flushOffset == m_segments[m_flushSegment].bytes.size() && m_flushSegment + 1 < m_segments.size()) {
                ++m_flushSegment;
                m_flushOffset = 0;
            }
        }
    };
    advance(skip);
    bool lineStart = false;
    qsizetype looked = 0;
    for (size_t i = m_flushSegment; i < m_segments.size() && !lineStart && looked < kShownLineChars; ++i) {
        const QByteArray& bytes = m_segments[i].bytes;
        const qsizetype from = i == m_flushSegment ? m_flushOffset : 0;
        const qsizetype lf = bytes.indexOf('\n', from);
        looked += (lf < 0 ? bytes.size() : lf) - from;
        if (lf >= 0 && lf + 1 < bytes.size() && looked < kShownLineChars) {
            while (m_flushSegment < i) {
                ++m_flushSegment;
                m_flushOffset = 0;
            }
            m_flushOffset = lf + 1;
            lineStart = true;
        }
    }
    if (!lineStart) {
        while (m_flushOffset < m_segments[m_flushSegment].bytes.size()
            && (uchar(m_segments[m_flushSegment].bytes[m_flushOffset]) & 0xC0) == 0x80)
            ++m_flushOffset;
    }
    const qsizetype before = m_recordedBytes - PendingBytes();
    m_editTerminal->clear();
    ResetShown();
    m_crPending = false;
    m_unboxedBytes = before;
    // Said where the gap is; Trim takes the note out with the text after it.
    const QString note = QStringLiteral("/* Output came faster than the window can draw it: earlier lines are left out here */\n");
    QTextCharFormat fmt;
    fmt.setForeground(FromColorRef(g_sysParams.SentColor()));
    QTextCursor(m_editTerminal->document()).insertText(note, fmt);
    m_shownExtras.push_back({0, note.size()});
}

bool CTestView2::HasPending() const
{
    return m_flushSegment + 1 < m_segments.size()
        || (m_flushSegment < m_segments.size() && m_flushOffset < m_segments[m_flushSegment].bytes.size());
}

void CTestView2::ScheduleFlush()
{
    // A flood frame is waited out: text that comes meanwhile goes into it.
    if (m_floodFrame && m_flushTimer.isActive())
        return;
    m_floodFrame = false;
    if (!m_firstPending.isValid())
        m_firstPending.start();
    const qint64 waited = m_firstPending.elapsed();
    m_flushTimer.start(waited >= kFlushMaxDelayMs ? 0 : std::min<qint64>(kFlushQuietMs, kFlushMaxDelayMs - waited));
}

void CTestView2::FlushPending()
{
    m_floodFrame = false;
    if (!HasPending() && m_boxTrimChars == 0)
        return;
    // The box lays out what it shows again after every change, and a line of
    // many KiB without a space takes long to lay out. So nothing is painted
    // until the box has taken the whole change and sits at its end: only the
    // lines that end up on screen are laid out, once per flush.
    QTextDocument* doc = m_editTerminal->document();
    QScrollBar* bar = m_editTerminal->verticalScrollBar();
    const bool painting = m_editTerminal->updatesEnabled();
    if (painting)
        m_editTerminal->setUpdatesEnabled(false);
    // A rebuild shows the whole record, a frame at a time; live text that
    // came faster than the box takes it is skipped to its newest part.
    if (!m_rebuilding && PendingBytes() > kSkipBacklogBytes)
        SkipBacklog();
    if (m_boxTrimChars > 0) {
        QTextCursor front(doc);
        // In an edit block the cursor never asks for the layout of its line.
        front.beginEditBlock();
        front.setPosition(std::min<qsizetype>(m_boxTrimChars, doc->characterCount() - 1), QTextCursor::KeepAnchor);
        front.removeSelectedText();
        front.endEditBlock();
        m_boxTrimChars = 0;
    }
    // The view starts at the top of the last paragraph, so that placing it
    // after the change needs no layout of a paragraph that scrolls away.
    bar->setValue(doc->lastBlock().firstLineNumber());
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(doc->characterCount() - 1);
    qsizetype budget = m_rebuilding ? kRebuildBudget : kFlushBudget;
    // Text of one kind goes in with one insert: the box's cost is per insert
    // as much as per character.
    QString run;
    int runKind = -1;
    const auto insertRun = [&] {
        if (run.isEmpty())
            return;
        QTextCharFormat fmt;
        fmt.setForeground(FromColorRef(runKind == kTerminalReceived ? g_sysParams.ReceivedColor() : g_sysParams.SentColor()));
        InsertShown(cursor, run, fmt);
        run.clear();
    };
    while (HasPending() && budget > 0) {
        if (m_flushOffset >= m_segments[m_flushSegment].bytes.size()) {
            ++m_flushSegment;
            m_flushOffset = 0;
        }
        const Segment& seg = m_segments[m_flushSegment];
        qsizetype take = std::min(budget, seg.bytes.size() - m_flushOffset);
        // A line without an end for pages costs the box several times what
        // the same bytes in short lines cost (it lays out and wraps every
        // character): such text counts four times against the budget.
        int weight = 1;
        if (take >= kLongLineProbe
            && !std::memchr(seg.bytes.constData() + m_flushOffset, '\n', size_t(kLongLineProbe))) {
            weight = 4;
            take = std::min(take, std::max<qsizetype>(1, budget / weight));
        }
        // Never cut inside a UTF-8 sequence.
        while (m_flushOffset + take < seg.bytes.size() && (uchar(seg.bytes[m_flushOffset + take]) & 0xC0) == 0x80 && take > 0)
            --take;
        if (take == 0)
            take = seg.bytes.size() - m_flushOffset;
        if (seg.kind != runKind) {
            insertRun();
            runKind = seg.kind;
        }
        // A CR that ended the text shown before is a line end unless an LF follows.
        if (m_crPending && seg.bytes[m_flushOffset] != '\n')
            run += QLatin1Char('\n');
        const int next = StreamByteAfter(m_flushSegment, m_flushOffset + take, false);
        m_crPending = next < 0 && seg.bytes[m_flushOffset + take - 1] == '\r';
        QString shown = ForDisplay(QByteArrayView(seg.bytes.constData() + m_flushOffset, take), next);
        if (run.isEmpty())
            run = std::move(shown);
        else
            run += shown;
        budget -= take * weight;
        m_flushOffset += take;
    }
    insertRun();
    cursor.endEditBlock();
    bar->setValue(bar->maximum());
    if (painting)
        m_editTerminal->setUpdatesEnabled(true);
    // What did not fit waits for the next frame, not for the next turn of the
    // loop: the box's work per second is bounded by the frames, whatever
    // arrives, and the window's other work goes on between. A backlog past
    // the record's bound is trimmed before it is ever shown.
    m_lastFlush.start();
    if (!HasPending()) {
        m_firstPending.invalidate();
        m_rebuilding = false;
        if (m_bytesSinceRelease >= kReleaseAfterBytes && !m_releaseTimer.isActive())
            m_releaseTimer.start(kReleaseAfterQuietMs);
    } else {
        m_firstPending.restart();
        m_flushTimer.start(kFloodFrameMs);
        m_floodFrame = true;
    }
}

int CTestView2::StreamByteAfter(size_t segment, qsizetype offset, bool shownOnly) const
{
    // A CR at the flush point whose line break waits for the next byte.
    if (shownOnly && m_crPending && segment == m_flushSegment && offset == m_flushOffset)
        return -1;
    for (size_t i = segment; i < m_segments.size(); ++i, offset = 0) {
        if (offset < m_segments[i].bytes.size())
            return uchar(m_segments[i].bytes[offset]);
    }
    return -1;
}

void CTestView2::InsertShown(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // A line longer than kShownLineChars is shown in pieces of that length:
    // the box lays out a whole paragraph on every change to it, so one endless
    // line would cost more for every byte that came. The record and the log
    // keep the line whole; the box says once per line that it was broken.
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Every line from here that fits goes in with one insert: the box's
        // cost per insert, not per line.
        qsizetype end = pos;
        qsizetype lineChars = m_shownLineChars;
        bool lineEnded = false;
        while (end < text.size()) {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'), end);
            const qsizetype lineEnd = lf < 0 ? text.size() : lf;
            if (lineChars + (lineEnd - end) > kShownLineChars)
                break;
            if (lf < 0) {
                lineChars += lineEnd - end;
                end = text.size();
            } else {
                lineChars = 0;
                lineEnded = true;
                end = lf + 1;
            }
        }
        if (end > pos) {
            cursor.insertText(pos == 0 && end == text.size() ? text : text.mid(pos, end - pos), format);
            m_shownChars += end - pos;
            m_shownLineChars = lineChars;
            if (lineEnded)
                m_lineBroken = false;
            pos = end;
            continue;
        }
        qsizetype room = std::max<qsizetype>(0, kShownLineChars - m_shownLineChars);
        if (room > 0 && text.at(pos + room - 1).isHighSurrogate())
            --room;
        cursor.insertText(text.mid(pos, room), format);
        m_shownChars += room;
        pos += room;
        QString brk = QStringLiteral("\n");
        if (!m_lineBroken) {
            QTextCharFormat note;
            note.setForeground(FromColorRef(g_sysParams.SentColor()));
            brk += QStringLiteral("/* This line is longer than %1 KiB: it is shown in pieces; the log holds it whole */\n")
                       .arg(kShownLineChars / 1024);
            cursor.insertText(brk, note);
            m_lineBroken = true;
        } else {
            cursor.insertText(brk, format);
        }
        // Where the box holds more than the record: Trim takes it out with
        // the text before it.
        m_shownExtras.push_back({m_shownChars, brk.size()});
        m_shownLineChars = 0;
    }
}

void CTestView2::ResetShown()
{
    m_boxTrimChars = 0;
    m_unboxedBytes = 0;
    m_shownChars = 0;
    m_trimmedChars = 0;
    m_shownLineChars = 0;
    m_lineBroken = false;
    m_shownExtras.clear();
}

void CTestView2::Rebuild()
{
    m_crPending = false;
    ResetShown();
    m_flushSegment = 0;
    m_flushOffset = 0;
    m_editTerminal->clear();
    m_rebuilding = true;
    ScheduleFlush();
}

void CTestView2::ClearAll()
{
    m_recordedBytes = 0;
    m_writtenBytes = 0;
    m_segments.clear();
    m_crPending = false;
    m_flushSegment = 0;
    m_flushOffset = 0;
    m_rebuilding = false;
    ResetShown();
    m_editTerminal->clear();
    if (GetTerminalSink() == this)
        StartTerminalLine();
}

QByteArray CTestView2::TerminalText() const
{
    QByteArray all;
    for (const Segment& s : m_segments)
        all += s.bytes;
    return AnsiToString(all).toUtf8();
}

int CTestView2::Rerender(bool toHex)
{
    if (m_segments.empty())
        return 0;
    // Lines end after each LF; a line takes the kind of its first character.
    std::vector<Segment> lines;
    bool open = false;
    for (const Segment& s : m_segments) {
        qsizetype pos = 0;
        while (pos < s.bytes.size()) {
            const qsizetype lf = s.bytes.indexOf('\n', pos);
            const qsizetype end = lf < 0 ? s.bytes.size() : lf + 1;
            if (open)
                lines.back().bytes += s.bytes.mid(pos, end - pos);
            else
                lines.push_back({s.bytes.mid(pos, end - pos), s.kind});
            open = lf < 0;
            pos = end;
        }
    }
    std::deque<Segment> rendered;
    for (const Segment& line : lines) {
        QByteArray out;
        if (toHex)
            StampedTextToHexView(line.bytes, out);
        else
            HexViewToText(line.bytes, out);
        if (out.isEmpty())
            continue;
        if (!rendered.empty() && rendered.back().kind == line.kind)
            rendered.back().bytes += out;
        else
            rendered.push_back({out, line.kind});
    }
    m_segments = std::move(rendered);
    m_recordedBytes = 0;
    for (const Segment& seg : m_segments)
        m_recordedBytes += seg.bytes.size();
    Rebuild();
    return 1;
}

int CTestView2::ShowTerminalAsHex()
{
    return Rerender(true);
}

int CTestView2::ShowTerminalAsText()
{
    return Rerender(false);
}

bool CTestView2::SaveTerminalText(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = TerminalText();
    return f.write(text) == text.size();
}

void CTestView2::ChooseLogFile()
{
    TakeLogSettings();
    m_log.Choose();
}

} // namespace ulv
