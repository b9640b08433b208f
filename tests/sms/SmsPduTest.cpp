/*
 * Checks the hex SMS PDU codec. EncodeSmsSubmitPdu turns an SmsPduRecord into a SUBMIT and returns
 * its length in hex characters, or 0 with an empty output and an SmsPduError. DecodeSmsPdu reads
 * DELIVER, SUBMIT and status-report PDUs into a record and returns the byte length of the UTF-8
 * text it stores, or -1 with an error code and a failure sentence. Record and Repeat build inputs,
 * LoadVectors supplies PDUs from the shared test data, and several tests encode and then decode to
 * prove the two directions agree, alongside ReadDataCoding, SmsReportStatusText and
 * DecodeSmsDeliverPdu.
 */
#include "core/sms/SmsPdu.h"

#include "core/sms/SmsDataCoding.h"

#include "common/TestEnv.h"
#include "core/text/TextCodecs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

// Fills only the SMSC, number, data coding and text; every other field keeps SmsPduRecord's
// defaults.
SmsPduRecord Record(const char* smsc, const char* number, unsigned char dcs, const QByteArray& text)
{
    SmsPduRecord r;
    r.smscNumber = smsc;
    r.number = number;
    r.dcs = dcs;
    r.text = text;
    return r;
}

// Concatenates times copies of piece; with times 0 or less the result is empty. For example,
// Repeat(kNi, 70) is 210 bytes holding 70 characters.
QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each copy is one character but three bytes, so the UCS-2 limits below count copies, not bytes.
const QByteArray kNi = "\xe4\xbd\xa0"; // 你, three bytes of UTF-8

// One line of the vector file: the PDU in hex and, in the second column, where it came from, which
// only shows up in trace output.
struct VectorRow {
    QByteArray pdu;
    QByteArray source;
};

// Returns no rows when the file cannot be opened. Blank lines and lines starting with '#' are
// skipped, and a line without a tab gets an empty source, since QList::value returns a default for
// a missing column.
std::vector<VectorRow> LoadVectors()
{
    std::vector<VectorRow> rows;
    QFile f(ulv::test::TestDataPath("sms/pdu-vectors.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> cols = line.split('\t');
        rows.push_back({cols.value(0), cols.value(1)});
    }
    return rows;
}

} // namespace

TEST(EncodeSmsSubmitPdu, BuildsTheSubmitLayout)
{
    struct Case {
        SmsPduRecord record;
        const char* pdu;
    } cases[] = {
        {Record("31624000000", "31641600986", 0, "abc"), "07911326040000F011000B911346610089F60000000361F118"},
        {Record("31624000000", "31641600986", 0, "hellohello"),
            "07911326040000F011000B911346610089F6000000" "0AE8329BFD4697D9EC37"},
        {Record("2781191", "27821234567", 4, "Hello world!"),
            "0591721891F111000B917228214365F70004000C48656C6C6F20776F726C6421"},
        {Record("8613800100500", "10086", 8, "Hi"), "0891683108100005F0" "1100" "05910180F6" "000800" "04" "00480069"},
        {Record("8613800100500", "10086", 8, "\xe4\xbd\xa0\xe5\xa5\xbd"),
            "0891683108100005F0" "1100" "05910180F6" "000800" "04" "4F60597D"},
        {Record("", "123", 0, ""), "01911100039121F300000000"},  // no SMSC digits: 01 91
        {Record("1", "*#", 0, "a"), "0291F111000291BA0000000161"},
    };
    for (const auto& c : cases) {
        // out and error start with values the call must replace, so the checks prove that it
        // overwrites rather than appends and that it sets None on success.
        QByteArray out = "old";
        SmsPduError error = SmsPduError::Truncated;
        const int n = EncodeSmsSubmitPdu(c.record, out, &error);
        EXPECT_EQ(out, QByteArray(c.pdu)) << c.pdu;
        // The return is the number of hex characters written; the first case is 25 octets, so 50.
        EXPECT_EQ(n, int(qstrlen(c.pdu))) << c.pdu;
        EXPECT_EQ(error, SmsPduError::None) << c.pdu;
    }
}

// Each limit is one past what fits: 161 septets against 160; 71 copies of kNi, 71 UCS-2 characters
// or 142 octets, against 140 octets; 141 bytes of 8-bit data against 140. The text "café" is
// refused for DCS 0, a '+' or a blank in a number makes it invalid, and 21 digits exceed the 20 an
// address may hold.
TEST(EncodeSmsSubmitPdu, RefusesWhatOneSmsCannotHold)
{
    struct Case {
        SmsPduRecord record;
        SmsPduError error;
    } cases[] = {
        {Record("1", "2", 0, Repeat("a", 161)), SmsPduError::TextTooLong},
        {Record("1", "2", 8, Repeat(kNi, 71)), SmsPduError::TextTooLong},
        {Record("1", "2", 4, Repeat("x", 141)), SmsPduError::TextTooLong},
        {Record("1", "2", 0, "caf\xc3\xa9"), SmsPduError::TextNotGsm7},
        {Record("1", "+4670", 0, "a"), SmsPduError::InvalidNumber},
        {Record("12 3", "2", 0, "a"), SmsPduError::InvalidNumber},
        {Record("1", Repeat("1", 21).constData(), 0, "a"), SmsPduError::InvalidNumber},
    };
    for (const auto& c : cases) {
        QByteArray out = "old";
        // error starts at None, so each case proves that the call sets it.
        SmsPduError error = SmsPduError::None;
        EXPECT_EQ(EncodeSmsSubmitPdu(c.record, out, &error), 0);
        // A refusal empties out rather than leaving "old" in it.
        EXPECT_TRUE(out.isEmpty());
        EXPECT_EQ(error, c.error) << SmsPduErrorText(error).toStdString();
    }
}

// Fills each limit exactly: 160 septets from ten copies of 16 characters, 70 UCS-2 characters, and
// 140 bytes of 8-bit data with a 20-digit number. A five-digit number, whose odd digit count
// leaves a half-filled last octet, is also included. Each record must decode back to the same
// fields.
TEST(EncodeSmsSubmitPdu, FullMessagesRoundTrip)
{
    const SmsPduRecord records[] = {
        Record("8613800100500", "8613912345678", 0, Repeat("0123456789abcdef", 10)),      // 160 septets
        Record("8613800100500", "8613912345678", 8, Repeat(kNi, 70)),                     // 70 CJK characters
        Record("46708251358", Repeat("9", 20).constData(), 4, Repeat(QByteArray(1, '\xff'), 140)),
        Record("1", "12345", 0, "odd number"),
    };
    for (const auto& r : records) {
        QByteArray pdu;
        ASSERT_GT(EncodeSmsSubmitPdu(r, pdu), 0);
        SmsPduRecord back;
        const int n = DecodeSmsPdu(pdu, back);
        // The decoder returns the byte length of the UTF-8 text, so the 70 CJK characters give
        // 210.
        EXPECT_EQ(n, int(r.text.size()));
        EXPECT_EQ(back.smscNumber, r.smscNumber);
        EXPECT_EQ(back.number, r.number);
        EXPECT_EQ(back.dcs, r.dcs);
        EXPECT_EQ(back.text, r.text);
        // A SUBMIT carries no service-centre time stamp, so the decoded record has none.
        EXPECT_TRUE(back.timeStamp.isEmpty());
    }
}

// Rows come from the vector file in file order and are matched against this table by index. The
// last row expects -1 and Truncated, yet still the fields read whole before the cut.
TEST(DecodeSmsPdu, ReadsPdusFromOtherImplementations)
{
    ULV_SKIP_WITHOUT_TESTDATA();
    // result is the expected return value; reference, parts and part are the concatenation
    // header's values, or 0 when the PDU has no such header.
    struct Expected {
        int result;
        const char* smsc;
        const char* number;
        int dcs;
        const char* timeStamp;
        QByteArray text;
        int reference, parts, part;
        SmsPduError error;
    };
    // In file order. The originator of the third row is alphanumeric ("InternetSMS",
    // type D0): this codec reads its semi-octets as digits. The originator field of
    // the node-pdu rows (0B91 9746121611F1) holds the digits 79642161111, which is
    // what is read, whatever the file's note says. Time stamps are the 14 digits as
    // the semi-octets give them (zone 84: minus 4 quarters).
    const Expected expected[] = {
        {12, "31624000000", "31641600986", 0, "02082619374184", "How are you?", 0, 0, 0, SmsPduError::None},
        {10, "", "46708251358", 0, "", "hellohello", 0, 0, 0, SmsPduError::None},
        {8, "79037011111", "9473DBC277799E3D6E41", 8, "11032919200416", "\xd1\x82\xd0\xb5\xd1\x81\xd1\x82", 0, 0, 0,
            SmsPduError::None},
        {6, "79037011111", "79642161111", 0, "01101619263232", "Hakuna", 0x2E, 2, 1, SmsPduError::None},
        {7, "79037011111", "79642161111", 0, "01101619263332", " matata", 0x2E, 2, 2, SmsPduError::None},
        {6, "79037011111", "79642161111", 0, "18110720212232", "Hello,", 0x1234, 2, 1, SmsPduError::None},
        {12, "2781191", "27821234567", 4, "", "Hello world!", 0, 0, 0, SmsPduError::None},
        {-1, "12345678901", "18005551212", 0, "11010112345600", "", 0, 0, 0, SmsPduError::Truncated},
    };
    const auto rows = LoadVectors();
    // A vector file that gained or lost rows fails here, rather than comparing rows against the
    // wrong expectations.
    ASSERT_EQ(rows.size(), std::size(expected)) << "the vector file and this table must list the same PDUs";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(rows[i].source.toStdString() + " " + rows[i].pdu.toStdString());
        SmsPduRecord r;
        // error starts as BadHex, so a successful decode must set it to None.
        SmsPduError error = SmsPduError::BadHex;
        EXPECT_EQ(DecodeSmsPdu(rows[i].pdu, r, &error), e.result);
        EXPECT_EQ(error, e.error);
        EXPECT_EQ(r.smscNumber, QByteArray(e.smsc));
        EXPECT_EQ(r.number, QByteArray(e.number));
        // Every vector row carries protocol identifier 0.
        EXPECT_EQ(r.pid, 0);
        EXPECT_EQ(r.dcs, e.dcs);
        EXPECT_EQ(r.timeStamp, QByteArray(e.timeStamp));
        EXPECT_EQ(r.text, e.text);
        EXPECT_EQ(r.concatReference, e.reference);
        EXPECT_EQ(r.concatParts, e.parts);
        EXPECT_EQ(r.concatPart, e.part);
    }
}

// Accepts lower-case hex, ignores anything after the declared user data, and reads all three
// validity-period forms of a SUBMIT. A septet of 0 stays a zero byte rather than ending the text,
// and empty user data decodes to 0.
TEST(DecodeSmsPdu, EdgeCases)
{
    struct Case {
        const char* what;
        QByteArray pdu;
        int result;
        QByteArray text;
    } cases[] = {
        {"DCS 8 DELIVER with the UCS-2 codes of H and i",
            "00040B911346610089F60008208062917314480400480069", 2, "Hi"},
        {"DCS 0x10 (a flash message) reads as 7-bit text",
            "00040B911346610089F6001020806291731448" "0AE8329BFD4697D9EC37", 10, "hellohello"},
        {"UCS-2 with a concatenation header", "00440B911346610089F60008208062917314480A05000301020100480069", 2, "Hi"},
        {"7-bit header of 3 octets: four fill bits",
            "00440B911346610089F600002080629173144805" "0201001004", 1, "A"},
        {"SUBMIT without validity period (first octet 01)",
            "0001000B911346610089F6000003" "61F118", 3, "abc"},
        {"SUBMIT with a 7-octet absolute validity period (first octet 19)",
            "0019000B911346610089F6000020806291731448" "0361F118", 3, "abc"},
        {"SUBMIT with an enhanced validity period (first octet 09)",
            "0009000B911346610089F6000001000000000000" "0361F118", 3, "abc"},
        {"lower-case hex", "00040b911346610089f60000208062917314480361f118", 3, "abc"},
        {"text after the user data is ignored", "00040B911346610089F60000208062917314480361F118FFFF0", 3, "abc"},
        {"an SMSC of 20 digits", "0B9121436587092143658709040191F1000020806291731448" "0161", 1, "a"},
        {"empty user data", "00040191F100002080629173144800", 0, ""},
        {"a 7-bit septet 0 stays a zero character", "00040191F1000020806291731448020000", 2, QByteArray(2, '\0')},
    };
    for (const auto& c : cases) {
        SmsPduRecord r;
        // error starts as BadHex, so each case proves that a success reports None.
        SmsPduError error = SmsPduError::BadHex;
        EXPECT_EQ(DecodeSmsPdu(c.pdu, r, &error), c.result) << c.what;
        EXPECT_EQ(error, SmsPduError::None) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
    }
}

// The over-limit cases announce 0xA1 = 161 septets and 0x8D = 141 octets, and each is followed by
// 282 hex zeros (141 octets), so it is the announced length that is refused, not missing data. The
// SMSC case announces 0x0C = 12 octets, one more than the 11 allowed.
TEST(DecodeSmsPdu, MalformedPdusAreErrors)
{
    struct Case {
        const char* what;
        QByteArray pdu;
        SmsPduError error;
    } cases[] = {
        {"empty", "", SmsPduError::Truncated},
        {"only an SMSC", "07911326040000F0", SmsPduError::Truncated},
        {"SMSC cut short", "0791132604", SmsPduError::Truncated},
        {"half an octet", "0", SmsPduError::Truncated},
        {"SMSC above 11 octets", "0C91214365870921436587092143", SmsPduError::AddressTooLong},
        {"address of 21 digits", "0004159121436587092143658709F1000020806291731448" "0161", SmsPduError::AddressTooLong},
        {"not hex", "00040B911346610089F60000208062917314480361G118", SmsPduError::BadHex},
        {"blank inside", "00 040B911346610089F6", SmsPduError::BadHex},
        {"7-bit user data over 160 septets", "00040191F1000020806291731448A1" + QByteArray(282, '0'),
            SmsPduError::UserDataTooLong},
        {"UCS-2 user data over 140 octets", "00040191F1000820806291731448" "8D" + QByteArray(282, '0'),
            SmsPduError::UserDataTooLong},
        {"header longer than the user data", "00440191F10004208062917314480305000300", SmsPduError::BadHeader},
        {"7-bit header longer than the septets", "00440191F100002080629173144802050000000000",
            SmsPduError::BadHeader},
        {"declared user data beyond the end", "00040191F10004208062917314480548656C6C", SmsPduError::Truncated},
        {"time stamp cut short", "00040191F10000208062", SmsPduError::Truncated},
        {"absolute validity period cut short", "0019000B911346610089F60000208062", SmsPduError::Truncated},
    };
    for (const auto& c : cases) {
        SmsPduRecord r;
        // error starts at None, so every case proves that the call reports a code.
        SmsPduError error = SmsPduError::None;
        EXPECT_EQ(DecodeSmsPdu(c.pdu, r, &error), -1) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << SmsPduErrorText(error).toStdString();
        // 210 is 70 characters of three UTF-8 bytes each.
        EXPECT_LE(r.text.size(), 210) << c.what;
    }
}

// The failure sentence gives the general fault and then the field with its counts. For example, 11
// septets need ceil(11×7/8) = 10 octets, of which 9 are there. Character positions count from 1:
// the 'G' follows 42 hex characters, so it is character 43. Fields read whole before the fault
// keep their value, a field the fault lands in stays empty, and the text is empty on every
// failure.
TEST(DecodeSmsPdu, AFailureSaysWhatWhereAndKeepsOnlyTheFieldsReadWhole)
{
    struct Case {
        QByteArray pdu;
        const char* failure;
        const char* number;
        const char* timeStamp;
    } cases[] = {
        {"07912143658709F1040B918100551512F20000111010214365000BE8329BFD4697D9EC37",
            "the PDU ends before the data it declares (user data: the user-data length announces 11 septets in 10 "
            "octets, 9 present)",
            "18005551212", "11010112345600"},
        {"00040191F10004208062917314480548656C6C",
            "the PDU ends before the data it declares (user data: the user-data length announces 5 octets, 4 present)",
            "1", "02082619374184"},
        {"00440191F10004208062917314480305000300",
            "the user-data header is longer than the user data (user-data header: its length octet announces 5 "
            "octets, the user data holds 2)",
            "1", "02082619374184"},
        {"0004FF9113466100", "an address is longer than 20 digits (originator address: its length octet announces 255 "
                             "digits)", "", ""},
        {"FF9113466100", "an address is longer than 20 digits (SMSC address: its length octet announces 255 octets, at "
                         "most 11 fit)", "", ""},
        {"00040B911346610089F60000208062917314480361G118",
            "the PDU holds a character that is not a hex digit (user data: 'G' at character 43)", "31641600986",
            "02082619374184"},
        // A fault inside a field leaves none of its digits behind.
        {"00040B9113466100X9F60000208062917314480361F118",
            "the PDU holds a character that is not a hex digit (originator address: 'X' at character 17)", "", ""},
        {"00040B911346610089F600002080" "\x01" "291731448", "the PDU holds a character that is not a hex digit (time stamp: "
                                                       "the byte 0x01 at character 29)", "31641600986", ""},
        {"00040191F10000208062",
            "the PDU ends before the data it declares (time stamp: 7 octets announced, 3 present)", "1", ""},
        {"", "the PDU ends before the data it declares (SMSC address: the PDU ends after 0 hex characters)", "", ""},
        {"00040191F1000020806291731448A1" + QByteArray(282, '0'),
            "the user data is longer than one SMS (user-data length: 161 septets, at most 160 fit)", "1",
            "02082619374184"},
    };
    for (const auto& c : cases) {
        SmsPduRecord r;
        EXPECT_EQ(DecodeSmsPdu(c.pdu, r), -1) << c.pdu.constData();
        EXPECT_EQ(r.failure.toStdString(), c.failure) << c.pdu.constData();
        EXPECT_EQ(r.number, QByteArray(c.number)) << c.pdu.constData();
        EXPECT_EQ(r.timeStamp, QByteArray(c.timeStamp)) << c.pdu.constData();
        EXPECT_TRUE(r.text.isEmpty()) << c.pdu.constData();
    }
    // A good decode after a failed one says nothing of it.
    SmsPduRecord r;
    ASSERT_EQ(DecodeSmsPdu(cases[0].pdu, r), -1);
    ASSERT_EQ(DecodeSmsPdu("0001000B911346610089F6000003" "61F118", r), 3);
    EXPECT_TRUE(r.failure.isEmpty());
}

// The record is reset before decoding, so no old field survives a success, even one this SUBMIT
// leaves unset, such as the SMSC and the time stamp.
TEST(DecodeSmsPdu, StartsFromAnEmptyRecord)
{
    SmsPduRecord r = Record("999", "888", 8, "old text");
    r.timeStamp = "old";
    r.concatParts = 3;
    ASSERT_EQ(DecodeSmsPdu("0001000B911346610089F6000003" "61F118", r), 3);
    EXPECT_EQ(r.smscNumber, QByteArray());
    EXPECT_EQ(r.timeStamp, QByteArray());
    EXPECT_EQ(r.dcs, 0);
    EXPECT_EQ(r.concatParts, 0);
}

TEST(DecodeSmsDeliverPdu, ReadsTheDeliverLayoutOnly)
{
    ULV_SKIP_WITHOUT_TESTDATA();
    const auto rows = LoadVectors();
    // Rows 0 and 3 are used, so at least four rows must be present.
    ASSERT_GE(rows.size(), 4u);
    SmsPduRecord a;
    SmsPduRecord b;
    // A plain DELIVER reads as with DecodeSmsPdu.
    EXPECT_EQ(DecodeSmsDeliverPdu(rows[0].pdu, a), 12);
    EXPECT_EQ(DecodeSmsPdu(rows[0].pdu, b), 12);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.timeStamp, b.timeStamp);

    // The user-data header is not recognised: all 13 septets read as text, header
    // included.
    EXPECT_EQ(DecodeSmsDeliverPdu(rows[3].pdu, a), 13);
    EXPECT_EQ(a.concatParts, 0);
    EXPECT_EQ(a.text.size(), 13);
    // The header's first octets appear verbatim at the start of the text, showing that the header
    // was not stripped.
    EXPECT_EQ(a.text.left(2), QByteArray("\x05\x00", 2));

    // A short PDU is an error, not a read past its end.
    SmsPduError error = SmsPduError::None;
    // The first 40 hex characters, 20 octets, end inside the PDU, so the call must report
    // Truncated.
    EXPECT_EQ(DecodeSmsDeliverPdu(rows[0].pdu.left(40), a, &error), -1);
    EXPECT_EQ(error, SmsPduError::Truncated);
}

TEST(DecodeSmsPdu, EveryDataCodingGroupReadsItsAlphabetAndClass)
{
    // The same DELIVER with each coding; the user data are "hellohello" packed as
    // septets, "Hi!" as bytes or "Hi" as UCS-2.
    const QByteArray head = "00040B911346610089F600";
    const QByteArray stamp = "20806291731448";
    const QByteArray seven = "0AE8329BFD4697D9EC37";
    const QByteArray eight = "03486921";
    const QByteArray ucs2 = "0400480069";
    using G = SmsCodingGroup;
    using A = SmsAlphabet;
    struct Case {
        int dcs;
        const QByteArray& userData;
        int result;
        QByteArray text;
        A alphabet;
        int messageClass;
        G group;
    } cases[] = {
        {0x00, seven, 10, "hellohello", A::Gsm7, -1, G::General},
        {0x04, eight, 3, "Hi!", A::Data8, -1, G::General},
        {0x08, ucs2, 2, "Hi", A::Ucs2, -1, G::General},
        {0x01, seven, 10, "hellohello", A::Gsm7, -1, G::General}, // class bits without bit 4 mean nothing
        {0x10, seven, 10, "hellohello", A::Gsm7, 0, G::General},
        {0x11, seven, 10, "hellohello", A::Gsm7, 1, G::General},
        {0x13, seven, 10, "hellohello", A::Gsm7, 3, G::General},
        {0x15, eight, 3, "Hi!", A::Data8, 1, G::General},
        {0x16, eight, 3, "Hi!", A::Data8, 2, G::General},
        {0x18, ucs2, 2, "Hi", A::Ucs2, 0, G::General},
        {0x19, ucs2, 2, "Hi", A::Ucs2, 1, G::General},
        {0x40, seven, 10, "hellohello", A::Gsm7, -1, G::AutoDelete},
        {0x52, seven, 10, "hellohello", A::Gsm7, 2, G::AutoDelete},
        {0x44, eight, 3, "Hi!", A::Data8, -1, G::AutoDelete},
        {0x59, ucs2, 2, "Hi", A::Ucs2, 1, G::AutoDelete},
        {0xC0, seven, 10, "hellohello", A::Gsm7, -1, G::WaitingDiscard},
        {0xC8, seven, 10, "hellohello", A::Gsm7, -1, G::WaitingDiscard},
        {0xD9, seven, 10, "hellohello", A::Gsm7, -1, G::WaitingStore},
        {0xE8, ucs2, 2, "Hi", A::Ucs2, -1, G::WaitingStore},
        {0xF0, seven, 10, "hellohello", A::Gsm7, 0, G::ClassGroup},
        {0xF1, seven, 10, "hellohello", A::Gsm7, 1, G::ClassGroup},
        {0xF3, seven, 10, "hellohello", A::Gsm7, 3, G::ClassGroup},
        {0xF4, eight, 3, "Hi!", A::Data8, 0, G::ClassGroup},
        {0xF6, eight, 3, "Hi!", A::Data8, 2, G::ClassGroup},
        // Reserved codings: the bytes as they came.
        {0x0C, eight, 3, "Hi!", A::Data8, -1, G::Reserved},
        {0x1C, eight, 3, "Hi!", A::Data8, -1, G::Reserved},
        {0x80, eight, 3, "Hi!", A::Data8, -1, G::Reserved},
        {0xB5, eight, 3, "Hi!", A::Data8, -1, G::Reserved},
    };
    for (const auto& c : cases) {
        // The DCS sits between the protocol identifier and the time stamp as two upper-case hex
        // digits; rightJustified turns 0x04 into "04" rather than "4".
        const QByteArray pdu = head + QByteArray::number(c.dcs, 16).rightJustified(2, '0').toUpper() + stamp + c.userData;
        SCOPED_TRACE(pdu.toStdString());
        SmsPduRecord r;
        SmsPduError error = SmsPduError::BadHex;
        EXPECT_EQ(DecodeSmsPdu(pdu, r, &error), c.result);
        EXPECT_EQ(error, SmsPduError::None) << r.failure.toStdString();
        EXPECT_EQ(r.dcs, c.dcs);
        EXPECT_EQ(r.text, c.text);
        // ReadDataCoding works from the DCS octet alone; a messageClass of -1 means the coding
        // names no class.
        const SmsDataCoding coding = ReadDataCoding(r.dcs);
        EXPECT_EQ(coding.alphabet, c.alphabet);
        EXPECT_EQ(coding.messageClass, c.messageClass);
        EXPECT_EQ(coding.group, c.group);
        // None of these codings is compressed; the compressed ones are covered in the next test.
        EXPECT_FALSE(coding.compressed);
    }
}

TEST(DecodeSmsPdu, CompressedUserDataCountOctetsAndStayBytes)
{
    // A compressed 7-bit text: its length counts octets, and the octets are
    // kept as they are rather than unpacked into garbage septets.
    for (const int dcs : {0x20, 0x32, 0x28, 0x64}) {
        // Every DCS here is 0x20 or above, so it prints as two hex digits without padding; the
        // length octet 05 counts five octets, not septets.
        const QByteArray pdu = "00040B911346610089F600" + QByteArray::number(dcs, 16).toUpper() + "20806291731448"
            + "05" + "E8329BFD46";
        SmsPduRecord r;
        EXPECT_EQ(DecodeSmsPdu(pdu, r), 5) << dcs;
        EXPECT_EQ(r.text, QByteArray::fromHex("E8329BFD46")) << dcs;
        EXPECT_TRUE(ReadDataCoding(r.dcs).compressed) << dcs;
    }
    // Compression does not hide the class: 0x32 still names class 2.
    EXPECT_EQ(ReadDataCoding(0x32).messageClass, 2);
}

TEST(DecodeSmsPdu, ReadsAStatusReport)
{
    // Message reference 12 to +31641600986, taken by the service centre at
    // 26/12/13 10:21:00 (+8 quarters), delivered at 10:22:01.
    const QByteArray report =
        "07911326040000F0" "06" "0C" "0B911346610089F6" "62213101120080" "62213101221080";
    // result is the text's byte length and status the status octet that opens each tail.
    struct Case {
        const char* what;
        QByteArray tail;
        int result;
        int status;
        QByteArray text;
    } cases[] = {
        {"delivered", "00", 0, 0x00, ""},
        {"validity period expired", "46", 0, 0x46, ""},
        {"with a parameter indicator and no optional field", "2000", 0, 0x20, ""},
        {"with 7-bit user data", "00" "06" "00" "03" "61F118", 3, 0x00, "abc"},
        {"with PID, UCS-2 user data and an extension indicator octet", "00" "87" "00" "00" "08" "0400480069", 2, 0x00,
            "Hi"},
    };
    for (const auto& c : cases) {
        SmsPduRecord r;
        SmsPduError error = SmsPduError::BadHex;
        EXPECT_EQ(DecodeSmsPdu(report + c.tail, r, &error), c.result) << c.what << ": " << r.failure.toStdString();
        EXPECT_EQ(error, SmsPduError::None) << c.what;
        EXPECT_EQ(r.type, SmsPduType::StatusReport) << c.what;
        EXPECT_EQ(r.smscNumber, QByteArray("31624000000")) << c.what;
        EXPECT_EQ(r.messageReference, 12) << c.what;
        EXPECT_EQ(r.number, QByteArray("31641600986")) << c.what;
        // Time stamps are kept as the 14 digits their semi-octets give, zone included, here 08.
        EXPECT_EQ(r.timeStamp, QByteArray("26121310210008")) << c.what;
        EXPECT_EQ(r.dischargeTime, QByteArray("26121310220108")) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
    }

    // What every status says became of the message, all 256 of them: the
    // range tells how it ended, the value why; the centre's own values keep
    // their range; a reserved value reads as a rejected service the centre
    // no longer tries, never as a delivery, and the octet stays as received.
    const std::string rejected = "not delivered, the service centre stopped trying: service rejected (reserved status)";
    const struct {
        int from, to;
        std::string outcome;
    } outcomes[] = {
        {0x00, 0x00, "delivered: received by the recipient"},
        {0x01, 0x01, "delivered: forwarded to the recipient, delivery not confirmed"},
        {0x02, 0x02, "delivered: replaced by the service centre"},
        {0x03, 0x0F, rejected},
        {0x10, 0x1F, "delivered: the service centre's own status"},
        {0x20, 0x20, "still being tried: congestion"},
        {0x21, 0x21, "still being tried: the recipient is busy"},
        {0x22, 0x22, "still being tried: no response from the recipient"},
        {0x23, 0x23, "still being tried: service rejected"},
        {0x24, 0x24, "still being tried: quality of service not available"},
        {0x25, 0x25, "still being tried: error in the recipient's equipment"},
        {0x26, 0x2F, rejected},
        {0x30, 0x3F, "still being tried: the service centre's own status"},
        {0x40, 0x40, "not delivered: remote procedure error"},
        {0x41, 0x41, "not delivered: incompatible destination"},
        {0x42, 0x42, "not delivered: connection rejected by the recipient"},
        {0x43, 0x43, "not delivered: not obtainable"},
        {0x44, 0x44, "not delivered: quality of service not available"},
        {0x45, 0x45, "not delivered: no interworking available"},
        {0x46, 0x46, "not delivered: the validity period expired"},
        {0x47, 0x47, "not delivered: deleted by the sender"},
        {0x48, 0x48, "not delivered: deleted by the service centre"},
        {0x49, 0x49, "not delivered: the message does not exist in the service centre"},
        {0x4A, 0x4F, rejected},
        {0x50, 0x5F, "not delivered: the service centre's own status"},
        {0x60, 0x60, "not delivered, the service centre stopped trying: congestion"},
        {0x61, 0x61, "not delivered, the service centre stopped trying: the recipient is busy"},
        {0x62, 0x62, "not delivered, the service centre stopped trying: no response from the recipient"},
        {0x63, 0x63, "not delivered, the service centre stopped trying: service rejected"},
        {0x64, 0x64, "not delivered, the service centre stopped trying: quality of service not available"},
        {0x65, 0x65, "not delivered, the service centre stopped trying: error in the recipient's equipment"},
        {0x66, 0x6F, rejected},
        {0x70, 0x7F, "not delivered, the service centre stopped trying: the service centre's own status"},
        {0x80, 0xFF, rejected},
    };
    // next is the first status not yet covered. Each range must start there, and after the last
    // range it must be 0x100, so the table covers 0..255 exactly once each.
    int next = 0;
    for (const auto& c : outcomes) {
        ASSERT_EQ(c.from, next) << "the table leaves out or repeats a status";
        for (int status = c.from; status <= c.to; ++status) {
            SmsPduRecord r;
            // The status becomes two upper-case hex digits, such as 0x46 giving "46", appended as
            // the report's status octet.
            const QByteArray hex = QByteArray(1, char(status)).toHex().toUpper();
            ASSERT_EQ(DecodeSmsPdu(report + hex, r), 0) << hex.constData();
            EXPECT_EQ(r.status, status) << hex.constData();
            EXPECT_EQ(SmsReportStatusText(r.status).toStdString(), c.outcome) << hex.constData();
        }
        next = c.to + 1;
    }
    ASSERT_EQ(next, 0x100) << "the table leaves out statuses at the top";

    // A report cut short says where, as any other PDU.
    SmsPduRecord r;
    SmsPduError error = SmsPduError::None;
    // Dropping the last 4 hex characters removes 2 of the discharge time's 7 octets, leaving the 5
    // that the failure sentence reports.
    EXPECT_EQ(DecodeSmsPdu(report.left(report.size() - 4), r, &error), -1);
    EXPECT_EQ(error, SmsPduError::Truncated);
    EXPECT_EQ(r.failure.toStdString(), "the PDU ends before the data it declares (discharge time: 7 octets announced, 5 present)");
    // The parameter indicator 06 announces a field after the data coding 00 that the PDU does not
    // hold.
    EXPECT_EQ(DecodeSmsPdu(report + "00" "06" "00", r, &error), -1);
    EXPECT_EQ(error, SmsPduError::Truncated);
}

// A DCS that carries a message class still decides the alphabet: 0x10 and 0xF0 pack septets, 0x18
// writes UCS-2, and 0xF5 writes the bytes as they are, so "Hi" becomes 4869. Decoding each output
// gives the text back.
TEST(EncodeSmsSubmitPdu, ACodingWithAClassEncodesItsAlphabet)
{
    struct Case {
        SmsPduRecord record;
        const char* pdu;
    } cases[] = {
        {Record("", "123", 0x10, "abc"), "01911100039121F3001000" "0361F118"},
        {Record("", "123", 0xF0, "abc"), "01911100039121F300F000" "0361F118"},
        {Record("", "123", 0x18, "Hi"), "01911100039121F3001800" "0400480069"},
        {Record("", "123", 0xF5, "Hi"), "01911100039121F300F500" "024869"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        EXPECT_GT(EncodeSmsSubmitPdu(c.record, out), 0) << c.pdu;
        EXPECT_EQ(out, QByteArray(c.pdu));
        SmsPduRecord back;
        EXPECT_GE(DecodeSmsPdu(out, back), 0) << c.pdu;
        EXPECT_EQ(back.text, c.record.text) << c.pdu;
    }
}
