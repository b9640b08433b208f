/*
 * Drives the AT command page and the script page against a simulated module session, and checks
 * the exact bytes the module receives and the message boxes shown. The AtPages fixture opens the
 * session in SetUp and then installs a SimPageHost, so the pages find that session. It builds the
 * script page lazily, with a cycle-dialog runner that enters `cycles` and a zero interval and
 * counts every dialog shown. A recorder captures message boxes, so tests compare box texts instead
 * of waiting for a click. TearDown stops the session's task gate and waits until it reports not
 * running, then releases the script page before the host and finally the base session.
 */
#include "SessionSim.h"
#include "SimPageHost.h"
#include "common/WireFence.h"

#include "atlib/CCycleSettingDlg.h"
#include "atlib/CTestItemDlg_atcommand.h"
#include "atlib/CTestItemDlg_script.h"
#include "atlib/core/ScriptFile.h"
#include "common/TestEnv.h"
#include "core/at/WaitClock.h"
#include "platform/MessageBox.h"
#include "ui/controls/CSkinButton.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// A script row's delay that gives the module's reply the room any reply wait
// has on a busy machine.
const QString kReplyRoom = QString::number(ReplyFloor().count());

class AtPages : public test::SessionSim {
protected:
    // Open must succeed before the host is made from the session; an ASSERT failure here ends
    // SetUp and gtest skips the test body.
    void SetUp() override
    {
        SessionSim::SetUp();
        ASSERT_TRUE(Open());
        host = std::make_unique<test::SimPageHost>(*session);
    }
    void TearDown() override
    {
        // Stopping the gate and waiting for it means no run is still going when the script page
        // and host are released below.
        session->Gate().Stop();
        Until([this] { return !session->Gate().Running(); });
        script.reset();
        host.reset();
        SessionSim::TearDown();
    }
    // What the module received, once `text` is all of it.
    bool ReceivedExactly(const std::string& text)
    {
        // Waits, with a limit of 5000, for at least as many bytes as expected, then demands
        // equality. Extra or different bytes fail, and a shorter stream fails by timing out.
        return Until([&] { return Received().size() >= text.size(); }, 5000) && Received() == text;
    }
    CTestItemDlg_script& Script()
    {
        // Built on first use, so tests that never touch the script page don't create one; every
        // later call returns the same page with the same runner.
        if (!script) {
            script = std::make_unique<CTestItemDlg_script>();
            // Stands in for the modal cycle dialog: it types `cycles` and a zero interval and
            // presses OK. It returns IDOK only if the dialog's own range check accepted them, so
            // an out-of-range `cycles` such as 0 makes the run cancel.
            script->SetCycleDialogRunner([this](CCycleSettingDlg& dlg) {
                ++cycleDialogs;
                dlg.CycleEdit()->setText(QString::number(cycles));
                dlg.IntervalEdit()->setText("0");
                dlg.OnOK();
                return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
            });
        }
        return *script;
    }
    bool ToolsEnabled()
    {
        // The four tools a run disables; the Stop and row buttons are checked on their own.
        return Script().RunButton()->isEnabled() && Script().LoadButton()->isEnabled()
            && Script().SaveAsButton()->isEnabled() && Script().ClearAllButton()->isEnabled();
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<test::SimPageHost> host;
    std::unique_ptr<CTestItemDlg_script> script;
    // The cycle count the dialog runner enters; tests set it before pressing Run.
    int cycles = 1;
    // Lets a test tell a run refused before the dialog (count stays 0) from one that reached it.
    int cycleDialogs = 0;
};

} // namespace

TEST_F(AtPages, SendWithEnterAddsCrLf)
{
    // With the Enter box as the page starts, the command goes out with CR LF appended.
    CTestItemDlg_atcommand page;
    page.CommandEdit()->setText("AT+CSQ");
    page.SendButton()->click();
    EXPECT_TRUE(ReceivedExactly("AT+CSQ\r\n"));
}

TEST_F(AtPages, SendWithoutEnterSendsTheBareTextAndAnEmptyEditNothing)
{
    CTestItemDlg_atcommand page;
    page.SendButton()->click(); // empty: nothing goes out
    // With Enter off, the text goes out as typed. Because the empty click sent nothing, the whole
    // stream must be exactly the bare text.
    page.WithEnterCheck()->setChecked(false);
    page.CommandEdit()->setText("ATI");
    page.SendButton()->click();
    EXPECT_TRUE(ReceivedExactly("ATI"));
}

TEST_F(AtPages, EnterInTheCommandEditSends)
{
    CTestItemDlg_atcommand page;
    page.CommandEdit()->setText("AT");
    // Return in the edit acts like the Send button, Enter included.
    QTest::keyClick(page.CommandEdit(), Qt::Key_Return);
    EXPECT_TRUE(ReceivedExactly("AT\r\n"));
}

TEST_F(AtPages, ALetterBeyondAsciiGoesInTheModulesCharacterSetOrTheCommandIsRefused)
{
    CTestItemDlg_atcommand page;
    const QString command = QString::fromUtf8("AT+CPBW=1,\"123\",129,\"J\u00FCrgen\"");
    // Under IRA the non-ASCII letter cannot be encoded, so the send is expected to be refused with
    // this box text.
    session->CharsetTracker().Set(ModuleCharset::Ira);
    page.CommandEdit()->setText(command);
    EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), *session,
        QString::fromUtf8("\"AT command\" cannot carry the character \"\u00FC\" in the module's character set IRA!"),
        [&] { page.SendButton()->click(); }));
    // Under "GSM" the letter is its default-alphabet code, also in the hex shown.
    session->CharsetTracker().Set(ModuleCharset::Gsm);
    // Clearing first makes setting the same command a real change of text under the new character
    // set.
    page.CommandEdit()->clear();
    page.CommandEdit()->setText(command);
    EXPECT_TRUE(page.HexEdit()->text().contains("4a 7e 72"));
    // Received() covers the whole session, so the expectation is built on what had arrived before
    // this click.
    const std::string before = Received();
    page.SendButton()->click();
    EXPECT_TRUE(ReceivedExactly(before + "AT+CPBW=1,\"123\",129,\"J~rgen\"\r\n"));
}

TEST_F(AtPages, RowButtonsSendTrimmedTextOrHexAndNothingForBlanks)
{
    CTestItemDlg_script& page = Script();
    // Row fields in order: choose, command, hex flag, Enter flag, delay, expected reply, then two
    // left empty.
    page.SetRow(0, {"0", "   ", "0", "1", "", "", "", {}});
    page.SetRow(1, {"0", "41 54 0d 0a", "1", "0", "", "", "", {}});
    page.SetRow(2, {"0", "  ATI  ", "0", "1", "", "", "", {}});
    // Row 0 is blank once trimmed and sends nothing. Row 1 is hex with Enter off, so only the
    // bytes it spells go out. Row 2 loses its edge spaces and gets CR LF.
    page.RowButton(0)->click();
    page.RowButton(1)->click();
    page.RowButton(2)->click();
    EXPECT_TRUE(ReceivedExactly("AT\r\nATI\r\n"));
}

TEST_F(AtPages, AScriptRowThatIsNotUtf8IsSentAndSavedWithItsOwnBytes)
{
    // A script written elsewhere in Latin-1: the row's own bytes go to the
    // module, and loading and saving leaves every byte of the file as it was.
    const QString path = test::TempHome() + "/latin1_script.ini";
    // An empty script written by the library gives the exact section layout, which the replaces
    // below patch with non-UTF-8 bytes in rows 1 and 2, compare value included. If a pattern
    // stopped matching that layout, the file would keep empty rows and later checks would fail.
    ASSERT_TRUE(WriteScriptFile(path, ScriptFileRows{}));
    QByteArray original = test::ReadAll(path);
    original.replace("[1]\r\nCho=0\r\nCMD=\r\n", "[1]\r\nCho=0\r\nCMD=AT+CMGS=\"caf\xE9\"\r\n");
    original.replace("[2]\r\nCho=0\r\nCMD=\r\nHEX=0\r\nEnter=1\r\nDelay=500\r\nCompare=\r\n",
        "[2]\r\nCho=0\r\nCMD=\xE9t\xE9\r\nHEX=0\r\nEnter=1\r\nDelay=500\r\nCompare=\xFC\xA9\r\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as raw bytes, so nothing is converted on the way to disk.
        ASSERT_EQ(f.write(original), original.size());
    }
    CTestItemDlg_script& page = Script();
    const ScriptFileRows rows = ReadScriptFile(path);
    // All kScriptFileRows rows read from the file are put on the page.
    for (int r = 0; r < kScriptFileRows; ++r)
        page.SetRow(r, rows[size_t(r)]);
    // The edit shows the row's bytes as Latin-1 text, that is, in its UTF-8 form.
    EXPECT_EQ(page.CommandEdit(0)->text(), QString::fromUtf8("AT+CMGS=\"caf\xC3\xA9\""));
    page.RowButton(0)->click();
    page.RowButton(1)->click();
    // The module gets the row's own file bytes, not the edit's UTF-8, each row followed by CR LF.
    EXPECT_TRUE(ReceivedExactly("AT+CMGS=\"caf\xE9\"\r\n\xE9t\xE9\r\n")) << Received();

    // Unedited rows are saved back with the bytes they were read with, so the file equals the
    // patched original byte for byte.
    ASSERT_TRUE(page.SaveScriptFile(path));
    EXPECT_EQ(test::ReadAll(path), original);

    // An edited row is the user's text: UTF-8 from then on.
    page.CommandEdit(0)->setText(page.CommandEdit(0)->text() + "!");
    // After the edit, the row is saved as the edit's UTF-8 text with the appended mark.
    ASSERT_TRUE(page.SaveScriptFile(path));
    EXPECT_TRUE(test::ReadAll(path).contains("CMD=AT+CMGS=\"caf\xC3\xA9\"!\r\n"));
}

TEST_F(AtPages, RunDisablesTheToolsUntilItEndsAndClearsTheTaskFlag)
{
    // Two cycles, so AT must reach the module exactly twice.
    cycles = 2;
    // The row's whole window is the wait for the reply: it must hold a late OK
    // on a busy machine.
    Script().SetRow(0, {"1", "AT", "0", "1", kReplyRoom, "OK", "", {}});
    // Run shows the cycle dialog once and then runs on the session's gate. While it runs the tools
    // are off, but Stop and the row buttons stay usable.
    Script().RunButton()->click();
    EXPECT_EQ(cycleDialogs, 1);
    EXPECT_TRUE(session->Gate().Running());
    EXPECT_FALSE(ToolsEnabled());
    EXPECT_TRUE(Script().StopButton()->isEnabled());
    EXPECT_TRUE(Script().RowButton(0)->isEnabled());
    // Both must hold: the gate is released and the page has given the tools back.
    ASSERT_TRUE(Until([this] { return !session->Gate().Running() && ToolsEnabled(); }));
    EXPECT_EQ(boxes.Texts(), QStringList({"Test finished!"}));
    EXPECT_EQ(QString::fromStdString(Received()).count("AT\r\n"), 2);
}

TEST_F(AtPages, StopEndsTheRunAndGivesTheButtonsBack)
{
    cycles = 5;
    // A 50000 window keeps the run inside its first row until Stop. 50000 is still accepted, while
    // 50001 is refused below.
    Script().SetRow(0, {"1", "AT", "0", "1", "50000", "", "", {}});
    Script().RunButton()->click();
    // Stop is pressed only once the module has seen the command, so the run is inside that row's
    // window.
    ASSERT_TRUE(WaitForCommand("AT", 10s));
    Script().StopButton()->click();
    ASSERT_TRUE(Until([this] { return !session->Gate().Running() && ToolsEnabled(); }));
    EXPECT_EQ(boxes.Texts(), QStringList({"Test stopped!"}));
}

TEST_F(AtPages, ImproperDelayOfAChosenRowStartsNothing)
{
    // Row index 2 is named "3th" in the box. The delay check comes before the cycle dialog, so
    // neither the dialog nor the gate is touched.
    Script().SetRow(2, {"1", "AT", "0", "1", "50001", "", "", {}});
    Script().RunButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"The delay time parameter in 3th row is improper !"}));
    EXPECT_EQ(cycleDialogs, 0);
    EXPECT_FALSE(session->Gate().Running());
    EXPECT_TRUE(ToolsEnabled());
}

TEST_F(AtPages, RunIsRefusedSilentlyWhileATaskRunsOrWithoutAPort)
{
    Script().SetRow(0, {"1", "AT", "0", "1", kReplyRoom, "", "", {}});
    {
        // While this token holds the gate, Run does nothing: no dialog and no box. The token lives
        // only inside this block.
        auto other = session->Gate().TryStart();
        ASSERT_TRUE(other.has_value());
        Script().RunButton()->click();
        EXPECT_EQ(cycleDialogs, 0);
    }
    // With the port closed, Run is refused as well, again with no dialog and no box.
    session->Close();
    Script().RunButton()->click();
    EXPECT_EQ(cycleDialogs, 0);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(AtPages, ACommandWithALineEndOrCtrlZInsideIsRefusedAndNothingIsSent)
{
    CTestItemDlg_atcommand page;
    const struct {
        const char* command;
        const char* box;
    } typed[] = {
        {"AT+CMGS=\"1\"\x1A", "\"AT command\" must not contain Ctrl-Z!"},
        {"AT\rAT+CFUN=0", "\"AT command\" must not contain a line break!"},
        {"AT\nAT+CFUN=0", "\"AT command\" must not contain a line break!"},
    };
    for (const auto& c : typed) {
        SCOPED_TRACE(c.command);
        // Each case is refused with its own box and nothing reaches the module.
        page.CommandEdit()->setText(QString::fromUtf8(c.command));
        EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), *session, c.box, [&] { page.SendButton()->click(); }));
    }

    // A script row is one command too; a hex row sends the bytes it spells.
    CTestItemDlg_script& script = Script();
    // A script row's button refuses Ctrl-Z too; the box names the row by its 1-based number.
    script.SetRow(0, {"0", "ATI\x1A", "0", "1", "", "", "", {}});
    EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), *session, "\"Command of the 1th row\" must not contain Ctrl-Z!",
        [&] { script.RowButton(0)->click(); }));

    // Row 0 is emptied so the run's check reaches row 2, the chosen one. A Ctrl-Z there refuses
    // the whole run before the cycle dialog.
    script.SetRow(0, {"0", "", "0", "1", "", "", "", {}});
    script.SetRow(2, {"1", "AT+CFUN?\x1A", "0", "1", kReplyRoom, "", "", {}});
    EXPECT_TRUE(test::RefusedQuietly(boxes, sim(), *session, "\"Command of the 3th row\" must not contain Ctrl-Z!",
        [&] { script.RunButton()->click(); }));
    EXPECT_EQ(cycleDialogs, 0);
    EXPECT_FALSE(session->Gate().Running());

    script.SetRow(2, {"0", "", "0", "1", "", "", "", {}});
    // Hex rows are not refused: the bytes they spell go out as they are, Ctrl-Z included, with no
    // CR LF since Enter is off.
    script.SetRow(1, {"0", "41 54 1a", "1", "0", "", "", "", {}});
    const std::string before = Received();
    script.RowButton(1)->click();
    EXPECT_TRUE(ReceivedExactly(before + "AT\x1a"));
}
