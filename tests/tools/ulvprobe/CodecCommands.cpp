// Codec subcommands: PDU decode and encode, GSM 7-bit packing, the terminal's hex
// view.
#include "Probe.h"

#include "platform/AnsiText.h"
#include "core/sms/Gsm7Codec.h"
#include "core/text/HexView.h"
#include "core/sms/SmsDataCoding.h"
#include "core/sms/SmsPdu.h"
#include "core/text/TextCodecs.h"
#include "core/text/TimeStamp.h"

#include <charconv>

namespace {

using ulvprobe::JsonString;
using ulvprobe::Print;
using ulvprobe::PrintError;

// Turns raw record bytes into a quoted JSON string through AnsiToString, so every byte field of
// the decoded record reaches the output the same way.
QString Str(const QByteArray& bytes)
{
    return JsonString(ulv::AnsiToString(bytes));
}

// Reads a decimal byte, or a hex byte after a 0x or 0X prefix. It returns false on any trailing
// character or a value above 0xFF, and then `out` is left unchanged. For example, "0x1F" gives 31
// and "256" fails.
bool ParseByte(const QString& text, unsigned char& out)
{
    const QByteArray s = text.toLatin1();
    int base = 10;
    const char* b = s.constData();
    const char* e = b + s.size();
    // The prefix counts only when a digit follows it. A bare "0x" stays base 10, parses the "0",
    // then fails because the "x" is left over.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        b += 2;
    }
    unsigned v = 0;
    const auto r = std::from_chars(b, e, v, base);
    if (r.ec != std::errc() || r.ptr != e || v > 0xFF || b == e)
        return false;
    out = static_cast<unsigned char>(v);
    return true;
}

// Exits with 2 on a wrong argument count or a failed decode, and with 0 otherwise. The JSON object
// is built by appending fields and is closed by whichever branch ends the command.
static ulvprobe::Command pduDecode("pdu-decode", "pdu-decode <hex>", [](const QStringList& args) {
    if (args.size() != 1) {
        PrintError("usage: ulvprobe pdu-decode <hex>");
        return 2;
    }
    ulv::SmsPduRecord rec;
    const int result = ulv::DecodeSmsPdu(args[0].toLatin1(), rec);
    QString json = QStringLiteral("{\"result\":%1").arg(result);
    // A negative result from DecodeSmsPdu is a failure, and the object then holds only the result
    // and the error.
    if (result < 0) {
        // What the fault is and where, as the SMS page shows it.
        json += ",\"error\":" + JsonString(rec.failure) + "}";
        Print(json);
        return 2;
    }
    json += ",\"smsc\":" + Str(rec.smscNumber);
    json += ",\"number\":" + Str(rec.number);
    json += QStringLiteral(",\"pid\":%1,\"dcs\":%2").arg(int(rec.pid)).arg(int(rec.dcs));
    json += ",\"timestamp\":" + Str(rec.timeStamp);
    // The same timestamp bytes appear twice: raw in "timestamp" and formatted in "time".
    json += ",\"time\":" + JsonString(ulv::FormatSmsTimestamp(QString::fromLatin1(rec.timeStamp)));
    const ulv::SmsDataCoding coding = ulv::ReadDataCoding(rec.dcs);
    // "class" appears only when ReadDataCoding gives a non-negative class for the DCS.
    if (coding.messageClass >= 0)
        json += QStringLiteral(",\"class\":%1").arg(coding.messageClass);
    if (coding.compressed)
        json += ",\"compressed\":true";
    // The "report" object, with reference, status, discharge time and outcome text, is added only
    // for status reports.
    if (rec.type == ulv::SmsPduType::StatusReport) {
        json += QStringLiteral(",\"report\":{\"reference\":%1,\"status\":%2,\"discharge\":")
                    .arg(int(rec.messageReference))
                    .arg(int(rec.status));
        json += Str(rec.dischargeTime) + ",\"outcome\":" + JsonString(ulv::SmsReportStatusText(rec.status)) + "}";
    }
    json += ",\"text\":" + Str(rec.text);
    // The hex form of the text lets bytes that do not print be checked exactly.
    json += ",\"text_hex\":" + Str(ulv::BytesToHex(rec.text));
    // "udh" appears only when the decoded record has concatenation parts.
    if (rec.concatParts > 0) {
        json += QStringLiteral(",\"udh\":{\"reference\":%1,\"parts\":%2,\"part\":%3}")
                    .arg(rec.concatReference)
                    .arg(rec.concatParts)
                    .arg(rec.concatPart);
    }
    Print(json + "}");
    return 0;
});

// TakeOption removes each option it finds, so anything still in `args` afterwards is an unknown
// word and triggers the usage message. If --pid or --dcs is missing, it defaults to "0".
static ulvprobe::Command pduEncode("pdu-encode",
    "pdu-encode --smsc S --number N --pid P --dcs D --text T", [](const QStringList& argsIn) {
        QStringList args = argsIn;
        ulv::SmsPduRecord rec;
        rec.smscNumber = ulvprobe::TakeOption(args, "--smsc").toUtf8();
        rec.number = ulvprobe::TakeOption(args, "--number").toUtf8();
        rec.text = ulvprobe::TakeOption(args, "--text").toUtf8();
        if (!ParseByte(ulvprobe::TakeOption(args, "--pid", "0"), rec.pid)
            || !ParseByte(ulvprobe::TakeOption(args, "--dcs", "0"), rec.dcs) || !args.isEmpty()) {
            PrintError("usage: ulvprobe pdu-encode --smsc S --number N --pid P --dcs D --text T");
            return 2;
        }
        QByteArray pdu;
        ulv::SmsPduError error;
        const int length = ulv::EncodeSmsSubmitPdu(rec, pdu, &error);
        // A length of 0 means the encoder refused the record, and `error` then says why.
        if (length == 0) {
            Print(QStringLiteral("{\"length\":0,\"error\":%1}").arg(JsonString(ulv::SmsPduErrorText(error))));
            return 2;
        }
        Print(QStringLiteral("{\"pdu\":%1,\"length\":%2}").arg(Str(pdu)).arg(length));
        return 0;
    });

// Every byte of the UTF-8 text must be below 0x80, so any character beyond ASCII is refused before
// it is packed.
static ulvprobe::Command gsm7Pack("gsm7-pack", "gsm7-pack <text>", [](const QStringList& args) {
    if (args.size() != 1) {
        PrintError("usage: ulvprobe gsm7-pack <text>");
        return 2;
    }
    const QByteArray text = args[0].toUtf8();
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            PrintError("gsm7-pack: the text may hold only characters below 0x80");
            return 2;
        }
    }
    Print(QString::fromLatin1(ulv::BytesToHex(ulv::Gsm7Pack(text))));
    return 0;
});

// args.value(0) gives an empty string when there is no argument, so the hex is read before the
// count check without an index out of range.
static ulvprobe::Command gsm7Unpack("gsm7-unpack", "gsm7-unpack <hex>", [](const QStringList& args) {
    bool ok = false;
    const QByteArray hex = args.value(0).toLatin1();
    const QByteArray octets = ulv::HexToBytes(hex, &ok);
    // An odd digit count is refused even when HexToBytes reports success.
    if (args.size() != 1 || !ok || hex.size() % 2 != 0) {
        PrintError("usage: ulvprobe gsm7-unpack <hex>  (an even number of hex digits)");
        return 2;
    }
    Print(QString::fromLatin1(ulv::Gsm7Unpack(octets)));
    return 0;
});

// Prints the hex view that TextToHexView builds from the UTF-8 text.
static ulvprobe::Command hexView("hexview", "hexview <text>", [](const QStringList& args) {
    if (args.size() != 1) {
        PrintError("usage: ulvprobe hexview <text>");
        return 2;
    }
    QByteArray view;
    ulv::TextToHexView(args[0].toUtf8(), view);
    Print(ulv::AnsiToString(view));
    return 0;
});

} // namespace
