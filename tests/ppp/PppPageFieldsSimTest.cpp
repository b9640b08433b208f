// The PPP page's Dial against the simulated module: what the user typed is
// checked before the AT preamble starts.
#include "core/ppp/PppLink.h"
#include "common/EventLoopWait.h"
#include "common/SimPageHost.h"
#include "common/WireFence.h"
#include "pages/data/CTestitemDlg_pppdial.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "sim/SlirpBridge.h"
#include "SlirpHome.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

class PppPageFields : public test::PageHostSim {
protected:
    void TearDown() override
    {
        host.reset();
        test::PageHostSim::TearDown();
    }
    MessageBoxRecorder boxes;
    std::unique_ptr<CTestView1> host;
};

} // namespace

TEST_F(PppPageFields, HostileApnOrMainCommandIsRefusedAndTheModuleHearsNothing)
{
    StartSim(sim::Family::Umts, "RX70B03");
    host = test::OpenSimPageHost(SlavePath(), 1, 0, 600, 800);
    ASSERT_TRUE(host);
    CTestitemDlg_pppdial* page = host->PppPage();
    auto* editMain = page->findChild<QCheckBox*>(QStringLiteral("1330"));
    ASSERT_NE(editMain, nullptr);
    const struct {
        bool ownCommand; // "Edit main command" checked: the command as typed
        const char* apn;
        const char* command;
        const char* box;
    } cases[] = {
        {false, "cmnet\";+CFUN=0;+CGDCONT=1,\"IP\",\"cmnet", nullptr,
            "\"Access Point Name\" must not contain a double quote (\")!"},
        {false, "cmnet\r\nAT+CFUN=0", nullptr, "\"Access Point Name\" must not contain a line break!"},
        {true, "cmnet", "AT+CGDCONT=1,\"IP\",\"cmnet\"\x1A", "\"Edit main command\" must not contain Ctrl-Z!"},
        {true, "cmnet", "AT+CGDCONT=1,\"IP\",\"cmnet\"\rAT+CFUN=0", "\"Edit main command\" must not contain a line break!"},
        // Nothing has told the module's character set yet.
        {false, "cmnät", nullptr,
            "\"Access Point Name\" cannot carry the character \"ä\": the module's character set is not known (AT+CSCS)!"},
        {true, "cmnet", "AT+CGDCONT=1,\"IP\",\"cmnät\"",
            "\"Edit main command\" cannot carry the character \"ä\": the module's character set is not known (AT+CSCS)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apn);
        editMain->setChecked(c.ownCommand);
        page->ApnEdit()->setText(QString::fromUtf8(c.apn));
        if (c.command)
            page->MainCommandEdit()->setText(QString::fromUtf8(c.command));
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), AppModemSession(), c.box, [&] { page->DialButton()->click(); }));
        EXPECT_TRUE(page->DialButton()->isEnabled());
    }
}

// Stop, shown only while a worker runs, ends a dial the module never answers:
// the page is idle again at once and the module answers commands.
TEST_F(PppPageFields, ADialStoppedMidwayLeavesThePageIdleAndThePortUsable)
{
    StartSim(sim::Family::Umts, "RX70B03");
    AddFault("ATD*99# | silent");
    host = test::OpenSimPageHost(SlavePath(), 1, 0, 600, 800);
    ASSERT_TRUE(host);
    CTestitemDlg_pppdial* page = host->PppPage();
    EXPECT_TRUE(page->StopButton()->isHidden());
    page->DialButton()->click();
    EXPECT_TRUE(page->StopButton()->isVisibleTo(page));
    ASSERT_TRUE(test::RunEventsUntil([&] { return Received().find("ATD*99#\r") != std::string::npos; }, 30000));
    page->StopButton()->click();
    ASSERT_TRUE(test::RunEventsUntil([&] { return page->DialButton()->isEnabled(); }, 60000));
    EXPECT_TRUE(page->StopButton()->isHidden());
    EXPECT_FALSE(page->TerminateButton()->isEnabled());
    EXPECT_EQ(PppLinkUp(host->Session()), 0);
    EXPECT_EQ(PppDialInProgress.load(), 0);
    EXPECT_FALSE(AppTaskGate().Running());
    // A stop is the user's own doing: no failure box, a line in the log.
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(page->LogPane()->toPlainText().contains("Dial stopped: the link is not up"))
        << page->LogPane()->toPlainText().toStdString();
    // The module is brought back to echo and verbose results (the last
    // commands may still be on their way when the page is idle).
    EXPECT_TRUE(test::RunEventsUntil(
        [&] {
            const std::string heard = Received();
            const std::size_t echo = heard.find("ATE1\r", heard.find("ATD*99#\r"));
            return echo != std::string::npos && heard.find("ATV1\r", echo) != std::string::npos;
        },
        30000))
        << Received();

    ModemSession& session = AppModemSession();
    session.Buffers().ClearReceivedText();
    session.Transmitter().SendToModuleQuiet(QStringLiteral("AT"), PortTransmitter::kText, true);
    QString answer;
    EXPECT_TRUE(test::RunEventsUntil(
        [&] {
            answer += session.Buffers().TakeReceivedText();
            return answer.contains(QLatin1String("OK\r\n"));
        },
        30000))
        << answer.toStdString();
}

// The module unplugged while the link is up: what the dial switched goes
// back with the link. The next words of a module are shown as text, and the
// UDP tab no longer offers the link's address as its source.
TEST_F(PppPageFields, AnUnplugDuringTheLinkShowsTextAgainAndClearsTheSourceAddress)
{
    if (sim::SlirpBridge::SlirpProgram().empty())
        GTEST_SKIP() << "slirp is not installed (Debian package slirp): the simulated module's dial has no peer";
    sim::SimModule module(sim::Family::Umts, "RX70B03");
    module.SetSlirp({test::PrepareSlirpHome("page-unplug", nullptr, nullptr).toStdString(), {}, {}});
    std::string error;
    ASSERT_TRUE(module.Start(&error)) << error;
    host = test::OpenSimPageHost(module.SlavePath(), 1, 0, 600, 800);
    ASSERT_TRUE(host);
    CTestitemDlg_pppdial* page = host->PppPage();
    page->DialButton()->click();
    ASSERT_TRUE(test::RunEventsUntil([&] { return page->TerminateButton()->isEnabled(); }, 90000))
        << boxes.Texts().join('|').toStdString();
    ModemSession& session = AppModemSession();
    EXPECT_EQ(session.m_bShowRxHex.load(), 1);
    EXPECT_EQ(page->SourceIpEdit()->text(), "10.0.2.15");

    EXPECT_EQ(module.Unplug(), "ok");
    ASSERT_TRUE(test::RunEventsUntil([&] { return page->IpLabel()->text() == "- - -"; }, 30000));
    EXPECT_EQ(session.m_bShowRxHex.load(), 0);
    EXPECT_EQ(page->SourceIpEdit()->text(), "");
    EXPECT_EQ(PppLinkUp(host->Session()), 0);
}
