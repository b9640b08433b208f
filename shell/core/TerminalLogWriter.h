#pragma once

#include "shell/core/TerminalLogFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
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
// log and a note in the log says how many bytes are missing where they were.
// Choosing the file (at start, after the parameters are saved) is done on the
// writer thread as well; its box and the status pane reach the window through
// the hooks, which must not block.
class TerminalLogWriter {
public:
    using Settings = TerminalLogFile::Settings;
    // hooks.settings and hooks.now are the writer's own (SetSettings, SetClock).
    explicit TerminalLogWriter(TerminalLogFile::Hooks hooks);
    // Writes what was handed over, waiting at most kStopWaitMs for a disk
    // that stalls; a writer still stuck then is let go (and ends on its own).
    ~TerminalLogWriter();
    TerminalLogWriter(const TerminalLogWriter&) = delete;
    TerminalLogWriter& operator=(const TerminalLogWriter&) = delete;

    void SetSettings(const Settings& settings);
    void SetClock(std::function<QDateTime()> now);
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

    static constexpr qsizetype kQueueLimit = 32 * 1024 * 1024;
    static constexpr int kStopWaitMs = 2000;

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
};

} // namespace ulv
