/*
 * Drives the system-parameters dialog through Qt Test against the global record g_sysParams and a
 * scratch INI file in the test home. Each test starts from a default record and no file, and the
 * fixture puts the earlier record back afterwards, so tests don't leak into one another or into
 * the rest of the run. A save writes the file on another thread and reports back through the
 * window's event loop. Tests therefore wait on the ParametersSaved signal before checking the
 * record, the file and the boxes the recorder caught. Static hooks for the folder picker and the
 * disk let a test replace the browser and stall the write.
 */
#include "shell/CSysParamDlg.h"
#include "ScreenshotSupport.h"
#include "common/TestEnv.h"
#include "platform/ExitJoinedThread.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "ui/controls/CColorPickerButton.h"
#include "ui/controls/ColorPalettePopup.h"
#include "state/SysParams.h"
#include "ui/controls/CSkinButton.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

using namespace ulv;

namespace {

class SysParamDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's record is kept for TearDown to restore, and the default record gives every
        // test the same known starting values.
        saved = g_sysParams;
        g_sysParams = SysParams{};
        // Removing the file means each test starts with nothing on disk, which the checks that no
        // file was written rely on.
        iniPath = test::TempHome() + "/sysparam-dlg.ini";
        QFile::remove(iniPath);
    }
    void TearDown() override { g_sysParams = saved; }

    // The path is only read when saving, because AFailedWriteIsReported sets it after show and its
    // save still goes there.
    void Open(CSysParamDlg& d)
    {
        d.m_strIniPath = iniPath;
        d.show();
    }

    SysParams saved;
    QString iniPath;
    // Records the text of each message box shown while the fixture lives, in order, so tests can
    // compare against the exact messages.
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(SysParamDlgTest, OpensWithTheRecordsValues)
{
    g_sysParams.nwidth = 1280;
    g_sysParams.nheight = 900;
    g_sysParams.showtime = 1;
    g_sysParams.showCRLF = 1;
    g_sysParams.logpath = "/var/log/bench";
    g_sysParams.logname_prefix = "rx70";
    g_sysParams.logfilesize_limited = 120000;
    g_sysParams.SetReceivedColor(0x123456);
    g_sysParams.portbuffer = 4096;
    CSysParamDlg d;
    Open(d);
    EXPECT_EQ(d.windowTitle(), "System parameters set");
    EXPECT_EQ(d.m_editWidth->text(), "1280");
    EXPECT_EQ(d.m_editHeight->text(), "900");
    EXPECT_TRUE(d.m_chkShowTime->isChecked());
    EXPECT_FALSE(d.m_chkShowSendData->isChecked());
    EXPECT_TRUE(d.m_chkShowCrlf->isChecked());
    EXPECT_EQ(d.m_editLogPath->text(), "/var/log/bench");
    EXPECT_EQ(d.m_editPrefix->text(), "rx70");
    EXPECT_EQ(d.m_editSizeLimit->text(), "120000");
    EXPECT_EQ(d.m_colorReceived->GetColor(), 0x123456u);
    // The sent colour was never set, so the default record's 0x0000FF shows through.
    EXPECT_EQ(d.m_colorSent->GetColor(), 0x0000FFu);
    EXPECT_EQ(d.m_editPortBuffer->text(), "4096");
    // These controls exist, and the port buffer field even holds its value, yet none of them is
    // shown.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             d.m_chkShowReceiveData, d.m_chkShowLeftView, d.m_chkUseOldMcu, d.m_colorLeftBar, d.m_editPortBuffer})
        EXPECT_FALSE(hidden->isVisible());
}

// A showmaximized of 1 disables both size fields, and a savelog of 0 disables all four log
// controls as the dialog opens.
TEST_F(SysParamDlgTest, CheckBoxesEnableTheirControlsAtOnceAndAtOpening)
{
    g_sysParams.showmaximized = 1;
    g_sysParams.savelog = 0;
    CSysParamDlg d;
    Open(d);
    EXPECT_FALSE(d.m_editWidth->isEnabled());
    EXPECT_FALSE(d.m_editHeight->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{d.m_editLogPath, d.m_btnBrowse, d.m_editPrefix, d.m_editSizeLimit})
        EXPECT_FALSE(w->isEnabled());

    // Each click flips its box and must change the enabled state at once, without a save.
    QTest::mouseClick(d.m_chkShowMaximized, Qt::LeftButton);
    EXPECT_TRUE(d.m_editWidth->isEnabled());
    EXPECT_TRUE(d.m_editHeight->isEnabled());
    QTest::mouseClick(d.m_chkSaveLog, Qt::LeftButton);
    for (QWidget* w : std::initializer_list<QWidget*>{d.m_editLogPath, d.m_btnBrowse, d.m_editPrefix, d.m_editSizeLimit})
        EXPECT_TRUE(w->isEnabled());
}

TEST_F(SysParamDlgTest, SaveStoresTheRecordWritesTheFileAndStaysOpen)
{
    CSysParamDlg d;
    Open(d);
    QSignalSpy saved(&d, &CSysParamDlg::ParametersSaved);
    QTest::mouseClick(d.m_chkShowMaximized, Qt::LeftButton); // sizes disabled, still saved
    d.m_editWidth->setText("1400");
    // -3 is kept as typed, because the sizes are stored without any range check.
    d.m_editHeight->setText("-3");
    QTest::mouseClick(d.m_chkShowSendData, Qt::LeftButton);
    QTest::mouseClick(d.m_chkSaveLog, Qt::LeftButton);
    d.m_editLogPath->setText("/tmp/ulv logs");
    d.m_editPrefix->setText("bench");
    // The spaces around the number are accepted, giving 9000.
    d.m_editSizeLimit->setText(" 9000 ");
    d.m_colorBackground->SetColor(0x00CC00);
    // The hidden port buffer field gets 0, yet the record and the file end up with 2048, the
    // default.
    d.m_editPortBuffer->setText("0");
    QTest::mouseClick(d.m_btnSave, Qt::LeftButton);
    // The file is written off the window's thread; the box and the signal follow.
    ASSERT_TRUE(saved.wait(30000));

    // Exactly one box, the success message, and the dialog is still visible afterwards.
    EXPECT_EQ(boxes.Texts(), QStringList({"Success to save parameters!"}));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(g_sysParams.showmaximized, 1);
    EXPECT_EQ(g_sysParams.nwidth, 1400);
    EXPECT_EQ(g_sysParams.nheight, -3);
    EXPECT_EQ(g_sysParams.showsenddata, 1);
    EXPECT_EQ(g_sysParams.savelog, 1);
    EXPECT_EQ(g_sysParams.logpath, "/tmp/ulv logs");
    EXPECT_EQ(g_sysParams.logfilesize_limited, 9000);
    EXPECT_EQ(g_sysParams.BackgroundColor(), 0x00CC00u);
    EXPECT_EQ(g_sysParams.portbuffer, 2048);

    const IniFile ini(iniPath);
    EXPECT_EQ(ini.GetString("sysparam", "nwidth"), "1400");
    EXPECT_EQ(ini.GetString("sysparam", "logpath"), "/tmp/ulv logs");
    // 0x00CC00 has 0xCC in its green byte, which the file stores in decimal as 204.
    EXPECT_EQ(ini.GetString("commSRdata", "srbkColor_g"), "204");
    EXPECT_EQ(ini.GetString("commSRdata", "portbuffer"), "2048");
    // Reading the file back must give the same record, so nothing the dialog stored is lost on the
    // way to disk.
    EXPECT_EQ(ReadSysParams(iniPath).params, g_sysParams);
}

// A size that is no whole number of bytes is refused with a message and
// nothing is saved: read by its leading digits it would be a limit of a few
// bytes. An empty size, 0 and below mean no limit.
TEST_F(SysParamDlgTest, ASizeLimitThatIsNoNumberOfBytesIsRefused)
{
    // 99999999999 is beyond a 32-bit int and is refused, while 2147483647, the largest, is kept,
    // and -1 and 0 are stored as typed.
    const struct {
        const char* text;
        std::optional<std::int32_t> saved; // nothing: refused
    } cases[] = {
        {"50,000", std::nullopt},
        {"10MB", std::nullopt},
        {"1e6", std::nullopt},
        {"50 000", std::nullopt},
        {"0x1000", std::nullopt},
        {"-", std::nullopt},
        {"99999999999", std::nullopt},
        {"", 0},
        {"0", 0},
        {"-1", -1},
        {"2147483647", 2147483647},
        {" 75000 ", 75000},
    };
    // Each case starts afresh, with no file, the default record and no boxes, so a refused case
    // can be shown to have changed nothing.
    for (const auto& c : cases) {
        QFile::remove(iniPath);
        g_sysParams = SysParams{};
        boxes.Clear();
        CSysParamDlg d;
        Open(d);
        QSignalSpy saved(&d, &CSysParamDlg::ParametersSaved);
        // A width change rides along, so a refusal must also stop fields that were valid from
        // being stored.
        d.m_editWidth->setText("1500");
        d.m_editSizeLimit->setText(c.text);
        QTest::mouseClick(d.m_btnSave, Qt::LeftButton);
        if (!c.saved) {
            // A refusal comes before any save starts, so Saving is already false without waiting.
            EXPECT_FALSE(d.Saving()) << c.text;
            ASSERT_EQ(boxes.Texts().size(), 1) << c.text;
            EXPECT_TRUE(boxes.Texts()[0].startsWith("Limited file size must be a whole number of bytes"))
                << qPrintable(boxes.Texts()[0]);
            EXPECT_EQ(g_sysParams, SysParams{}) << c.text;
            EXPECT_FALSE(QFile::exists(iniPath)) << c.text;
            EXPECT_EQ(saved.count(), 0) << c.text;
            EXPECT_EQ(d.m_editSizeLimit->text(), c.text) << "the field keeps what was typed";
            continue;
        }
        ASSERT_TRUE(saved.wait(30000)) << c.text;
        EXPECT_EQ(boxes.Texts(), QStringList({"Success to save parameters!"})) << c.text;
        EXPECT_EQ(g_sysParams.logfilesize_limited, *c.saved) << c.text;
        EXPECT_EQ(g_sysParams.nwidth, 1500) << c.text;
        EXPECT_EQ(ReadSysParams(iniPath).params.logfilesize_limited, *c.saved) << c.text;
    }
}

TEST_F(SysParamDlgTest, AFailedWriteIsReported)
{
    // A plain file stands where the folder should be, so writing a file beneath it fails.
    QFile blocker(test::TempHome() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CSysParamDlg d;
    d.show();
    d.m_strIniPath = blocker.fileName() + "/sysparam.ini";
    QSignalSpy saved(&d, &CSysParamDlg::ParametersSaved);
    // OnSave is called directly, and the signal still follows a failed write.
    d.OnSave();
    ASSERT_TRUE(saved.wait(30000));
    // The file layer says which file and why, then the dialog its own word.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Cannot write the file " + d.m_strIniPath + " (")) << qPrintable(boxes.Texts()[0]);
    EXPECT_EQ(boxes.Texts()[1], "Fail to save parameters!");
}

// Exit closes the dialog as Rejected, and the record, the file and the boxes all stay untouched.
TEST_F(SysParamDlgTest, ExitWithoutSaveChangesNothing)
{
    CSysParamDlg d;
    Open(d);
    d.m_editWidth->setText("1999");
    QTest::mouseClick(d.m_chkShowTime, Qt::LeftButton);
    QTest::mouseClick(d.m_btnExit, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(g_sysParams, SysParams{});
    EXPECT_FALSE(QFile::exists(iniPath));
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(SysParamDlgTest, BrowseFillsThePathButSavesNothing)
{
    QString askedStart;
    // The picker is replaced by one that returns a fixed folder and notes the start folder it was
    // given, and the earlier picker is kept for restoring.
    const auto previous = CSysParamDlg::SetFolderPicker([&](QWidget*, const QString& start) {
        askedStart = start;
        return QStringLiteral("/data/logs");
    });
    g_sysParams.savelog = 1;
    CSysParamDlg d;
    Open(d);
    QTest::mouseClick(d.m_btnBrowse, Qt::LeftButton);
    EXPECT_EQ(d.m_editLogPath->text(), "/data/logs");
    // The dialog hands the picker a non-empty folder to start from.
    EXPECT_FALSE(askedStart.isEmpty());
    // Browse only fills the field, and the record and the file wait for Save.
    EXPECT_EQ(g_sysParams.logpath, "");
    EXPECT_FALSE(QFile::exists(iniPath));

    // A picker that returns an empty string plays a cancelled browser.
    CSysParamDlg::SetFolderPicker([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(d.m_btnBrowse, Qt::LeftButton);
    EXPECT_EQ(d.m_editLogPath->text(), "/data/logs") << "a cancelled browser changes nothing";
    // The earlier picker is restored so that later tests get it back.
    CSysParamDlg::SetFolderPicker(previous);
}

TEST_F(SysParamDlgTest, Screenshot)
{
    // savelog is on, so the log controls are enabled and show a path in the picture.
    g_sysParams.savelog = 1;
    g_sysParams.logpath = "/home/bench/logs";
    CSysParamDlg d;
    Open(d);
    EXPECT_FALSE(SaveScreenshot(&d, "system-parameters").isEmpty());
}

TEST_F(SysParamDlgTest, ExitDuringASaveClosesOnceTheSaveHasSaidHowItWent)
{
    CSysParamDlg d;
    Open(d);
    QSignalSpy saved(&d, &CSysParamDlg::ParametersSaved);
    d.m_editWidth->setText("1234");
    QTest::mouseClick(d.m_btnSave, Qt::LeftButton);
    // Its result comes back through the window's event loop, not run yet.
    ASSERT_TRUE(d.Saving());
    // Save is disabled while a save runs, so a second one cannot start on top of it.
    EXPECT_FALSE(d.m_btnSave->isEnabled());
    // Exit is asked for mid-save, and the dialog must stay open until the result comes back.
    QTest::mouseClick(d.m_btnExit, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "closed before the save said how it went";
    // Once the result arrives, the success box is shown and only then does the dialog close, as
    // Rejected like any exit.
    ASSERT_TRUE(saved.wait(30000));
    EXPECT_EQ(boxes.Texts(), QStringList({"Success to save parameters!"}));
    EXPECT_EQ(IniFile(iniPath).GetString("sysparam", "nwidth"), "1234");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The dialog goes (its parent closed) while its Save waits on a stalled disk:
// the Save is not let go on its own; the program's end joins it once the disk
// answers, before the statics it writes are gone, and its result finds no
// dialog.
TEST_F(SysParamDlgTest, ASaveThatOutlivesItsDialogIsJoinedAtTheProgramsEnd)
{
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool stalled = true;
    // The hook runs during the write. It flags that it was reached, then blocks until stalled is
    // cleared, holding the save inside its disk access.
    const auto previous = CSysParamDlg::SetDiskHook([&] {
        std::unique_lock g(lock);
        reached = true;
        changed.notify_all();
        changed.wait(g, [&] { return !stalled; });
    });
    // It is held by a unique_ptr so the dialog can be destroyed while its save is still blocked.
    auto d = std::make_unique<CSysParamDlg>();
    Open(*d);
    d->m_editWidth->setText("1111");
    d->OnSave();
    {
        std::unique_lock g(lock);
        // This waits up to a minute for the save to reach the disk, since destroying the dialog
        // earlier would not test a save in progress.
        ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(60), [&] { return reached; }));
    }
    d.reset();
    // With a wait of 0, JoinLeft must report that the save's thread is still unjoined.
    EXPECT_FALSE(ExitJoinedThread::JoinLeft(0)) << "the Save cannot have ended: its disk stalls";
    {
        std::lock_guard g(lock);
        stalled = false;
        changed.notify_all();
    }
    // Once released, the save must finish and be joined within 120 seconds.
    EXPECT_TRUE(ExitJoinedThread::JoinLeft(120000));
    CSysParamDlg::SetDiskHook(previous);
    // The stalled save still wrote its width after the dialog was gone.
    EXPECT_EQ(IniFile(iniPath).GetString("sysparam", "nwidth"), "1111");
    // Any result the save posted is run now, and with no dialog left it must show no box.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("\n").toStdString();
}
