/*
 * Tests the send panel's widgets with no port open. The tests cover mode switching, hex key
 * filtering, saving the with-enter setting and taking a command from the quick list by
 * double-click. The fixture saves g_sysParams and the parameter directory and points the directory
 * at a temp folder. It also deletes the system parameter INI so any write to it can be detected.
 * TearDown destroys the panel and then restores both globals. A last, separate test checks that
 * attaching the panel to the terminal pane starts the command queue.
 */
#include "atlib/CAtCommandSelectDlg.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "core/at/CommandQueue.h"
#include "shell/CSendPanelDlg.h"
#include "shell/CTestView2.h"
#include "shell/SendPanelSetup.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CImageButton.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CFlatHeaderListCtrl.h"
#include "common/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

class SendPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_sysParams;
        savedParamDir = theApp.m_strParamDir;
        theApp.m_strParamDir = test::TempHome() + "/param";
        QDir().mkpath(theApp.m_strParamDir);
        // With the file gone, a test can tell whether a handler wrote to it at all.
        QFile::remove(SysParamIniPath());
        panel = std::make_unique<CSendPanelDlg>();
        // An empty path keeps the file radio from opening a real file dialog.
        panel->SetFileChooser([](const QString&) { return QString(); });
        panel->show();
    }
    void TearDown() override
    {
        // The panel is destroyed before the globals it reads are restored.
        panel.reset();
        g_sysParams = saved;
        theApp.m_strParamDir = savedParamDir;
    }
    void Key(int key, Qt::KeyboardModifiers mods, const QString& text)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        // Key events go straight to the input box, where the hex filter sees them.
        QApplication::sendEvent(panel->InputBox(), &e);
    }

    SysParams saved;
    QString savedParamDir;
    std::unique_ptr<CSendPanelDlg> panel;
};

} // namespace

TEST_F(SendPanel, StartsInTextModeWithTheSpecialListOnCtrlZ)
{
    EXPECT_TRUE(panel->TextRadio()->isChecked());
    EXPECT_EQ(panel->m_nMode, 0);
    EXPECT_TRUE(panel->InputBox()->isVisible());
    EXPECT_TRUE(panel->SendButton()->isVisible());
    EXPECT_FALSE(panel->SpecialCharList()->isVisible());
    EXPECT_FALSE(panel->PathBox()->isVisible());
    EXPECT_FALSE(panel->SendFileButton()->isVisible());
    EXPECT_EQ(panel->SpecialCharList()->count(), 37);
    EXPECT_EQ(panel->SpecialCharList()->currentText(), "CTRL+Z");
    EXPECT_EQ(panel->InputBox()->maxLength(), 1024);
    EXPECT_TRUE(panel->WithEnterBox()->isChecked());
}

TEST_F(SendPanel, SwitchingBetweenTextAndHexConvertsTheInputOnce)
{
    panel->InputBox()->setText("AT");
    panel->HexRadio()->click();
    // Each character becomes two hex digits and a space: "AT" becomes "41 54 ".
    EXPECT_EQ(panel->InputBox()->text(), "41 54 ");
    EXPECT_EQ(panel->m_bInputIsHex, 1);
    // Clicking Hex again while already in hex leaves the text unconverted.
    panel->HexRadio()->click();
    EXPECT_EQ(panel->InputBox()->text(), "41 54 ");
    panel->TextRadio()->click();
    EXPECT_EQ(panel->InputBox()->text(), "AT");
    // Through the file mode the text is converted only once.
    panel->FileRadio()->click();
    EXPECT_TRUE(panel->PathBox()->isVisible());
    EXPECT_FALSE(panel->WithEnterBox()->isEnabled());
    // Going from file mode to hex converts the text only once, not again for the earlier
    // text-to-file step.
    panel->HexRadio()->click();
    EXPECT_EQ(panel->InputBox()->text(), "41 54 ");
    panel->FileRadio()->click();
    panel->TextRadio()->click();
    EXPECT_EQ(panel->InputBox()->text(), "AT");
    EXPECT_TRUE(panel->WithEnterBox()->isEnabled());
}

TEST_F(SendPanel, ALongTextSurvivesItsHexView)
{
    const QString text(1024, 'x');
    panel->InputBox()->setText(text);
    panel->HexRadio()->click();
    // 1024 characters become 3 × 1024 in hex, three times the text limit, and they still convert
    // back whole.
    EXPECT_EQ(panel->InputBox()->text().size(), 3 * 1024);
    panel->TextRadio()->click();
    EXPECT_EQ(panel->InputBox()->text(), text);
}

TEST_F(SendPanel, SpecialCharsModeShowsTheListAndDisablesEnter)
{
    panel->SpecialCharsRadio()->click();
    EXPECT_TRUE(panel->SpecialCharList()->isVisible());
    EXPECT_TRUE(panel->SendButton()->isVisible());
    EXPECT_FALSE(panel->InputBox()->isVisible());
    EXPECT_FALSE(panel->WithEnterBox()->isEnabled());
}

TEST_F(SendPanel, AHexViewTakesOnlyHexKeys)
{
    panel->HexRadio()->click();
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } keys[] = {
        {Qt::Key_4, Qt::NoModifier, "4"},
        {Qt::Key_G, Qt::NoModifier, "g"},
        {Qt::Key_Period, Qt::NoModifier, "."},
        {Qt::Key_1, Qt::NoModifier, "1"},
        {Qt::Key_Left, Qt::NoModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, " "},
        {Qt::Key_A, Qt::NoModifier, "a"},
        {Qt::Key_F, Qt::ShiftModifier, "F"},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!"},
        {Qt::Key_Z, Qt::NoModifier, "z"},
        {Qt::Key_5, Qt::KeypadModifier, "5"},
        {Qt::Key_A, Qt::ControlModifier, ""},
    };
    // The expected text keeps only hex digits and the space: g, period, exclamation mark, z and
    // Ctrl+A add nothing, and keypad 5 counts as a digit.
    for (const auto& k : keys)
        Key(k.key, k.mods, k.text);
    EXPECT_EQ(panel->InputBox()->text(), "41 aF5");
    // In text mode every key types.
    panel->TextRadio()->click();
    panel->InputBox()->clear();
    Key(Qt::Key_G, Qt::NoModifier, "g");
    Key(Qt::Key_Period, Qt::NoModifier, ".");
    EXPECT_EQ(panel->InputBox()->text(), "g.");
}

TEST_F(SendPanel, SendWithEnterIsStoredOnlyWhenItChanges)
{
    g_sysParams.WithEnter = 1;
    // The value already matches, so no INI file is written.
    panel->OnCheckWithEnter();
    EXPECT_FALSE(QFile::exists(SysParamIniPath()));
    // The click flips the value to 0 and stores it under [function] WithEnter.
    panel->WithEnterBox()->click();
    EXPECT_EQ(g_sysParams.WithEnter, 0);
    EXPECT_EQ(IniGetString(SysParamIniPath(), "function", "WithEnter"), "0");
    panel->WithEnterBox()->click();
    EXPECT_EQ(IniGetString(SysParamIniPath(), "function", "WithEnter"), "1");
}

TEST_F(SendPanel, WithoutAPortNothingIsSentAndTheLineBoxesStayUnchecked)
{
    MessageBoxRecorder boxes;
    panel->InputBox()->setText("AT");
    // With no port, send, DTR, RTS and file send all do nothing, and no message box appears.
    panel->SendButton()->click();
    panel->DtrBox()->click();
    panel->RtsBox()->click();
    EXPECT_FALSE(panel->DtrBox()->GetCheck());
    EXPECT_FALSE(panel->RtsBox()->GetCheck());
    panel->FileRadio()->click();
    panel->SendFileButton()->click();
    EXPECT_EQ(panel->SendFileButton()->text(), "Send file");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(SendPanel, ADoubleClickInTheInputTakesACommandFromTheQuickList)
{
    IniWriteString(theApp.m_strParamDir + "/ModuleName_null.ini", "AT+CSQ", "carriage return", "0");
    IniWriteString(theApp.m_strParamDir + "/ModuleName_null.ini", "AT+CSQ", "comment", "signal");
    // Stands in for running the dialog: it selects row 0, double-clicks it and returns IDOK only
    // when the dialog accepted.
    panel->SetQuickListRunner([](CAtCommandSelectDlg& dlg) {
        dlg.show();
        dlg.List()->SetSelectionMark(0);
        dlg.OnDblclkCommandList();
        return dlg.result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
    });
    auto doubleClick = [&] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(panel->InputBox(), &e);
    };
    doubleClick();
    EXPECT_EQ(panel->InputBox()->text(), "AT+CSQ");
    // The stored carriage return of "0" clears with-enter.
    EXPECT_FALSE(panel->WithEnterBox()->isChecked());

    panel->HexRadio()->click();
    IniWriteString(theApp.m_strParamDir + "/ModuleName_null.ini", "AT+CSQ", "carriage return", "1");
    doubleClick();
    // In hex view the chosen command is put into the input as hex, and the stored "1" sets
    // with-enter.
    EXPECT_EQ(panel->InputBox()->text(), "41 54 2b 43 53 51 ");
    EXPECT_TRUE(panel->WithEnterBox()->isChecked());

    // Closing the list leaves the input alone.
    panel->SetQuickListRunner([](CAtCommandSelectDlg&) { return int(IDCANCEL); });
    panel->InputBox()->setText("41 ");
    doubleClick();
    EXPECT_EQ(panel->InputBox()->text(), "41 ");
}

TEST(SendPanelSetup, TheTerminalPaneGetsThePanelAndStartsTheQueue)
{
    CTestView2 pane;
    pane.resize(800, 600);
    CSendPanelDlg* attached = AttachSendPanel(&pane);
    pane.show();
    EXPECT_EQ(attached->parentWidget(), &pane);
    EXPECT_TRUE(attached->isVisible());
    // The attached panel gets a fixed height of 160 inside the pane.
    EXPECT_EQ(attached->height(), 160);
    EXPECT_TRUE(AppCommandQueue().Started());
    // The command queue is global, so it is stopped here to keep it from running on into other
    // tests.
    StopCommandQueue();
}
