// Any byte stream from the module, cut into any chunks, goes through the line
// assembler, the text decoder, the receive router, the pushed-data mask and a
// read's scan without fault; the decoder's text and the mask's output are the
// same whatever the cuts, and the mask only ever blanks bytes.
#include "core/at/LineAssembler.h"
#include "core/at/ReceiveRouter.h"
#include "core/text/AnsiStreamDecoder.h"
#include "platform/AnsiText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 18))
        return 0;
    // Byte 0: the page on show and the module family; byte 1: the cut length.
    const auto page = static_cast<ulv::ReceiveRouter::Page>(data[0] & 3);
    const int moduleType = (data[0] >> 2) & 1;
    const size_t cut = 1 + data[1] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    qsizetype delivered = 0;
    ulv::ReceiveRouter::Hooks hooks;
    hooks.note = [](const QString&) { };
    hooks.queueNewMessage = [](int) { };
    hooks.tcpData = [&delivered](const QByteArray& payload) { delivered += payload.size(); };
    hooks.tcpContextDeactivated = [] { };
    hooks.tcpClosed = [] { };
    hooks.terminalLineEnd = [] { };
    hooks.echoTestOn = [&data] { return (data[0] & 8) != 0; };
    ulv::ReceiveRouter router(hooks);
    ulv::LineAssembler lines;
    ulv::AnsiStreamDecoder decoder;
    ulv::PushedDataMask mask, wholeMask;
    mask.Follow(true, moduleType);
    wholeMask.Follow(true, moduleType);
    ulv::ReadReplyScan scan;
    QString text;
    QByteArray masked, grown;
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(cut)) {
        const QByteArray chunk = stream.mid(at, qsizetype(cut));
        lines.Feed(chunk, [](const QByteArray&) { });
        text += decoder.Decode(chunk);
        router.Dispatch(page, moduleType, chunk);
        masked += mask.Mask(chunk);
        grown += chunk;
        const qsizetype resume = scan.Resume(grown);
        if (resume < -1)
            std::abort();
    }
    text += decoder.Flush();
    if (text != ulv::AnsiToString(stream))
        std::abort();
    if (masked != wholeMask.Mask(stream))
        std::abort();
    for (qsizetype i = 0; i < stream.size(); ++i)
        if (masked[i] != stream[i] && masked[i] != ' ')
            std::abort();
    ulv::ReadReplyScan whole;
    if (scan.Resume(stream) != whole.Resume(stream))
        std::abort();
    (void)ulv::ReceiveRouter::PrepareEchoPayload(stream);
    return 0;
}
