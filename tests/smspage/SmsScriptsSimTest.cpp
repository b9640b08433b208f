/*
 * Runs the SMS send, read, list and delete scripts against a simulated modem session, checking the
 * exact AT traffic, the boxes shown and the calls made on a page sink. Each test takes a token
 * from the session gate, wraps it in a ScriptRunner and calls one script function with a request
 * and a RecordingSink. It does this inline through Run, or on a worker thread when the test must
 * stop the script or feed it bytes meanwhile. AddFault makes chosen commands silent, erroring or
 * answered with a scripted reply, and StoreSms seeds the simulated store. Received returns
 * everything the simulator got, so tests check which commands went out and which never did.
 */
#include "at/SessionSim.h"
#include "common/WireFence.h"

#include "core/at/ScriptedExchange.h"
#include "core/at/WaitClock.h"
#include "pages/module/core/SmsScripts.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// Records every sink call, so tests can compare what a script showed, put, appended and deleted.
class RecordingSink : public SmsPageSink {
public:
    // Each override uses the comma operator. The lock returned by Lock is a temporary that lives
    // to the end of the full expression, so the update happens under the mutex even when a script
    // calls from a worker thread.
    void SetStatus(const QString& text) override { Lock(), status = text; }
    void ShowMessage(const SmsEntry& e) override { Lock(), shown.push_back(e); }
    void PutEntry(const SmsEntry& e) override { Lock(), put.push_back(e); }
    void AppendEntry(const SmsEntry& e) override { Lock(), appended.push_back(e); }
    void ClearEntries() override { Lock(), ++clears; }
    void EntryDeleted(const QString& index) override { Lock(), deleted.push_back(index); }
    void AllDeleted() override { Lock(), ++allDeleted; }

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m); }
    std::mutex m;
    QString status;
    std::vector<SmsEntry> shown, put, appended;
    std::vector<QString> deleted;
    int clears = 0, allDeleted = 0;
};

class SmsScripts : public test::SessionSim {
protected:
    // Opens the session on the default simulator, and a failed open ends the test.
    void SetUp() override
    {
        test::SessionSim::SetUp();
        ASSERT_TRUE(Open());
    }
    void TearDown() override
    {
        // Some tests speed up the wait clock, so it is reset to normal speed before the simulator
        // goes down.
        SetWaitClockSpeed(1);
        test::SessionSim::TearDown();
    }
    // Switches the simulator to another family and optional revision and reopens the session. It
    // is used between cases within one test.
    void Use(sim::Family family, const std::string& revision = {})
    {
        Restart(family, revision);
        ASSERT_TRUE(Open());
    }
    template <class Body>
    bool Run(Body body)
    {
        // The token marks this script as the session's running task, and the runner carries both
        // the session and the token into the script.
        auto token = session->Gate().TryStart();
        EXPECT_TRUE(token);
        const ScriptRunner runner(*session, *token);
        return body(runner);
    }
    // Builds a stored message with a status code. The listing test shows that status 2 reads back
    // as STO UNSENT.
    static sim::SmsMessage Message(const std::u16string& text, int status = 0)
    {
        sim::SmsMessage m;
        m.text = text;
        m.status = status;
        return m;
    }

    MessageBoxRecorder boxes;
    RecordingSink sink;
};

TEST_F(SmsScripts, SendsTextInGsmAndUcs2)
{
    SmsSendRequest r;
    r.text = "hello";
    r.number = "12345";
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return SendSmsScript(s, r, sink); }));
    // Text mode sends, in order, echo on, text format, the SMS parameters with data coding 0, the
    // GSM character set and the quoted number. Then the body goes out ended by Ctrl-Z (0x1A), with
    // no CRLF after it.
    EXPECT_EQ(Received(), "ATE1\r\nAT+CMGF=1\r\nAT+CSMP=17,167,0,0\r\nAT+CSCS=\"GSM\"\r\nAT+CMGS=\"12345\"\r\nhello\x1a");
    EXPECT_EQ(boxes.Texts(), QStringList{"Success to send a message!"});
    EXPECT_EQ(sink.status, "Send finished");
    ASSERT_EQ(State().sent.size(), 1u);
    EXPECT_EQ(State().sent[0].text, u"hello");

    // For UCS2 the last field of AT+CSMP becomes 8, and both the number and the body go out as
    // four hex digits per character. For example, 12345 becomes 0031 through 0035.
    r.type = kSmsTypeUcs2;
    r.text = "\xE4\xBD\xA0\xE5\xA5\xBD";
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return SendSmsScript(s, r, sink); }));
    EXPECT_NE(Received().find("AT+CSMP=17,167,0,8\r\nAT+CSCS=\"UCS2\"\r\nAT+CMGS=\"00310032003300340035\"\r\n4F60597D\x1a"),
        std::string::npos);
    ASSERT_EQ(State().sent.size(), 2u);
    EXPECT_EQ(State().sent[1].text, u"\u4F60\u597D");
}

TEST_F(SmsScripts, BadNumbersSendNothing)
{
    // A plus that is not at the start, a letter, and 21 digits are each refused with the same box
    // before any command goes out.
    for (const char* number : {"86+13", "12a", "123456789012345678901"}) {
        SmsSendRequest r;
        r.text = "hello";
        r.number = number;
        boxes.Clear();
        EXPECT_FALSE(Run([&](const ScriptRunner& s) { return SendSmsScript(s, r, sink); })) << number;
        EXPECT_EQ(boxes.Texts(), QStringList{"Recipient number is invalid!"}) << number;
    }
    EXPECT_EQ(Received(), "");
}

TEST_F(SmsScripts, ABodyThatCannotGoIsNamedAndNothingGoesOut)
{
    const QString hexOnly = "The message may hold only hex digits and blanks in this mode!";
    // Each body would let a control character reach the wire or cannot form a PDU. A 0x1A (Ctrl-Z)
    // in the body, a 0x1B (ESC) in the body, and a CRLF that would put AT+CFUN on a line of its
    // own are all refused. So is a blank PDU, and so is 08 91 68, whose first octet announces
    // eight SMSC octets while only two follow.
    const struct {
        int type;
        int inputMode;
        int moduleType;
        const char* text;
        QString box;
    } cases[] = {
        {kSmsTypeIraOr8Bit, 1, 0, "68 65\x1a 6c", hexOnly},      // HEX character set
        {kSmsTypeUcs2, 1, 0, "0068\x1b" "0065", hexOnly},        // UCS2 typed as hex
        {kSmsTypePdu, 1, 0, "0011000591\r\nAT+CFUN=0", hexOnly}, // a pasted PDU with a line in it
        {kSmsTypePdu, 1, 0, " ", "There is no PDU to send!"},
        {kSmsTypePdu, 1, 0, "08 91 68", "The PDU is shorter than the SMS centre part its first octet announces!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SmsSendRequest r;
        r.type = c.type;
        r.inputMode = c.inputMode;
        r.moduleType = c.moduleType;
        r.text = c.text;
        r.number = "12345";
        // Each body must be refused with its own box. The check is given the simulator and the
        // session along with the expected box text, and the inner expectation requires the script
        // to return false.
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), *session, c.box,
            [&] { EXPECT_FALSE(Run([&](const ScriptRunner& s) { return SendSmsScript(s, r, sink); })); }));
    }
}

TEST_F(SmsScripts, SilenceOrAnErrorAfterCtrlZIsAFailure)
{
    // The wait clock runs ten times faster, so the time-out after the body passes quickly.
    SetWaitClockSpeed(10);
    for (const char* fault : {"<sms> | silent", "<sms> | cms 500"}) {
        // Each fault gets a fresh simulator and session, so faults from earlier cases do not pile
        // up.
        StartSim(sim::Family::Gsm);
        session = std::make_unique<ModemSession>();
        ASSERT_TRUE(Open());
        // The <sms> target puts the fault on the message body after Ctrl-Z: either no answer or a
        // CMS error.
        AddFault(fault);
        boxes.Clear();
        SmsSendRequest r;
        r.text = "hello";
        r.number = "12345";
        EXPECT_FALSE(Run([&](const ScriptRunner& s) { return SendSmsScript(s, r, sink); })) << fault;
        EXPECT_EQ(boxes.Texts(), QStringList{"Fail to send message!"}) << fault;
    }
}

TEST_F(SmsScripts, StopEndsTheSendWithoutMoreCommandsOrBoxes)
{
    // AT+CSCS gets no answer, so the script blocks there until Stop. It runs on its own thread
    // because the test thread has to call Stop.
    AddFault("AT+CSCS | silent");
    auto token = session->Gate().TryStart();
    ASSERT_TRUE(token);
    bool result = true;
    std::thread worker([&] {
        const ScriptRunner runner(*session, *token);
        SmsSendRequest r;
        r.text = "hello";
        r.number = "12345";
        result = SendSmsScript(runner, r, sink);
    });
    // Stop is called only once the charset command is on the wire, so it lands while the script is
    // waiting for an answer.
    ASSERT_TRUE(WaitForCommand("AT+CSCS=\"GSM\"", 10s));
    session->Gate().Stop();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(Received().find("AT+CMGS"), std::string::npos);
}

TEST_F(SmsScripts, ReadsByIndexInTextAndPduMode)
{
    // The text holds the words ERROR and OK, so the read must keep them as content.
    sim::SmsMessage m = Message(u"ERROR and OK");
    m.timestamp = "24/01/25,13:45:32+32";
    const int index = StoreSms(m, false);
    SmsReadRequest r;
    // Text mode reports the timestamp exactly as stored, and the entry reaches both ShowMessage
    // and PutEntry. Header detail is switched on with AT+CSDH=1 for the read and back off with
    // AT+CSDH=0.
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadSmsScript(s, r, index, sink); }));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0], (SmsEntry{QString::number(index), "24/01/25,13:45:32+32", "8613912345678", "REC READ",
                                 "ERROR and OK"}));
    EXPECT_EQ(sink.put, sink.shown);
    EXPECT_NE(Received().find("AT+CSDH=1\r\n"), std::string::npos);
    EXPECT_NE(Received().find("AT+CSDH=0\r\n"), std::string::npos);

    // In PDU mode the timestamp is decoded and reformatted as year/month/day, two spaces, then the
    // time: 24/01/25,13:45:32+32 becomes 2024/01/25  13:45:32+32. A status 2 message reads back as
    // STO UNSENT.
    r.pduMode = true;
    const int unsent = StoreSms(Message(u"hi", 2), false);
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadSmsScript(s, r, index, sink); }));
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadSmsScript(s, r, unsent, sink); }));
    ASSERT_EQ(sink.shown.size(), 3u);
    EXPECT_EQ(sink.shown[1].time, "2024/01/25  13:45:32+32");
    EXPECT_EQ(sink.shown[1].content, "ERROR and OK");
    EXPECT_EQ(sink.shown[2].status, "STO UNSENT");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(SmsScripts, GsmAlphabetTextReadsAsItsCharactersInEveryReadAndMode)
{
    // Under AT+CSCS="GSM" the module sends 1B 65 for the euro sign and 00 for @.
    const int index = StoreSms(Message(u"\u20AC @ \u00F1 \u00FC"), false);
    const QString expected = QString::fromUtf8("€ @ ñ ü");
    // Both modes, and both a single read and the full listing, must yield the same characters,
    // with the addresser intact.
    for (bool pdu : {false, true}) {
        SCOPED_TRACE(pdu);
        SmsReadRequest r;
        r.pduMode = pdu;
        RecordingSink read, listed;
        EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadSmsScript(s, r, index, read); }));
        ASSERT_EQ(read.shown.size(), 1u);
        EXPECT_EQ(read.shown[0].content.toStdString(), expected.toStdString());
        EXPECT_EQ(read.shown[0].addresser, "8613912345678");
        EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadAllSmsScript(s, r, listed); }));
        ASSERT_EQ(listed.appended.size(), 1u);
        EXPECT_EQ(listed.appended[0].content.toStdString(), expected.toStdString());
    }
    // The session follows the set the reads chose.
    EXPECT_EQ(session->Charset(), ModuleCharset::Gsm);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(SmsScripts, ReadsNewMessagesInOrder)
{
    std::vector<int> indexes;
    for (const char16_t* text : {u"one", u"two", u"three"})
        indexes.push_back(StoreSms(Message(text), false));
    SmsReadRequest r;
    // The messages are shown in the order of the index list.
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadNewSmsScript(s, r, indexes, sink); }));
    ASSERT_EQ(sink.shown.size(), 3u);
    EXPECT_EQ(sink.shown[0].content, "one");
    EXPECT_EQ(sink.shown[2].content, "three");
    const std::string log = Received();
    // find equals rfind when AT+CSDH=0 occurs at most once, so the header setting is not restored
    // after each message of the batch.
    EXPECT_EQ(log.find("AT+CSDH=0"), log.rfind("AT+CSDH=0"));
}

TEST_F(SmsScripts, ListsEveryMessageInBothFamiliesAndModes)
{
    // Text mode lists with "ALL" and PDU mode with 4, and the GSM family adds a second argument of
    // 1.
    const struct {
        sim::Family family;
        bool pdu;
        const char* command;
    } cases[] = {
        {sim::Family::Gsm, false, "AT+CMGL=\"ALL\",1\r\n"},
        {sim::Family::Umts, false, "AT+CMGL=\"ALL\"\r\n"},
        {sim::Family::Gsm, true, "AT+CMGL=4,1\r\n"},
        {sim::Family::Umts, true, "AT+CMGL=4\r\n"},
    };
    for (const auto& c : cases) {
        Use(c.family);
        // Three messages with statuses 0, 1 and 2. The second holds result-code words, and the
        // third must read back as STO UNSENT.
        StoreSms(Message(u"BOOK"), false);
        StoreSms(Message(u"ERROR and OK", 1), false);
        StoreSms(Message(u"kept", 2), false);
        RecordingSink s;
        SmsReadRequest r;
        r.pduMode = c.pdu;
        r.moduleType = c.family == sim::Family::Gsm ? 0 : 1;
        boxes.Clear();
        EXPECT_TRUE(Run([&](const ScriptRunner& runner) { return ReadAllSmsScript(runner, r, s); })) << c.command;
        EXPECT_NE(Received().find(c.command), std::string::npos) << c.command;
        ASSERT_EQ(s.appended.size(), 3u) << c.command;
        EXPECT_EQ(s.appended[0].content, "BOOK") << c.command;
        EXPECT_EQ(s.appended[1].content, "ERROR and OK") << c.command;
        EXPECT_EQ(s.appended[2].status, "STO UNSENT") << c.command;
        EXPECT_EQ(boxes.Count(), 0) << c.command;
    }
}

TEST_F(SmsScripts, AnEmptyStoreListsNothing)
{
    SmsReadRequest r;
    // With nothing stored, the script returns false with a box and never sends the listing
    // command.
    EXPECT_FALSE(Run([&](const ScriptRunner& s) { return ReadAllSmsScript(s, r, sink); }));
    EXPECT_EQ(boxes.Texts(), QStringList{"No messages in SIM card!"});
    EXPECT_EQ(Received().find("AT+CMGL"), std::string::npos);
}

TEST_F(SmsScripts, DeletesOneAndAll)
{
    const int index = StoreSms(Message(u"x"), false);
    // Deleting one message reports its index to the sink and empties the simulated store.
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return DeleteSmsScript(s, index, sink); }));
    EXPECT_EQ(sink.deleted, std::vector<QString>{QString::number(index)});
    EXPECT_TRUE(State().store.empty());

    // Delete-all picks its command from the family, revision and sub-model. The GSM case and the
    // UMTS case with sub-model 2 use AT+CMGD=1,4, while the UMTS case with sub-model 0 uses
    // AT+JMGDA=6.
    const struct {
        sim::Family family;
        const char* revision;
        int moduleType;
        int subModel;
        const char* command;
    } cases[] = {
        {sim::Family::Gsm, "TZ20A01", 0, 0, "AT+CMGD=1,4\r\n"},
        {sim::Family::Umts, "RX70B03", 1, 0, "AT+JMGDA=6\r\n"},
        {sim::Family::Umts, "KV33D01", 1, 2, "AT+CMGD=1,4\r\n"},
    };
    for (const auto& c : cases) {
        Use(c.family, c.revision);
        StoreSms(Message(u"x"), false);
        StoreSms(Message(u"y"), false);
        RecordingSink s;
        EXPECT_TRUE(Run([&](const ScriptRunner& r) { return DeleteAllSmsScript(r, c.moduleType, c.subModel, s); }))
            << c.revision;
        EXPECT_NE(Received().find(c.command), std::string::npos) << c.revision;
        EXPECT_EQ(s.allDeleted, 1) << c.revision;
        EXPECT_TRUE(State().store.empty()) << c.revision;
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(';').toStdString();
}

TEST_F(SmsScripts, AnErrorLineBeforeOkFailsASettingStepButNotAMessageHoldingOne)
{
    enum class Action { Send, Read, Delete };
    // Each case answers one step with an error line followed by OK. The step must count as failed
    // even though OK ends the reply, so the next command never goes out. The delete case has no
    // later command to check.
    const struct {
        Action action;
        const char* fault;
        const char* message;
        const char* never; // the command the failed step keeps from going out
    } cases[] = {
        {Action::Send, "AT+CSCS | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n", "Fail to send message!", "AT+CMGS"},
        {Action::Read, "AT+CSDH=1 | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n", "Fail to read a new message!", "AT+CMGR"},
        {Action::Delete, "AT+CMGD | reply \\r\\n+CMS ERROR: 321\\r\\n\\r\\nOK\\r\\n", "Fail to delete a message!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Use(sim::Family::Gsm);
        const int stored = StoreSms(Message(u"x"), false);
        AddFault(c.fault);
        boxes.Clear();
        RecordingSink s;
        SmsSendRequest send;
        send.text = "hello";
        send.number = "12345";
        const bool done = Run([&](const ScriptRunner& r) {
            switch (c.action) {
            case Action::Send: return SendSmsScript(r, send, s);
            case Action::Read: return ReadSmsScript(r, SmsReadRequest{}, stored, s);
            case Action::Delete: return DeleteSmsScript(r, stored, s);
            }
            return true;
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(boxes.Texts(), QStringList{c.message});
        // An empty never string skips the check, because find of an empty string would match at
        // position 0.
        if (*c.never) {
            EXPECT_EQ(Received().find(c.never), std::string::npos);
        }
        EXPECT_TRUE(s.shown.empty());
        EXPECT_TRUE(s.deleted.empty());
        // The one stored message is still there in every case.
        EXPECT_EQ(State().store.size(), 1u);
    }

    // A message is the far end's text: error lines in it are read as text.
    Use(sim::Family::Gsm);
    boxes.Clear();
    const int stored = StoreSms(Message(u"x\nERROR\n+CMS ERROR: 500"), false);
    SmsReadRequest r;
    r.pduMode = true;
    // Read in PDU mode, the text comes back with all three of its lines and no box.
    EXPECT_TRUE(Run([&](const ScriptRunner& s) { return ReadSmsScript(s, r, stored, sink); }));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].content, "x\nERROR\n+CMS ERROR: 500");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(';').toStdString();
}

} // namespace

namespace {

// The process's resident memory in MiB.
long ResidentMiB()
{
    // /proc/self/statm gives the total and resident sizes in pages, and the second field is
    // converted to MiB. If the file cannot be opened or parsed, the result is 0.
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // For example, 25600 resident pages of 4096 bytes give 104857600 bytes, which is 100 MiB. The
    // division truncates.
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

} // namespace

TEST_F(SmsScripts, AListingThatNeverEndsKeepsMemoryBoundedAndEnds)
{
    // The module answers the list with 36 MiB that never end a line, or with
    // lines that never end the list: what is kept stays bounded, and the read
    // ends, by itself with its box once no answer can be that long, or on Stop.
    QByteArray lines;
    // Builds lines of 63 bytes each (61 digits plus CRLF), then cuts them to exactly 64 KiB so
    // each piece advances the count by the same amount. The line that is cut off continues in the
    // next piece.
    while (lines.size() < 64 * 1024)
        lines += "0123456789012345678901234567890123456789012345678901234567890\r\n";
    lines.truncate(64 * 1024);
    const struct {
        const char* name;
        QByteArray piece;
        bool stop;
    } cases[] = {
        {"no line end", QByteArray(64 * 1024, 'A'), false},
        {"lines that end no listing", lines, true},
    };
#if defined(__SANITIZE_ADDRESS__)
    // Memory is not measured there (freed memory is held back on purpose):
    // enough to pass every bound, not to weigh the program down for minutes.
    constexpr qsizetype kFlood = 6 * 1024 * 1024;
#else
    // 36 MiB in 64 KiB pieces is 576 injections.
    constexpr qsizetype kFlood = 36 * 1024 * 1024;
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(sim::Family::Umts);
        StoreSms(Message(u"x"), false);
        // The list command gets no real answer, so only the injected bytes reach the reader.
        AddFault("AT+CMGL | silent");
        boxes.Clear();
        RecordingSink s;
        SmsReadRequest r;
        r.pduMode = true;
        r.moduleType = 1;
        auto token = session->Gate().TryStart();
        ASSERT_TRUE(token);
        std::atomic<bool> ended {false};
        bool result = true;
        // The script runs on its own thread, because the test thread must keep injecting and, in
        // the second case, call Stop.
        std::thread worker([&] {
            const ScriptRunner runner(*session, *token);
            result = ReadAllSmsScript(runner, r, s);
            ended = true;
        });
        ASSERT_TRUE(WaitForCommand("AT+CMGL=4", 10s));
        // Logging is switched off so the flood is not also recorded in the simulator's log. It is
        // switched back on at the end of the case.
        sim().SetLogging(false);
        const long start = ResidentMiB();
        long most = start;
        for (qsizetype sent = 0; sent < kFlood; sent += c.piece.size()) {
            sim().InjectBytes(c.piece.toStdString());
            // sent is a multiple of 64 KiB, so this holds on every 16th piece, starting with the
            // first. Memory is sampled once the port has drained each MiB.
            if (sent % (1024 * 1024) == 0) {
                // The port's notifications are handled meanwhile: the reader
                // takes no more than the program has handled.
                ASSERT_TRUE(Until([&] { return sim().WaitForDrained(0ms); }, 60000));
                most = std::max(most, ResidentMiB());
            }
            // In the lines case, the 17th piece (sent equal to 1 MiB) checks that the read is
            // still running and then stops it.
            if (c.stop && sent == 1024 * 1024) {
                EXPECT_FALSE(ended.load()) << "lines alone do not end the listing";
                session->Gate().Stop();
            }
        }
        // Waits until every injected byte has been handled and the script has returned.
        ASSERT_TRUE(Until([&] { return sim().WaitForDrained(0ms) && ended.load(); }, 60000));
        worker.join();
        most = std::max(most, ResidentMiB());
        EXPECT_FALSE(result);
        // The no-line-end case ends by itself with the read failure box, while the stopped case
        // shows no box.
        EXPECT_EQ(boxes.Texts(), c.stop ? QStringList() : QStringList({"Fail to read a message!"}));
        EXPECT_TRUE(s.appended.empty());
#if !defined(__SANITIZE_ADDRESS__)
        // The peak rise in resident memory over the whole flood must stay under 50 MiB.
        EXPECT_LT(most - start, 50) << "MiB more after " << kFlood / (1024 * 1024) << " MiB";
#endif
        sim().SetLogging(true);
    }
}
