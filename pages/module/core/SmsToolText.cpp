/*
 * Helpers for the SMS tool dialogs. They add the 86 country code to numbers and strip '+' for PDU
 * addresses, and they build an SMS-SUBMIT PDU, reporting its TPDU length or a refusal message.
 * They also write bytes as spaced hex and turn edit-box text into UTF-8 with CR LF line breaks.
 */
#include "pages/module/core/SmsToolText.h"

#include "core/text/TextCodecs.h"

namespace ulv {

QString WithCountryPrefix86(const QString& number)
{
    // A number in international form carries its own country code: another
    // one in front would make it a different subscriber's.
    if (number.isEmpty() || number.startsWith(QLatin1String("86")) || number.startsWith(QLatin1Char('+')))
        return number;
    return QStringLiteral("86") + number;
}

QString PduNumberDigits(const QString& number)
{
    QString digits = WithCountryPrefix86(number);
    // A number typed as "+8613800000000" skips the prefix because of its '+', and loses the '+'
    // here, giving 8613800000000.
    digits.remove(QLatin1Char('+'));
    return digits;
}

int BuildPdu(const QByteArray& smsc, const QByteArray& recipient, const QByteArray& text, int coding, QByteArray& pdu,
    SmsPduError* error)
{
    SmsPduRecord record;
    record.smscNumber = smsc;
    record.number = recipient;
    record.pid = 0;
    // 7-bit and any value that is neither 8-bit nor UCS-2 both get DCS 0.
    record.dcs = coding == kPduCoding8Bit ? 4 : coding == kPduCodingUcs2 ? 8 : 0;
    record.text = text;
    const int hexLength = EncodeSmsSubmitPdu(record, pdu, error);
    if (hexLength <= 0)
        return 0;
    // The first octet counts the SMSC octets that follow it.
    const int smscOctets = HexDigitValue(pdu[0]) * 16 + HexDigitValue(pdu[1]);
    // The hex string holds two digits per octet, so the octet count minus the SMSC octets and
    // their length octet is the TPDU size. For example, 40 hex digits with a first octet of "07"
    // give 20 - 7 - 1 = 12.
    return hexLength / 2 - smscOctets - 1;
}

QString PduRefusalText(SmsPduError error, int coding)
{
    QString text = QStringLiteral("Fail to generate PDU code: ") + SmsPduErrorText(error);
    if (error == SmsPduError::TextTooLong) {
        if (coding == kPduCoding7Bit)
            text += QStringLiteral(" (at most 160 characters in 7Bit)");
        else if (coding == kPduCoding8Bit)
            text += QStringLiteral(" (at most 140 bytes in 8Bit)");
        else
            text += QStringLiteral(" (at most 70 characters in UCS2)");
    }
    return text + QLatin1Char('!');
}

QByteArray BytesToSpacedHex(QByteArrayView bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // The cast to unsigned keeps bytes of 0x80 and above from shifting to negative indexes; an
        // empty view gives an empty result.
        const auto b = static_cast<unsigned char>(c);
        out.append(kDigits[b >> 4]);
        out.append(kDigits[b & 0x0F]);
        // Every byte is followed by a blank, the last one included.
        out.append(' ');
    }
    return out;
}

QByteArray EditTextBytes(const QString& plainText)
{
    QString text = plainText;
    // CR LF is first folded to LF, so a break that is already CR LF does not turn into CR CR LF.
    // "a\r\nb\nc" ends as "a\r\nb\r\nc"; a lone CR is left as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}

} // namespace ulv
