/*
 * Tests drive the real TCP/UDP page inside the host view against a simulated module, with the echo
 * server running on this machine. The fixture starts the echo server, keeps the global system
 * parameters and restores them afterwards. Each test calls Begin to open the page for one module
 * family, then clicks buttons by their numeric object names. Click waits for the task a button
 * starts. Checks cover the commands the module receives, the message boxes shown, and the text the
 * page and terminal display.
 */
#include "sim/SimFixture.h"

#include "EchoServer.h"
#include "atlib/core/DatabaseFiles.h"
#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "common/TaskWait.h"
#include "common/WireFence.h"
#include "core/at/CommandQueue.h"
#include "core/at/ModemSession.h"
#include "pages/data/CFunctionTestDlg_tcpip.h"
#include "pages/data/CTestitemDlg_pppdial.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/controls/CSkinButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

class TcpIpPage : public sim::SimFixture {
protected:
    void SetUp() override
    {
        sim::SimFixture::SetUp();
        // The copy is restored in TearDown, so a test that changes g_sysParams (such as the log
        // test) cannot affect later tests; logging stays off unless a test turns it on.
        savedParams = g_sysParams;
        g_sysParams.savelog = 0;
        std::string error;
        // Port 0 is passed; every later use reads the listening port back through server.Port().
        ASSERT_TRUE(server.Start(0, &error)) << error;
    }
    void TearDown() override
    {
        // The app's task gate is stopped and drained first, so no task is still running against
        // the views that are destroyed below.
        AppTaskGate().Stop();
        Until([] { return !AppTaskGate().Running(); });
        // The context flag is global, and the page refuses to switch views while it is set, so
        // each test must start with it cleared.
        theApp.m_bTcpContextActive = 0;
        host.reset();
        terminal.reset();
        server.Stop();
        g_sysParams = savedParams;
        g_nModuleType = 0;
        sim::SimFixture::TearDown();
    }
    // The page of the family on show, the module's port open.
    void Begin(sim::Family family)
    {
        // The terminal view is created before the command queue starts and the host view after it.
        // Destruction in TearDown and in the looping tests runs the other way: host first, then
        // terminal.
        StartSim(family);
        g_nModuleType = family == sim::Family::Gsm ? 0 : 1;
        // The page's preset server address on port 6003 is redirected to the local echo server, so
        // a connect that uses the loaded defaults reaches real data.
        sim().With([&](sim::ModemEngine& e) { e.MapAddress(kEchoServerAddress, 6003, server.Port()); });
        terminal = std::make_unique<CTestView2>();
        StartCommandQueue();
        host = std::make_unique<CTestView1>();
        host->resize(450, 700);
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        // The TCP/UDP page is page 4 for module type 1 and page 3 for type 0 (GSM).
        host->SwitchPage(g_nModuleType == 1 ? 4 : 3);
        ASSERT_FALSE(page()->isHidden());
    }
    template <class Pred>
    static bool Until(Pred done, int ms = 20000)
    {
        // The event loop is pumped while waiting, because queued widget updates and task results
        // arrive only through it; the wait gives up after ms milliseconds.
        return test::RunEventsUntil(done, ms);
    }
    CFunctionTestDlg_tcpip* page() { return host->TcpPage(); }
    static ModemSession& session() { return AppModemSession(); }
    template <class W>
    W* Child(const char* id)
    {
        // Widgets are found by object name, and those names are numeric ids; a missing id fails
        // the test with the id in the message.
        W* w = page()->findChild<W*>(QString::fromLatin1(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    bool Click(const char* id)
    {
        // The button is pressed and the task it starts is awaited; the result is false if the wait
        // fails.
        return test::PressAndWaitForTask([&] { Child<QPushButton>(id)->click(); });
    }

    tools::EchoServer server;
    // A field set to a hostile value: the button shows the box and starts
    // nothing, and the module hears nothing.
    struct Hostile {
        // field is the edit's object name, and box is the exact text the refusal must show.
        const char* field;
        QString value;
        QString box;
    };
    void ExpectRefused(const char* button, const Hostile& c)
    {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.toStdString());
        QLineEdit* edit = Child<QLineEdit>(c.field);
        // The field's valid text is put back after each case, so every case tests exactly one bad
        // field.
        const QString kept = edit->text();
        edit->setText(c.value);
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), session(), c.box, [&] { Child<QPushButton>(button)->click(); }));
        edit->setText(kept);
    }
    // Every field a command is built from, with what would break the command
    // out of its quotes or its line, on the module family's page.
    void HostileFieldsAreRefused(sim::Family family)
    {
        // The APN, user and password cases come first. Server address and port are checked only
        // after activation, because the connect button is enabled only while a context is up.
        Begin(family);
        const QString quote = "\"Access Point Name\" must not contain a double quote (\")!";
        const Hostile accessPoint[] = {
            {"1169", "CMNET\";+CFUN=0;+JICSGP=1,\"CMNET", quote},
            {"1169", "CMNET\r\nAT+CFUN=0", "\"Access Point Name\" must not contain a line break!"},
            {"1027", "user\x1A", "\"User name\" must not contain Ctrl-Z!"},
            {"1338", "pass\x1B", "\"Password\" must not contain Esc!"},
        };
        for (const Hostile& c : accessPoint)
            ExpectRefused("1112", c);
        ASSERT_TRUE(Click("1112"));
        ASSERT_EQ(theApp.m_bTcpContextActive.load(), 1);

        const QString address = "\"Server IP\" should be four numbers from 0 to 255 separated by dots!";
        const QString port = "\"Server port\" should be a number from 1 to 65535!";
        const Hostile server[] = {
            {"1154", "300.1.2.3", address},
            {"1154", "300.1.2", address},
            {"1154", "", address},
            {"1165", "70000", port},
            {"1165", "", port},
            {"1165", "6003;+CFUN=0", port},
            {"1165", "0", port},
        };
        for (const Hostile& c : server)
            ExpectRefused("1159", c);
        // This radio button switches the address from an IP to a server name typed in edit 1155;
        // 1151 switches it back, so the final connect uses the preset IP.
        Child<QRadioButton>("1152")->click();
        const Hostile domain[] = {
            {"1155", "host\"x;+CFUN=0", "\"Server name\" must not contain a double quote (\")!"},
            {"1155", "host\rAT+CFUN=0", "\"Server name\" must not contain a line break!"},
            {"1155", "", "\"Server name\" is empty!"},
        };
        for (const Hostile& c : domain)
            ExpectRefused("1159", c);
        Child<QRadioButton>("1151")->click();

        ASSERT_TRUE(Click("1159"));
        ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
        // With an open connection and an empty send box, the send button must refuse without
        // sending anything.
        Child<QTextEdit>("1158")->clear();
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), session(), "Please input the sending data!",
            [&] { Child<QPushButton>("1160")->click(); }));
    }

    MessageBoxRecorder boxes;
    SysParams savedParams;
    std::unique_ptr<CTestView2> terminal;
    std::unique_ptr<CTestView1> host;
};

} // namespace

TEST_F(TcpIpPage, GsmHostileFieldsAreRefusedAndTheModuleHearsNothing)
{
    HostileFieldsAreRefused(sim::Family::Gsm);
}

TEST_F(TcpIpPage, UmtsHostileFieldsAreRefusedAndTheModuleHearsNothing)
{
    HostileFieldsAreRefused(sim::Family::Umts);
}

TEST_F(TcpIpPage, TheAddressBoxRefusesATypedOctetAbove255WithAWord)
{
    Begin(sim::Family::Gsm);
    QLineEdit* box = Child<QLineEdit>("1154");
    box->clear();
    box->setFocus();
    for (QChar c : QStringLiteral("999.1.1.1"))
        QTest::keyClick(box, c.toLatin1());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(box->text(), "99.1.1.1");
    EXPECT_EQ(boxes.Texts(),
        QStringList({"999 is not a valid entry for \"Server IP\". Please specify a value between 0 and 255."}));
}

TEST_F(TcpIpPage, UmtsActivateConnectSendReceiveAndTheFarEndClosing)
{
    Begin(sim::Family::Umts);
    Child<QLineEdit>("1169")->setText(" cm net ");
    Child<QLineEdit>("1027")->setText("u");
    Child<QLineEdit>("1338")->setText("p");
    // Index 2 of this combo becomes the last field of the activation command; the character-set
    // test below shows it as the trailing ",2" of AT+JICSGP.
    Child<QComboBox>("1432")->setCurrentIndex(2);
    ASSERT_TRUE(Click("1112"));
    ASSERT_TRUE(Until([&] { return Child<QLineEdit>("1339")->text() == "10.1.2.3"; }));
    EXPECT_EQ(theApp.m_bTcpContextActive.load(), 1);
    EXPECT_TRUE(Child<QPushButton>("1159")->isEnabled());

    // Another page cannot be shown while the context is up.
    host->SwitchPage(0);
    EXPECT_FALSE(page()->isHidden());
    EXPECT_EQ(boxes.Texts(), QStringList({"Please switch view after deacting the TCP/UDP context!"}));
    boxes.Clear();

    Child<QLineEdit>("1154")->setText("127.0.0.1");
    Child<QLineEdit>("1165")->setText(QString::number(server.Port()));
    ASSERT_TRUE(Click("1159"));
    ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
    // The last field follows combo 1434. Here it keeps the page's default and gives 1; the buffer
    // test sets index 0 and expects 0.
    const std::string open = "AT+JIOPEN=1,0,\"TCP\",\"127.0.0.1\"," + std::to_string(server.Port()) + ",0,1";
    EXPECT_TRUE(WaitForCommand(open, 30s)) << open;

    Child<QTextEdit>("1158")->setPlainText("typed by the user");
    ASSERT_TRUE(Click("1160"));
    ASSERT_TRUE(Until([&] { return server.Received() == "typed by the user"; }));
    ASSERT_TRUE(Until([&] { return page()->ReceivedText().contains("typed by the user"); }));
    // The echoed text must appear exactly once: a notice and its data must not be shown twice.
    EXPECT_EQ(page()->ReceivedText().count("typed by the user"), 1);
    // Without echo mode, the echo server's greeting reaches the page unfiltered.
    EXPECT_TRUE(page()->ReceivedText().contains("MORVANE ECHO SERVER")) << "no echo test: the banner stays";

    // The far end closing must produce one box, switch the button back to Connect, and disable
    // sending.
    server.DropClients();
    ASSERT_TRUE(Until([&] { return boxes.Count() == 1; }, 10000));
    EXPECT_EQ(boxes.Texts(), QStringList({"The TCP/UDP connection is closed!"}));
    EXPECT_EQ(Child<QPushButton>("1159")->text(), "Connect");
    EXPECT_FALSE(Child<QPushButton>("1160")->isEnabled());

    // Deactivation clears the flag and the shown address, and enables activation again.
    ASSERT_TRUE(Click("1167"));
    EXPECT_EQ(theApp.m_bTcpContextActive.load(), 0);
    EXPECT_TRUE(Child<QLineEdit>("1339")->text().isEmpty());
    EXPECT_TRUE(Child<QPushButton>("1112")->isEnabled());
}

TEST_F(TcpIpPage, BufferedDataAreReadAndShownOnce)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Click("1112"));
    Child<QComboBox>("1434")->setCurrentIndex(0); // Buffer: the page reads after each notice
    ASSERT_TRUE(Click("1159"));
    // The button's new text comes as a queued change after the task.
    ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
    // The server fields are left as loaded, so the command carries the preset address and 6003,
    // which Begin maps to the echo server.
    EXPECT_TRUE(WaitForCommand("AT+JIOPEN=1,0,\"TCP\",\"" + std::string(kEchoServerAddress) + "\",6003,0,0", 30s));
    Child<QTextEdit>("1158")->setPlainText("read back");
    ASSERT_TRUE(Click("1160"));
    ASSERT_TRUE(Until([&] { return page()->ReceivedText().contains("read back"); }));
    // In buffer mode the data arrive only through the page's read command for link 0.
    EXPECT_TRUE(WaitForCommand("AT+JIRD=0", 5s));
    // Whatever else comes (further notices, the read's reply) shows nothing more.
    ASSERT_TRUE(Until([&] { return !AppTaskGate().Running() && session().Queue().Pending() == 0; }));
    EXPECT_EQ(page()->ReceivedText().count("read back"), 1);
}

TEST_F(TcpIpPage, NetworkDeactivationResetsThePage)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Click("1112"));
    ASSERT_EQ(theApp.m_bTcpContextActive.load(), 1);
    // A deactivation notice from the network alone, with no click, must reset the page to its
    // state before activation.
    InjectLine("+JIURC: \"PDPdeact\",0");
    EXPECT_TRUE(Until([&] { return theApp.m_bTcpContextActive.load() == 0; }, 10000));
    EXPECT_TRUE(Child<QPushButton>("1112")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("1159")->isEnabled());
}

TEST_F(TcpIpPage, GsmEchoGuideThenEchoModeSendsCrLfAndHidesTheBanner)
{
    Begin(sim::Family::Gsm);
    ASSERT_TRUE(Click("1112"));
    ASSERT_EQ(theApp.m_bTcpContextActive.load(), 1);
    // The user goes through the guide: Next until the last step, then Exit.
    QStringList titles;
    // The checkbox click below blocks inside the guide's modal loop. This timer runs inside that
    // loop every 20 ms, records each new title and presses Next until the counter reaches 3, then
    // presses Exit.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* guide = qobject_cast<CEchoShowDlg*>(QApplication::activeModalWidget());
        if (!guide)
            return;
        if (titles.isEmpty() || titles.last() != guide->Title())
            titles << guide->Title();
        if (guide->Counter() >= 3 && guide->ExitButton()->isEnabled())
            guide->ExitButton()->click();
        else if (guide->NextButton()->isEnabled())
            guide->NextButton()->click();
    });
    driver.start(20);
    Child<QCheckBox>("1103")->click(); // returns once the guide is closed
    driver.stop();
    EXPECT_EQ(titles, QStringList({"Step 1", "Step 2", "Step 3", "Step 4"}));
    EXPECT_TRUE(Child<QCheckBox>("1103")->isChecked());
    EXPECT_TRUE(page()->EchoMode());
    // The guide itself connects and sends one registration line ending in CRLF, so afterwards the
    // button reads Close and no box was shown.
    EXPECT_EQ(server.Received(), "$ECHO&IMEI=356938035643809\r\n");
    EXPECT_EQ(Child<QPushButton>("1159")->text(), "Close");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();

    Child<QPushButton>("1047")->click();
    Child<QTextEdit>("1158")->setPlainText("after the guide");
    ASSERT_TRUE(Click("1160"));
    // In echo mode the page appends CRLF to the typed data before sending.
    ASSERT_TRUE(Until([&] { return server.Received().find("after the guide\r\n") != std::string::npos; }));
    ASSERT_TRUE(Until([&] { return page()->ReceivedText().contains("after the guide"); }));
    // Echo mode hides the echo server's greeting, so the last line shown is the echoed text after
    // its ": " prefix.
    EXPECT_FALSE(page()->ReceivedText().contains("MORVANE"));
    EXPECT_TRUE(page()->ReceivedText().trimmed().endsWith(": after the guide"));
}

TEST_F(TcpIpPage, LeavingTheGuideEarlyUnchecksEchoShow)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Click("1112"));
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* guide = qobject_cast<CEchoShowDlg*>(QApplication::activeModalWidget()))
            guide->ExitButton()->click();
    });
    driver.start(20);
    Child<QCheckBox>("1103")->click();
    driver.stop();
    // Leaving at the first step must undo the checkbox and echo mode.
    EXPECT_FALSE(Child<QCheckBox>("1103")->isChecked());
    EXPECT_FALSE(page()->EchoMode());
}

TEST_F(TcpIpPage, SettingsAreSavedAndTheEchoServerIsPresetAtLoad)
{
    Begin(sim::Family::Umts);
    Child<QLineEdit>("1169")->setText("my.apn");
    Child<QLineEdit>("1154")->setText("10.20.30.40");
    Child<QLineEdit>("1165")->setText("1234");
    page()->SaveSettings();
    const QString path = theApp.m_strParamDir + "/param_tcpip.ini";
    EXPECT_EQ(IniGetString(path, "APN", "apnname"), "my.apn");
    EXPECT_EQ(IniGetString(path, "TCPIP", "data_2"), "20");
    EXPECT_EQ(IniGetString(path, "PORTNUMBER", "server"), "1234");
    EXPECT_EQ(IniGetString(path, "APN", "MCC", "none"), "none") << "no network codes known";
    page()->LoadSettings();
    EXPECT_EQ(Child<QLineEdit>("1169")->text(), "my.apn");
    // Loading presets the echo server's address and port, whatever IP and port were saved.
    EXPECT_EQ(Child<QLineEdit>("1154")->text(), kEchoServerAddress);
    EXPECT_EQ(Child<QLineEdit>("1165")->text(), kEchoServerPort);
}

TEST_F(TcpIpPage, TheSimsNetworkFillsTheApnOfBothDataPages)
{
    Begin(sim::Family::Umts);
    InstallShippedDatabases();
    // As the connection page's SIM worker does, off the UI thread.
    std::thread worker([this] { host->LookupRecommendedApn("001", "01"); });
    worker.join();
    EXPECT_TRUE(Until([&] { return Child<QLineEdit>("1169")->text() == "internet.test"; }));
    EXPECT_EQ(Child<QLineEdit>("1027")->text(), "benchuser");
    EXPECT_EQ(Child<QLineEdit>("1338")->text(), "bench01");
    EXPECT_TRUE(Until([&] { return host->PppPage()->ApnEdit()->text() == "internet.test"; }));
    EXPECT_EQ(host->PppPage()->UserEdit()->text(), "benchuser");
    EXPECT_EQ(host->PppPage()->PasswordEdit()->text(), "bench01");
}

TEST_F(TcpIpPage, HiddenFileImportJoinsTheLinesIntoTheSendBox)
{
    Begin(sim::Family::Umts);
    const QString good = test::TempHome() + "/import.txt";
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Joining drops every line ending and every empty line: "first\r\nsecond\n\nthird" becomes
        // "firstsecondthird".
        f.write("first\r\nsecond\n\nthird");
    }
    const QString readOnly = test::TempHome() + "/import-ro.txt";
    QFile::remove(readOnly);
    QFile::copy(good, readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    const struct {
        QString path;
        const char* sendBox;
    } cases[] = {
        {good, "firstsecondthird"},
        {readOnly, "firstsecondthird"},
        {test::TempHome() + "/no-such-file", ""},
        {QString(), "kept"}, // the dialog cancelled: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Child<QTextEdit>("1158")->setPlainText("kept");
        // The file dialog is replaced by a function returning the case's path; an empty path
        // stands for a cancelled dialog.
        page()->m_choosePath = [&c] { return c.path; };
        page()->findChild<QPushButton*>("1045")->click();
        EXPECT_EQ(Child<QTextEdit>("1158")->toPlainText(), c.sendBox);
    }
    // The template's tools are there and stay out of sight.
    for (const char* id : {"1045", "1163", "1164", "1166", "1162", "1035", "1342", "recommendApn"})
        EXPECT_FALSE(Child<QWidget>(id)->isVisible()) << id;
    // While 1163 is checked, 1164 stays disabled, and unchecking it enables 1164.
    auto* unlimited = Child<QCheckBox>("1163");
    EXPECT_TRUE(unlimited->isChecked());
    EXPECT_FALSE(Child<QLineEdit>("1164")->isEnabled());
    unlimited->click();
    EXPECT_TRUE(Child<QLineEdit>("1164")->isEnabled());
}


TEST_F(TcpIpPage, DataSentAfterThePromptStandInTheTerminalAndTheLogAsSent)
{
    // The log settings are set before Begin, so the terminal's log file picks them up.
    g_sysParams.savelog = 1;
    g_sysParams.showsenddata = 1;
    g_sysParams.showtime = 1;
    g_sysParams.showCRLF = 0;
    g_sysParams.logfilesize_limited = 1 << 30;
    g_sysParams.logpath = test::TempHome() + "/tcp-data-log";
    g_sysParams.logname_prefix = "tcp";
    ASSERT_TRUE(QDir().mkpath(g_sysParams.logpath));
    Begin(sim::Family::Umts);
    terminal->ChooseLogFile();
    ASSERT_TRUE(Click("1112"));
    ASSERT_TRUE(Until([&] { return Child<QLineEdit>("1339")->text() == "10.1.2.3"; }));
    Child<QLineEdit>("1154")->setText("127.0.0.1");
    Child<QLineEdit>("1165")->setText(QString::number(server.Port()));
    ASSERT_TRUE(Click("1159"));
    ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
    Child<QTextEdit>("1158")->setPlainText("data for the server");
    ASSERT_TRUE(Click("1160"));
    ASSERT_TRUE(Until([&] { return server.Received() == "data for the server"; }));
    FlushTerminalOutput();
    // The log is written asynchronously, so its contents are read only after output is flushed and
    // the write is confirmed.
    ASSERT_TRUE(terminal->Log().WaitWritten(30000));
    QFile log(terminal->Log().Path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // Both the send command and the raw data typed after the prompt must be logged with the sent
    // marker.
    EXPECT_TRUE(logged.contains("_S:] AT+JISEND=0\r\n")) << logged.constData();
    EXPECT_TRUE(logged.contains("_S:] data for the server")) << logged.constData();
    EXPECT_TRUE(terminal->TerminalText().contains("_S:] data for the server"));
}

TEST_F(TcpIpPage, TheUserNameGoesInTheModulesCharacterSetOrIsRefusedByName)
{
    Begin(sim::Family::Umts);
    Child<QLineEdit>("1169")->setText("cmnet");
    Child<QLineEdit>("1338")->setText("p");
    Child<QComboBox>("1432")->setCurrentIndex(2);
    // The set is not known until a command or an answer tells it.
    ExpectRefused("1112", {"1027", QStringLiteral("jürgen"),
        QStringLiteral("\"User name\" cannot carry the character \"ü\": the module's character set is not known (AT+CSCS)!")});
    session().Transmitter().SendToModule(QStringLiteral("AT+CSCS=\"IRA\""), 0, true);
    ASSERT_TRUE(Until([&] { return session().Charset() == ModuleCharset::Ira; }));
    ExpectRefused("1112", {"1027", QStringLiteral("jürgen"),
        QStringLiteral("\"User name\" cannot carry the character \"ü\" in the module's character set IRA!")});
    session().Transmitter().SendToModule(QStringLiteral("AT+CSCS=\"GSM\""), 0, true);
    ASSERT_TRUE(Until([&] { return session().Charset() == ModuleCharset::Gsm; }));
    boxes.Clear();
    Child<QLineEdit>("1027")->setText(QStringLiteral("jürgen"));
    ASSERT_TRUE(Click("1112"));
    // Under the GSM set the name is accepted, and its non-ASCII letter goes out as "~".
    EXPECT_TRUE(WaitForCommand("AT+JICSGP=1,1,\"cmnet\",\"j~rgen\",\"p\",2", 30s));
    EXPECT_EQ(boxes.Texts(), QStringList());
}

TEST_F(TcpIpPage, AConnectionClosedInsideShortDataIsClosedAndOnlyTheDataAreShown)
{
    // The module announces 100 bytes, hands on 50 and then its close notice
    // (the simulated module's "shortclose"): once the line falls quiet the 50
    // are the data, and the notice closes the page's connection.
    const QByteArray fifty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    // Both families run in one test, so the views are rebuilt for each pass, and each pass ends by
    // deactivating the context.
    for (sim::Family family : {sim::Family::Umts, sim::Family::Gsm}) {
        SCOPED_TRACE(int(family));
        host.reset();
        terminal.reset();
        Begin(family);
        ASSERT_TRUE(Click("1112"));
        ASSERT_TRUE(Click("1159"));
        ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
        boxes.Clear();
        ASSERT_EQ(sim().Control("shortclose 100 " + fifty.toStdString()),
            "ok sent 50 of 100 bytes, then the close");
        ASSERT_TRUE(Until([&] { return boxes.Count() == 1; }, 10000));
        EXPECT_EQ(boxes.Texts(), QStringList({"The TCP/UDP connection is closed!"}));
        EXPECT_TRUE(page()->ReceivedText().contains(": " + QString::fromLatin1(fifty) + "\n"))
            << page()->ReceivedText().toStdString();
        EXPECT_FALSE(page()->ReceivedText().contains("closed", Qt::CaseInsensitive));
        // The terminal notes the shortfall, 50 of 100 announced bytes, while the page shows only
        // the 50 bytes and no close text.
        EXPECT_TRUE(terminal->TerminalText().contains("announced 100 bytes of data and sent 50 before it fell silent"));
        EXPECT_EQ(Child<QPushButton>("1159")->text(), "Connect");
        EXPECT_FALSE(Child<QPushButton>("1160")->isEnabled());
        ASSERT_TRUE(Click("1167"));
    }
}

TEST_F(TcpIpPage, DataThatFallShortAreShownWithANoteAndTheLaterDataAndClosingStillCount)
{
    // lie announces 1500 bytes and sends 10, truth is a correct five-byte notice, and closing is
    // each family's close notice.
    const struct {
        sim::Family family;
        std::string lie, truth, closing;
    } cases[] = {
        {sim::Family::Umts, "\r\n+JIURC: \"recv\",0,1500\r\n0123456789", "\r\n+JIURC: \"recv\",0,5\r\nHELLO",
            "\r\n+JIURC: \"closed\",0\r\n"},
        {sim::Family::Gsm, "\r\nIPD1500:0123456789", "\r\nIPD5:HELLO", "\r\nCLOSED\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lie);
        host.reset();
        terminal.reset();
        Begin(c.family);
        ASSERT_TRUE(Click("1112"));
        ASSERT_TRUE(Click("1159"));
        ASSERT_TRUE(Until([&] { return Child<QPushButton>("1159")->text() == "Close"; }));
        boxes.Clear();
        sim().InjectBytes(c.lie);
        // The 10 bytes are shown once the line falls quiet, and the terminal notes 1500 announced
        // against 10 sent.
        ASSERT_TRUE(Until([&] { return page()->ReceivedText().contains("0123456789"); }));
        EXPECT_TRUE(Until([&] {
            return terminal->TerminalText().contains("announced 1500 bytes of data and sent 10 before it fell silent");
        }));
        sim().InjectBytes(c.truth);
        ASSERT_TRUE(Until([&] { return page()->ReceivedText().contains("HELLO"); }));
        // Later notices must still parse after the short one, and only their data, never a header,
        // reach the page.
        EXPECT_FALSE(page()->ReceivedText().contains("IPD")) << "headers are no data";
        sim().InjectBytes(c.closing);
        ASSERT_TRUE(Until([&] { return boxes.Count() == 1; }, 10000));
        EXPECT_EQ(boxes.Texts(), QStringList({"The TCP/UDP connection is closed!"}));
        EXPECT_EQ(Child<QPushButton>("1159")->text(), "Connect");
        EXPECT_FALSE(Child<QPushButton>("1160")->isEnabled());
        ASSERT_TRUE(Click("1167"));
        EXPECT_EQ(theApp.m_bTcpContextActive.load(), 0);
    }
}
