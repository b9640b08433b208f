#include "shell/core/TerminalLogWriter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace ulv {

namespace {
// Most bytes written in one go: big enough that a flood costs few writes,
// small enough that a roll-over limit is honoured text by text.
constexpr qsizetype kWriteBatch = 4 * 1024 * 1024;

std::atomic<long long> g_waiting{0};
std::atomic<long long> g_lostAtEnd{0};
std::atomic<int> g_stopWaitMs{TerminalLogWriter::kStopWaitMs};
std::atomic<int> g_writersLeft{0};
static_assert(std::atomic<long long>::is_always_lock_free);

QByteArray GapNote(qint64 bytes)
{
    return QStringLiteral("\r\n[%1 bytes of terminal text are missing here: the log could not keep up with the port]\r\n")
        .arg(bytes)
        .toUtf8();
}
} // namespace

struct TerminalLogWriter::State {
    explicit State(TerminalLogFile::Hooks hooks) : file(Own(std::move(hooks))) { }

    // The file's settings and clock are the writer's, read under its lock;
    // the hooks into the window go quiet once the writer's owner is gone.
    TerminalLogFile::Hooks Own(TerminalLogFile::Hooks hooks)
    {
        hooks.settings = [this] {
            std::lock_guard g(lock);
            return settings;
        };
        hooks.now = [this] {
            std::function<QDateTime()> clock;
            {
                std::lock_guard g(lock);
                clock = now;
            }
            return clock();
        };
        if (hooks.readLastName)
            hooks.readLastName = [this, f = std::move(hooks.readLastName)] { return live.load() ? f() : QString(); };
        for (auto* hook : {&hooks.writeLastName, &hooks.statusPane, &hooks.messageBox}) {
            if (*hook)
                *hook = [this, f = std::move(*hook)](const QString& text) {
                    if (live.load())
                        f(text);
                };
        }
        hooks.beforeWrite = [this] {
            std::function<void()> hook;
            {
                std::lock_guard g(lock);
                hook = writeHook;
            }
            if (hook)
                hook();
        };
        return hooks;
    }

    struct Item {
        bool choose = false;
        QByteArray text;
        // Bytes of terminal text that are in the log (or said missing there)
        // once this is written: a gap note stands for the bytes it names.
        qint64 stands = 0;
        bool note = false;
    };

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable progress;
    std::deque<Item> items;
    qsizetype queuedBytes = 0;
    quint64 handedOver = 0; // items ever queued
    quint64 handled = 0;    // of those, written
    qint64 leftOut = 0;     // bytes not queued since the last note about it
    qint64 leftOutTotal = 0;
    bool stop = false;
    bool ended = false;
    bool left = false; // the owner went before the thread ended
    std::atomic<bool> live{true};
    Settings settings;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void()> writeHook;
    // What the window may ask, as of the last batch.
    QString path;
    // Used on the writer thread only.
    TerminalLogFile file;

    void Queue(Item item)
    {
        queuedBytes += item.text.size();
        ++handedOver;
        items.push_back(std::move(item));
        wake.notify_one();
    }
    // With the lock held: says where text is missing, before what comes after.
    void QueueGapNote()
    {
        if (leftOut > 0) {
            const qint64 missing = std::exchange(leftOut, 0);
            Queue({false, GapNote(missing), missing, true});
        }
    }
};

TerminalLogWriter::TerminalLogWriter(TerminalLogFile::Hooks hooks)
    : m_state(std::make_shared<State>(std::move(hooks)))
{
    m_thread.Start([state = m_state] { Run(state); });
}

TerminalLogWriter::~TerminalLogWriter()
{
    State& s = *m_state;
    s.live = false;
    std::unique_lock g(s.lock);
    s.stop = true;
    s.wake.notify_one();
    // A thread that has not ended by then is left to the program's end.
    if (s.progress.wait_for(g, std::chrono::milliseconds(g_stopWaitMs.load()), [&s] { return s.ended; })) {
        g.unlock();
        m_thread.Join();
        return;
    }
    s.left = true;
    ++g_writersLeft;
}

void TerminalLogWriter::Run(const std::shared_ptr<State>& state)
{
    State& s = *state;
    std::unique_lock g(s.lock);
    for (;;) {
        // Nothing more came after a gap: the note goes now, not with
        // whatever comes next (maybe nothing, ever).
        if (s.items.empty())
            s.QueueGapNote();
        s.wake.wait(g, [&] { return s.stop || !s.items.empty(); });
        if (s.items.empty())
            break;
        std::deque<State::Item> batch;
        batch.swap(s.items);
        s.queuedBytes = 0;
        g.unlock();
        // A text a failed write left with the file is still not in the log.
        const qint64 unwrittenBefore = s.file.Unwritten();
        qint64 batchStands = 0;
        // Texts go out together while they fit in the current file: the file
        // rolls over between texts, never inside one.
        QByteArray group;
        const auto flush = [&] {
            if (!group.isEmpty())
                s.file.WriteLogFile(std::exchange(group, {}));
        };
        for (State::Item& item : batch) {
            batchStands += item.stands;
            if (item.choose) {
                flush();
                s.file.ChooseLogFile();
                continue;
            }
            // Written on its own, so that held or dropped it still counts as
            // the bytes it names.
            if (item.note) {
                flush();
                s.file.WriteNote(item.text, item.stands);
                continue;
            }
            if (!group.isEmpty()
                && (group.size() + item.text.size() > kWriteBatch || !s.file.Fits(group.size() + item.text.size())))
                flush();
            if (group.isEmpty())
                group = std::move(item.text);
            else
                group += item.text;
        }
        flush();
        g.lock();
        g_waiting += s.file.Unwritten() - unwrittenBefore - batchStands;
        s.handled += batch.size();
        s.path = s.file.Path();
        s.progress.notify_all();
    }
    g.unlock();
    // What a failed write held gets one more try; what still does not go is
    // counted, for the program to say.
    const qint64 unwritten = s.file.Unwritten();
    s.file.WriteLogFile({});
    g_lostAtEnd += s.file.Unwritten();
    g_waiting -= unwritten;
    g.lock();
    s.ended = true;
    if (s.left)
        --g_writersLeft;
    s.progress.notify_all();
}

void TerminalLogWriter::SetSettings(const Settings& settings)
{
    std::lock_guard g(m_state->lock);
    m_state->settings = settings;
}

void TerminalLogWriter::SetClock(std::function<QDateTime()> now)
{
    std::lock_guard g(m_state->lock);
    m_state->now = std::move(now);
}

void TerminalLogWriter::SetWriteHook(std::function<void()> hook)
{
    std::lock_guard g(m_state->lock);
    m_state->writeHook = std::move(hook);
}

void TerminalLogWriter::Choose()
{
    std::lock_guard g(m_state->lock);
    m_state->Queue({true, {}});
}

bool TerminalLogWriter::Append(const QByteArray& text)
{
    if (text.isEmpty())
        return true;
    State& s = *m_state;
    std::lock_guard g(s.lock);
    g_waiting += text.size();
    if (s.queuedBytes + text.size() > kQueueLimit) {
        s.leftOut += text.size();
        s.leftOutTotal += text.size();
        return false;
    }
    s.QueueGapNote();
    s.Queue({false, text, text.size()});
    return true;
}

bool TerminalLogWriter::WaitWritten(int ms)
{
    State& s = *m_state;
    std::unique_lock g(s.lock);
    const quint64 target = s.handedOver;
    return s.progress.wait_for(g, std::chrono::milliseconds(ms), [&] { return s.handled >= target || s.ended; });
}

QString TerminalLogWriter::Path() const
{
    std::lock_guard g(m_state->lock);
    return m_state->path;
}

qint64 TerminalLogWriter::LeftOut() const
{
    std::lock_guard g(m_state->lock);
    return m_state->leftOutTotal;
}

void TerminalLogWriter::SetStopWaitMs(int ms)
{
    g_stopWaitMs = ms;
}

int TerminalLogWriter::StopWaitMs()
{
    return g_stopWaitMs.load();
}

bool TerminalLogWriter::FinishAll(int ms)
{
    return ExitJoinedThread::JoinLeft(ms);
}

int TerminalLogWriter::WritersLeft()
{
    return g_writersLeft.load();
}

const std::atomic<long long>& TerminalLogWriter::Waiting()
{
    return g_waiting;
}

qint64 TerminalLogWriter::LostAtEnd()
{
    return g_lostAtEnd.load();
}

} // namespace ulv
