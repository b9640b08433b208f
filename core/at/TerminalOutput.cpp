#include "core/at/TerminalOutput.h"

#include "platform/Gui.h"

#include <QDateTime>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>

namespace ulv {

namespace {

std::atomic<TerminalSink*> g_sink{nullptr};

// Entry kind that switches the display back to text.
constexpr int kSwitchToText = -1;

// A note never cuts a line: one that comes while the last text's line is open
// waits for that line to end (and goes right after its LF), for any other
// output (which starts a line of its own anyway) or, at most this long, for a
// line that does not end; it then ends that line on lines of its own. After a
// CR the wait is short: its LF, if any, comes with it.
constexpr int kNoteLineWaitMs = 500;
constexpr int kNoteAfterCrWaitMs = 100;
// How soon a drain that found the stream busy tries again.
constexpr int kDrainRetryMs = 2;

struct Stream {
    std::mutex lock;
    std::deque<TerminalEntry> entries;
    bool drainPosted = false;
    qint64 lastStamp = 0;
    std::function<qint64()> clock;
    // The one record of whether a line is open: the kind of the last text
    // recorded when it left its line open (no LF at its end), else -1. A note
    // stands on lines of its own, so it always leaves the line closed. The
    // pane formats by it (entry.lineKind), so what it stamps and what the
    // stream holds notes for never disagree.
    int openLineKind = -1;
    // That line ends in a CR: an LF may still follow, or the CR ended it.
    bool openLineCr = false;
    // Notes that came while that line was open: they wait for its end, so
    // that a line on the wire stays one line in the terminal and the log.
    std::deque<TerminalEntry> heldNotes;
    // Counts each stretch of held notes; a stretch's time-out ends only itself.
    quint64 holdStretch = 0;
};

Stream& TheStream()
{
    // Never destroyed: port and worker threads may still write at exit.
    static Stream* stream = new Stream;
    return *stream;
}

void Drain(bool wait)
{
    // Only on the UI thread. One batch a turn: what the stream held when the
    // drain began. A flood that goes on meanwhile waits for the next turn of
    // the loop (posted here), so the window never stays in here while the
    // reader keeps up with it. A sink that writes while it shows has its text
    // shown on that next turn, after what came first.
    //
    // A posted drain (wait false) never waits for the stream's lock: the
    // thread that holds it may be formatting a large chunk, or be waiting for
    // a core itself on a busy machine, and the window would stall as long.
    // It tries again shortly instead (the drain stays posted meanwhile:
    // writers post no other).
    static bool draining = false;
    if (draining) {
        // A drain that a sink's handling let run (a loop run inside it) is
        // not lost: it comes back once the first one is through.
        if (!wait)
            QTimer::singleShot(kDrainRetryMs, [] { Drain(false); });
        return;
    }
    Stream& s = TheStream();
    std::deque<TerminalEntry> batch;
    {
        std::unique_lock g(s.lock, std::defer_lock);
        if (wait) {
            g.lock();
        } else if (!g.try_lock()) {
            QTimer::singleShot(kDrainRetryMs, [] { Drain(false); });
            return;
        }
        batch.swap(s.entries);
        s.drainPosted = false;
    }
    draining = true;
    for (const TerminalEntry& e : batch) {
        // Looked up each time: the pane may go while the batch is shown.
        TerminalSink* sink = g_sink.load();
        if (!sink)
            break;
        if (e.kind == kSwitchToText)
            sink->ShowAsText();
        else
            sink->OnTerminalEntry(e);
    }
    draining = false;
    bool more = false;
    {
        std::lock_guard g(s.lock);
        if (!s.entries.empty() && !s.drainPosted) {
            s.drainPosted = true;
            more = true;
        }
    }
    if (more)
        Gui::Post([] { Drain(false); });
}

// Records one entry on the sink and queues it for the window. Called with
// the stream's lock held.
void RecordLocked(Stream& s, TerminalSink* sink, TerminalEntry entry)
{
    if (entry.kind == kSwitchToText) {
        sink->RecordSwitchToText();
    } else {
        entry.lineKind = s.openLineKind;
        entry.lineCr = s.openLineCr;
        if (!entry.text.isEmpty()) {
            const bool closes = entry.kind == kTerminalNote || entry.text.endsWith('\n');
            s.openLineKind = closes ? -1 : entry.kind;
            s.openLineCr = !closes && entry.text.endsWith('\r');
        }
        sink->RecordEntry(entry);
    }
    // What the sink recorded stands for the text from here: a backlog is
    // never held twice.
    if (entry.recordTag >= 0)
        entry.text.clear();
    TerminalEntry* last = s.entries.empty() ? nullptr : &s.entries.back();
    // Received bytes of the same millisecond are one output: the stamp a
    // line gets is the same either way.
    if (last && entry.kind == kTerminalReceived && last->kind == entry.kind && last->stampMs == entry.stampMs
        && last->stamped == entry.stamped && last->recordTag == entry.recordTag) {
        last->text += entry.text;
        last->recorded += entry.recorded;
    } else {
        s.entries.push_back(std::move(entry));
    }
}

void ReleaseHeldNotes(Stream& s, TerminalSink* sink)
{
    std::deque<TerminalEntry> notes;
    notes.swap(s.heldNotes);
    for (TerminalEntry& note : notes)
        RecordLocked(s, sink, std::move(note));
}

// Posts a drain unless one is pending. With the stream's lock held.
bool NeedsDrainPost(Stream& s)
{
    if (s.drainPosted)
        return false;
    s.drainPosted = true;
    return true;
}

void HeldNotesTimedOut(quint64 stretch)
{
    Stream& s = TheStream();
    bool post = false;
    {
        std::lock_guard g(s.lock);
        TerminalSink* sink = g_sink.load();
        if (!sink || s.holdStretch != stretch || s.heldNotes.empty())
            return;
        // The line never ended: the notes end it, on lines of their own.
        ReleaseHeldNotes(s, sink);
        post = NeedsDrainPost(s);
    }
    if (post)
        Drain(true);
}

void Push(int kind, const QByteArray& text, bool stamped, bool showNow)
{
    if (!g_sink.load() || (text.isEmpty() && kind != kSwitchToText))
        return;
    Stream& s = TheStream();
    const bool uiThread = Gui::IsUiThread();
    bool post = false;
    quint64 newStretch = 0;
    int holdMs = kNoteLineWaitMs;
    {
        std::lock_guard g(s.lock);
        // Looked up under the lock: a pane that leaves takes itself out under
        // the same lock, so it is never recorded on once it has gone.
        TerminalSink* sink = g_sink.load();
        if (!sink)
            return;
        // Taken under the stream's lock, so the order of the stream is the
        // order of the stamps; a clock set back never makes them go backwards.
        qint64 now = s.clock ? s.clock() : QDateTime::currentMSecsSinceEpoch();
        if (now < s.lastStamp)
            now = s.lastStamp;
        s.lastStamp = now;
        TerminalEntry entry{kind, text, now, stamped, {}, -1};
        if (kind == kTerminalNote && (s.openLineKind >= 0 || !s.heldNotes.empty())) {
            if (s.heldNotes.empty()) {
                newStretch = ++s.holdStretch;
                holdMs = s.openLineCr ? kNoteAfterCrWaitMs : kNoteLineWaitMs;
            }
            s.heldNotes.push_back(std::move(entry));
        } else if (!s.heldNotes.empty() && kind == s.openLineKind && !(s.openLineCr && !text.startsWith('\n'))) {
            // The open line goes on: the notes follow its end, if it comes here.
            const qsizetype lf = text.indexOf('\n');
            if (lf < 0) {
                RecordLocked(s, sink, std::move(entry));
            } else {
                TerminalEntry rest = entry;
                entry.text.truncate(lf + 1);
                rest.text.remove(0, lf + 1);
                RecordLocked(s, sink, std::move(entry));
                ReleaseHeldNotes(s, sink);
                if (!rest.text.isEmpty())
                    RecordLocked(s, sink, std::move(rest));
            }
        } else {
            // Anything else starts a line of its own anyway (as does what
            // follows a CR other than its LF), after the notes.
            ReleaseHeldNotes(s, sink);
            RecordLocked(s, sink, std::move(entry));
        }
        if (!(uiThread && showNow))
            post = NeedsDrainPost(s);
    }
    if (newStretch != 0) {
        // A line that never ends does not keep its notes for ever.
        Gui::Post([newStretch, holdMs] {
            QTimer::singleShot(holdMs, [newStretch] { HeldNotesTimedOut(newStretch); });
        });
    }
    if (uiThread && showNow)
        Drain(true);
    else if (post)
        Gui::Post([] { Drain(false); });
}

} // namespace

void SetTerminalSink(TerminalSink* sink)
{
    // Under the stream's lock: once this returns, no writer is still
    // recording on the sink that was there before.
    Stream& s = TheStream();
    std::lock_guard g(s.lock);
    // The last notes of a session (a dial's, a failing task's) reach the log
    // of the pane that goes, even when the line they waited for never ended.
    if (TerminalSink* old = g_sink.load(); old && old != sink)
        ReleaseHeldNotes(s, old);
    g_sink.store(sink);
    // A new pane starts with no line open.
    s.openLineKind = -1;
    s.openLineCr = false;
    s.heldNotes.clear();
    if (!sink)
        s.entries.clear();
}

void StartTerminalLine()
{
    Stream& s = TheStream();
    bool post = false;
    {
        std::lock_guard g(s.lock);
        TerminalSink* sink = g_sink.load();
        if (sink)
            ReleaseHeldNotes(s, sink);
        s.openLineKind = -1;
        s.openLineCr = false;
        post = sink && !s.entries.empty() && NeedsDrainPost(s);
    }
    if (post)
        Gui::Post([] { Drain(false); });
}

TerminalSink* GetTerminalSink()
{
    return g_sink.load();
}

void WriteOutputLine(int kind, const QByteArray& text)
{
    Push(kind, text, true, true);
}

void WriteOutputLine(int kind, const QString& text)
{
    WriteOutputLine(kind, text.toUtf8());
}

void QueueOutputLine(int kind, const QByteArray& text)
{
    Push(kind, text, true, false);
}

void WriteOutputUnstamped(int kind, const QByteArray& text)
{
    Push(kind, text, false, true);
}

void SwitchTerminalToText()
{
    Push(kSwitchToText, {}, false, false);
}

void FlushTerminalOutput()
{
    if (Gui::IsUiThread())
        Drain(true);
}

void SetTerminalClock(std::function<qint64()> msecsSinceEpoch)
{
    Stream& s = TheStream();
    std::lock_guard g(s.lock);
    s.clock = std::move(msecsSinceEpoch);
    s.lastStamp = 0;
}

} // namespace ulv
