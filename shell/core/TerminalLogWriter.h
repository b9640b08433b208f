#pragma once

#include "platform/ExitJoinedThread.h"
#include "shell/core/TerminalLogFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace ulv {

// The terminal log on a thread of its own. The terminal hands each text over
// as it records it (on the port's reader, under the terminal stream's lock):
// that never waits on the disk. The writer thread keeps the file open and
// writes the texts in the order they came, several at a time.
//
// The hand-over is bounded: when the disk is slower than the port (a stalled
// network folder, a full disk) the texts that do not fit are left out of the
// log and a note in the log says how many bytes are missing where they were;
// the note is written as soon as the writer has nothing else to do, and at
// the end. Choosing the file (at start, after the parameters are saved) is
// done on the writer thread as well; its box and the status pane reach the
// window through the hooks, which must not block.
//
// What was handed over is never dropped at the end: a writer that goes lets
// its thread write all it holds. When that takes longer than StopWaitMs() the
// thread is left to FinishAll, which the program waits on after its window
// and port are gone.
class TerminalLogWriter {
public:
    using Settings = TerminalLogFile::Settings;
    // hooks.settings and hooks.now are the writer's own (SetSettings, SetClock).
    explicit TerminalLogWriter(TerminalLogFile::Hooks hooks);
    // The hooks go quiet at once (no call into the window or the application
    // from the writer's thread after this); then the thread writes what it
    // holds. It is joined when it ends within StopWaitMs(), else left to
    // FinishAll.
    ~TerminalLogWriter();
    TerminalLogWriter(const TerminalLogWriter&) = delete;
    TerminalLogWriter& operator=(const TerminalLogWriter&) = delete;

    void SetSettings(const Settings& settings);
    void SetClock(std::function<QDateTime()> now);
    // Runs on the writer's thread before each write to the disk: tests stall
    // the disk here.
    void SetWriteHook(std::function<void()> hook);
    // ChooseLogFile, after everything handed over before.
    void Choose();
    // Any thread; returns at once. False: the text was left out (the writer
    // is that far behind); the log will say how much is missing.
    bool Append(const QByteArray& text);
    // Waits until everything handed over so far is written (or failed); false
    // when that took longer than `ms`.
    bool WaitWritten(int ms);

    // The current file as of the last text written ("" while none is open).
    QString Path() const;
    // Bytes left out of the log because the writer was behind, since it began.
    qint64 LeftOut() const;

    // How long a writer that goes waits for its disk before its thread is
    // left to FinishAll (the program's window does not wait: 0).
    static void SetStopWaitMs(int ms);
    static int StopWaitMs();
    // Waits up to `ms` for the writers that were left to write what they
    // hold (and any other thread left to the program's end), joining each
    // that ends; true once none is left.
    static bool FinishAll(int ms);
    // Writers whose owners went and whose threads have not ended: what of
    // the threads left to the program's end is the terminal log's.
    static int WritersLeft();
    // Bytes handed over to any writer that are not in the log yet, wherever
    // they wait: queued, being written, held back after a failed write, or
    // left out with no note in the log saying so yet. What an end at once
    // loses (read by a signal handler: lock-free).
    static const std::atomic<long long>& Waiting();
    // Bytes that writers which ended could not write (a disk still full or
    // failing at the end), since the program began.
    static qint64 LostAtEnd();

    static constexpr qsizetype kQueueLimit = 32 * 1024 * 1024;
    static constexpr int kStopWaitMs = 2000;

    struct State;

private:
    static void Run(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
    ExitJoinedThread m_thread;
};

} // namespace ulv
