/*
 * Turns SMS PDUs given as hex text into an SmsPduRecord (SMS-DELIVER, SMS-SUBMIT or
 * SMS-STATUS-REPORT), and builds SMS-SUBMIT hex from a record. Decoding empties the record, then
 * reads the fields in their order through one PduReader. Before each field, the reader is told the
 * field's name, so the first failure can name the field and what stood there. Each read stops at
 * the first failure. Finish then turns the reader's state into the caller's error code and the
 * record's failure text. Fields read before a failure stay in the record.
 */
#include "core/sms/SmsPdu.h"

#include "platform/AnsiText.h"
#include "core/sms/Gsm7Codec.h"
#include "core/sms/SmsDataCoding.h"
#include "core/text/TextCodecs.h"

#include <iterator>

namespace ulv {

namespace {

const char kUpperHex[] = "0123456789ABCDEF";

// One octet for the type of address, plus the digits packed two to an octet.
constexpr int kSmscOctetsMax = 1 + kSmsAddressDigitsMax / 2; // type of address + digits
// 160 septets of 7 bits fill exactly the 140 octets one message carries.
constexpr int kSeptetsMax = 160;
constexpr int kOctetsMax = 140;

void AppendOctet(QByteArray& out, unsigned char b)
{
    // The high nibble comes first, so 0x3A is written as "3A".
    const char digits[2] = {kUpperHex[b >> 4], kUpperHex[b & 0xF]};
    out.append(digits, 2);
}

// The semi-octet digits of a number: 0-9, '*' as A and '#' as B.
bool AddressDigits(QByteArrayView number, QByteArray& digits)
{
    // An empty number passes and gives no digits.
    if (number.size() > kSmsAddressDigitsMax)
        return false;
    digits.resize(0);
    for (const char c : number) {
        if (c >= '0' && c <= '9')
            digits.append(c);
        else if (c == '*')
            digits.append('A');
        else if (c == '#')
            digits.append('B');
        else
            return false;
    }
    return true;
}

// Reads octets from PDU hex text, never beyond its end. A failure keeps the
// first fault with the field being read and what stood there.
class PduReader {
public:
    explicit PduReader(QByteArrayView hex)
        : m_hex(hex)
    {
    }

    SmsPduError error() const { return m_error; }
    // Counts whole octets only, so a dangling last hex character counts as none.
    qsizetype Remaining() const { return (m_hex.size() - m_pos) / 2; }
    // The field the next reads belong to, as the user knows it.
    void Field(const char* name) { m_field = name; }

    // Only the first fault is kept, so a later failure in an outer reader cannot hide the cause.
    // It returns false so that callers can return it directly; the int readers pair it with -1
    // through the comma operator.
    bool Fail(SmsPduError e, const QString& detail = {})
    {
        if (m_error == SmsPduError::None) {
            m_error = e;
            m_detail = detail;
            m_failedField = m_field;
        }
        return false;
    }

    // The fault, the field and what stood there, for the user.
    QString FailureText() const
    {
        return QStringLiteral("%1 (%2: %3)").arg(SmsPduErrorText(m_error), QLatin1String(m_failedField), m_detail);
    }

    bool Octet(unsigned char& v)
    {
        // A single leftover hex character is told apart from a clean end of the text.
        if (m_pos + 2 > m_hex.size())
            return Fail(SmsPduError::Truncated, m_pos < m_hex.size()
                    ? QStringLiteral("the PDU ends in the middle of an octet, after %1 hex characters").arg(m_hex.size())
                    : QStringLiteral("the PDU ends after %1 hex characters").arg(m_hex.size()));
        const int hi = HexDigitValue(m_hex[m_pos]);
        const int lo = HexDigitValue(m_hex[m_pos + 1]);
        if (hi < 0 || lo < 0) {
            // The position is reported from 1, as the user counts characters.
            const qsizetype at = hi < 0 ? m_pos : m_pos + 1;
            return Fail(SmsPduError::BadHex, QStringLiteral("%1 at character %2").arg(Shown(m_hex[at])).arg(at + 1));
        }
        v = static_cast<unsigned char>(hi << 4 | lo);
        m_pos += 2;
        return true;
    }

    bool Octets(qsizetype count, unsigned char* out)
    {
        // The whole count is checked before any octet is read, so a short PDU reports announced
        // against present octets instead of failing midway. A bad hex digit is still caught inside
        // the loop.
        if (m_pos + 2 * count > m_hex.size())
            return Fail(SmsPduError::Truncated,
                QStringLiteral("%1 octets announced, %2 present").arg(count).arg(Remaining()));
        for (qsizetype i = 0; i < count; ++i) {
            if (!Octet(out[i]))
                return false;
        }
        return true;
    }

    // Each skipped octet is still read, so bad hex in a field that is not kept is still reported.
    bool Skip(qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i) {
            unsigned char ignored;
            if (!Octet(ignored))
                return false;
        }
        return true;
    }

    // count octets as semi-octet digits, low nibble first; digits empty when they
    // cannot all be read.
    bool SemiOctets(qsizetype count, QByteArray& digits)
    {
        digits.resize(0);
        if (m_pos + 2 * count > m_hex.size())
            return Fail(SmsPduError::Truncated,
                QStringLiteral("%1 octets announced, %2 present").arg(count).arg(Remaining()));
        // Each octet gives two digits, low nibble first: 0x21 becomes "12". A filler F is kept
        // here and dropped by the callers.
        digits.resize(2 * count);
        for (qsizetype i = 0; i < count; ++i) {
            unsigned char b;
            if (!Octet(b)) {
                digits.resize(0);
                return false;
            }
            digits[2 * i] = kUpperHex[b & 0xF];
            digits[2 * i + 1] = kUpperHex[b >> 4];
        }
        return true;
    }

private:
    // A character as the user can read it, also when it is a control character.
    static QString Shown(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        // Printable ASCII other than space is quoted; anything else is shown as its byte value in
        // hex.
        if (u > 0x20 && u < 0x7F)
            return QStringLiteral("'%1'").arg(QLatin1Char(c));
        return QStringLiteral("the byte 0x%1").arg(u, 2, 16, QLatin1Char('0'));
    }

    QByteArrayView m_hex;
    qsizetype m_pos = 0;
    SmsPduError m_error = SmsPduError::None;
    // The starting name covers a failure on the very first octet, before any Field call.
    const char* m_field = "SMSC address";
    const char* m_failedField = "";
    QString m_detail;
};

void DropFinalF(QByteArray& digits)
{
    // An odd digit count leaves an F filler as the last digit; only that one F is removed.
    if (!digits.isEmpty() && digits.back() == 'F')
        digits.chop(1);
}

bool ReadSmsc(PduReader& in, SmsPduRecord& record)
{
    in.Field("SMSC address");
    unsigned char length;
    if (!in.Octet(length))
        return false;
    // A length of 0 means the PDU names no service centre, and smscNumber stays empty.
    if (length == 0)
        return true;
    if (length > kSmscOctetsMax)
        return in.Fail(SmsPduError::AddressTooLong,
            QStringLiteral("its length octet announces %1 octets, at most %2 fit").arg(length).arg(kSmscOctetsMax));
    // This length counts octets, including the type-of-address octet, so the digits take length -
    // 1 octets. For example, 07 gives 6 octets and 12 digits, or 11 digits once a final F is
    // dropped.
    if (!in.Skip(1) || !in.SemiOctets(length - 1, record.smscNumber))
        return false;
    DropFinalF(record.smscNumber);
    return true;
}

// Length in digits, type of address (not examined), digits.
bool ReadAddress(PduReader& in, const char* field, QByteArray& number)
{
    in.Field(field);
    unsigned char digits;
    if (!in.Octet(digits))
        return false;
    if (digits > kSmsAddressDigitsMax)
        return in.Fail(SmsPduError::AddressTooLong, QStringLiteral("its length octet announces %1 digits").arg(digits));
    // This length counts digits, not octets: 11 digits take (11 + 1) / 2 = 6 octets, which give 12
    // characters.
    if (!in.Skip(1) || !in.SemiOctets((digits + 1) / 2, number))
        return false;
    // Cutting back to the announced count drops the filler nibble of an odd-length number.
    number.truncate(digits);
    DropFinalF(number);
    return true;
}

bool ReadPidAndDcs(PduReader& in, SmsPduRecord& record)
{
    in.Field("PID");
    if (!in.Octet(record.pid))
        return false;
    in.Field("DCS");
    return in.Octet(record.dcs);
}

// An SMS-DELIVER's originator, PID, DCS and service-centre time stamp.
bool ReadDeliverFields(PduReader& in, SmsPduRecord& record)
{
    if (!ReadAddress(in, "originator address", record.number) || !ReadPidAndDcs(in, record))
        return false;
    in.Field("time stamp");
    // The seven time-stamp octets give 14 semi-octet digits.
    return in.SemiOctets(7, record.timeStamp);
}

void ReadConcatenation(const unsigned char* h, int headerOctets, SmsPduRecord& record)
{
    // h[0] is the header's own length octet, so the elements start at 1. Each element is an
    // identifier, a length and a value. An element that runs past the header's end stops the scan.
    int i = 1;
    while (i + 2 <= headerOctets) {
        const int iei = h[i];
        const int len = h[i + 1];
        if (i + 2 + len > headerOctets)
            break;
        const unsigned char* v = h + i + 2;
        // For example, the header 05 00 03 2A 02 01 is 6 octets long and gives reference 0x2A,
        // part 1 of 2. A later element of either kind overwrites an earlier one.
        if (iei == 0x00 && len == 3) {
            record.concatReference = v[0];
            record.concatParts = v[1];
            record.concatPart = v[2];
        } else if (iei == 0x08 && len == 4) {
            record.concatReference = v[0] << 8 | v[1];
            record.concatParts = v[2];
            record.concatPart = v[3];
        }
        i += 2 + len;
    }
}

// User-data length, user-data header when headerPresent, user data by DCS.
int ReadUserData(PduReader& in, bool headerPresent, SmsPduRecord& record)
{
    in.Field("user-data length");
    unsigned char udl;
    if (!in.Octet(udl))
        return -1;
    const SmsDataCoding coding = ReadDataCoding(record.dcs);
    const bool septets = coding.CountsSeptets();
    // Bounding the length here also keeps the octet count at or below kOctetsMax, which is the
    // size of the ud buffer below.
    if (udl > (septets ? kSeptetsMax : kOctetsMax))
        return in.Fail(SmsPduError::UserDataTooLong,
                   septets ? QStringLiteral("%1 septets, at most %2 fit").arg(udl).arg(kSeptetsMax)
                           : QStringLiteral("%1 octets, at most %2 fit").arg(udl).arg(kOctetsMax)),
               -1;
    // Septets are packed 7 bits each and rounded up to whole octets: 10 septets take (70 + 7) / 8
    // = 9 octets, and 160 take 140.
    const int octets = septets ? (udl * 7 + 7) / 8 : udl;
    in.Field("user data");
    // This check runs before Octets only to give the user both the announced length and the
    // present length.
    if (in.Remaining() < octets) {
        const QString announced = septets ? QStringLiteral("%1 septets in %2 octets").arg(udl).arg(octets)
                                          : QStringLiteral("%1 octets").arg(octets);
        return in.Fail(SmsPduError::Truncated,
                   QStringLiteral("the user-data length announces %1, %2 present").arg(announced).arg(in.Remaining())),
               -1;
    }
    unsigned char ud[kOctetsMax];
    if (!in.Octets(octets, ud))
        return -1;

    int headerOctets = 0;
    in.Field("user-data header");
    if (headerPresent && octets > 0) {
        // The header's length octet does not count itself, hence the + 1.
        headerOctets = ud[0] + 1;
        if (headerOctets > octets)
            return in.Fail(SmsPduError::BadHeader,
                       QStringLiteral("its length octet announces %1 octets, the user data holds %2")
                           .arg(ud[0])
                           .arg(octets - 1)),
                   -1;
        ReadConcatenation(ud, headerOctets, record);
    }

    if (septets) {
        // The text starts at the first septet boundary after the header, so the
        // fill bits follow from the header length (none after a 7-octet header).
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        // A 6-octet header is 48 bits, so (48 + 6) / 7 = 7 septets with one fill bit. A 7-octet
        // header is 56 bits, exactly 8 septets. The text then holds udl - headerSeptets septets.
        if (headerSeptets > udl)
            return in.Fail(SmsPduError::BadHeader,
                       QStringLiteral("%1 octets of header take %2 septets, the user data holds %3")
                           .arg(headerOctets)
                           .arg(headerSeptets)
                           .arg(udl)),
                   -1;
        record.text = Gsm7UnpackSeptets(
            QByteArrayView(reinterpret_cast<const char*>(ud), octets), headerSeptets, udl - headerSeptets);
        return int(record.text.size());
    }
    const unsigned char* body = ud + headerOctets;
    const int bodyOctets = octets - headerOctets;
    // Compressed data and 8-bit data are kept as raw bytes by the else branch.
    if (coding.alphabet == SmsAlphabet::Ucs2 && !coding.compressed) {
        // A UTF-16 unit becomes at most 3 UTF-8 bytes, so this size is enough; it is cut back to
        // what the conversion wrote. An odd last octet is not read.
        record.text.resize(qsizetype(bodyOctets / 2) * 3);
        record.text.truncate(Ucs2BytesToUtf8(body, bodyOctets / 2, record.text.data()));
    } else {
        record.text = QByteArray(reinterpret_cast<const char*>(body), bodyOctets);
    }
    return int(record.text.size());
}

// An SMS-STATUS-REPORT: message reference, recipient, the service centre's
// time stamp, discharge time and status, then the optional fields its
// parameter indicator announces. Returns the user-data length (0 without).
int ReadStatusReport(PduReader& in, unsigned char first, SmsPduRecord& record)
{
    record.type = SmsPduType::StatusReport;
    in.Field("message reference");
    if (!in.Octet(record.messageReference) || !ReadAddress(in, "recipient address", record.number))
        return -1;
    in.Field("time stamp");
    if (!in.SemiOctets(7, record.timeStamp))
        return -1;
    in.Field("discharge time");
    if (!in.SemiOctets(7, record.dischargeTime))
        return -1;
    in.Field("status");
    if (!in.Octet(record.status))
        return -1;
    // A report that ends after the status has no parameter indicator, and no user data.
    if (in.Remaining() == 0)
        return 0;
    in.Field("parameter indicator");
    unsigned char indicator;
    if (!in.Octet(indicator))
        return -1;
    // Further indicator octets (extension bit) carry no field this reader knows.
    for (unsigned char more = indicator; more & 0x80;) {
        // Each extension octet replaces more, so the loop runs until an octet has its top bit
        // clear. Only the first octet's bits are used.
        if (!in.Octet(more))
            return -1;
    }
    // Bit 0 announces a PID, bit 1 a DCS and bit 2 user data. The user data are read with the DCS
    // left by Reset when bit 1 is clear.
    if (indicator & 0x01) {
        in.Field("PID");
        if (!in.Octet(record.pid))
            return -1;
    }
    if (indicator & 0x02) {
        in.Field("DCS");
        if (!in.Octet(record.dcs))
            return -1;
    }
    // Bit 6 of the first octet says whether the user data start with a header.
    return indicator & 0x04 ? ReadUserData(in, (first & 0x40) != 0, record) : 0;
}

// Empties the record but keeps its buffers for the next message.
void Reset(SmsPduRecord& record)
{
    record.smscNumber.resize(0);
    record.number.resize(0);
    record.timeStamp.resize(0);
    record.text.resize(0);
    record.pid = 0;
    record.dcs = 0;
    record.concatReference = 0;
    record.concatParts = 0;
    record.concatPart = 0;
    // Deliver is the default that DecodeSmsDeliverPdu relies on, since it never sets the type.
    record.type = SmsPduType::Deliver;
    record.messageReference = 0;
    record.status = 0;
    record.dischargeTime.resize(0);
    record.failure.clear();
}

int Finish(const PduReader& in, int result, SmsPduRecord& record, SmsPduError* error)
{
    // Passes result through unchanged. On success the error becomes None and record.failure stays
    // empty from Reset.
    if (error)
        *error = result < 0 ? in.error() : SmsPduError::None;
    if (result < 0)
        record.failure = in.FailureText();
    return result;
}

} // namespace

QString SmsPduErrorText(SmsPduError error)
{
    switch (error) {
    case SmsPduError::None:
        return QStringLiteral("no error");
    case SmsPduError::BadHex:
        return QStringLiteral("the PDU holds a character that is not a hex digit");
    case SmsPduError::Truncated:
        return QStringLiteral("the PDU ends before the data it declares");
    case SmsPduError::AddressTooLong:
        return QStringLiteral("an address is longer than 20 digits");
    case SmsPduError::UserDataTooLong:
        return QStringLiteral("the user data is longer than one SMS");
    case SmsPduError::BadHeader:
        return QStringLiteral("the user-data header is longer than the user data");
    case SmsPduError::InvalidNumber:
        return QStringLiteral("a number may hold only the digits 0-9, * and # (at most 20)");
    case SmsPduError::TextNotGsm7:
        return QStringLiteral("a 7-bit text may hold only characters below 0x80");
    case SmsPduError::TextTooLong:
        return QStringLiteral("the text is longer than one SMS");
    }
    // Only reached for a value outside the enumerators, and gives an empty string.
    return {};
}

QString SmsReportStatusText(unsigned char status)
{
    // Bits 5 and 6 say how it ended, the low five bits why; values 0x10-0x1F
    // of every range are the service centre's own and keep their range's
    // meaning.
    static constexpr const char* kCompleted[] = {
        "received by the recipient",
        "forwarded to the recipient, delivery not confirmed",
        "replaced by the service centre",
    };
    static constexpr const char* kTemporary[] = {
        "congestion",
        "the recipient is busy",
        "no response from the recipient",
        "service rejected",
        "quality of service not available",
        "error in the recipient's equipment",
    };
    static constexpr const char* kPermanent[] = {
        "remote procedure error",
        "incompatible destination",
        "connection rejected by the recipient",
        "not obtainable",
        "quality of service not available",
        "no interworking available",
        "the validity period expired",
        "deleted by the sender",
        "deleted by the service centre",
        "the message does not exist in the service centre",
    };
    struct Range {
        const char* outcome;
        const char* const* reasons;
        unsigned char count;
    };
    // The index is status >> 5, that is bits 5 and 6. The fourth range ends in failure and reuses
    // the temporary reasons.
    static constexpr Range kRanges[] = {
        {"delivered", kCompleted, std::size(kCompleted)},
        {"still being tried", kTemporary, std::size(kTemporary)},
        {"not delivered", kPermanent, std::size(kPermanent)},
        {"not delivered, the service centre stopped trying", kTemporary, std::size(kTemporary)},
    };
    constexpr unsigned char kServiceRejected = 0x63;
    // The top-bit test comes first. Because || short-circuits, kRanges is only indexed with status
    // >> 5 in 0-3. For example, 0x05 has detail 5, past the three completed reasons, so it reads
    // as 0x63 plus the reserved mark. Since 0x63 is itself valid, the recursion ends there.
    const unsigned char detail = status & 0x1F;
    // A reserved value (the top bit set, or a reason no range defines) is
    // read as a rejected service the centre has given up on, whatever range
    // it lies in: "delivered" or "still being tried" would be a promise the
    // report never made. The caller keeps and shows the octet as received.
    if ((status & 0x80) || (detail < 0x10 && detail >= kRanges[status >> 5].count))
        return SmsReportStatusText(kServiceRejected) + QStringLiteral(" (reserved status)");

    // For example, 0x21 gives "still being tried: the recipient is busy", and 0x47 gives "not
    // delivered: deleted by the sender".
    const Range& range = kRanges[status >> 5];
    const char* reason = detail >= 0x10 ? "the service centre's own status" : range.reasons[detail];
    return QString::fromLatin1(range.outcome) + QStringLiteral(": ") + QString::fromLatin1(reason);
}

int EncodeSmsSubmitPdu(const SmsPduRecord& record, QByteArray& out, SmsPduError* error)
{
    // A refusal empties out, sets the error and returns 0. A success returns the hex length, which
    // is never 0.
    auto refuse = [&](SmsPduError e) {
        out.clear();
        if (error)
            *error = e;
        return 0;
    };
    QByteArray smsc;
    QByteArray number;
    if (!AddressDigits(record.smscNumber, smsc) || !AddressDigits(record.number, number))
        return refuse(SmsPduError::InvalidNumber);

    QByteArray userData;
    int udl;
    const SmsDataCoding coding = ReadDataCoding(record.dcs);
    // Each character counts as one septet, and only characters below 0x80 are let through to
    // Gsm7Pack.
    if (coding.CountsSeptets()) {
        if (record.text.size() > kSeptetsMax)
            return refuse(SmsPduError::TextTooLong);
        for (const char c : record.text) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return refuse(SmsPduError::TextNotGsm7);
        }
        userData = Gsm7Pack(record.text);
        udl = int(record.text.size());
    } else {
        // For UCS-2 the limit is checked after conversion, because it applies to the octets
        // produced rather than to the input characters.
        userData = coding.alphabet == SmsAlphabet::Ucs2 && !coding.compressed ? AnsiToUcs2(record.text) : record.text;
        if (userData.size() > kOctetsMax)
            return refuse(SmsPduError::TextTooLong);
        udl = int(userData.size());
    }

    QByteArray pdu;
    // Two hex characters per octet.
    pdu.reserve(2 * (12 + 2 + 12 + 4 + kOctetsMax));
    // The SMSC length counts octets, including the type of address: 11 digits give (11 + 1) / 2 +
    // 1 = 7. An empty SMSC number still writes length 1 and the type octet.
    AppendOctet(pdu, static_cast<unsigned char>((smsc.size() + 1) / 2 + 1));
    pdu.append("91");
    pdu.append(DigitsToSemiOctets(smsc));
    // This is first octet 0x11, an SMS-SUBMIT whose bits 3-4 select the one-octet validity period,
    // followed by message reference 00.
    pdu.append("1100");
    AppendOctet(pdu, static_cast<unsigned char>(number.size()));
    pdu.append("91");
    pdu.append(DigitsToSemiOctets(number));
    AppendOctet(pdu, record.pid);
    AppendOctet(pdu, record.dcs);
    // The one-octet validity period announced by the first octet.
    pdu.append("00");
    // For 7-bit text the length counts septets; otherwise it counts octets, matching what
    // ReadUserData expects.
    AppendOctet(pdu, static_cast<unsigned char>(udl));
    pdu.append(BytesToHex(userData));
    out = std::move(pdu);
    if (error)
        *error = SmsPduError::None;
    return int(out.size());
}

int DecodeSmsPdu(QByteArrayView pdu, SmsPduRecord& record, SmsPduError* error)
{
    Reset(record);
    PduReader in(pdu);
    unsigned char first;
    if (!ReadSmsc(in, record))
        return Finish(in, -1, record, error);
    in.Field("first octet");
    if (!in.Octet(first))
        return Finish(in, -1, record, error);
    // The low two bits of the first octet give the type: 2 is a status report, 1 or 3 a submit,
    // and 0 a deliver.
    if ((first & 0x03) == 0x02)
        return Finish(in, ReadStatusReport(in, first, record), record, error);
    if (first & 0x01) {
        // SMS-SUBMIT: message reference, destination, PID, DCS, validity period
        // in the format the first octet gives.
        static constexpr int kValidityOctets[4] = {0, 7, 1, 7};
        record.type = SmsPduType::Submit;
        in.Field("message reference");
        if (!in.Octet(record.messageReference) || !ReadAddress(in, "destination address", record.number)
            || !ReadPidAndDcs(in, record))
            return Finish(in, -1, record, error);
        in.Field("validity period");
        // The index is bits 3-4 of the first octet; 0x11 selects index 2, a single octet. The
        // validity period is skipped, not stored.
        if (!in.Skip(kValidityOctets[(first >> 3) & 0x3]))
            return Finish(in, -1, record, error);
    } else if (!ReadDeliverFields(in, record)) {
        return Finish(in, -1, record, error);
    }
    return Finish(in, ReadUserData(in, (first & 0x40) != 0, record), record, error);
}

int DecodeSmsDeliverPdu(QByteArrayView pdu, SmsPduRecord& record, SmsPduError* error)
{
    Reset(record);
    PduReader in(pdu);
    if (!ReadSmsc(in, record))
        return Finish(in, -1, record, error);
    in.Field("first octet");
    // The first octet is skipped without being examined, so the PDU is always read as a deliver.
    if (!in.Skip(1) || !ReadDeliverFields(in, record))
        return Finish(in, -1, record, error);
    // The header indicator is not consulted, so any user-data header stays part of the returned
    // text.
    return Finish(in, ReadUserData(in, false, record), record, error);
}

} // namespace ulv
