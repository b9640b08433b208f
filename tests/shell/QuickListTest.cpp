/*
 * Tests the AT command quick-list dialog, which stores each command as a section of an INI file
 * holding "carriage return" and "comment" keys. The fixture points the app's parameter directory
 * at a temp folder and deletes the list file before each test, so every test starts from a file it
 * wrote itself or from none. TearDown then puts the directory back. Tests seed the file as raw
 * CRLF text and open a shown dialog. They call its click, double-click and button handlers
 * directly, then check the list rows and the file as read back through the INI helpers.
 */
#include "atlib/CAtCommandSelectDlg.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CFlatHeaderListCtrl.h"
#include "common/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

class QuickList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog reads this file name under the parameter directory, as the first test checks
        // through m_strIniPath.
        path = test::TempHome() + "/param/ModuleName_null.ini";
        QDir().mkpath(test::TempHome() + "/param");
        // Removing any leftover file keeps earlier writes out of this test; the missing-file test
        // depends on the file being absent.
        QFile::remove(path);
        // theApp is a global shared by every test, so its directory is saved here and restored in
        // TearDown.
        savedParamDir = theApp.m_strParamDir;
        theApp.m_strParamDir = test::TempHome() + "/param";
    }
    void TearDown() override { theApp.m_strParamDir = savedParamDir; }

    void WriteFile(const QByteArray& text)
    {
        QFile f(path);
        // ASSERT_TRUE inside a void helper only returns from the helper, so a failed open is
        // reported but the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray FileText()
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    std::unique_ptr<CAtCommandSelectDlg> Open()
    {
        auto dlg = std::make_unique<CAtCommandSelectDlg>();
        // The dialog is shown so a test can use isVisible to tell whether a handler closed it.
        dlg->show();
        return dlg;
    }
    // Reads columns 0 to 2 of every row as command, enter flag and comment, so a whole list
    // compares in one EXPECT.
    static std::vector<QStringList> Rows(const CAtCommandSelectDlg& dlg)
    {
        std::vector<QStringList> rows;
        for (int r = 0; r < dlg.List()->GetItemCount(); ++r)
            rows.push_back({dlg.List()->GetItemText(r, 0), dlg.List()->GetItemText(r, 1), dlg.List()->GetItemText(r, 2)});
        return rows;
    }
    // Fills the three edit controls the way a user would before pressing Add or Modify.
    void Edit(CAtCommandSelectDlg& dlg, const QString& command, bool enter, const QString& comment)
    {
        dlg.CommandEdit()->setText(command);
        dlg.WithEnterBox()->setChecked(enter);
        dlg.CommentEdit()->setText(comment);
    }

    QString path;
    QString savedParamDir;
};

} // namespace

TEST_F(QuickList, ListsTheSectionsWithTheirKeysAndDefaults)
{
    // ATI has no keys, so its row must show the defaults: flag "0" and a comment of one space.
    WriteFile("[AT+CSQ]\r\ncarriage return=1\r\ncomment=signal\r\n[ATI]\r\n");
    auto dlg = Open();
    EXPECT_EQ(dlg->m_strIniPath, path);
    EXPECT_EQ(dlg->windowTitle(), "AT Command edit/select");
    EXPECT_EQ(dlg->List()->Model()->Heading(0), "AT Command");
    EXPECT_EQ(dlg->List()->Model()->Heading(1), "+Send With Enter");
    EXPECT_EQ(dlg->List()->Model()->Heading(2), "Comment");
    EXPECT_EQ(Rows(*dlg), (std::vector<QStringList>{{"AT+CSQ", "1", "signal"}, {"ATI", "0", " "}}));
}

TEST_F(QuickList, ADoubleClickHandsBackTheCommandAndItsFlag)
{
    WriteFile("[ATI]\r\n[AT+CSQ]\r\ncarriage return=1\r\ncomment=signal\r\n");
    auto dlg = Open();
    // Rows follow file order, so mark 1 selects AT+CSQ, the second section.
    dlg->List()->SetSelectionMark(1);
    dlg->OnDblclkCommandList();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->m_strCommand, "AT+CSQ");
    EXPECT_EQ(dlg->m_nCarriageReturn, 1);

    auto none = Open();
    // With no selection mark the handler must neither accept nor fill m_strCommand, so the dialog
    // stays open.
    none->List()->SetSelectionMark(-1);
    none->OnDblclkCommandList();
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->m_strCommand, "");
}

TEST_F(QuickList, AClickFillsTheEditsAndAddWritesBothKeys)
{
    WriteFile("[AT+CSQ]\r\ncarriage return=1\r\ncomment=signal\r\n");
    auto dlg = Open();
    dlg->OnClickCommandList(0);
    EXPECT_EQ(dlg->CommandEdit()->text(), "AT+CSQ");
    EXPECT_TRUE(dlg->WithEnterBox()->isChecked());
    EXPECT_EQ(dlg->CommentEdit()->text(), "signal");
    // The clicked row is remembered for the later Modify and Delete calls.
    EXPECT_EQ(dlg->m_nClickedRow, 0);

    Edit(*dlg, "AT+COPS?", false, "operator");
    dlg->OnButtonAdd();
    EXPECT_EQ(IniGetString(path, "AT+COPS?", "carriage return"), "0");
    EXPECT_EQ(IniGetString(path, "AT+COPS?", "comment"), "operator");
    // Checks the exact bytes: the keys are written in this order, each ending in CRLF.
    EXPECT_TRUE(FileText().contains("[AT+COPS?]\r\ncarriage return=0\r\ncomment=operator\r\n"));
    // A command differing only in letter case lands in the same section.
    Edit(*dlg, "at+cops?", true, "again");
    dlg->OnButtonAdd();
    // A new dialog reads the file again, so its rows show what was stored rather than the first
    // dialog's list.
    auto again = Open();
    // The lowercase add rewrote the keys of the existing uppercase section instead of adding a
    // third row.
    EXPECT_EQ(Rows(*again), (std::vector<QStringList>{{"AT+CSQ", "1", "signal"}, {"AT+COPS?", "1", "again"}}));
}

TEST_F(QuickList, ModifyRenamesTheSectionOrRewritesItsKeys)
{
    WriteFile("[AT+CSQ]\r\ncarriage return=1\r\ncomment=signal\r\n[ATI]\r\n");
    auto dlg = Open();
    dlg->OnClickCommandList(1);
    Edit(*dlg, "ATI0", true, "identity");
    // The command changed, so Modify renames ATI to ATI0 in the same place and writes the new
    // flag.
    dlg->OnButtonModify();
    EXPECT_EQ(IniSections(path), (QStringList{"AT+CSQ", "ATI0"}));
    EXPECT_EQ(IniGetString(path, "ATI0", "carriage return"), "1");

    dlg->OnClickCommandList(0);
    Edit(*dlg, "AT+CSQ", false, "rssi");
    // The command is unchanged, so the section stays and only its two keys are rewritten.
    dlg->OnButtonModify();
    EXPECT_EQ(IniSections(path), (QStringList{"AT+CSQ", "ATI0"}));
    EXPECT_EQ(IniGetString(path, "AT+CSQ", "carriage return"), "0");
    EXPECT_EQ(IniGetString(path, "AT+CSQ", "comment"), "rssi");
    // The open dialog's own list is refreshed after Modify, not only the file.
    EXPECT_EQ(Rows(*dlg), (std::vector<QStringList>{{"AT+CSQ", "0", "rssi"}, {"ATI0", "1", "identity"}}));
}

TEST_F(QuickList, DeleteForgetsTheClickedRowSoNothingElseIsHit)
{
    MessageBoxRecorder boxes;
    WriteFile("[AT]\r\n[ATI]\r\n[AT+CSQ]\r\n");
    auto dlg = Open();
    // Nothing has been clicked yet, so Modify shows the prompt and changes nothing.
    dlg->OnButtonModify();
    EXPECT_EQ(boxes.Texts(), QStringList{"Please select a command first!"});

    dlg->OnClickCommandList(0);
    dlg->OnButtonDelete();
    // The first Delete removes AT and forgets the clicked row, so this second call must not remove
    // ATI, which now sits at row 0.
    dlg->OnButtonDelete();
    EXPECT_EQ(IniSections(path), (QStringList{"ATI", "AT+CSQ"}));
    Edit(*dlg, "ATZ", false, "");
    dlg->OnButtonModify();
    // Modify with no remembered row also leaves the sections alone.
    EXPECT_EQ(IniSections(path), (QStringList{"ATI", "AT+CSQ"}));
    EXPECT_EQ(boxes.Count(), 2);

    // After AT was removed, row 1 is AT+CSQ, so deleting it leaves only ATI.
    dlg->OnClickCommandList(1);
    dlg->OnButtonDelete();
    dlg->OnButtonDelete();
    EXPECT_EQ(IniSections(path), QStringList{"ATI"});
    EXPECT_EQ(Rows(*dlg).size(), 1u);
}

TEST_F(QuickList, CommandsThatCannotBeSectionsAreRefused)
{
    MessageBoxRecorder boxes;
    WriteFile("[ATI]\r\n");
    auto dlg = Open();
    // Each value holds a "]" or a line break, which would break a section header line.
    for (const QString& bad : {QString("AT+X=\"]\""), QString("AT\nATI"), QString("AT\rZ")}) {
        Edit(*dlg, bad, true, "bad");
        dlg->OnButtonAdd();
        // Clicking a row lets Modify get past the "select first" prompt and reach the command
        // check.
        dlg->OnClickCommandList(0);
        Edit(*dlg, bad, true, "bad");
        dlg->OnButtonModify();
    }
    // Three values, each refused once by Add and once by Modify, give six boxes.
    EXPECT_EQ(boxes.Count(), 6);
    EXPECT_EQ(boxes.Texts().front(), "A command holding \"]\" or a line break cannot be kept in the list!");
    // The file is left byte for byte as written.
    EXPECT_EQ(FileText(), "[ATI]\r\n");
    EXPECT_EQ(Rows(*dlg), (std::vector<QStringList>{{"ATI", "0", " "}}));
}

TEST_F(QuickList, AMissingFileListsNothingAndTheFirstAddCreatesIt)
{
    // No file was written in this test, so the list starts empty.
    auto dlg = Open();
    EXPECT_EQ(dlg->List()->GetItemCount(), 0);
    Edit(*dlg, "AT+CGMR", true, "revision");
    dlg->OnButtonAdd();
    // The first Add creates the file holding just this one section.
    EXPECT_EQ(FileText(), "[AT+CGMR]\r\ncarriage return=1\r\ncomment=revision\r\n");
}
