#pragma once

#include "core/at/ModuleLine.h"
#include "core/at/SentCommandLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <deque>
#include <mutex>

// The module's TE character set (AT+CSCS) and the one codec every page uses
// for the text it shows from the module and the text it puts into commands.
namespace ulv {

enum class ModuleCharset { Unknown, Gsm, Ira, Ucs2, Hex, Other };

// "GSM", "IRA", "UCS2", "HEX" (any case); another name is Other, an empty one Unknown.
ModuleCharset ModuleCharsetFromName(QStringView name);
// The name AT+CSCS takes; "unknown" for Unknown, "other" for Other.
QString ModuleCharsetName(ModuleCharset set);

// Text the module sent in a string field or a message body, as characters:
// under "GSM" the default alphabet and its extension table (each character of
// `wire` below 0x80 is one septet); every other set keeps the text as sent
// ("UCS2" and "HEX" stay hex digits, "IRA" is ASCII).
QString DecodeModuleText(QStringView wire, ModuleCharset set);

// A value the user typed for a field that goes inside an AT command. ASCII goes
// as typed; a character beyond it is encoded in the module's set ("GSM": its
// default-alphabet code) or refused with a message that names the field, before
// anything is sent. Under "GSM" a character is refused too when its code is one
// a command line cannot carry (NUL, backspace, a line end, Ctrl-Z, Esc).
struct FieldText {
    QString text; // what goes into the command
    QString refusal; // empty when the value may go out
};
FieldText EncodeFieldText(const QString& field, const QString& value, ModuleCharset set);

// Follows the character set the module works in: a command that sets it
// (AT+CSCS="GSM", also inside a chained command line) counts once the module
// answers it with OK, and a read-back ("+CSCS: \"UCS2\"") counts at once. Each
// final result answers the oldest command still waiting for one, so the error
// of an earlier command never cancels a later setting. Sent texts may be
// reported from any thread; received bytes from one thread at a time (the
// port's reader), which sees the answer before any waiting worker does.
class ModuleCharsetTracker {
public:
    ModuleCharset Current() const { return ModuleCharset(m_current.load()); }
    void Set(ModuleCharset set);
    // Forgets everything (a new port, so possibly another module).
    void Reset();
    void OnSent(QByteArrayView bytes);
    // format: how the module words its results now (a line "0" is OK only
    // while it speaks numeric results).
    void OnReceived(QByteArrayView chunk, ResultFormat format);

    // Commands remembered while they wait for their result; the oldest goes
    // beyond that (a module that never answers must not grow the list).
    static constexpr std::size_t kMaxWaiting = 32;

private:
    void OnLine(QByteArrayView line, ResultFormat format);
    void OnSentLine(QByteArrayView line);

    std::atomic<int> m_current { int(ModuleCharset::Unknown) };
    std::mutex m_lock;
    // Per command sent and not yet answered: the set it asks for, or -1.
    std::deque<int> m_waiting;
    QByteArray m_line; // the received line so far (short lines only)
    bool m_lineLong = false; // the current line is too long to be one of ours
    // What was sent, in command lines.
    SentCommandLines m_sentLines;
};

} // namespace ulv
