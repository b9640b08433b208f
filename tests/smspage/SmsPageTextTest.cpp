/*
 * Checks the SMS page helpers that turn what a modem prints into entries and what a user types
 * into send commands. Small free functions are covered first: number checks, hex and UCS-2
 * conversion, TPDU length, timestamp layout, and deriving the charset, CSMP command, number and
 * body for a send. Then come single-message reads in text and PDU mode, and +CPMS counts.
 * SmsListing is tested last: Judge tells whether a +CMGL reply is complete, failed, or needs more
 * bytes. Entries then cuts it into SmsEntry values and adds a note for each row it leaves out or
 * cannot decode.
 */
#include "core/text/TimeStamp.h"
#include "pages/module/core/SmsPageText.h"
#include "pages/module/core/SmsScripts.h"

#include <gtest/gtest.h>

using namespace ulv;

// The cases pin the number rules. Only digits are allowed, with one optional leading plus. The
// digits may run to twenty, so a twenty-one digit number fails while a plus and twenty digits
// passes. An empty string and a lone plus are accepted, and so is a non-ASCII byte run refused.
TEST(SmsPageText, RecipientNumbers)
{
    const struct {
        const char* number;
        bool valid;
    } cases[] = {
        {"12345", true}, {"+8613912345678", true}, {"", true}, {"86+13", false}, {"12a", false}, {"+", true},
        {"++86", false}, {"1 2", false}, {"12345678901234567890", true}, {"123456789012345678901", false},
        {"+12345678901234567890", true}, {"\xd9\xa3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNumber(QString::fromUtf8(c.number)), c.valid) << c.number;
}

// HexToText skips spaces and returns nothing for an odd digit count. Its text stops at the first
// zero byte, so 68 00 65 yields only h. FromUcs2Hex reads four digits per UTF-16 unit and returns
// UTF-8 bytes.
TEST(SmsPageText, HexConversions)
{
    EXPECT_EQ(HexToText("68 65 6c 6c 6f "), "hello");
    EXPECT_EQ(HexToText("68656c6c6"), "");
    EXPECT_EQ(HexToText(""), "");
    EXPECT_EQ(HexToText("6800 65"), "h");
    EXPECT_EQ(FromUcs2Hex("0068 0065006C006C006F"), "hello");
    EXPECT_EQ(FromUcs2Hex("4F60597D"), "\xE4\xBD\xA0\xE5\xA5\xBD");
    QByteArray out = "kept";
    // An odd digit count makes ParseHexPairs fail without touching its output buffer.
    EXPECT_FALSE(ParseHexPairs("abc", out));
    EXPECT_EQ(out, "kept");
}

// A UCS-2 body is needed when any unit is 0x80 or above, or when the digit count is not a multiple
// of four. Empty input needs none.
TEST(SmsPageText, Ucs2NeedAndLineBreaks)
{
    EXPECT_FALSE(IsUcs2Needed("00680065006C006C006F"));
    EXPECT_TRUE(IsUcs2Needed("4F60597D"));
    EXPECT_TRUE(IsUcs2Needed("006"));
    EXPECT_TRUE(IsUcs2Needed("0080"));
    EXPECT_FALSE(IsUcs2Needed(""));
    // Only CR LF pairs count here; the lone LF and the trailing CR add nothing, which gives 2.
    EXPECT_EQ(CountLineBreaks("a\r\nb\r\n\n\r"), 2);
}

TEST(SmsPageText, TpduLengthAndTimestamp)
{
    // The string has 46 hex digits, which is 23 octets. The first octet says the SMSC part is 8
    // octets long. The TPDU is what remains after the length octet and those 8: 23 - 1 - 8 = 14.
    EXPECT_EQ(GetPduTpduLength(QByteArray(46, '0').replace(0, 2, "08")), 14);
    // Non-hex digits give -1, and so does an SMSC length of 0xFF that runs past the three octets
    // given.
    EXPECT_EQ(GetPduTpduLength("ZZ00"), -1);
    EXPECT_EQ(GetPduTpduLength("FF0011"), -1);
    // Fourteen digits are read as YYMMDDhhmmsszz and laid out with a 20 century and two spaces
    // before the time. Any other length comes back unchanged.
    EXPECT_EQ(FormatSmsTimestamp("24012513453208"), "2024/01/25  13:45:32+08");
    EXPECT_EQ(FormatSmsTimestamp("240125134532"), "240125134532");
}

// Type 0 sends GSM and type 1 sends IRA, with hex input decoded to text first. When moduleType is
// 0, type 1 with hex input switches to the HEX charset with coding 4. The number then goes out as
// the hex of its ASCII digits and the body as plain hex digits. Type 2 sends UCS-2 hex for both
// number and body, and hex input passes through with only the spaces removed, even an odd count.
TEST(SmsPageText, TextSendDerivation)
{
    const struct {
        int type, inputMode, moduleType;
        QByteArray text;
        const char *charset, *csmp, *number, *body;
    } cases[] = {
        {0, 0, 1, "hello", "GSM", "AT+CSMP=17,167,0,0", "12345", "hello"},
        {0, 1, 1, "68 65 6c 6c 6f ", "GSM", "AT+CSMP=17,167,0,0", "12345", "hello"},
        {1, 0, 1, "hello", "IRA", "AT+CSMP=17,167,0,0", "12345", "hello"},
        {1, 1, 0, "68 65 6c 6c 6f ", "HEX", "AT+CSMP=17,167,0,4", "3132333435", "68656c6c6f"},
        {2, 0, 0, "hello", "UCS2", "AT+CSMP=17,167,0,0", "00310032003300340035", "00680065006C006C006F"},
        {2, 0, 1, "\xE4\xBD\xA0\xE5\xA5\xBD", "UCS2", "AT+CSMP=17,167,0,8", "00310032003300340035", "4F60597D"},
        {2, 1, 1, "0068 006", "UCS2", "AT+CSMP=17,167,0,8", "00310032003300340035", "0068006"},
    };
    for (const auto& c : cases) {
        SmsSendRequest r;
        r.type = c.type;
        r.inputMode = c.inputMode;
        r.moduleType = c.moduleType;
        r.text = c.text;
        r.number = "12345";
        const SmsTextSend d = DeriveTextSend(r);
        EXPECT_EQ(d.charset, c.charset) << c.text.constData();
        EXPECT_EQ(d.csmp, c.csmp) << c.text.constData();
        EXPECT_EQ(d.number, c.number) << c.text.constData();
        EXPECT_EQ(d.body, c.body) << c.text.constData();
    }
}

// With lengths on, the body is cut by the header's last field. Here that is 15 characters, "ERROR
// and OK", CR LF and "x", so an ERROR or OK inside the text is read as content. The plus is
// stripped from the sender.
TEST(SmsPageText, ReadReplyInTextMode)
{
    // With AT+CSDH=1 the time is the quoted field, not a run into the header.
    const QString reply = "AT+CMGR=3\r\r\n+CMGR: \"REC UNREAD\",\"+8613912345678\",,\"26/12/10,13:45:32+32\",145,4,0,0,"
                          "\"+8613800100500\",145,15\r\nERROR and OK\r\nx\r\n\r\nOK\r\n";
    SmsEntry e;
    ASSERT_TRUE(ParseCmgrTextReply(reply, SmsCharset::Gsm, true, e));
    EXPECT_EQ(e.status, "REC UNREAD");
    EXPECT_EQ(e.addresser, "8613912345678");
    EXPECT_EQ(e.time, "26/12/10,13:45:32+32");
    EXPECT_EQ(e.content, "ERROR and OK\r\nx");
    // Result checks only look at lines of their own, so the ERROR inside the body does not count.
    EXPECT_FALSE(HasErrorResult(reply));
    EXPECT_TRUE(EndsWithOkResult(reply));

    // Without lengths, the body is the next line. In UCS-2 the address is decoded from hex while
    // the content stays as hex, and a header without a time leaves time empty.
    SmsEntry stored;
    ASSERT_TRUE(ParseCmgrTextReply(
        "+CMGR: \"STO UNSENT\",\"003100320033\",\r\n0068\r\n\r\nOK\r\n", SmsCharset::Ucs2, false, stored));
    EXPECT_EQ(stored.status, "STO UNSENT");
    EXPECT_EQ(stored.addresser, "123");
    EXPECT_EQ(stored.time, "");
    EXPECT_EQ(stored.content, "0068");

    // A length beyond the reply is cut at its end, not read past it.
    SmsEntry clamped;
    // The declared length of 900 is clamped to the two characters left.
    ASSERT_TRUE(ParseCmgrTextReply("+CMGR: \"REC READ\",\"1\",,\"t\",129,900\r\nab", SmsCharset::Gsm, true, clamped));
    EXPECT_EQ(clamped.content, "ab");

    SmsEntry none;
    // A reply with no +CMGR line is refused.
    EXPECT_FALSE(ParseCmgrTextReply("AT+CMGR=4\r\r\nOK\r\n", SmsCharset::Gsm, true, none));
}

// An error result must be a whole line, ERROR or a +CMS ERROR line, and OK must be too. MY ERROR
// and BOOK do not match.
TEST(SmsPageText, ErrorResultsAreLinesOfTheirOwn)
{
    EXPECT_TRUE(HasErrorResult(QString("\r\nERROR\r\n")));
    EXPECT_TRUE(HasErrorResult(QString("\r\n+CMS ERROR: 321\r\n")));
    EXPECT_FALSE(HasErrorResult(QString("\r\nMY ERROR\r\n")));
    EXPECT_FALSE(EndsWithOkResult(QString("\r\nBOOK\r\n")));
}

// The used count is the first number after +CPMS:. With no +CPMS line the count is 0.
TEST(SmsPageText, CpmsUsedCount)
{
    EXPECT_EQ(CpmsUsedCount("\r\n+CPMS: 3,50,3,50,3,50\r\n\r\nOK\r\n"), 3);
    EXPECT_EQ(CpmsUsedCount("\r\n+CPMS: 0,50,0,50\r\n"), 0);
    EXPECT_EQ(CpmsUsedCount("\r\nOK\r\n"), 0);
}

// The capacity is the second number on the +CPMS line, found even after an unsolicited line. It is
// accepted only up to 65535; negative, overflowing or missing values give nothing, and text on the
// next line is never read as the second number.
TEST(SmsPageText, CpmsCapacityIsACountTheStorageCanHaveOrNothing)
{
    const struct {
        const char* reply;
        std::optional<int> capacity;
    } cases[] = {
        {"\r\n+CPMS: 3,50,3,50,3,50\r\n\r\nOK\r\n", 50},
        // An unsolicited line first, and the capacity not spread past its line.
        {"\r\n+CREG: 1\r\n+CPMS: 0,255\r\nOK,7\r\n", 255},
        {"\r\n+CPMS: 3,-20,3,50\r\n", std::nullopt},
        {"\r\n+CPMS: 3,99999999999,3,50\r\n", std::nullopt},
        {"\r\n+CPMS: 3,65535,3,50\r\n", 65535},
        {"\r\n+CPMS: 3,65536,3,50\r\n", std::nullopt}, // past any index a module may name
        {"\r\n+CPMS: 3\r\nOK\r\n", std::nullopt},
        {"\r\nOK\r\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CpmsCapacity(QString::fromLatin1(c.reply)), c.capacity) << c.reply;
}

// Each body is taken by its declared length. The first is 12 characters, "+CMGL: x", CR LF, "OK",
// so it is not mistaken for a new row or a final result.
TEST(SmsPageText, TextListingWithLengthsReadsTextsThatLookLikeEntriesOrResults)
{
    const QString text = "\r\n+CMGL: 1,\"REC READ\",\"+861\",,\"26/12/10,13:45:32+32\",145,12\r\n+CMGL: x\r\nOK"
                         "\r\n+CMGL: 2,\"REC UNREAD\",\"+862\",,\"26/12/10,13:45:33+32\",145,4\r\nBOOK\r\n\r\nOK\r\n";
    const SmsListing listing(false, true, SmsCharset::Gsm);
    EXPECT_EQ(listing.Judge(text), SmsListing::State::Ok);
    const QList<SmsEntry> entries = listing.Entries(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (SmsEntry{"1", "26/12/10,13:45:32+32", "861", "REC READ", "+CMGL: x\r\nOK"}));
    EXPECT_EQ(entries[1], (SmsEntry{"2", "26/12/10,13:45:33+32", "862", "REC UNREAD", "BOOK"}));
    // Every cut of the listing before its final result asks for more.
    for (qsizetype cut = 0; cut < text.size() - 2; ++cut)
        EXPECT_EQ(listing.Judge(text.left(cut)), SmsListing::State::More) << cut;
}

// Without lengths each body is the single line after its header. UCS-2 addresses are decoded while
// bodies stay hex, and the first row has no time field.
TEST(SmsPageText, TextListingWithoutLengths)
{
    const QString text = "+CMGL: 0,\"STO SENT\",\"003100320033\",\r\n00680069\r\n+CMGL: 1,\"REC READ\",\"0031\",,"
                         "\"26/12/10,13:45:32+32\"\r\n0041\r\n\r\nOK\r\n";
    const SmsListing listing(false, false, SmsCharset::Ucs2);
    EXPECT_EQ(listing.Judge(text), SmsListing::State::Ok);
    const QList<SmsEntry> entries = listing.Entries(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (SmsEntry{"0", "", "123", "STO SENT", "00680069"}));
    EXPECT_EQ(entries[1], (SmsEntry{"1", "26/12/10,13:45:32+32", "1", "REC READ", "0041"}));
    // A +CMS ERROR line alone judges as Error.
    EXPECT_EQ(listing.Judge("\r\n+CMS ERROR: 302\r\n"), SmsListing::State::Error);
}

TEST(SmsPageText, PduListingSkipsEmptyPdusAndSaysWhichCannotBeDecoded)
{
    // SMS-DELIVER of "hello" from 8613912345678, stamp 24/01/25 13:45:32 +08.
    const QString deliver = "0891683108100005F0040D91683119325476F80000" "42105231542380" "05E8329BFD06";
    // Row 1 holds a good PDU. Row 2 declares length 0 with an empty line and is dropped without a
    // note. Row 3 cannot be decoded, yet it is kept with an explanation and the raw PDU, and it
    // also gets a note. Status 1 reads as REC READ and 0 as REC UNREAD.
    const QString text = "+CMGL: 1,1,,25\r\n" + deliver + "\r\n+CMGL: 2,0,,0\r\n\r\n+CMGL: 3,0,,5\r\nZZZZ\r\n\r\nOK\r\n";
    const SmsListing listing(true, false, SmsCharset::Gsm);
    EXPECT_EQ(listing.Judge(text), SmsListing::State::Ok);
    QStringList notes;
    const QList<SmsEntry> entries = listing.Entries(text, &notes);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (SmsEntry{"1", "2024/01/25  13:45:32+08", "8613912345678", "REC READ", "hello"}));
    const QString why = "the PDU holds a character that is not a hex digit (SMSC address: 'Z' at character 1)";
    EXPECT_EQ(entries[1], (SmsEntry{"3", "", "", "REC UNREAD", "Cannot decode this message: " + why + "\r\nPDU: ZZZZ"}));
    EXPECT_EQ(notes, QStringList{"/* The message at index 3 cannot be decoded: " + why + " */"});
}

// ParsePduCmgrReply returns true even for an undecodable PDU. It writes the reason to the failure
// string, replacing the stale value, and clears it on success. A +CMGR reply carries no index, so
// index stays empty.
TEST(SmsPageText, APduReadThatCannotBeDecodedSaysWhyWithThePdu)
{
    const QString cut = "07911326040000F0040B911346610089F60000208062917314480CC8F71D14";
    const QString longGarbage = QString(600, 'Z');
    const struct {
        QString reply;
        SmsEntry shown;
        const char* failure;
    } cases[] = {
        {"AT+CMGR=2\r\n+CMGR: 0,,24\r\n" + cut + "\r\n\r\nOK\r\n",
            {"", "2002/08/26  19:37:41-04", "31641600986", "REC UNREAD",
                "Cannot decode this message: the PDU ends before the data it declares (user data: the user-data "
                "length announces 12 septets in 11 octets, 4 present)\r\nPDU: " + cut},
            "the PDU ends before the data it declares (user data: the user-data length announces 12 septets in 11 "
            "octets, 4 present)"},
        {"+CMGR: 1,,24\r\n\r\nOK\r\n",
            {"", "", "", "REC READ", "Cannot decode this message: the reply holds no PDU after its header"},
            "the reply holds no PDU after its header"},
        {"+CMGR: 1,,24\r\nOK\r\n",
            {"", "", "", "REC READ", "Cannot decode this message: the reply holds no PDU after its header"},
            "the reply holds no PDU after its header"},
        {"+CMGR: 1,,24\r\n" + longGarbage + "\r\nOK\r\n",
            {"", "", "", "REC READ",
                "Cannot decode this message: the PDU holds a character that is not a hex digit (SMSC address: 'Z' at "
                "character 1)\r\nPDU: " + longGarbage.left(384) + "... (600 characters in all)"},
            "the PDU holds a character that is not a hex digit (SMSC address: 'Z' at character 1)"},
        // A PDU that decodes leaves the failure empty.
        {"+CMGR: 1,,24\r\n0891683108100005F0040D91683119325476F80000" "42105231542380" "05E8329BFD06\r\nOK\r\n",
            {"", "2024/01/25  13:45:32+08", "8613912345678", "REC READ", "hello"}, ""},
    };
    for (const auto& c : cases) {
        SmsEntry e;
        QString failure = "stale";
        ASSERT_TRUE(ParsePduCmgrReply(c.reply, e, &failure)) << qPrintable(c.reply);
        EXPECT_EQ(e, c.shown) << qPrintable(c.reply);
        EXPECT_EQ(failure, c.failure) << qPrintable(c.reply);
    }
}

// head ends with the protocol identifier 00, and the data coding octet from each case follows it.
// Class and message-waiting bits do not stop a standard alphabet from decoding. The compressed
// group 0x30 yields an explanation with the raw user data, and its failure string stays empty.
TEST(SmsPageText, MessagesWithAClassOrAnyStandardCodingReadAsText)
{
    // DELIVER from 8613912345678, stamp 24/01/25 13:45:32 +08, by its coding.
    const QString head = "0891683108100005F0040D91683119325476F800";
    const QString stamp = "42105231542380";
    const struct {
        const char* dcs;
        const char* userData;
        QString content;
    } cases[] = {
        {"10", "05E8329BFD06", "hello"},       // flash, GSM 7-bit
        {"F0", "05E8329BFD06", "hello"},       // flash in the class group
        {"11", "05E8329BFD06", "hello"},
        {"F1", "05E8329BFD06", "hello"},
        {"18", "044F60597D", "\u4F60\u597D"}, // UCS-2 with a class
        {"19", "044F60597D", "\u4F60\u597D"},
        {"D1", "05E8329BFD06", "hello"},       // message waiting, stored
        {"E0", "044F60597D", "\u4F60\u597D"},
        {"F5", "0548656C6C6F", "Hello"},       // 8-bit with a class
        {"30", "03E832FF",
            "This message is compressed (data coding scheme 0x30) and cannot be shown as text.\r\nUser data: E832FF"},
    };
    for (const auto& c : cases) {
        // The reply places the coding octet, the stamp and the user data after head, in that
        // order.
        const QString reply = "AT+CMGR=3\r\n+CMGR: 0,,30\r\n" + head + c.dcs + stamp + c.userData + "\r\n\r\nOK\r\n";
        SmsEntry e;
        QString failure = "stale";
        ASSERT_TRUE(ParsePduCmgrReply(reply, e, &failure)) << c.dcs;
        EXPECT_EQ(e, (SmsEntry{"", "2024/01/25  13:45:32+08", "8613912345678", "REC UNREAD", c.content})) << c.dcs;
        EXPECT_EQ(failure, "") << c.dcs;
    }
}

// report is a status report missing only its last octet, the status, which each case appends. The
// first stamp becomes the entry time and the second the discharge time. The recipient becomes the
// addresser.
TEST(SmsPageText, AStatusReportIsShownAsAReport)
{
    // Message reference 12 to +31641600986, taken 26/12/13 10:21:00, status
    // reached 10:22:01 (+8 quarters).
    const QString report = "07911326040000F0" "06" "0C" "0B911346610089F6" "62213101120080" "62213101221080";
    // The same reason reads differently when the centre still tries and
    // when it has given up.
    const struct {
        QString status;
        QString outcome;
    } cases[] = {
        {"00", "delivered: received by the recipient (status 0x00)"},
        {"21", "still being tried: the recipient is busy (status 0x21)"},
        {"61", "not delivered, the service centre stopped trying: the recipient is busy (status 0x61)"},
        {"41", "not delivered: incompatible destination (status 0x41)"},
        // A reserved status is no delivery; the octet is shown as it came.
        {"03", "not delivered, the service centre stopped trying: service rejected (reserved status) (status 0x03)"},
        {"4A", "not delivered, the service centre stopped trying: service rejected (reserved status) (status 0x4A)"},
    };
    for (const auto& c : cases) {
        const QString content =
            "Status report for message reference 12: " + c.outcome + "\r\nDischarge time: 2026/12/13  10:22:01+08";
        const SmsEntry shown{"", "2026/12/13  10:21:00+08", "31641600986", "REC UNREAD", content};

        SmsEntry e;
        QString failure = "stale";
        ASSERT_TRUE(ParsePduCmgrReply("AT+CMGR=1\r\n+CMGR: 0,,25\r\n" + report + c.status + "\r\n\r\nOK\r\n", e, &failure))
            << c.status.toStdString();
        EXPECT_EQ(e, shown) << c.status.toStdString();
        EXPECT_EQ(failure, "") << c.status.toStdString();

        // The same report read through a listing gives the same entry with the row's index 4 and
        // no notes.
        const QString listed = "+CMGL: 4,0,,25\r\n" + report + c.status + "\r\n\r\nOK\r\n";
        const SmsListing listing(true, false, SmsCharset::Gsm);
        QStringList notes;
        const QList<SmsEntry> entries = listing.Entries(listed, &notes);
        ASSERT_EQ(entries.size(), 1) << c.status.toStdString();
        SmsEntry expected = shown;
        expected.index = "4";
        EXPECT_EQ(entries[0], expected) << c.status.toStdString();
        EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
    }
}

// Each row is kept or left out on its own, and Judge still answers Ok either way. Indexes must be
// plain decimals from 0 to 65535. PDU statuses must be 0 to 3, while text statuses must be a known
// name in any letter case, so ALL is refused. A refused row leaves a note ending with its reason.
TEST(SmsPageText, ListingRowsNoMessageCanHaveAreLeftOutWithANote)
{
    const QString deliver = "0891683108100005F0040D91683119325476F80000" "42105231542380" "05E8329BFD06";
    struct Case {
        bool pdu;
        QString row;
        const char* why; // empty: the row is kept
    } cases[] = {
        {true, "+CMGL: 1,1,,25\r\n" + deliver, ""},
        {true, "+CMGL: -5,1,,25\r\n" + deliver, "that is no message index"},
        {true, "+CMGL: 99999999999999999999,1,,25\r\n" + deliver, "that is no message index"},
        {true, "+CMGL: 65536,1,,25\r\n" + deliver, "that is no message index"},
        {true, "+CMGL: 2,4,,25\r\n" + deliver, "no message has that status"},
        {true, "+CMGL: 2,-1,,25\r\n" + deliver, "no message has that status"},
        {false, "+CMGL: 65535,\"STO SENT\",\"+1\",,\r\nhi", ""},
        {false, "+CMGL: 0,\"rec read\",\"+1\",,\r\nhi", ""},
        {false, "+CMGL: 4,\"ALL\",\"+1\",,\r\nhi", "no message has that status"},
        {false, "+CMGL: 1e3,\"REC READ\",\"+1\",,\r\nhi", "that is no message index"},
    };
    for (const Case& c : cases) {
        const SmsListing listing(c.pdu, false, SmsCharset::Gsm);
        const QString text = "\r\n" + c.row + "\r\n\r\nOK\r\n";
        ASSERT_EQ(listing.Judge(text), SmsListing::State::Ok) << qPrintable(c.row);
        QStringList refused;
        const QList<SmsEntry> entries = listing.Entries(text, &refused);
        if (*c.why == 0) {
            EXPECT_EQ(entries.size(), 1) << qPrintable(c.row);
            EXPECT_TRUE(refused.isEmpty()) << qPrintable(c.row);
        } else {
            EXPECT_TRUE(entries.isEmpty()) << qPrintable(c.row);
            ASSERT_EQ(refused.size(), 1) << qPrintable(c.row);
            EXPECT_TRUE(refused[0].endsWith(QString(c.why) + " */")) << qPrintable(refused[0]);
        }
    }
}
