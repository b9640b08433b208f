/*
 * Tests the send panel against a simulated modem host, checking the bytes the simulator receives
 * for text, hex, special-character and file sends. The fixture builds on SimHost and routes
 * terminal output into an Echo sink that records each kind and text pair. It also creates a shown
 * panel whose file chooser returns an empty path until ChooseFile replaces it. Helpers poll with
 * Until for a byte count or for the FileSendFinished signal. Many tests turn the simulated
 * module's echo off so that only the bytes actually sent are compared.
 */
#include "SimHost.h"

#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "core/at/TerminalOutput.h"
#include "shell/CSendPanelDlg.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CImageButton.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CTextProgressCtrl.h"
#include "common/TestEnv.h"
#include "common/WireFence.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <thread>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// Terminal sink that records every output in order, so tests can look at just the panel's own
// echo.
class Echo : public TerminalSink {
public:
    std::vector<std::pair<int, QByteArray>> outputs;
    void OnTerminalOutput(int kind, const QByteArray& text) override { outputs.emplace_back(kind, text); }
    // Keeps only kTerminalSent entries, leaving out the module's replies and other output kinds.
    std::vector<QByteArray> Sent() const
    {
        std::vector<QByteArray> sent;
        for (const auto& [kind, text] : outputs) {
            if (kind == kTerminalSent)
                sent.push_back(text);
        }
        return sent;
    }
};

class SendPanelSim : public test::SimHost {
protected:
    void SetUp() override
    {
        test::SimHost::SetUp();
        SetTerminalSink(&echo);
        panel = std::make_unique<CSendPanelDlg>();
        // An empty path keeps file mode from opening a real file dialog during a test.
        panel->SetFileChooser([](const QString&) { return QString(); });
        panel->show();
    }
    void TearDown() override
    {
        // The panel goes first so it is gone before the sink is cleared and the simulator is
        // stopped.
        panel.reset();
        SetTerminalSink(nullptr);
        test::SimHost::TearDown();
    }
    QByteArray Heard() { return QByteArray::fromStdString(Received()); }
    // Waits until at least n bytes have arrived; each test compares the exact content afterwards.
    bool HeardBytes(int n) { return Until([&] { return Heard().size() >= n; }); }

    // A file of `length` bytes running through every byte value.
    QString MakeFile(int length, const QString& name)
    {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char(i % 256));
        const QString path = test::TempHome() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // The bytes are kept so each test can compare them with what the simulator received.
        content = bytes;
        return path;
    }
    // Chooses the file through the File mode as a user does.
    void ChooseFile(const QString& path)
    {
        // The chooser now returns this path, and clicking File runs it as a user's pick, which the
        // tests see in the size label and m_strSendFilePath.
        panel->SetFileChooser([path](const QString&) { return path; });
        panel->FileRadio()->click();
    }
    struct Run {
        std::vector<int> positions;
        bool finished = false;
    };
    bool SendFile(Run& run, int ms = 20000)
    {
        // Both connections capture run by reference, so run must outlive any signal the panel can
        // still emit.
        QObject::connect(panel.get(), &CSendPanelDlg::FileSendProgress,
            [&run](int position, const QString&) { run.positions.push_back(position); });
        QObject::connect(panel.get(), &CSendPanelDlg::FileSendFinished, [&run] { run.finished = true; });
        panel->SendFileButton()->click();
        // Returns false if the finished signal is not seen within ms, 20 seconds by default.
        return Until([&] { return run.finished; }, ms);
    }

    Echo echo;
    std::unique_ptr<CSendPanelDlg> panel;
    QByteArray content;
};

} // namespace

TEST_F(SendPanelSim, APanelTextAndAWorkersTextNeverInterleave)
{
    ASSERT_TRUE(Open());
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    const QByteArray worker(3000, 'w');
    const QByteArray typed(3000, 'p');
    // The worker's text goes out in paced pieces; the panel sends while it is
    // between two of them.
    std::thread sender([&] { host->SendToModuleQuiet(QString::fromLatin1(worker), 0, false); });
    // Waiting for the first 1024 bytes puts the worker in the middle of its text before the panel
    // sends.
    ASSERT_TRUE(HeardBytes(1024));
    panel->WithEnterBox()->setChecked(false);
    // The input box limits text to 1024 characters, as the widget tests show, so the limit is
    // raised to fit all 3000.
    panel->InputBox()->setMaxLength(typed.size());
    panel->InputBox()->setText(QString::fromLatin1(typed));
    panel->SendButton()->click();
    sender.join();
    ASSERT_TRUE(HeardBytes(6000));
    // Exactly the worker's text followed by the panel's proves the two writes did not mix.
    EXPECT_EQ(Heard(), worker + typed);
}

TEST_F(SendPanelSim, TextWithEnterGoesOutInOneWrite)
{
    ASSERT_TRUE(Open());
    panel->InputBox()->setText("AT");
    panel->SendButton()->click();
    ASSERT_TRUE(WaitForCommand("AT", 2000ms));
    // The log holding a single entry shows the command and its CR LF went out in one write.
    EXPECT_EQ(Heard(), "AT\r\n");
    const auto log = ReceivedLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bytes, "AT\r\n");
    EXPECT_TRUE(echo.Sent().empty()); // showsenddata is off
}

TEST_F(SendPanelSim, EnterInTheInputBoxSendsAndEchoesWhenAsked)
{
    // Turns on the panel's echo of sent data, which the last check of this test relies on.
    g_sysParams.showsenddata = 1;
    ASSERT_TRUE(Open());
    // Only the panel's own echo is looked at: the module's would race it.
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    panel->WithEnterBox()->setChecked(false);
    panel->InputBox()->setText("ATI");
    // Return in the input box sends; with-enter is off, so only the three bytes "ATI" go out.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(panel->InputBox(), &enter);
    ASSERT_TRUE(HeardBytes(3));
    EXPECT_EQ(Heard(), "ATI");
    ASSERT_EQ(echo.outputs.size(), 1u);
    EXPECT_EQ(echo.outputs[0], std::make_pair(int(kTerminalSent), QByteArray("ATI")));
}

TEST_F(SendPanelSim, HexViewsSendTheirBytesAndAlwaysEcho)
{
    ASSERT_TRUE(Open());
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    panel->HexRadio()->click();
    panel->InputBox()->setText("41 00 42");
    panel->SendButton()->click();
    ASSERT_TRUE(HeardBytes(5));
    // The hex text becomes three bytes, and the default with-enter adds CR LF.
    EXPECT_EQ(Heard().toHex(' '), "41 00 42 0d 0a");
    // The module's ERROR for those bytes may come in too: only the echo counts.
    ASSERT_EQ(echo.Sent().size(), 1u);
    // The echo shows the sent bytes as text, with the zero byte appearing as a space.
    EXPECT_EQ(echo.Sent()[0], QByteArray("A B\r\n"));
}

TEST_F(SendPanelSim, EachSpecialCharacterSendsItsByte)
{
    ASSERT_TRUE(Open());
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    panel->SpecialCharsRadio()->click();
    const struct {
        const char* name;
        char byte;
    } cases[] = {{"CTRL+Z", 0x1A}, {"NULL", 0x00}, {"BACKSPACE", 0x08}, {"NAK", 0x15}, {"ESC", 0x1B}};
    QByteArray expected;
    for (const auto& c : cases) {
        panel->SpecialCharList()->setCurrentText(c.name);
        panel->SendButton()->click();
        expected.append(c.byte);
        // Waiting after each case keeps the order and names the character whose byte never
        // arrived.
        ASSERT_TRUE(HeardBytes(int(expected.size()))) << c.name;
    }
    EXPECT_EQ(Heard().toHex(' '), expected.toHex(' '));
    // Special characters are never echoed, even though they are sent.
    EXPECT_TRUE(echo.Sent().empty());
}

TEST_F(SendPanelSim, AFileOfEveryByteValueArrivesExactlyInEachFlowMode)
{
    MessageBoxRecorder boxes;
    const QString path = MakeFile(5000, "every-byte.bin");
    // Each flow value gets a new simulator and host, so the received bytes start empty each time.
    for (int flow : {0, 1, 2}) {
        SCOPED_TRACE(flow);
        host.reset();
        StartSim(sim::Family::Gsm);
        sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
        host = std::make_unique<CTestView1>();
        ASSERT_TRUE(Open(flow));
        // A new panel belongs to the new host; ChooseFile then sets its chooser.
        panel = std::make_unique<CSendPanelDlg>();
        panel->show();
        ChooseFile(path);
        EXPECT_EQ(panel->SizeLabel()->text(), "(size: 5000 Bytes)");
        EXPECT_EQ(theApp.m_strSendFilePath, path);
        Run run;
        ASSERT_TRUE(SendFile(run));
        ASSERT_TRUE(HeardBytes(5000));
        EXPECT_EQ(Heard(), content);
        ASSERT_FALSE(run.positions.empty());
        EXPECT_EQ(run.positions.back(), 100);
        // Progress must end at 100 and never go back.
        EXPECT_TRUE(std::is_sorted(run.positions.begin(), run.positions.end()));
        EXPECT_EQ(panel->SendFileButton()->text(), "Send file");
        EXPECT_FALSE(panel->ProgressBar()->isVisible());
        // After finishing, the button reads "Send file" again, the progress bar is hidden and the
        // task gate is free.
        EXPECT_FALSE(AppTaskGate().Running());
    }
}

TEST_F(SendPanelSim, AShortFileInXonXoffModeCompletes)
{
    MessageBoxRecorder boxes;
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    ASSERT_TRUE(Open(2));
    ChooseFile(MakeFile(80, "short.bin"));
    Run run;
    ASSERT_TRUE(SendFile(run));
    ASSERT_TRUE(HeardBytes(80));
    EXPECT_EQ(Heard(), content);
    EXPECT_EQ(run.positions, (std::vector<int>{80, 100}));
}

TEST_F(SendPanelSim, StopLeavesTheRestUnsentAndTheTaskFree)
{
    MessageBoxRecorder boxes;
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    ASSERT_TRUE(Open(2));
    // A 1 MiB file leaves time to stop the send partway through.
    ChooseFile(MakeFile(1 << 20, "large.bin"));
    Run run;
    QObject::connect(panel.get(), &CSendPanelDlg::FileSendProgress, [&](int position, const QString&) {
        // Clicks Stop at the first positive progress, while the button still reads "Stop".
        if (position > 0 && panel->SendFileButton()->text() == "Stop")
            panel->SendFileButton()->click();
    });
    ASSERT_TRUE(SendFile(run));
    EXPECT_LT(run.positions.back(), 100);
    // Spinning lets any bytes already on their way arrive before checking that the rest never
    // came.
    Spin(200);
    EXPECT_LT(Heard().size(), content.size());
    // What did arrive must be an exact prefix of the file.
    EXPECT_EQ(Heard(), content.left(Heard().size()));
    EXPECT_EQ(panel->SendFileButton()->text(), "Send file");
    EXPECT_FALSE(AppTaskGate().Running());
}

TEST_F(SendPanelSim, FileErrorsAreToldAndThePanelStaysIdle)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Open());
    panel->FileRadio()->click();
    panel->PathBox()->clear();
    panel->SendFileButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Please selcet the source file!"});
    panel->PathBox()->setText(test::TempHome() + "/no-such-file.bin");
    // A path to a missing file leaves the size label empty.
    EXPECT_EQ(panel->SizeLabel()->text(), "");
    Run run;
    // The send still finishes, because the open failure ends it with the finished signal.
    ASSERT_TRUE(SendFile(run));
    EXPECT_EQ(boxes.Texts().back(), "Open file failed, caused by file broken or file nonexistent!");
    EXPECT_EQ(panel->SendFileButton()->text(), "Send file");
    EXPECT_FALSE(AppTaskGate().Running());
    EXPECT_TRUE(Heard().isEmpty());
}

TEST_F(SendPanelSim, AFileIsNotStartedWhileAnotherTaskRuns)
{
    ASSERT_TRUE(Open());
    ChooseFile(MakeFile(100, "busy.bin"));
    // Holding this token keeps the task gate busy until the test ends.
    auto token = AppTaskGate().TryStart();
    ASSERT_TRUE(token.has_value());
    panel->SendFileButton()->click();
    // The button never switches to "Stop", so no file send started.
    EXPECT_EQ(panel->SendFileButton()->text(), "Send file");
    Spin(100);
    EXPECT_TRUE(Heard().isEmpty());
}

TEST_F(SendPanelSim, HardwareFlowHoldsTheFileWhileTheModuleIsNotClearToSend)
{
    MessageBoxRecorder boxes;
    sim().With([](sim::ModemEngine& e) { e.State().echo = false; });
    ASSERT_TRUE(Open(1));
    std::atomic<bool> clear{false};
    // The panel reads clear-to-send from this flag, and false holds the file back.
    panel->SetCtsSource([&] { return clear.load(); });
    ChooseFile(MakeFile(3000, "held.bin"));
    Run run;
    // Only the finished signal is connected here; the click is separate so the held state can be
    // checked first.
    QObject::connect(panel.get(), &CSendPanelDlg::FileSendFinished, [&run] { run.finished = true; });
    panel->SendFileButton()->click();
    // After 300 ms with the flag false nothing has been sent, yet the send is still running.
    Spin(300);
    EXPECT_TRUE(Heard().isEmpty());
    EXPECT_EQ(panel->SendFileButton()->text(), "Stop");
    // Raising the flag lets the whole file through unchanged.
    clear = true;
    ASSERT_TRUE(Until([&] { return run.finished; }, 20000));
    ASSERT_TRUE(HeardBytes(3000));
    EXPECT_EQ(Heard(), content);
}

TEST_F(SendPanelSim, TheLineBoxesKeepTheirStateWithAnOpenPort)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(Open());
    // With a port open, each line box toggles on every click and shows no message box.
    for (CImageButton* box : {panel->DtrBox(), panel->RtsBox()}) {
        box->click();
        EXPECT_TRUE(box->GetCheck());
        box->click();
        EXPECT_FALSE(box->GetCheck());
    }
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(SendPanelSim, TextWithALineEndOrCtrlZInsideIsRefusedAndNothingIsSent)
{
    ASSERT_TRUE(Open());
    MessageBoxRecorder boxes;
    const struct {
        const char* typed;
        const char* box;
    } cases[] = {
        {"AT+CFUN=0\x1Ahello", "\"Input\" must not contain Ctrl-Z!"},
        {"AT\rAT+CFUN=0", "\"Input\" must not contain a line break!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->InputBox()->setText(QString::fromUtf8(c.typed));
        // The helper gets the expected box text, the simulator and the modem session, and runs the
        // click inside its check.
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), AppModemSession(), c.box, [&] { panel->SendButton()->click(); }));
    }
}
