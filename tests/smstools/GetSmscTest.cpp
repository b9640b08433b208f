/*
 * Exercises the Get SMSC number button of the PDU generator dialog against a simulated GSM modem
 * opened through the host view's serial port. The fixture sets the simulated centre address to
 * +861234567 and the dialog's number to 8613800100500, so a success can be told apart from an
 * untouched edit. Each click starts a worker under the application task gate. RunGetSmsc waits
 * until the gate is free again and then lets queued events update the edit. The tests check the
 * commands sent, the terminal notes, the edit text, the boxes, and whether the gate was still held
 * when a box appeared.
 */
#include "sim/SimFixture.h"

#include "common/EventLoopWait.h"
#include "pages/module/CPduGenerateDlg.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "core/at/ReceiveBuffers.h"
#include "core/at/WaitClock.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/SysParams.h"
#include "ui/controls/CSkinButton.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// The command sequences one run may send: the GSM character set first, then the centre address
// query. A failure at the first step stops before the query.
const std::string kBothCommands = "AT+CSCS=\"GSM\"\r\nAT+CSCA?\r\n";
const std::string kCharsetOnly = "AT+CSCS=\"GSM\"\r\n";

// Notes whether the task flag was still held when each box came up.
class FlagAtBoxRecorder : public MessageBoxRecorder {
public:
    int Show(const QString& text, const QString& caption, unsigned flags) override
    {
        // Notes the task gate state before passing the box on to the base recorder.
        heldAtBox.push_back(AppTaskGate().Running());
        return MessageBoxRecorder::Show(text, caption, flags);
    }
    std::vector<bool> heldAtBox;
};

class GetSmsc : public sim::SimFixture {
protected:
    void SetUp() override
    {
        sim::SimFixture::SetUp();
        // The global parameters are saved and logging is turned off for the test. TearDown
        // restores them.
        savedParams = g_sysParams;
        g_sysParams.savelog = 0;
        terminal = std::make_unique<CTestView2>();
        host = std::make_unique<CTestView1>();
        AppReceiveBuffers().ClearReceivedText();
        // The host view opens the simulator's slave port at 115200 baud, and the test requires a
        // return of 1.
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        sim().With([](sim::ModemEngine& e) { e.State().sca = "+861234567"; });
        dlg = std::make_unique<CPduGenerateDlg>();
        dlg->m_strSmsc = "8613800100500";
        dlg->show();
    }
    void TearDown() override
    {
        // The dialog goes first. Then any running task is stopped and awaited before the views
        // that own the port are destroyed.
        dlg.reset();
        AppTaskGate().Stop();
        Until([] { return !AppTaskGate().Running(); });
        host.reset();
        terminal.reset();
        g_sysParams = savedParams;
        SetWaitClockSpeed(1);
        sim::SimFixture::TearDown();
    }
    template <class Pred>
    static bool Until(Pred done, int ms = 30000)
    {
        return test::RunEventsUntil(done, ms);
    }
    static void Spin(int ms) { test::RunEventsFor(ms); }
    // Clicks "Get SMSC number" and waits until its worker has ended.
    bool RunGetSmsc()
    {
        dlg->m_btnGetSmsc->click();
        // If the click did not take the gate, no worker started and false is returned at once.
        if (!AppTaskGate().Running())
            return false;
        const bool ended = Until([] { return !AppTaskGate().Running(); });
        Spin(20); // the queued edit change
        return ended;
    }
    QString Terminal() const { return QString::fromUtf8(terminal->TerminalText()); }

    FlagAtBoxRecorder boxes;
    SysParams savedParams;
    std::unique_ptr<CTestView2> terminal;
    std::unique_ptr<CTestView1> host;
    std::unique_ptr<CPduGenerateDlg> dlg;
};

} // namespace

TEST_F(GetSmsc, FillsTheSmscEditWithTheModuleNumberAndHandsItBackOnClose)
{
    ASSERT_TRUE(RunGetSmsc());
    EXPECT_EQ(Received(), kBothCommands);
    // The module answers +861234567, and the edit gets 861234567 without the plus. On close, the
    // dialog hands the edit's text back in m_strSmsc.
    EXPECT_EQ(dlg->m_editSmsc->text(), "861234567");
    EXPECT_EQ(boxes.Count(), 0);
    const QString log = Terminal();
    // The charset note must come before the query note in the terminal.
    const auto charsetNote = log.indexOf("/* Use character type of GSM */");
    const auto queryNote = log.indexOf("/* Get SMSC number */");
    EXPECT_GE(charsetNote, 0);
    EXPECT_GT(queryNote, charsetNote);

    dlg->close();
    EXPECT_EQ(dlg->m_strSmsc, "861234567");
}

TEST_F(GetSmsc, AModuleInUcs2StillAnswersInGsm)
{
    // The module starts in UCS2, but the charset command sent first switches it to GSM, so the
    // number arrives as the same digits.
    sim().With([](sim::ModemEngine& e) { e.State().charset = sim::Charset::Ucs2; });
    ASSERT_TRUE(RunGetSmsc());
    EXPECT_EQ(dlg->m_editSmsc->text(), "861234567");
}

TEST_F(GetSmsc, FailuresShowTheBoxAndLeaveTheNumber)
{
    // Time-outs of 3 s and 5 s pass in a fraction of that.
    SetWaitClockSpeed(5);
    // Failures at the charset step stop before the query. At the query step, an error, silence, an
    // unquoted number, an empty quoted number or a bare OK all count as failure.
    const struct {
        const char* fault;
        const std::string& sent;
    } cases[] = {
        {"AT+CSCS | error", kCharsetOnly},
        {"AT+CSCS | cme 4", kCharsetOnly},
        {"AT+CSCS | silent", kCharsetOnly},
        {"AT+CSCA | silent", kBothCommands},
        {"AT+CSCA | error", kBothCommands},
        {"AT+CSCA | reply \\r\\n+CSCA: +861234567,145\\r\\n\\r\\nOK\\r\\n", kBothCommands},
        {"AT+CSCA | reply \\r\\n+CSCA: \"\",129\\r\\n\\r\\nOK\\r\\n", kBothCommands},
        {"AT+CSCA | reply \\r\\nOK\\r\\n", kBothCommands},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh simulator, which needs the host port reopened.
        StartSim(sim::Family::Gsm);
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        AddFault(c.fault);
        boxes.Clear();
        boxes.heldAtBox.clear();
        ASSERT_TRUE(RunGetSmsc()) << c.fault;
        // Nothing else may start while the user reads the box.
        EXPECT_EQ(boxes.heldAtBox, std::vector<bool>{true}) << c.fault;
        EXPECT_EQ(Received(), c.sent) << c.fault;
        EXPECT_EQ(boxes.Texts(), QStringList{"Fail to get SMSC number!"}) << c.fault;
        EXPECT_EQ(dlg->m_editSmsc->text(), "8613800100500") << c.fault;
    }
}

TEST_F(GetSmsc, StopEndsTheWorkerWithoutAnotherCommandNoteOrBox)
{
    for (const char* silent : {"AT+CSCS | silent", "AT+CSCA | silent"}) {
        StartSim(sim::Family::Gsm);
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        AddFault(silent);
        terminal->ClearAll();
        boxes.Clear();
        dlg->m_btnGetSmsc->click();
        // The first seven characters name the silenced command. The test waits for that command to
        // go out, then stops the worker while it waits for the answer.
        const std::string last = std::string(silent).substr(0, 7) == "AT+CSCS" ? "AT+CSCS=\"GSM\"" : "AT+CSCA?";
        ASSERT_TRUE(Until([&] { return Received().find(last) != std::string::npos; })) << silent;
        Spin(50);
        AppTaskGate().Stop();
        ASSERT_TRUE(Until([] { return !AppTaskGate().Running(); }, 1000)) << silent;
        // A terminal snapshot taken once the gate is free must not change over the next 300 ms: no
        // late command, note or box.
        const QString before = Terminal();
        Spin(300);
        EXPECT_EQ(Received(), last == "AT+CSCA?" ? kBothCommands : kCharsetOnly) << silent;
        EXPECT_EQ(boxes.Count(), 0) << silent;
        EXPECT_EQ(Terminal(), before) << silent;
        // When the charset step was the one stopped, the query note never appeared.
        if (last != "AT+CSCA?") {
            EXPECT_FALSE(before.contains("/* Get SMSC number */")) << silent;
        }
        EXPECT_EQ(dlg->m_editSmsc->text(), "8613800100500") << silent;
    }
}

TEST_F(GetSmsc, DoesNothingWhileATaskRuns)
{
    {
        // While another task holds the gate, a click sends nothing. The token is released at the
        // end of the block.
        auto token = AppTaskGate().TryStart();
        ASSERT_TRUE(token);
        dlg->m_btnGetSmsc->click();
        Spin(200);
        EXPECT_EQ(Received(), "");
    }
    // With the port closed, the click does not start a worker and nothing is sent.
    host->CloseCommport();
    dlg->m_btnGetSmsc->click();
    EXPECT_FALSE(AppTaskGate().Running());
    Spin(100);
    EXPECT_EQ(Received(), "");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(GetSmsc, ClosingTheDialogStopsItsWorker)
{
    AddFault("AT+CSCS | silent");
    dlg->m_btnGetSmsc->click();
    ASSERT_TRUE(Until([&] { return !Received().empty(); }));
    // Destroying the dialog while its worker waits stops the worker within a second, and no query
    // or box follows.
    dlg->close();
    dlg.reset();
    EXPECT_TRUE(Until([] { return !AppTaskGate().Running(); }, 1000));
    Spin(200);
    EXPECT_EQ(Received(), kCharsetOnly);
    EXPECT_EQ(boxes.Count(), 0);
}
