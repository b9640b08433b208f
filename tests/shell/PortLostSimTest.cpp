// The module unplugged in the middle of a page's task: the task ends at once
// with its failure, nothing more goes to the port, the page shows what it held
// as ended, and the connection page and status bar show the module gone.

#include "common/EventLoopWait.h"
#include "common/SimPageHost.h"
#include "atlib/CCycleSettingDlg.h"
#include "atlib/CTestItemDlg_atcommand.h"
#include "atlib/CTestItemDlg_script.h"
#include "atlib/core/ScriptRun.h"
#include "core/at/ModemSession.h"
#include "core/ppp/PppLink.h"
#include "core/text/ModuleCharset.h"
#include "pages/module/core/VoiceCall.h"
#include "ui/controls/CNumSpinCtrl.h"
#include "ui/controls/CImageButton.h"
#include "pages/data/CFunctionTestDlg_tcpip.h"
#include "pages/data/CTestitemDlg_MMS.h"
#include "pages/data/CTestitemDlg_pppdial.h"
#include "pages/module/CTestItemDlg_home.h"
#include "pages/module/CTestItemDlg_sms.h"
#include "pages/module/CTestItemDlg_voice.h"
#include "pages/positioning/CTestitemDlg_position.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "serial/CommPortSettings.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CDialRichEdit.h"
#include "ui/controls/CSkinButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// How long after the hang-up the task may still run. Each case hangs up where
// the task would otherwise wait 10 s or more for the module (a step's time-out,
// or the steps and cycles still to come), so a task that does not notice the
// loss overruns it; the margin is for a busy machine.
constexpr auto kEndBound = 4s;

class PortLostSim : public test::PageHostSim {
protected:
    void TearDown() override
    {
        AppTaskGate().Stop();
        test::RunEventsUntil([] { return !AppTaskGate().Running(); }, 30000);
        host.reset();
        g_commPortSettings = savedPort;
        theApp.m_bTcpContextActive = 0;
        theApp.m_bLocatorContextActive = 0;
        test::PageHostSim::TearDown();
    }

    // A module of the family, connected through the connection page.
    void Connect(sim::Family family, const char* revision, int moduleType, int subModel)
    {
        host.reset();
        terminal.reset();
        terminal = std::make_unique<CTestView2>();
        StartSim(family, revision);
        g_sysParams.showsenddata = 1;
        g_nModuleType = moduleType;
        SetModuleSubModel(subModel);
        host = std::make_unique<CTestView1>();
        host->resize(900, 700);
        g_commPortSettings.port = QString::fromStdString(SlavePath());
        hungUpAt = std::chrono::steady_clock::time_point{};
        sim().SetHangUpHandler([this] { hungUpAt = std::chrono::steady_clock::now(); });
        host->HomePage()->AutoInitCheck()->setChecked(false);
        host->HomePage()->ConnectButton()->click();
        ASSERT_TRUE(host->PortOpen());
        ASSERT_EQ(theApp.m_bModuleConnected.load(), 1);
        boxes.Clear();
    }

    // The terminal's text after the note that the device closed the port.
    QByteArray AfterTheLoss()
    {
        const QByteArray text = terminal->TerminalText();
        const qsizetype at = text.indexOf("was closed by the device");
        return at < 0 ? QByteArray() : text.mid(at);
    }

    CommPortSettings savedPort = g_commPortSettings;
    std::unique_ptr<CTestView1> host;
    MessageBoxRecorder boxes;
    std::atomic<std::chrono::steady_clock::time_point> hungUpAt{};
};

// Starts a 100-cycle run of a two-row script (AT, ATI) on the AT script page.
void RunLongScript(CTestView1& h)
{
    CTestItemDlg_script* page = h.ScriptPage();
    page->OnButtonClearAll();
    page->SetRow(0, {"1", "AT", "0", "1", "300", "", "", {}});
    page->SetRow(1, {"1", "ATI", "0", "1", "300", "", "", {}});
    page->SetCycleDialogRunner([](CCycleSettingDlg& d) {
        d.m_nCycleTimes = 100;
        d.m_nIntervalTime = 0;
        return int(IDOK);
    });
    page->RunButton()->click();
}

struct Case {
    const char* name;
    sim::Family family;
    const char* revision;
    int moduleType;
    int subModel;
    // Faults that make the module hang up mid-task (after what must succeed first).
    std::vector<const char*> faults;
    // Sets the page up and starts its task.
    std::function<void(PortLostSim&, CTestView1&)> start;
    // The page shows what it held as ended.
    std::function<bool(CTestView1&)> pageIdle;
    // The failure the task ends with; empty: the page shows it without a box.
    QString failure;
};

} // namespace

TEST_F(PortLostSim, AHangUpMidTaskEndsTheTaskAndEveryPageShowsTheModuleGone)
{
    const Case cases[] = {
        {"connection page: registration information", sim::Family::Umts, "RX70B03", 1, 0, {"AT+CSQ | hangup"},
            // Ten signal queries of a second each would follow a module that does not answer.
            [](PortLostSim&, CTestView1& h) { h.HomePage()->RegInfoButton()->click(); },
            [](CTestView1&) { return true; }, "Fail to query current signal quality!"},
        {"SMS page: the message body sent, the module gone before its result", sim::Family::Gsm, "TZ20A01", 0, 0,
            {"<sms> | hangup"},
            [](PortLostSim&, CTestView1& h) {
                h.SmsPage()->m_editReceiver->setText("12345");
                h.SmsPage()->m_btnSend->click();
            },
            [](CTestView1& h) { return h.SmsPage()->m_labelStatus->text() != "Sending......"; },
            "Fail to send message!"},
        {"voice call page: the call polled", sim::Family::Gsm, "TZ20A01", 0, 0, {"AT+CLCC | hangup"},
            [](PortLostSim&, CTestView1& h) {
                h.VoicePage()->NumberBox()->setPlainText("12345");
                h.VoicePage()->CallButton()->click();
            },
            [](CTestView1& h) {
                // The typed number stays; the ended call's time goes with the module.
                return h.VoicePage()->IsCallIdle() && !h.VoicePage()->CallPolling()
                    && h.VoicePage()->CallButton()->isEnabled() && h.VoicePage()->StatusText()->text().isEmpty()
                    && h.VoicePage()->NumberBox()->toPlainText() == "12345";
            },
            {}},
        {"AT script page: a 100-cycle script", sim::Family::Gsm, "TZ20A01", 0, 0, {"ATI | hangup"},
            [](PortLostSim&, CTestView1& h) { RunLongScript(h); },
            [](CTestView1& h) { return h.ScriptPage()->RunButton()->isEnabled(); }, kScriptModuleGone},
        {"TCP/UDP page: the context up, the module gone while connecting", sim::Family::Umts, "RX70B03", 1, 0,
            {"AT+JIOPEN | hangup"},
            [](PortLostSim&, CTestView1& h) {
                CFunctionTestDlg_tcpip* page = h.TcpPage();
                page->ApnEdit()->setText("cmnet");
                page->OnButtonPdpAct();
                ASSERT_TRUE(test::RunEventsUntil([] { return theApp.m_bTcpContextActive.load() == 1 && !AppTaskGate().Running(); }, 30000));
                QCoreApplication::sendPostedEvents();
                page->OnButtonConnect();
            },
            [](CTestView1&) { return theApp.m_bTcpContextActive.load() == 0; }, "Fail to connect to server!"},
        {"PPP page: the module gone in the dial's preamble", sim::Family::Umts, "RX70B03", 1, 0, {"AT+CGDCONT | hangup"},
            [](PortLostSim&, CTestView1& h) { h.PppPage()->DialButton()->click(); },
            [](CTestView1& h) { return PppLinkUp(h.Session()) == 0 && h.PppPage()->DialButton()->isEnabled(); },
            "Failed to PPP dial!"},
        {"MMS page: the module gone while activating", sim::Family::Umts, "RX70B03", 1, 0, {"AT+JIACT=1 | hangup"},
            [](PortLostSim&, CTestView1& h) {
                CTestitemDlg_MMS* page = h.MmsPage();
                const auto set = [page](const char* id, const QString& text) {
                    page->findChild<QLineEdit*>(QString::fromLatin1(id))->setText(text);
                };
                set("1468", "cmwap");
                set("1032", "http://mmsc.test/mms");
                set("1033", "10.0.0.172");
                set("1034", "80");
                set("1029", "5550100");
                set("1035", "4D4D53");
                set("1036", "");
                set("1037", "");
                page->SendButton()->click();
            },
            [](CTestView1& h) { return h.MmsPage()->SendButton()->isEnabled(); }, "Fail to send message!"},
        {"cell locator page: the module gone while activating", sim::Family::Umts, "RX70B03", 1, 0,
            {"AT+JIACT=1 | hangup"},
            [](PortLostSim&, CTestView1& h) {
                h.LocatorPage()->ApnEdit()->setText("cmnet");
                h.LocatorPage()->PdpActButton()->click();
            },
            [](CTestView1& h) {
                return theApp.m_bLocatorContextActive.load() == 0 && h.LocatorPage()->PdpActButton()->isEnabled();
            },
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.family, c.revision, c.moduleType, c.subModel);
        for (const char* fault : c.faults)
            AddFault(fault);
        c.start(*this, *host);
        ASSERT_TRUE(test::RunEventsUntil([&] { return sim().HungUp(); }, 60000)) << Received();
        ASSERT_TRUE(test::RunEventsUntil([&] { return hungUpAt.load() != std::chrono::steady_clock::time_point{}; }, 10000));
        const auto hungUp = hungUpAt.load();
        // The task ends, and the window hears of the loss.
        ASSERT_TRUE(test::RunEventsUntil([&] { return !AppTaskGate().Running(); }, 60000));
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_LT(ended - hungUp, kEndBound) << "the task went on after the module had gone";
        ASSERT_TRUE(test::RunEventsUntil([&] { return !host->PortOpen() && c.pageIdle(*host); }, 30000));
        QCoreApplication::sendPostedEvents();

        // The connection page and the status bar show the module disconnected.
        EXPECT_EQ(theApp.m_bModuleConnected.load(), 0);
        EXPECT_TRUE(host->HomePage()->ConnectButton()->isVisibleTo(host->HomePage()));
        EXPECT_FALSE(host->HomePage()->DisconnectButton()->isVisibleTo(host->HomePage()));
        EXPECT_EQ(host->Session().Transmitter().Port(), nullptr);
        // Nothing was sent after the loss (sent commands are echoed, notes are not).
        ASSERT_TRUE(test::RunEventsUntil([&] { return !AfterTheLoss().isEmpty(); }, 10000)) << "the loss was not noted";
        const QByteArray after = AfterTheLoss();
        for (const QByteArray& line : after.split('\n')) {
            const QByteArray t = line.trimmed();
            EXPECT_FALSE(t.startsWith("AT") || t.startsWith("+++")) << "sent after the loss: " << t.toStdString();
        }
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(boxes.Texts().value(0), c.failure) << boxes.Texts().join('|').toStdString();
        }
    }
}

TEST_F(PortLostSim, ALogFailureBoxOpensOnlyOnceTheSenderHasLetGo)
{
    Connect(sim::Family::Gsm, "TZ20A01", 0, 0);
    // A log folder below a plain file: no log file can be made there, not even by root.
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    g_sysParams.savelog = 1;
    g_sysParams.logpath = dir.filePath("plain/logs");
    // The box learns whether the send that wrote the log had returned by then;
    // a box opened inside it would hold every other sender (and a send from the
    // box's own event loop would never get the transmitter).
    std::atomic<bool> returned{false};
    std::atomic<int> shownBeforeReturn{0};
    class Watch : public MessageBoxService {
    public:
        Watch(std::atomic<bool>& returned, std::atomic<int>& early) : m_returned(returned), m_early(early)
        {
            m_previous = GetMessageBoxService();
            SetMessageBoxService(this);
        }
        ~Watch() override { SetMessageBoxService(m_previous); }
        int Show(const QString& text, const QString&, unsigned) override
        {
            m_texts << text;
            if (!m_returned.load())
                ++m_early;
            return IDOK;
        }
        QStringList m_texts;

    private:
        std::atomic<bool>& m_returned;
        std::atomic<int>& m_early;
        MessageBoxService* m_previous = nullptr;
    } watch(returned, shownBeforeReturn);
    host->SendToModule("AT", 0, true);
    returned = true;
    ASSERT_TRUE(test::RunEventsUntil([&] { return !watch.m_texts.isEmpty(); }, 10000));
    // Named with its path and its cause.
    const QString box = watch.m_texts.value(0);
    EXPECT_TRUE(box.startsWith("Fail to create the log file " + dir.filePath("plain/logs") + "/")) << box.toStdString();
    EXPECT_TRUE(box.endsWith(".txt (Not a directory), system will not save log!")) << box.toStdString();
    EXPECT_EQ(shownBeforeReturn.load(), 0);
    EXPECT_TRUE(WaitForCommand("AT", 5s));
}

TEST_F(PortLostSim, AnEnvironmentCheckCutShortByTheLossIsNotReady)
{
    Connect(sim::Family::Umts, "RX70B03", 1, 0);
    // The check's last step, whose answer it does not judge: without a word
    // from the module about the loss, the check would end as ready.
    AddFault("AT+JIDEACT=1 | hangup");
    host->SwitchPage(4);
    EXPECT_EQ(host->CurrentTitle(), "TCP/UDP");
    EXPECT_TRUE(sim().HungUp());
    EXPECT_EQ(boxes.Texts(), QStringList({"Testing environment is not ready,it will lead to abnormal results!"}));
    ASSERT_TRUE(test::RunEventsUntil([&] { return !host->PortOpen(); }, 10000));
    EXPECT_EQ(theApp.m_bModuleConnected.load(), 0);
}

TEST_F(PortLostSim, ThePppButtonsComeBackAfterAnUnplugDuringAScriptRunAndAReconnect)
{
    Connect(sim::Family::Umts, "RX70B03", 1, 0);
    AddFault("ATI | hangup");
    CTestItemDlg_script* script = host->ScriptPage();
    RunLongScript(*host);
    ASSERT_TRUE(test::RunEventsUntil([&] { return sim().HungUp(); }, 60000)) << Received();
    ASSERT_TRUE(test::RunEventsUntil(
        [&] { return !AppTaskGate().Running() && !host->PortOpen() && script->RunButton()->isEnabled(); }, 60000));
    QCoreApplication::sendPostedEvents();

    // The module is plugged in again and the user connects to it.
    StartSim(sim::Family::Umts, "RX70B03");
    g_commPortSettings.port = QString::fromStdString(SlavePath());
    host->HomePage()->ConnectButton()->click();
    ASSERT_TRUE(host->PortOpen());
    QCoreApplication::sendPostedEvents();
    CTestitemDlg_pppdial* ppp = host->PppPage();
    EXPECT_TRUE(ppp->DialButton()->isEnabled());
    EXPECT_FALSE(ppp->TerminateButton()->isEnabled());

    // Dial is taken, and given back when the dial fails.
    AddFault("ATD*99# | error");
    boxes.Clear();
    ppp->DialButton()->click();
    // The dial reads the module's answers as the window hands them on: its
    // events run meanwhile.
    ASSERT_TRUE(test::RunEventsUntil([&] { return Received().find("ATD*99#\r") != std::string::npos; }, 30000));
    ASSERT_TRUE(test::RunEventsUntil([&] { return !AppTaskGate().Running() && ppp->DialButton()->isEnabled(); }, 60000));
    EXPECT_FALSE(ppp->TerminateButton()->isEnabled());
    EXPECT_EQ(PppLinkUp(host->Session()), 0);
}

TEST_F(PortLostSim, TheLocatorsDeactIsOnlyForAContextThatIsUpAndAnUnplugTakesItWithThePosition)
{
    const struct {
        sim::Family family;
        const char* revision;
        int moduleType;
        const char* failedActivation;
        const char* deactivation;
    } cases[] = {
        {sim::Family::Gsm, "TZ20A01", 0, "AT+JIACT | error | 1", "AT+JIDEACT"},
        {sim::Family::Umts, "RX70B03", 1, "AT+JIACT=1 | error | 1", "AT+JIDEACT=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.revision);
        Connect(c.family, c.revision, c.moduleType, 0);
        sim().With([](sim::ModemEngine& e) {
            e.State().cellLatitude = 10.25;
            e.State().cellLongitude = 20.75;
        });
        CTestitemDlg_position* page = host->LocatorPage();
        page->ApnEdit()->setText("cmnet");
        const auto idleWith = [&](auto done) {
            return test::RunEventsUntil([&] { return !AppTaskGate().Running() && done(); }, 30000);
        };
        const auto deactSent = [&] { return Received().find(std::string(c.deactivation) + "\r") != std::string::npos; };

        // A failed activation leaves no context: DEACT stays off and sends nothing.
        AddFault(c.failedActivation);
        page->PdpActButton()->click();
        ASSERT_TRUE(idleWith([&] { return page->PdpActButton()->isEnabled(); }));
        EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 0);
        EXPECT_FALSE(page->PdpDeactButton()->isEnabled());
        page->OnButtonPdpDeact();
        EXPECT_FALSE(AppTaskGate().Running());
        EXPECT_FALSE(deactSent());

        // Up, the context can be ended; a position comes through it.
        page->PdpActButton()->click();
        ASSERT_TRUE(idleWith([&] { return page->PdpDeactButton()->isEnabled(); }));
        EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 1);
        page->GetPositionButton()->click();
        ASSERT_TRUE(idleWith([&] { return !page->LatitudeEdit()->text().isEmpty(); }));

        // Unplugged: the context and the position go with the module.
        EXPECT_EQ(sim().Unplug(), "ok");
        ASSERT_TRUE(test::RunEventsUntil([&] { return !host->PortOpen(); }, 30000));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 0);
        EXPECT_FALSE(page->PdpDeactButton()->isEnabled());
        EXPECT_TRUE(page->PdpActButton()->isEnabled());
        EXPECT_TRUE(page->LatitudeEdit()->text().isEmpty());
        EXPECT_TRUE(page->LongitudeEdit()->text().isEmpty());

        // Plugged in again and connected: still nothing to deactivate.
        StartSim(c.family, c.revision);
        g_commPortSettings.port = QString::fromStdString(SlavePath());
        host->HomePage()->ConnectButton()->click();
        ASSERT_TRUE(host->PortOpen());
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(page->PdpDeactButton()->isEnabled());
        page->OnButtonPdpDeact();
        EXPECT_FALSE(AppTaskGate().Running());
        EXPECT_FALSE(deactSent());
    }
}

TEST_F(PortLostSim, WhatTheModuleToldGoesWithItOnAnUnplugAndWhatTheUserSetStays)
{
    Connect(sim::Family::Gsm, "TZ20A01", 0, 0);
    CTestItemDlg_voice* voice = host->VoicePage();
    const AudioRanges starts = AudioRangesFor(AudioFamily::Gsm);
    // The module's settings read back (60, 100 and 9 here, not the page's starts).
    voice->ChannelGetButton()->click();
    // The values reach the page one by one after their replies: all of them first.
    ASSERT_TRUE(test::RunEventsUntil(
        [&] {
            return !AppTaskGate().Running() && voice->VolumeSpin()->GetPos() == 60.0f
                && voice->MicGainSpin()->GetPos() == 9.0f && voice->SideToneSpin()->GetPos() == 100.0f;
        },
        30000));
    const auto anyChannel = [&] {
        return voice->MainRadio()->isChecked() || voice->AuxiliaryRadio()->isChecked()
            || voice->HandsFreeRadio()->isChecked();
    };
    EXPECT_TRUE(anyChannel());
    // The user sets the side tone himself afterwards.
    voice->SideToneSpin()->SetPos(200.0f);

    // The AT Command page shows a name beyond ASCII as the module's set has it.
    CTestItemDlg_atcommand* at = host->AtCommandPage();
    host->Session().CharsetTracker().Set(ModuleCharset::Gsm);
    const QString command = QString::fromUtf8("AT+CPBW=1,\"123\",129,\"J\u00FCrgen\"");
    at->CommandEdit()->setText(command);
    EXPECT_TRUE(at->HexEdit()->text().contains("4a 7e 72"));

    EXPECT_EQ(sim().Unplug(), "ok");
    ASSERT_TRUE(test::RunEventsUntil([&] { return !host->PortOpen(); }, 30000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(voice->VolumeSpin()->GetPos(), float(starts.volume.start));
    EXPECT_EQ(voice->MicGainSpin()->GetPos(), float(starts.micGain.start));
    EXPECT_EQ(voice->SideToneSpin()->GetPos(), 200.0f);
    EXPECT_FALSE(anyChannel());
    // No module, no character set: the bytes of that name are not known, and
    // any command, ASCII or not, is told there is no port.
    EXPECT_TRUE(at->HexEdit()->text().isEmpty());
    boxes.Clear();
    at->SendButton()->click();
    at->CommandEdit()->setText("AT+CSQ");
    EXPECT_EQ(at->HexEdit()->text(), "41 54 2b 43 53 51 ");
    at->SendButton()->click();
    const QString noPort = "No serial port is open! Please connect to the module first.";
    EXPECT_EQ(boxes.Texts(), QStringList({noPort, noPort}));
}
