// Any line or reply the module may send about a call reaches the voice page's
// readers without fault: its line listener (RING, the caller's "+CLIP:" line,
// NO CARRIER) in every call state, however the line ended and in either
// result format; the character set of an AT+CSCS? reply and the number
// decoded in that set, which is a dial string or nothing, whatever the bytes.
#include "pages/module/core/VoiceCall.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

bool IsDialString(const QString& text)
{
    for (const QChar c : text)
        if (!QStringLiteral("0123456789+*#ABCDPW,").contains(c.toUpper()))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 14))
        return 0;
    // Byte 0 picks the character set in force when the reply names none.
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const QString kSets[] = {QStringLiteral("GSM"), QStringLiteral("HEX"), QStringLiteral("UCS2"),
        QStringLiteral("IRA")};
    const QString named = ulv::CharsetOfCscsReply(reply);
    for (const QString& charset : {named, kSets[data[0] % 4]}) {
        for (const QString& line : reply.split(QLatin1Char('\n'))) {
            for (int state = ulv::kCallIdle; state <= ulv::kCallWaiting; ++state) {
                for (const ulv::LineEnding ending : {ulv::LineEnding::None, ulv::LineEnding::Cr, ulv::LineEnding::Lf}) {
                    for (const ulv::ResultFormat format : {ulv::ResultFormat::Verbose, ulv::ResultFormat::Numeric}) {
                        const ulv::CallLineEffect effect = ulv::CallLineEffectOf(line, state, ending, format);
                        // A caller is named only for a ringing call, and never with a change of state.
                        if (effect.caller && (state != ulv::kCallIncoming || effect.state))
                            abort();
                    }
                }
            }
            const auto caller = ulv::ParseClipLine(line);
            if (!caller)
                continue;
            const QString number = ulv::DecodeCallNumber(*caller, charset);
            if (!IsDialString(number))
                abort();
        }
        const QString whole = ulv::DecodeCallNumber(reply, charset);
        if (!IsDialString(whole))
            abort();
    }
    return 0;
}
