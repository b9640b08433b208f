#pragma once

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
// command.
std::optional<ResultFormat> ResultFormatSetBy(QByteArrayView commandLine);

// Follows how the module words its results from the command lines sent to it:
// verbose on a new port (a module's default), numeric from an ATV0 on until
// ATV1 or a reset. A command counts as it goes out, so that its own answer
// (ATV0 answers "0") is read in the format it set. Sent texts may be reported
// from any thread; the format is read from any thread.
class ResultFormatTracker {
public:
    ResultFormat Current() const { return ResultFormat(m_current.load()); }
    // A new port: the module speaks its default again.
    void Reset();
    void OnSent(QByteArrayView bytes);

private:
    std::atomic<int> m_current{int(ResultFormat::Verbose)};
    std::mutex m_lock;
    SentCommandLines m_lines;
};

} // namespace ulv
