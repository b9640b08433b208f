#pragma once

#include "core/at/LineAssembler.h"
#include "core/at/ModuleLine.h"
#include "core/at/SentCommandLines.h"

#include <QByteArrayView>
#include <atomic>
#include <mutex>
#include <optional>

namespace ulv {

// The result format a command line leaves the module in, told by its basic
// commands in the order the module runs them: V0 (or V alone) numeric; V1, a
// reset (Z) and the factory settings (&F) verbose. Nothing when the line is
// no command line ("AT" must lead it) or sets none of them; a V inside an
// extended command's value (AT+CGDCONT=1,"IP","V0") or a dial string is no
// command. Blanks after "AT" are ignored, as the module ignores them ("ATV 1"
// is ATV1), except inside a quoted string.
std::optional<ResultFormat> ResultFormatSetBy(QByteArrayView commandLine);

// Follows how the module words its results from the command lines sent to it:
// verbose on a new port (a module's default), numeric from an ATV0 on until
// ATV1 or a reset. A command counts as it goes out, so that its own answer
// (ATV0 answers "0") is read in the format it set. What is sent after the
// module's "> " prompt is a message text (or data), no command, whatever it
// says: until Ctrl-Z or ESC goes, or the module gives a final result (it
// refused or ended the prompt). Sent texts may be reported from any thread,
// received ones from one thread at a time; the format is read from any thread.
class ResultFormatTracker {
public:
    ResultFormat Current() const { return ResultFormat(m_current.load()); }
    // A new port: the module speaks its default again.
    void Reset();
    void OnSent(QByteArrayView bytes);
    void OnReceived(QByteArrayView chunk);

private:
    void TakePrompt(QByteArrayView line);
    void OnReceivedLine(QByteArrayView line, LineEnding ending);

    std::atomic<int> m_current{int(ResultFormat::Verbose)};
    std::mutex m_lock;
    SentCommandLines m_lines;
    bool m_inText = false; // sending a text after the prompt
    ModuleLineSplitter m_received;
    bool m_promptTaken = false; // this received line's prompt counted already
};

} // namespace ulv
