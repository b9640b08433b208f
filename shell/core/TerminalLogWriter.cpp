#include "shell/core/TerminalLogWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace ulv {

namespace {
// Most bytes written in one go: big enough that a flood costs few writes,
// small enough that a roll-over limit is honoured text by text.
constexpr qsizetype kWriteBatch = 4 * 1024 * 1024;
} // namespace

struct TerminalLogWriter::State {
    explicit State(TerminalLogFile::Hooks hooks) : file(Own(std::move(hooks))) { }

    // The file's settings and clock are the writer's, read under its lock.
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
        return hooks;
    }

    struct Item {
        bool choose = false;
        QByteArray text;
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
    Settings settings;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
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
};

TerminalLogWriter::TerminalLogWriter(TerminalLogFile::Hooks hooks)
    : m_state(std::make_shared<State>(std::move(hooks)))
{
    // The thread holds the state: a writer let go at exit still has it.
    std::thread([state = m_state] { Run(state); }).detach();
}

TerminalLogWriter::~TerminalLogWriter()
{
    std::unique_lock g(m_state->lock);
    m_state->stop = true;
    m_state->wake.notify_one();
    m_state->progress.wait_for(g, std::chrono::milliseconds(kStopWaitMs), [this] { return m_state->ended; });
}

void TerminalLogWriter::Run(const std::shared_ptr<State>& state)
{
    State& s = *state;
    std::unique_lock g(s.lock);
    for (;;) {
        s.wake.wait(g, [&] { return s.stop || !s.items.empty(); });
        if (s.items.empty())
            break;
        std::deque<State::Item> batch;
        batch.swap(s.items);
        s.queuedBytes = 0;
        g.unlock();
        // Texts go out together while they fit in the current file: the file
        // rolls over between texts, never inside one.
        QByteArray group;
        const auto flush = [&] {
            if (!group.isEmpty())
                s.file.WriteLogFile(std::exchange(group, {}));
        };
        for (State::Item& item : batch) {
            if (item.choose) {
                flush();
                s.file.ChooseLogFile();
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
        s.handled += batch.size();
        s.path = s.file.Path();
        s.progress.notify_all();
    }
    s.ended = true;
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
    if (s.queuedBytes + text.size() > kQueueLimit) {
        s.leftOut += text.size();
        s.leftOutTotal += text.size();
        return false;
    }
    if (s.leftOut > 0) {
        // Said where the text is missing, before what comes after the gap.
        s.Queue({false,
            QStringLiteral("\r\n[%1 bytes of terminal text are missing here: the log could not keep up with the port]\r\n")
                .arg(s.leftOut)
                .toUtf8()});
        s.leftOut = 0;
    }
    s.Queue({false, text});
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

} // namespace ulv
