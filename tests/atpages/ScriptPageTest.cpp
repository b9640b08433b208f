/*
 * Tests the script page's own controls without a module session, then the plain checks behind a
 * script run, the cycle dialog's range check and the delay edits' key filter. The ScriptPage
 * fixture builds a fresh page and replaces the file dialog with a chooser that returns savePath
 * when saving and loadPath when loading, so a test picks its file by setting those fields before
 * clicking. The message box recorder collects every box the page would show.
 */
#include "atlib/CCycleSettingDlg.h"
#include "atlib/CTestItemDlg_script.h"
#include "atlib/core/ScriptRun.h"

#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "ui/controls/CSkinButton.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

class ScriptPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<CTestItemDlg_script>();
        page->SetFileChooser([this](bool save) { return save ? savePath : loadPath; });
    }
    MessageBoxRecorder boxes;
    // Empty until a test sets them.
    QString savePath, loadPath;
    std::unique_ptr<CTestItemDlg_script> page;
};

} // namespace

TEST_F(ScriptPage, ChooseAllChecksOnlyRowsWithACommandAndUncheckingClearsAll)
{
    page->CommandEdit(1)->setText("AT");
    page->CommandEdit(4)->setText("ATI");
    page->ChooseCheck(7)->setChecked(true);
    // Choose-all checks the rows that have a command and leaves row 7's manual check on.
    page->ChooseAllCheck()->click();
    for (int r = 0; r < CTestItemDlg_script::kRows; ++r)
        EXPECT_EQ(page->ChooseCheck(r)->isChecked(), r == 1 || r == 4 || r == 7) << r;
    // A second click unchecks every row, row 7 included.
    page->ChooseAllCheck()->click();
    for (int r = 0; r < CTestItemDlg_script::kRows; ++r)
        EXPECT_FALSE(page->ChooseCheck(r)->isChecked()) << r;
}

TEST_F(ScriptPage, EnterHeaderSetsEveryRowAndClearAllEmptiesEverything)
{
    // The Enter header box checks every row's Enter box.
    page->EnterAllCheck()->click();
    for (int r = 0; r < CTestItemDlg_script::kRows; ++r)
        EXPECT_TRUE(page->EnterCheck(r)->isChecked()) << r;
    page->SetRow(24, {"1", "AT", "1", "1", "9", "OK", "", {}});
    page->ChooseAllCheck()->setChecked(true);
    // Clear-all resets each row to unchosen, Enter off and empty texts, and also unchecks both
    // header boxes.
    page->ClearAllButton()->click();
    for (int r = 0; r < CTestItemDlg_script::kRows; ++r)
        EXPECT_EQ(page->GetRow(r), (ScriptRow{"0", "", "0", "0", "", "", "", {}})) << r;
    EXPECT_FALSE(page->ChooseAllCheck()->isChecked());
    EXPECT_FALSE(page->EnterAllCheck()->isChecked());
}

TEST_F(ScriptPage, SaveAsThenLoadRoundTripsTheRowsAndOnlyLoadSetsTheCurrentFile)
{
    savePath = DataFolder() + "/saved.ini";
    QFile::remove(savePath);
    page->SetRow(0, {"1", "AT+CMGS=\"123\",145", "0", "1", "800", "OK", "", {}});
    // Edge spaces and INI-like characters must come back unchanged.
    page->SetRow(2, {"0", "  spaced ; = [x]  ", "1", "0", "", "", "", {}});
    page->SaveAsButton()->click();
    // Save-as writes the file but leaves the page without a current file.
    EXPECT_TRUE(page->m_strScriptPath.isEmpty());
    EXPECT_EQ(IniGetString(savePath, "3", "CMD"), "  spaced ; = [x]  ");

    CTestItemDlg_script other;
    other.SetFileChooser([this](bool) { return savePath; });
    // Loading sets the current file and gives the same rows, compare text included, with no box.
    other.LoadButton()->click();
    EXPECT_EQ(other.m_strScriptPath, savePath);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(other.GetRow(r), page->GetRow(r)) << r;
    EXPECT_EQ(other.CompareEdit(0)->text(), "OK");
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(ScriptPage, SaveSettingWritesOnlyAFileThatWasLoaded)
{
    const QString path = DataFolder() + "/current.ini";
    QFile::remove(path);
    // With no current file, SaveSettings writes nothing.
    page->SaveSettings();
    EXPECT_FALSE(QFile::exists(path));
    loadPath = path;
    // Loading a path that doesn't exist still makes it current, so the later SaveSettings writes
    // there; row index 5 lands in section 6.
    page->LoadButton()->click();
    page->CommandEdit(5)->setText("AT+CGMR");
    page->SaveSettings();
    EXPECT_EQ(IniGetString(path, "6", "CMD"), "AT+CGMR");
}

TEST_F(ScriptPage, UnwritableScriptFileIsReported)
{
    savePath = DataFolder() + "/no/such/folder/x.ini";
    page->SaveAsButton()->click();
    // Exactly one box, and it names the path that failed.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(savePath));
}

TEST_F(ScriptPage, DefaultScriptIsReadFromTheProgramFolder)
{
    ScriptFileRows rows;
    rows[6] = {"1", "AT+CSQ", "0", "1", "300", "+CSQ", "", {}};
    ASSERT_TRUE(WriteScriptFile(DefaultScriptPath(), rows));
    // Fills the rows from DefaultScriptPath but sets no current file, so SaveSettings would not
    // write back to it.
    page->LoadDefaultScript();
    EXPECT_EQ(page->GetRow(6), (ScriptRow{"1", "AT+CSQ", "0", "1", "300", "+CSQ", "", {}}));
    EXPECT_TRUE(page->m_strScriptPath.isEmpty());
    QFile::remove(DefaultScriptPath());
}

TEST(ScriptRunChecks, ImproperDelayNamesTheFirstChosenRow)
{
    ScriptFileRows rows;
    // Unchosen rows and empty delays are skipped; 50001 and -1 are improper, and the result is the
    // 1-based number of the first such row.
    rows[0] = {"0", "AT", "0", "1", "60000", "", "", {}}; // not chosen
    rows[1] = {"1", "AT", "0", "1", "", "", "", {}};      // empty: not checked
    rows[2] = {"1", "AT", "0", "1", "50001", "", "", {}};
    rows[4] = {"1", "AT", "0", "1", "-1", "", "", {}};
    EXPECT_EQ(ImproperDelayRow(rows), 3);
    EXPECT_EQ(ImproperDelayMessage(3), "The delay time parameter in 3th row is improper !");
    // With 50000 accepted, the first improper row is now index 4, number 5.
    rows[2].delay = "50000";
    EXPECT_EQ(ImproperDelayRow(rows), 5);
    rows[4].delay = "0";
    EXPECT_EQ(ImproperDelayRow(rows), std::nullopt);
}

TEST(ScriptRunChecks, RowWindow)
{
    // A blank or all-space delay means 1000; negatives become 0; edge spaces are ignored.
    EXPECT_EQ(RowWindowMs(""), 1000);
    EXPECT_EQ(RowWindowMs("  "), 1000);
    EXPECT_EQ(RowWindowMs("0"), 0);
    EXPECT_EQ(RowWindowMs("-5"), 0);
    EXPECT_EQ(RowWindowMs(" 250 "), 250);
}

TEST(CycleSettingDlg, RangeCheck)
{
    struct Case {
        const char* cycles;
        const char* interval;
        bool accepted;
    };
    // Cycles must be a number from 1 to 999999 and the interval from 0 to 5000; an interval that
    // isn't a number is still accepted.
    const Case cases[] = {
        {"0", "0", false}, {"1000000", "0", false}, {"1", "5001", false}, {"1", "-1", false},
        {"x", "0", false}, {"999999", "5000", true}, {"1", "0", true}, {"3", "x", true},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        CCycleSettingDlg dlg;
        // Every dialog starts at 1 cycle and an interval of 1000.
        EXPECT_EQ(dlg.CycleEdit()->text(), "1");
        EXPECT_EQ(dlg.IntervalEdit()->text(), "1000");
        dlg.CycleEdit()->setText(c.cycles);
        dlg.IntervalEdit()->setText(c.interval);
        dlg.OnOK();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.cycles << " " << c.interval;
        // Each rejection shows exactly one box; an accepted setting shows none.
        EXPECT_EQ(boxes.Texts(), c.accepted ? QStringList() : QStringList({"The setting is wrong!"}));
        if (c.accepted) {
            EXPECT_EQ(dlg.m_nCycleTimes, QString(c.cycles).toInt());
        }
    }
}

TEST(ScriptPageKeys, DelayEditsOfScriptRowsTakeDigitsOnly)
{
    CTestItemDlg_script page;
    // Row 0's delay edit drops the letter and the minus sign and keeps only the digits.
    QTest::keyClicks(page.DelayEdit(0), "1a-2");
    EXPECT_EQ(page.DelayEdit(0)->text(), "12");
    QTest::keyClicks(page.DelayEdit(22), "1a");
    EXPECT_EQ(page.DelayEdit(22)->text(), "1a") << "rows 21 to 25 are not filtered";
}
