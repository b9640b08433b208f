// Any byte stream from the module, cut into any chunks and with quiet stretches
// between some of them, goes through the line assembler, the text decoder, the
// receive router, the pushed-data mask and a read's scan without fault; the
// decoder's text, the mask's output and the scan's verdict are the same
// whatever the cuts (given the same quiet stretches), and the mask only ever
// blanks bytes.
#include "core/at/LineAssembler.h"
#include "core/at/ReceiveRouter.h"
#include "core/text/AnsiStreamDecoder.h"
#include "platform/AnsiText.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 18))
        return 0;
    // Byte 0: the page on show, the module family, the echo test, whether
    // the stream has quiet stretches and how the module words its results; byte 1: the cut length and how many
    // chunks lie between two quiet stretches.
    const auto page = static_cast<ulv::ReceiveRouter::Page>(data[0] & 3);
    const int moduleType = (data[0] >> 2) & 1;
    const bool quietStretches = (data[0] & 16) != 0;
    const ulv::ResultFormat format = (data[0] & 32) != 0 ? ulv::ResultFormat::Numeric : ulv::ResultFormat::Verbose;
    const size_t cut = 1 + data[1] % 64;
    const qsizetype quietEvery = 2 + (data[1] >> 6);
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
    std::vector<qsizetype> quietAt;
    for (qsizetype at = 0, n = 0; at < stream.size(); at += qsizetype(cut), ++n) {
        const QByteArray chunk = stream.mid(at, qsizetype(cut));
        const bool quiet = quietStretches && n > 0 && n % quietEvery == 0;
        if (quiet) {
            quietAt.push_back(at);
            router.EndAnnouncedData(format);
            scan.Quiet(grown, grown.size(), format);
        }
        lines.Feed(chunk, [](QByteArrayView) { });
        text += decoder.Decode(chunk);
        router.Dispatch(page, moduleType, format, chunk);
        masked += mask.Mask(chunk, quiet);
        grown += chunk;
        const qsizetype resume = scan.Resume(grown);
        if (resume < -1)
            std::abort();
    }
    text += decoder.Flush();
    if (text != ulv::AnsiToString(stream))
        std::abort();
    // The same stream in as few pieces as its quiet stretches allow.
    QByteArray wholeMasked;
    ulv::ReadReplyScan whole;
    quietAt.push_back(stream.size());
    for (qsizetype k = 0, from = 0; k < qsizetype(quietAt.size()); from = quietAt[size_t(k)], ++k) {
        wholeMasked += wholeMask.Mask(stream.mid(from, quietAt[size_t(k)] - from), k > 0);
        if (k + 1 < qsizetype(quietAt.size()))
            whole.Quiet(stream, quietAt[size_t(k)], format);
    }
    if (masked != wholeMasked)
        std::abort();
    for (qsizetype i = 0; i < stream.size(); ++i)
        if (masked[i] != stream[i] && masked[i] != ' ')
            std::abort();
    if (scan.Resume(stream) != whole.Resume(stream))
        std::abort();
    (void)ulv::ReceiveRouter::PrepareEchoPayload(stream);
    return 0;
}
