// The SMS page as a user drives it through its own buttons, list and timer,
// against the simulated module of both families.

#include "sim/SimFixture.h"

#include "common/EventLoopWait.h"
#include "common/SimPageHost.h"
#include "common/WireFence.h"
#include "core/at/CommandQueue.h"
#include "core/at/WaitClock.h"
#include "pages/module/CReadMessageDlg.h"
#include "pages/module/CTestItemDlg_sms.h"
#include "pages/module/core/EnvCheckScript.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CFlatHeaderListCtrl.h"
#include "ui/controls/CHexRichEdit.h"
#include "ui/controls/CSkinButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// Ties a simulated module family and firmware revision to the module type and sub-model passed to
// the page host; name only labels failure output.
struct Family {
    sim::Family family;
    const char* revision;
    int moduleType;
    int subModel;
    const char* name;
};

// These two presets cover most tests; the delete-all test builds its own entries to tell two UMTS
// revisions apart.
const Family kGsm{sim::Family::Gsm, "TZ20A01", 0, 0, "GSM"};
const Family kUmts{sim::Family::Umts, "KV33D01", 1, 2, "UMTS"};

class SmsPageSim : public test::PageHostSim {
protected:
    // Every test runs with a storage capacity of 50, so the limits the tests check depend on it:
    // 51 notices overflow the queue, index 51 lies beyond the storage and 501 is refused.
    void SetUp() override
    {
        test::PageHostSim::SetUp();
        // The global is atomic, so the value is read with load() and put back in TearDown for the
        // tests that follow.
        savedCapacity = g_nSmsStorageCapacity.load();
        g_nSmsStorageCapacity = 50;
    }
    void TearDown() override
    {
        // The host is closed first, so no worker task is still running when the wait clock speed
        // and the storage capacity are put back.
        Close();
        // Only the send-failure test changes the clock speed; resetting it here keeps that change
        // out of later tests.
        SetWaitClockSpeed(1);
        g_nSmsStorageCapacity = savedCapacity;
        test::PageHostSim::TearDown();
    }
    // A fresh module of the family and the page host on it with the SMS page shown.
    void Use(const Family& f)
    {
        // A test that loops over families calls Use once per case, so the previous case's host and
        // its task are shut down before the next module starts.
        Close();
        // Each module gets a fresh terminal, so what it shows is this module's.
        terminal.reset();
        terminal = std::make_unique<CTestView2>();
        // The simulator must be running before the host opens, because the host is opened on the
        // simulator's slave path.
        StartSim(f.family, f.revision);
        host = test::OpenSimPageHost(SlavePath(), f.moduleType, f.subModel, 520, 900);
        ASSERT_TRUE(host);
        host->show();
        // Page 1 is the SMS page; the notifications test switches to page 0 to hide it.
        host->SwitchPage(1);
        ASSERT_TRUE(Page()->isVisible());
        // Boxes raised while the host opened are dropped, so each case's expectations count only
        // its own boxes.
        boxes.Clear();
    }
    void Close()
    {
        // Both TearDown and Use call this, and a test may never have opened a host, so a missing
        // host is simply skipped.
        if (!host)
            return;
        // The task gate is stopped and drained before the host is destroyed, so no worker can post
        // results into a page that no longer exists.
        AppTaskGate().Stop();
        Until([] { return !AppTaskGate().Running(); });
        host.reset();
    }
    template <class Pred>
    static bool Until(Pred done, int ms = 30000)
    {
        return test::RunEventsUntil(done, ms);
    }
    CTestItemDlg_sms* Page() { return host->SmsPage(); }
    // Presses a button of the page and waits until its work is over.
    bool Press(CSkinButton* button)
    {
        button->click();
        // The wait lasts until the gate is idle and the pressed button is enabled again, because
        // the page disables the button while its task runs. The limit is 60 s rather than the
        // usual 30 s, since a send against a silent module has to wait out its replies.
        return Until([button] { return !AppTaskGate().Running() && button->isEnabled(); }, 60000);
    }
    void ChooseType(int type)
    {
        Page()->m_cmbType->setCurrentIndex(type);
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the signal is raised here by hand to reach the page's handler as a real selection would.
        Q_EMIT Page()->m_cmbType->activated(type);
    }
    bool TerminalShows(const QByteArray& text)
    {
        // Polls the terminal's accumulated text for up to 30 s; callers use it to learn that the
        // page has logged a line before going on.
        return Until([&] { return terminal->TerminalText().contains(text); });
    }
    // The list's rows as "index|time|addresser|status|content".
    QStringList Rows()
    {
        QStringList rows;
        CFlatHeaderListCtrl* list = Page()->m_listMessages;
        // The columns are read in the list's own order: index, time, addresser, status, content.
        // The other tests compare whole rows in this form.
        for (int r = 0; r < list->GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << list->GetItemText(r, c);
            rows << cells.join('|');
        }
        return rows;
    }
    // Waits for the read dialog that shows the content, checks where it lives
    // and closes it; its fields as "addresser|time|status|content".
    QString TakeReadDialog(const QString& content)
    {
        CReadMessageDlg* shown = nullptr;
        // The content must match as well, so a dialog still open from an earlier read is never
        // taken for the one expected. On a timeout the returned text names the missing content,
        // which then shows up in the failing comparison.
        if (!Until([&] {
                shown = Page()->ReadDialog();
                return shown && shown->isVisible() && shown->m_richContent->toPlainText() == content;
            }))
            return QStringLiteral("no dialog showing ") + content;
        // The read itself runs on a worker, but the dialog has to belong to the GUI thread.
        EXPECT_EQ(shown->thread(), QApplication::instance()->thread());
        const QString fields = QStringList{shown->m_labelAddresser->text(), shown->m_labelTime->text(),
            shown->m_labelStatus->text(), shown->m_richContent->toPlainText()}
                                   .join('|');
        // The dialog is closed, so the next call waits for a freshly shown one.
        shown->reject();
        return fields;
    }
    static sim::SmsMessage Message(const std::u16string& text, int status = 0)
    {
        sim::SmsMessage m;
        m.text = text;
        m.status = status;
        // A fixed time stamp: text-mode reads show it exactly as the module sends it,
        // "24/01/25,13:45:32+08", while PDU reads and notification reads show "2024/01/25
        // 13:45:32+08".
        m.timestamp = "24/01/25,13:45:32+08";
        return m;
    }

    // Records the text of every message box the page raises and answers each one as Answer last
    // set.
    MessageBoxRecorder boxes;
    int savedCapacity = 0;
    std::unique_ptr<CTestView1> host;
};

TEST_F(SmsPageSim, SendsEveryTypeFromTheSendButton)
{
    // Each case gives the command run expected from AT+CMGF on. Type 0 uses the GSM set and type 2
    // UCS2 for both families. Type 1 is plain IRA on UMTS, but on GSM it is HEX with DCS 4, and
    // the number and text go out as the hex of their bytes, e.g. 12345 as 3132333435. Type 3
    // switches to PDU mode.
    const struct {
        Family family;
        int type;
        const char* commands; // from AT+CMGF on
        std::u16string delivered;
    } cases[] = {
        {kGsm, 0, "AT+CMGF=1\r\nAT+CSMP=17,167,0,0\r\nAT+CSCS=\"GSM\"\r\nAT+CMGS=\"12345\"\r\nhello\x1a", u"hello"},
        {kUmts, 0, "AT+CMGF=1\r\nAT+CSMP=17,167,0,0\r\nAT+CSCS=\"GSM\"\r\nAT+CMGS=\"12345\"\r\nhello\x1a", u"hello"},
        {kUmts, 1, "AT+CMGF=1\r\nAT+CSMP=17,167,0,0\r\nAT+CSCS=\"IRA\"\r\nAT+CMGS=\"12345\"\r\nhello\x1a", u"hello"},
        {kGsm, 1, "AT+CMGF=1\r\nAT+CSMP=17,167,0,4\r\nAT+CSCS=\"HEX\"\r\nAT+CMGS=\"3132333435\"\r\n68656c6c6f\x1a",
            u"hello"},
        {kGsm, 2, "AT+CMGF=1\r\nAT+CSMP=17,167,0,8\r\nAT+CSCS=\"UCS2\"\r\nAT+CMGS=\"00310032003300340035\"\r\n4F60597D\x1a",
            u"\u4F60\u597D"},
        {kUmts, 2, "AT+CMGF=1\r\nAT+CSMP=17,167,0,8\r\nAT+CSCS=\"UCS2\"\r\nAT+CMGS=\"00310032003300340035\"\r\n4F60597D\x1a",
            u"\u4F60\u597D"},
        {kGsm, 3, "AT+CMGF=0\r\nAT+CMGS=", u"hello"},
        {kUmts, 3, "AT+CMGF=0\r\nAT+CMGS=", u"hello"},
    };
    // Use starts a fresh module for each case, so Received holds only that case's commands.
    for (const auto& c : cases) {
        const std::string what = std::string(c.family.name) + " type " + std::to_string(c.type);
        Use(c.family);
        Page()->m_editReceiver->setText("12345");
        ChooseType(c.type);
        ASSERT_TRUE(Press(Page()->m_btnSend)) << what;
        EXPECT_EQ(boxes.Texts(), QStringList{"Success to send a message!"}) << what;
        EXPECT_EQ(Page()->m_labelStatus->text(), "Send finished") << what;
        // Only type 0 checks that the status label clears; the other types share the same page
        // code.
        if (c.type == 0) {
            // The next action on the page clears it: another task, or the next message.
            ASSERT_TRUE(Press(Page()->m_btnReadAll)) << what;
            EXPECT_EQ(Page()->m_labelStatus->text(), "") << what;
            // The label is put back by hand, so the second check shows that typing in the message
            // box clears it by itself.
            Page()->m_labelStatus->setText("Send finished");
            Page()->m_editMessage->insertPlainText("!");
            EXPECT_EQ(Page()->m_labelStatus->text(), "") << what;
        }
        const std::string heard = Received();
        // The session always begins with ATE1 before any of the case's commands.
        EXPECT_EQ(heard.rfind("ATE1\r\n", 0), 0u) << what << ": " << heard;
        EXPECT_NE(heard.find(c.commands), std::string::npos) << what << ": " << heard;
        // For PDU mode only the prefix can be fixed in advance; the PDU the page generated and
        // placed in the message box must follow CR LF and end with Ctrl-Z.
        if (c.type == 3) {
            // The PDU follows its TPDU length and ends with Ctrl-Z.
            const std::string pdu = Page()->m_editMessage->toPlainText().toStdString();
            EXPECT_NE(heard.find("\r\n" + pdu + "\x1a"), std::string::npos) << what << ": " << heard;
        }
        // sent holds what the simulator decoded, so comparing its text checks the whole encode and
        // decode round trip, e.g. UCS2 4F60597D arriving as the two characters.
        const auto sent = State().sent;
        ASSERT_FALSE(sent.empty()) << what;
        EXPECT_EQ(sent.back().text, c.delivered) << what;
    }
}

TEST_F(SmsPageSim, ReceiverNumbersAreCheckedBeforeAnythingGoesOut)
{
    Use(kGsm);
    // Each number is refused for a different reason: a plus sign not at the start, a letter, 21
    // digits, and empty input, which gets its own box.
    const struct {
        const char* number;
        const char* box;
    } refused[] = {
        {"86+13", "Recipient number is invalid!"},
        {"12a", "Recipient number is invalid!"},
        {"123456789012345678901", "Recipient number is invalid!"},
        {"", "There is no sending number!"},
    };
    for (const auto& c : refused) {
        boxes.Clear();
        Page()->m_editReceiver->setText(c.number);
        ASSERT_TRUE(Press(Page()->m_btnSend)) << c.number;
        EXPECT_EQ(boxes.Texts(), QStringList{c.box}) << c.number;
    }
    // None of the four refusals may have produced AT+CMGS; the page refuses them before sending.
    EXPECT_EQ(Received().find("AT+CMGS"), std::string::npos) << Received();

    boxes.Clear();
    // A leading plus is allowed, and the number goes out in quotes exactly as typed.
    Page()->m_editReceiver->setText("+8613912345678");
    ASSERT_TRUE(Press(Page()->m_btnSend));
    EXPECT_EQ(boxes.Texts(), QStringList{"Success to send a message!"});
    EXPECT_NE(Received().find("AT+CMGS=\"+8613912345678\"\r"), std::string::npos);
}

TEST_F(SmsPageSim, APduGoesToTheNumberAsWrittenInInternationalForm)
{
    // The module reads the destination out of the PDU the page generated: a
    // "+" number is the subscriber it names; only a number without its own
    // country code gets 86.
    const struct {
        // A number with a leading plus keeps its own country code. A number without one gets 86:
        // 12345 becomes +8612345, while 8612345 already starts with 86 and is not prefixed a
        // second time.
        const char* receiver;
        const char* destination;
    } cases[] = {
        {"+4915112345678", "+4915112345678"},
        {"+8613912345678", "+8613912345678"},
        {"12345", "+8612345"},
        {"8612345", "+8612345"},
    };
    for (const auto& c : cases) {
        Use(kUmts);
        Page()->m_editReceiver->setText(c.receiver);
        ChooseType(kSmsTypePdu);
        ASSERT_TRUE(Press(Page()->m_btnSend)) << c.receiver;
        EXPECT_EQ(boxes.Texts(), QStringList{"Success to send a message!"}) << c.receiver;
        const auto sent = State().sent;
        ASSERT_FALSE(sent.empty()) << c.receiver;
        // destination is read by the simulator out of the PDU itself, not from the text box.
        EXPECT_EQ(sent.back().destination, c.destination) << c.receiver;
        EXPECT_EQ(sent.back().text, u"hello") << c.receiver;
    }
}

TEST_F(SmsPageSim, SilenceOrAnErrorAfterCtrlZFailsTheSend)
{
    // Both fault cases run with the wait clock at speed 10; TearDown sets it back to 1.
    SetWaitClockSpeed(10);
    // One fault leaves the module silent after the message body and the other answers with a CMS
    // error; the page must treat both as a failed send.
    for (const char* fault : {"<sms> | silent", "<sms> | cms 500"}) {
        Use(kUmts);
        AddFault(fault);
        Page()->m_editReceiver->setText("12345");
        ASSERT_TRUE(Press(Page()->m_btnSend)) << fault;
        EXPECT_EQ(boxes.Texts(), QStringList{"Fail to send message!"}) << fault;
        EXPECT_NE(Page()->m_labelStatus->text(), "Send finished") << fault;
        // After a failure the Send button is enabled again, so the user can retry.
        EXPECT_TRUE(Page()->m_btnSend->isEnabled()) << fault;
    }
}

TEST_F(SmsPageSim, StopEndsEveryWorkerWithNothingMoreSentOrShown)
{
    // In each case the fault makes one command unanswered, so the worker hangs there. waitFor is
    // that command, which the test waits to see, and never is a command the worker would send next
    // if it went on.
    const struct {
        const char* fault;
        const char* waitFor;
        const char* never;
        CSkinButton* CTestItemDlg_sms::*button;
    } cases[] = {
        {"AT+CSCS | silent", "AT+CSCS=\"GSM\"", "AT+CMGS", &CTestItemDlg_sms::m_btnSend},
        {"AT+CPMS | silent", "AT+CPMS=\"SM\",\"SM\",\"SM\"", "AT+CMGL", &CTestItemDlg_sms::m_btnReadAll},
        {"AT+CMGF | silent", "AT+CMGF=0", "AT+CMGR", &CTestItemDlg_sms::m_btnRead},
        {"ATE1 | silent", "ATE1", "AT+CMGD", &CTestItemDlg_sms::m_btnDelete},
    };
    for (const auto& c : cases) {
        Use(kUmts);
        // A stored message gives Read and Delete something to act on at the index typed below.
        StoreSms(Message(u"kept"), false);
        AddFault(c.fault);
        Page()->m_editIndex->setText("1");
        CSkinButton* button = Page()->*c.button;
        button->click();
        ASSERT_TRUE(WaitForCommand(c.waitFor, 10s)) << c.fault;
        // Stop is called while the worker still waits for its reply, which is the situation under
        // test.
        AppTaskGate().Stop();
        ASSERT_TRUE(Until([&] { return !AppTaskGate().Running() && button->isEnabled(); })) << c.fault;
        // What the worker would still have posted has reached the page by now.
        QApplication::processEvents();
        // After a stop the page must raise no box, even a failure box.
        EXPECT_EQ(boxes.Count(), 0) << c.fault << ": " << boxes.Texts().join(';').toStdString();
        EXPECT_EQ(Received().find(c.never), std::string::npos) << c.fault;
        EXPECT_NE(Page()->m_labelStatus->text(), "Send finished") << c.fault;
        // No read dialog may appear from a read that was stopped.
        EXPECT_EQ(Page()->ReadDialog(), nullptr) << c.fault;
    }
}

TEST_F(SmsPageSim, ThreeNotificationsMakeOneQuestionAndYesReadsThemInOrder)
{
    for (const Family& f : {kGsm, kUmts}) {
        Use(f);
        // The three arrive between two ticks: the timer waits until they are in.
        Page()->m_timer->stop();
        std::vector<int> at;
        for (const char16_t* text : {u"one", u"two", u"three"})
            at.push_back(StoreSms(Message(text), true));
        // Seeing the third index in the terminal proves all three notices have arrived.
        ASSERT_TRUE(TerminalShows("index number is " + QByteArray::number(at[2]))) << f.name;
        // The answer is set before the timer restarts, so the one question is answered yes.
        boxes.Answer(IDYES);
        Page()->m_timer->start();
        ASSERT_TRUE(boxes.WaitForCount(1, 30000)) << f.name;
        EXPECT_EQ(boxes.Texts(), QStringList{"Received 3 message,do you read it?"}) << f.name;
        // The dialogs must come in store order, each showing the addresser, the reformatted time
        // and the status REC READ that the read gave it.
        for (const char* text : {"one", "two", "three"})
            EXPECT_EQ(TakeReadDialog(text), QString("8613912345678|2024/01/25  13:45:32+08|REC READ|") + text)
                << f.name;
        ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); })) << f.name;
        // The last row may still be on its way from the worker when the task ends.
        Until([&] { return Rows().size() >= 3; });
        const std::string heard = Received();
        const auto read = [&](int i) { return heard.find("AT+CMGR=" + std::to_string(at[i]) + "\r"); };
        // The three AT+CMGR commands must appear in index order, and the last one must be present.
        EXPECT_TRUE(read(0) < read(1) && read(1) < read(2) && read(2) != std::string::npos) << heard;
        const QString row = "|2024/01/25  13:45:32+08|8613912345678|REC READ|";
        EXPECT_EQ(Rows(),
            QStringList({QString::number(at[0]) + row + "one", QString::number(at[1]) + row + "two",
                QString::number(at[2]) + row + "three"}))
            << f.name;
        EXPECT_EQ(boxes.Count(), 1) << boxes.Texts().join(';').toStdString();
    }
}

TEST_F(SmsPageSim, NotificationsForAnotherPageAreNotQueuedAndNoDropsTheRest)
{
    Use(kGsm);
    // While page 0 is shown the notice is only logged; the page does not queue it.
    host->SwitchPage(0);
    ASSERT_FALSE(Page()->isVisible());
    StoreSms(Message(u"while away"), true);
    ASSERT_TRUE(TerminalShows("+CMTI: \"SM\",1"));
    host->SwitchPage(1);
    ASSERT_TRUE(Page()->isVisible());
    StoreSms(Message(u"back"), true);
    ASSERT_TRUE(boxes.WaitForCount(1, 30000));
    // Only the notice that arrived after switching back is counted, so the question says 1 rather
    // than 2.
    EXPECT_EQ(boxes.Texts(), QStringList{"Received 1 message,do you read it?"});
    ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); }));
    // No Answer was set here, and the question must not have led to any AT+CMGR.
    EXPECT_EQ(Received().find("AT+CMGR"), std::string::npos) << "No reads nothing";

    // No drops the taken indexes: a later notification asks about itself alone.
    boxes.Clear();
    // After the question was declined, its queued indexes are gone: a new notice is counted alone,
    // not added to the old one.
    StoreSms(Message(u"later"), true);
    ASSERT_TRUE(boxes.WaitForCount(1, 30000));
    EXPECT_EQ(boxes.Texts(), QStringList{"Received 1 message,do you read it?"});
}

TEST_F(SmsPageSim, AFullQueueReportsTheIndexItCannotHold)
{
    Use(kUmts);
    Page()->m_timer->stop();
    // 51 places of a storage of 50 on a module that counts from 0.
    for (int i = 0; i <= 50; ++i)
        InjectLine("+CMTI: \"SM\"," + std::to_string(i));
    ASSERT_TRUE(TerminalShows("the message at index 50 is not queued, read it by its index"));
    Page()->m_timer->start();
    ASSERT_TRUE(boxes.WaitForCount(1, 30000));
    // The question counts the 50 queued notices, not all 51.
    EXPECT_EQ(boxes.Texts(), QStringList{"Received 50 message,do you read it?"});
}

TEST_F(SmsPageSim, ARepeatedNotificationForOneMessageAsksOnceAndReadsItOnce)
{
    Use(kUmts);
    Page()->m_timer->stop();
    const int index = StoreSms(Message(u"only once"), false);
    const std::string notice = "+CMTI: \"SM\"," + std::to_string(index);
    // Fifty notices for the same index must collapse to one queued entry.
    for (int i = 0; i < 50; ++i)
        InjectLine(notice);
    // The last of them is in before the timer looks.
    InjectLine("+CMTI: \"SM\",-1");
    ASSERT_TRUE(TerminalShows("index number is -1"));
    boxes.Answer(IDYES);
    Page()->m_timer->start();
    ASSERT_TRUE(boxes.WaitForCount(1, 30000));
    // The duplicates and the invalid marker together still count as 1.
    EXPECT_EQ(boxes.Texts(), QStringList{"Received 1 message,do you read it?"});
    EXPECT_TRUE(TakeReadDialog("only once").endsWith("|only once"));
    ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); }));
    // Once read, a new notice for the index is news again.
    boxes.Answer(IDYES);
    // Once the message has been read, the same index is queued again, so a second question and a
    // second read follow.
    InjectLine(notice);
    ASSERT_TRUE(boxes.WaitForCount(2, 30000));
    EXPECT_EQ(boxes.Texts().last(), "Received 1 message,do you read it?");
    EXPECT_TRUE(TakeReadDialog("only once").endsWith("|only once"));
    ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); }));
    const std::string heard = Received();
    const std::string read = "AT+CMGR=" + std::to_string(index) + "\r";
    const auto first = heard.find(read);
    ASSERT_NE(first, std::string::npos) << heard;
    const auto second = heard.find(read, first + 1);
    ASSERT_NE(second, std::string::npos) << heard;
    // A third AT+CMGR for the index would mean a duplicate survived.
    EXPECT_EQ(heard.find(read, second + 1), std::string::npos) << heard;
}

TEST_F(SmsPageSim, ReadsOneByIndexInTextAndPduMode)
{
    for (const Family& f : {kGsm, kUmts}) {
        Use(f);
        // The text holds the words ERROR and OK, so a read that took them for the module's final
        // result would cut the message short. Status 2 stores the second message as unsent.
        const int index = StoreSms(Message(u"ERROR and OK"), false);
        const int unsent = StoreSms(Message(u"draft", 2), false);
        // Spaces around the index show that the page trims its input.
        Page()->m_editIndex->setText(QStringLiteral(" %1 ").arg(index));
        Page()->m_radioCurrentSelect->setChecked(true);
        ASSERT_TRUE(Press(Page()->m_btnRead)) << f.name;
        // With the full header the time is the time-stamp field, not a run into the header.
        EXPECT_EQ(TakeReadDialog("ERROR and OK"), "8613912345678|24/01/25,13:45:32+08|REC READ|ERROR and OK")
            << f.name;
        // Text-mode reads switch on the full header first, which is where the time-stamp field
        // comes from.
        EXPECT_NE(Received().find("AT+CSDH=1\r"), std::string::npos) << f.name;
        // A stored message keeps the status the module gave it.
        Page()->m_editIndex->setText(QString::number(unsent));
        ASSERT_TRUE(Press(Page()->m_btnRead)) << f.name;
        EXPECT_EQ(TakeReadDialog("draft").section('|', 2, 2), "STO UNSENT") << f.name;
        Page()->m_editIndex->setText(QString::number(index));

        // PDU mode must give the same fields, with the time reformatted from the decoded stamp.
        Page()->m_radioPdu->setChecked(true);
        ASSERT_TRUE(Press(Page()->m_btnRead)) << f.name;
        EXPECT_EQ(TakeReadDialog("ERROR and OK"), "8613912345678|2024/01/25  13:45:32+08|REC READ|ERROR and OK")
            << f.name;
        Page()->m_editIndex->setText(QString::number(unsent));
        ASSERT_TRUE(Press(Page()->m_btnRead)) << f.name;
        EXPECT_EQ(TakeReadDialog("draft").section('|', 2, 2), "STO UNSENT") << f.name;
        // The read index's row was updated in place; the other came after it.
        const QStringList rows = Rows();
        ASSERT_EQ(rows.size(), 2) << f.name;
        EXPECT_EQ(rows[0], QStringLiteral("%1|2024/01/25  13:45:32+08|8613912345678|REC READ|ERROR and OK").arg(index));
        EXPECT_TRUE(rows[1].startsWith(QString::number(unsent) + "|")) << rows[1].toStdString();
        EXPECT_EQ(boxes.Count(), 0) << boxes.Texts().join(';').toStdString();

        // 501 lies beyond the storage capacity of 50, 1,4 is no single index, and x is no number;
        // each is refused with the same box. An empty box gets its own message.
        for (const char* bad : {"501", "1,4", "x"}) {
            boxes.Clear();
            Page()->m_editIndex->setText(bad);
            ASSERT_TRUE(Press(Page()->m_btnRead)) << bad;
            EXPECT_EQ(boxes.Texts(), QStringList{"The index number is invalid!"}) << bad;
        }
        boxes.Clear();
        Page()->m_editIndex->clear();
        ASSERT_TRUE(Press(Page()->m_btnRead));
        EXPECT_EQ(boxes.Texts(), QStringList{"Please input the index!"});
    }
}

TEST_F(SmsPageSim, APduThatCannotBeDecodedShowsAsSuchInTheRowAndTheReadWindow)
{
    const QString cause = "Cannot decode this message: ";
    const struct {
        std::string pdu;
        const char* addresser; // the fields read whole before the fault
        const char* time;
        // content is the expected text without the PDU line; contentOf appends CR LF, PDU: and the
        // raw PDU to every broken case. The last case decodes to abc, and only its time field
        // shows the fault.
        QString content;       // without the PDU line, which every broken one gets
    } cases[] = {
        {"07911326040000F0040B911346610089F60000208062917314480CC8F71D14", "31641600986", "2002/08/26  19:37:41-04",
            cause + "the PDU ends before the data it declares (user data: the user-data length announces 12 septets in "
                    "11 octets, 4 present)"},
        {"00440191F10004208062917314480305000300", "1", "2002/08/26  19:37:41-04",
            cause + "the user-data header is longer than the user data (user-data header: its length octet announces "
                    "5 octets, the user data holds 2)"},
        {"0004FF9113466100", "", "",
            cause + "an address is longer than 20 digits (originator address: its length octet announces 255 digits)"},
        {"FF9113466100", "", "",
            cause + "an address is longer than 20 digits (SMSC address: its length octet announces 255 octets, at most "
                    "11 fit)"},
        {"07911326040000F0040B911346610089F60000208062917314480CC8F71D14969741F977FD0Z", "31641600986",
            "2002/08/26  19:37:41-04",
            cause + "the PDU holds a character that is not a hex digit (user data: 'Z' at character 76)"},
        // It decodes, but its time stamp is no time.
        {"00040B911346610089F60000FFFFFFFFFFFFFF0361F118", "31641600986",
            "Invalid time stamp (year FF): FFFFFFFFFFFFFF", "abc"},
    };
    const auto contentOf = [](const auto& c) {
        return c.content == "abc" ? c.content : c.content + "\r\nPDU: " + QString::fromStdString(c.pdu);
    };
    for (const Family& f : {kGsm, kUmts}) {
        Use(f);
        Page()->m_radioPdu->setChecked(true);
        QStringList expectedRows;
        for (const auto& c : cases) {
            sim::SmsMessage m;
            m.pdu = c.pdu;
            const int index = StoreSms(m, false);
            Page()->m_editIndex->setText(QString::number(index));
            ASSERT_TRUE(Press(Page()->m_btnRead)) << f.name << c.pdu;
            QString shown = contentOf(c);
            // The read dialog shows CR LF as a single line break, while the list row keeps CR LF,
            // which is why expectedRows uses the unreplaced text.
            shown.replace("\r\n", "\n");
            EXPECT_EQ(TakeReadDialog(shown), QStringList({c.addresser, c.time, "REC READ", shown}).join('|'))
                << f.name << c.pdu;
            if (c.content != "abc") {
                // The terminal note gives the cause without the Cannot decode prefix, which mid
                // removes by the prefix's length.
                EXPECT_TRUE(TerminalShows(QStringLiteral("/* The message at index %1 cannot be decoded: %2 */")
                                              .arg(index)
                                              .arg(c.content.mid(cause.size()))
                                              .toLatin1()))
                    << f.name << c.pdu;
            }
            expectedRows << QStringList({QString::number(index), c.time, c.addresser, "REC READ", contentOf(c)}).join('|');
        }
        EXPECT_EQ(Rows(), expectedRows) << f.name;
        EXPECT_EQ(boxes.Count(), 0) << f.name << boxes.Texts().join(';').toStdString();

        // The listing shows them the same way, and so does a row opened from it.
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << f.name;
        EXPECT_EQ(Rows(), expectedRows) << f.name;
        EXPECT_EQ(boxes.Count(), 0) << f.name << boxes.Texts().join(';').toStdString();
        // A double-click on row 0 opens the first case from the list, with its PDU line included.
        Q_EMIT Page()->m_listMessages->doubleClicked(Page()->m_listMessages->model()->index(0, 2));
        QString first = contentOf(cases[0]);
        first.replace("\r\n", "\n");
        EXPECT_EQ(TakeReadDialog(first), QStringList({cases[0].addresser, cases[0].time, "REC READ", first}).join('|'))
            << f.name;
    }
}

TEST_F(SmsPageSim, ANoticeOfAnIndexBeyondTheStorageIsRefusedWithANoteAndNothingIsSent)
{
    Use(kUmts);
    Page()->m_timer->stop();
    const int index = StoreSms(Message(u"real"), false);
    // 99999999999 does not fit an int, 65536 is too large, and 51 lies beyond the 50 places. Each
    // notice gets its own note and none is read.
    for (const char* bad : {"99999999999", "65536", "51"})
        InjectLine(std::string("+CMTI: \"SM\",") + bad);
    // The valid notice comes last, so seeing it logged means the three bad ones were handled
    // first.
    InjectLine("+CMTI: \"SM\"," + std::to_string(index));
    for (const char* note : {"/* The notice names no storage place (index 99999999999): that message is not read */",
             "/* The notice names no storage place (index 65536): that message is not read */",
             "/* The new message's index 51 lies beyond the 50 places the storage has: it is not read */"})
        EXPECT_TRUE(TerminalShows(note)) << note;
    ASSERT_TRUE(TerminalShows("index number is " + QByteArray::number(index)));
    boxes.Answer(IDYES);
    Page()->m_timer->start();
    ASSERT_TRUE(boxes.WaitForCount(1, 30000));
    EXPECT_EQ(boxes.Texts(), QStringList{"Received 1 message,do you read it?"});
    EXPECT_TRUE(TakeReadDialog("real").endsWith("|real"));
    ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); }));
    const std::string heard = Received();
    EXPECT_NE(heard.find("AT+CMGR=" + std::to_string(index) + "\r"), std::string::npos) << heard;
    // 2147483647 and 99999 would appear if the long index were saturated or shortened instead of
    // refused.
    for (const char* never : {"AT+CMGR=2147483647", "AT+CMGR=99999", "AT+CMGR=65536", "AT+CMGR=51"})
        EXPECT_EQ(heard.find(never), std::string::npos) << never << "\n" << heard;
}

TEST_F(SmsPageSim, ReadAllListsBothDialectsAndModes)
{
    const struct {
        Family family;
        bool pdu;
        const char* command;
    } cases[] = {
        {kGsm, false, "AT+CMGL=\"ALL\",1\r"},
        {kUmts, false, "AT+CMGL=\"ALL\"\r"},
        {kGsm, true, "AT+CMGL=4,1\r"},
        {kUmts, true, "AT+CMGL=4\r"},
    };
    for (const auto& c : cases) {
        Use(c.family);
        const int first = StoreSms(Message(u"BOOK"), false);
        StoreSms(Message(u"ERROR and OK\nOK"), false);
        const int last = StoreSms(Message(u"kept", 2), false);
        // A stale row goes: the list shows what the SIM holds.
        Page()->AppendEntry({"9", "t", "a", "REC READ", "stale"});
        Page()->m_radioPdu->setChecked(c.pdu);
        // In text mode the current-select option is set, matching the single-read test that gets
        // the full header.
        Page()->m_radioCurrentSelect->setChecked(!c.pdu);
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << c.command;
        EXPECT_NE(Received().find(c.command), std::string::npos) << c.command;
        EXPECT_EQ(boxes.Count(), 0) << c.command << boxes.Texts().join(';').toStdString();
        const QStringList rows = Rows();
        ASSERT_EQ(rows.size(), 3) << c.command << rows.join('\n').toStdString();
        const QString stamp = c.pdu ? "2024/01/25  13:45:32+08" : "24/01/25,13:45:32+08";
        EXPECT_EQ(rows[0], QString::number(first) + "|" + stamp + "|8613912345678|REC UNREAD|BOOK") << c.command;
        // A multi-line message keeps its line break, whichever line ending the listing used.
        EXPECT_TRUE(rows[1].endsWith("|ERROR and OK\nOK") || rows[1].endsWith("|ERROR and OK\r\nOK"))
            << c.command << rows[1].toStdString();
        EXPECT_TRUE(rows[2].startsWith(QString::number(last) + "|")) << c.command;
        // A stored unsent message is listed with the status the module gave it.
        EXPECT_EQ(rows[2].section('|', 3, 3), "STO UNSENT") << c.command;
    }
}

TEST_F(SmsPageSim, ReadAllLeavesOutRowsNoMessageCanHaveAndSaysSo)
{
    Use(kUmts);
    StoreSms(Message(u"real"), false);
    const char* header = R"(+CMGL: %1,\"%2\",\"+8613912345678\",,\"24/01/25,13:45:32+08\",145,4\r\n%3\r\n)";
    auto row = [&](const char* index, const char* status, const char* text) {
        return QString::fromLatin1(header).arg(QLatin1String(index), QLatin1String(status), QLatin1String(text));
    };
    // The scripted listing holds a negative index, an index too long for any integer, a row with
    // status ALL, and one good row. Only the good row may reach the list, and each of the others
    // gets a terminal note.
    const QString listing = "\\r\\n" + row("-5", "REC READ", "NEG1") + row("99999999999999999999", "REC READ", "BIG1")
        + row("7", "ALL", "ALL1") + row("3", "REC UNREAD", "GOOD") + "\\r\\nOK\\r\\n";
    AddFault(("AT+CMGL | reply " + listing).toStdString());
    Page()->m_radioPdu->setChecked(false);
    Page()->m_radioCurrentSelect->setChecked(true);
    ASSERT_TRUE(Press(Page()->m_btnReadAll));
    EXPECT_EQ(boxes.Count(), 0) << boxes.Texts().join(';').toStdString();
    EXPECT_EQ(Rows(), QStringList{"3|24/01/25,13:45:32+08|8613912345678|REC UNREAD|GOOD"});
    for (const char* note : {"\"-5\" (status \"REC READ\") is left out: that is no message index",
             "\"99999999999999999999\" (status \"REC READ\") is left out: that is no message index",
             "\"7\" (status \"ALL\") is left out: no message has that status"})
        EXPECT_TRUE(TerminalShows(note)) << note;
}

TEST_F(SmsPageSim, AReadAllThatFailsKeepsTheRowsItHad)
{
    // One fault is a plain CMS error; the other sends a partial row and then ERROR, so rows parsed
    // before the failure must not replace the old ones.
    for (const char* fault : {"AT+CMGL | cms 500", "AT+CMGL | reply \\r\\n+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\\r\\nx\\r\\n\\r\\nERROR\\r\\n"}) {
        Use(kUmts);
        StoreSms(Message(u"kept"), false);
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << fault;
        const QStringList before = Rows();
        ASSERT_EQ(before.size(), 1) << fault;
        boxes.Clear();
        AddFault(fault);
        // The first Read All succeeded; only the second one meets the fault.
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << fault;
        QApplication::processEvents();
        EXPECT_EQ(boxes.Texts(), QStringList{"Fail to read a message!"}) << fault;
        EXPECT_EQ(Rows(), before) << fault;
    }
}

TEST_F(SmsPageSim, ReadAllOnAnEmptyStoreSaysSo)
{
    for (const Family& f : {kGsm, kUmts}) {
        Use(f);
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << f.name;
        EXPECT_EQ(boxes.Texts(), QStringList{"No messages in SIM card!"}) << f.name;
        // The page learns the store is empty without listing it, so no AT+CMGL is sent.
        EXPECT_EQ(Received().find("AT+CMGL"), std::string::npos) << f.name;
    }
}

TEST_F(SmsPageSim, DeleteTakesTheRowOfTheDeletedIndex)
{
    for (const Family& f : {kGsm, kUmts}) {
        Use(f);
        std::vector<int> at;
        for (const char16_t* text : {u"a", u"b", u"c"})
            at.push_back(StoreSms(Message(text), false));
        ASSERT_TRUE(Press(Page()->m_btnReadAll)) << f.name;
        ASSERT_EQ(Rows().size(), 3) << f.name;

        // A click puts the row's index into the box; a typed index then wins.
        Q_EMIT Page()->m_listMessages->clicked(Page()->m_listMessages->model()->index(0, 0));
        EXPECT_EQ(Page()->m_editIndex->text(), QString::number(at[0]));
        Page()->m_editIndex->setText(QStringLiteral(" %1 ").arg(at[1]));
        ASSERT_TRUE(Press(Page()->m_btnDelete)) << f.name;
        EXPECT_NE(Received().find("AT+CMGD=" + std::to_string(at[1]) + "\r"), std::string::npos) << f.name;
        EXPECT_EQ(State().store.count(at[1]), 0u) << f.name;
        QStringList indexes;
        for (const QString& row : Rows())
            indexes << row.section('|', 0, 0);
        EXPECT_EQ(indexes, QStringList({QString::number(at[0]), QString::number(at[2])})) << f.name;
        // A successful delete removes only that row and clears the index box.
        EXPECT_TRUE(Page()->m_editIndex->text().isEmpty()) << f.name;

        // "1,4" would delete every read message: it is no index.
        for (const char* bad : {"1,4", "501", "-1", "x"}) {
            boxes.Clear();
            Page()->m_editIndex->setText(bad);
            ASSERT_TRUE(Press(Page()->m_btnDelete)) << bad;
            EXPECT_EQ(boxes.Texts(), QStringList{"The index number is invalid!"}) << bad;
        }
        EXPECT_EQ(Received().find("AT+CMGD=1,4"), std::string::npos) << f.name;
        EXPECT_EQ(State().store.size(), 2u) << f.name;
        EXPECT_EQ(Rows().size(), 2) << f.name;
    }
}

TEST_F(SmsPageSim, DeleteAllByFamily)
{
    const struct {
        Family family;
        const char* command;
    } cases[] = {
        {kGsm, "AT+CMGD=1,4\r"},
        {{sim::Family::Umts, "KV33D01", 1, 2, "KV33D01"}, "AT+CMGD=1,4\r"},
        {{sim::Family::Umts, "RX70B03", 1, 0, "RX70B03"}, "AT+JMGDA=6\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family.revision);
        Use(c.family);
        StoreSms(Message(u"a"), false);
        StoreSms(Message(u"b"), false);
        ASSERT_TRUE(Press(Page()->m_btnReadAll));
        ASSERT_EQ(Rows().size(), 2);
        // The typed index must not narrow delete-all; after Yes the box is cleared.
        Page()->m_editIndex->setText("2");
        // Asked first; No (or closing the question) keeps every message.
        for (const int answer : {int(IDNO), int(IDCANCEL)}) {
            boxes.Clear();
            boxes.Answer(answer);
            const std::string before = Received();
            ASSERT_TRUE(Press(Page()->m_btnDeleteAll));
            EXPECT_EQ(boxes.Texts(), QStringList{CTestItemDlg_sms::kDeleteAllQuestion});
            EXPECT_EQ(Received(), before) << "nothing is sent";
            EXPECT_EQ(Rows().size(), 2);
            EXPECT_EQ(State().store.size(), 2u);
        }
        boxes.Clear();
        boxes.Answer(IDYES);
        ASSERT_TRUE(Press(Page()->m_btnDeleteAll));
        EXPECT_NE(Received().find(c.command), std::string::npos);
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_TRUE(Page()->m_editIndex->text().isEmpty());
        EXPECT_TRUE(State().store.empty());
        // The question is the only box; a successful delete-all adds no report.
        EXPECT_EQ(boxes.Texts(), QStringList{CTestItemDlg_sms::kDeleteAllQuestion});
    }
}

TEST_F(SmsPageSim, ADoubleClickedRowOpensInTheReadDialog)
{
    Use(kUmts);
    StoreSms(Message(u"line one\nline two"), false);
    Page()->m_radioPdu->setChecked(true);
    ASSERT_TRUE(Press(Page()->m_btnReadAll));
    ASSERT_EQ(Rows().size(), 1);
    const QString before = Received().c_str();
    // The dialog is filled from the row that PDU-mode Read All already decoded, so the module
    // receives no command.
    Q_EMIT Page()->m_listMessages->doubleClicked(Page()->m_listMessages->model()->index(0, 2));
    EXPECT_EQ(TakeReadDialog("line one\nline two"), "8613912345678|2024/01/25  13:45:32+08|REC UNREAD|line one\nline two");
    EXPECT_EQ(QString(Received().c_str()), before) << "a double-click asks the module nothing";
}

} // namespace

TEST_F(SmsPageSim, TextGoesOutInTheAnnouncedCharacterSet)
{
    Use(kGsm);
    Page()->m_editReceiver->setText("12345");
    ChooseType(0);
    // GSM: the default alphabet's codes, one a byte.
    Page()->m_editMessage->setPlainText(QString::fromUtf8("h\u00e9llo \u00f1 \u0394\u03a9 @"));
    ASSERT_TRUE(Press(Page()->m_btnSend));
    EXPECT_EQ(boxes.Texts(), QStringList{"Success to send a message!"});
    // @ is byte zero, so it is appended with std::string(1, '\0'); a \0 inside the string literal
    // would end the C string there.
    const std::string wire = "AT+CMGS=\"12345\"\r\nh\x05llo \x7d \x10\x15 " + std::string(1, '\0') + "\x1a";
    EXPECT_NE(Received().find(wire), std::string::npos) << Received();
    ASSERT_FALSE(State().sent.empty());
    EXPECT_EQ(State().sent.back().text, u"h\u00e9llo \u00f1 \u0394\u03a9 @");
}

TEST_F(SmsPageSim, CharactersTheAnnouncedSetHasNoCodeForAreRefusedBeforeAnythingGoesOut)
{
    const struct {
        const Family* family;
        int type;
        const char* text;
        const char* box;
    } cases[] = {
        {&kGsm, 0, "h\u00e9llo \u2713 \u041f\u0440\u0438\u0432\u0435\u0442",
            "The character \"\u2713\" in the message cannot be sent with the GSM character set! Choose UCS2 to send it."},
        {&kGsm, 0, "ok \U0001F600", "The character \"\U0001F600\" in the message cannot be sent with the GSM character set! Choose UCS2 to send it."},
        // The extension table's escape would cancel a text-mode message.
        {&kGsm, 0, "5 \u20ac", "The character \"\u20ac\" in the message cannot be sent with the GSM character set! Choose UCS2 to send it."},
        {&kUmts, 1, "h\u00e9llo", "The character \"\u00e9\" in the message cannot be sent with the IRA character set! Choose UCS2 to send it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family->name) + " " + c.text);
        Use(*c.family);
        Page()->m_editReceiver->setText("12345");
        ChooseType(c.type);
        Page()->m_editMessage->setPlainText(QString::fromUtf8(c.text));
        // The worker refuses before its first command.
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), AppModemSession(), QString::fromUtf8(c.box),
            [&] { ASSERT_TRUE(Press(Page()->m_btnSend)); }, false));
    }
}

TEST_F(SmsPageSim, HostileReceiversAreRefusedAndTheModuleHearsNothing)
{
    Use(kGsm);
    // Quotes, semicolons, a CR and Ctrl-Z in the number would each split or end the AT command, so
    // every one must be refused with the usual box before anything is sent.
    for (const char* number : {"12345\";+CFUN=0;+CMGS=\"1", "12345;+CFUN=0", "12345\rAT+CFUN=0", "12345\x1a"}) {
        SCOPED_TRACE(number);
        Page()->m_editReceiver->setText(QString::fromUtf8(number));
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), AppModemSession(), "Recipient number is invalid!",
            [&] { ASSERT_TRUE(Press(Page()->m_btnSend)); }, false));
    }
}
