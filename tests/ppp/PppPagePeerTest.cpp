// The PPP page as a user drives it, against slirp behind a module's AT
// preamble (the PPP bridge, and the simulated module's own data call): Dial
// brings the link up and shows the addresses, a typed datagram comes back from
// a loopback echo server into the UDP pane, Terminate ends it.
#include "core/at/ModemSession.h"
#include "core/ppp/PppDialClient.h"
#include "ui/pages/PageHost.h"
#include "pages/data/CTestitemDlg_pppdial.h"
#include "state/CUlvenscopeApp.h"
#include "sim/SimModule.h"
#include "sim/SlirpBridge.h"

#include "SlirpHome.h"
#include "core/ppp/PppLink.h"
#include "common/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

using namespace ulv;

namespace {

class SessionHost : public PageHost {
public:
    ModemSession& Session() const override { return AppModemSession(); }
    int OpenCommport(const QString&, int, int, int, int, int, int) override { return 0; }
    void CloseCommport() override {}
    bool PortOpen() const override { return AppModemSession().IsOpen(); }
    void ShowConnectionText(const QString&) override {}
    void ModuleIdentified() override {}
};

// The user's whole session on the page against the module at slavePath; with
// a user name the page authenticates with PAP.
void DialSendUdpAndTerminate(const std::string& slavePath, const QString& user, const QString& password)
{
    PppDebugLog::SetPath((test::TempHome() + "/ulvenscoper.log").toStdString());
    test::UdpEchoServer echo;
    ASSERT_NE(echo.Port(), 0);
    ModemSession& session = AppModemSession();
    ASSERT_EQ(session.Open(QString::fromStdString(slavePath), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    SessionHost host;
    SetPageHost(&host);
    CTestitemDlg_pppdial page;
    QStringList messages;
    page.m_showMessage = [&](const QString& m) { messages << m; };
    session.m_pppRawReceiver = [&](const QByteArray& chunk) {
        page.PppRawChunk(chunk);
    };
    if (!user.isEmpty()) {
        page.UserEdit()->setText(user);
        page.PasswordEdit()->setText(password);
        page.AuthCombo()->setCurrentIndex(2); // PAP
    }
    // Both servers asked for; slirp gives one.
    page.DnsNumberCombo()->setCurrentIndex(2);

    page.DialButton()->click();
    EXPECT_FALSE(page.DialButton()->isEnabled());
    ASSERT_TRUE(test::RunEventsUntil([&] { return page.TerminateButton()->isEnabled(); }, 60000)) << messages.join('|').toStdString();
    EXPECT_EQ(PppLinkUp(session), 1);
    EXPECT_EQ(PppDialInProgress.load(), 0);
    EXPECT_EQ(page.IpLabel()->text(), "10.0.2.15");
    EXPECT_NE(page.Dns1Label()->text(), "- - -");
    EXPECT_NE(page.Dns1Label()->text(), "");
    // An address the peer did not give leaves its label empty.
    EXPECT_EQ(page.Dns2Label()->text(), "");
    EXPECT_TRUE(page.StopButton()->isHidden());

    page.SelectTab(2);
    page.SourcePortEdit()->setText("4321");
    page.DestIpEdit()->setText("10.0.2.2");
    page.DestPortEdit()->setText(QString::number(echo.Port()));
    // An odd number of bytes beyond ASCII: they reach the server as typed
    // (no pad byte) and their echo reads in the pane as the text it was.
    const QString typed = QStringLiteral("hello slirp Gr\u00fc\u00dfe\u20ac!");
    ASSERT_EQ(typed.toUtf8().size() % 2, 1);
    page.SendDataEdit()->setPlainText(typed);
    page.OnButtonSendUdp();
    EXPECT_TRUE(test::RunEventsUntil([&] { return page.UdpPane()->toPlainText().contains("echo:" + typed); }, 20000))
        << "datagrams at the echo server: " << echo.Echoed() << "; pane: " << page.UdpPane()->toPlainText().toStdString()
        << "; log pane: " << page.LogPane()->toPlainText().right(2000).toStdString();
    EXPECT_EQ(echo.Datagrams(), std::vector<std::string>{typed.toUtf8().toStdString()});

    page.TerminateButton()->click();
    EXPECT_TRUE(page.StopButton()->isVisibleTo(&page));
    // The steps show in the log as they are taken, before Terminate is over.
    ASSERT_TRUE(test::RunEventsUntil(
        [&] { return page.LogPane()->toPlainText().contains("LCP Terminate-Request sent"); }, 60000));
    ASSERT_TRUE(test::RunEventsUntil([&] { return page.DialButton()->isEnabled(); }, 60000));
    const QString log = page.LogPane()->toPlainText();
    const qsizetype sent = log.indexOf("LCP Terminate-Request sent");
    const qsizetype acked = log.indexOf("Terminate-Ack received");
    const qsizetype hungUp = log.indexOf(QRegularExpression("line hung up", QRegularExpression::CaseInsensitiveOption));
    EXPECT_TRUE(sent >= 0 && acked > sent && hungUp > acked) << log.toStdString();
    EXPECT_TRUE(page.StopButton()->isHidden());
    EXPECT_EQ(PppLinkUp(session), 0);
    EXPECT_EQ(page.IpLabel()->text(), "- - -");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    session.m_pppRawReceiver = nullptr;
    session.Close();
    SetPageHost(nullptr);
}

TEST(PppPagePeer, DialSendUdpAndTerminateFromThePage)
{
    if (sim::SlirpBridge::SlirpProgram().empty())
        GTEST_SKIP() << "slirp is not installed (Debian package slirp): no PPP peer to dial";
    sim::SlirpBridge bridge(test::PrepareSlirpHome("page-pap", ".pap-secrets", "ulvuser * ulvpass\n").toStdString(),
        {"+pap"});
    ASSERT_TRUE(bridge.Started());
    DialSendUdpAndTerminate(bridge.SlavePath(), "ulvuser", "ulvpass");
}

// What scripts/run --simulated offers: the page's Dial on the simulated
// module of each family, whose data call ends in slirp.
TEST(PppPagePeer, DialSendUdpAndTerminateOnTheSimulatedModule)
{
    if (sim::SlirpBridge::SlirpProgram().empty())
        GTEST_SKIP() << "slirp is not installed (Debian package slirp): the simulated module's dial has no peer";
    for (const sim::Family family : {sim::Family::Gsm, sim::Family::Umts}) {
        SCOPED_TRACE(family == sim::Family::Gsm ? "gsm" : "umts");
        sim::SimModule module(family, "");
        module.SetSlirp({test::PrepareSlirpHome(QString("page-sim-%1").arg(int(family)), nullptr, nullptr).toStdString(),
            {}, {}});
        std::string error;
        ASSERT_TRUE(module.Start(&error)) << error;
        DialSendUdpAndTerminate(module.SlavePath(), {}, {});
        int cid = -1;
        module.With([&](sim::ModemEngine& e) { cid = e.State().dataCallCid; });
        EXPECT_EQ(cid, 0);
    }
}

} // namespace
