/*
 * Tests the program's start by calling theApp.InitInstance with two replacements in place: a
 * dialog runner that records each dialog it is handed and answers it like a user, and a port
 * lister offering two fixed ports. SetUp empties the data folder and the profile and resets the
 * global settings, so each test begins as a first start; TearDown destroys the main window and
 * restores the runner and lister. The tests check which dialogs came and in what order, the files
 * the start wrote, the message boxes recorded, and the main window's size and state. A second
 * group damages each settings file and database in turn and checks that the start goes on and says
 * why.
 */
#include "shell/AppStartup.h"
#include "atlib/core/DatabaseFiles.h"
#include "platform/DataFolderLock.h"
#include "common/TestEnv.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/TempLog.h"
#include "serial/CommPortSettings.h"
#include "shell/CFlatSplitterWnd.h"
#include "shell/CGuidanceDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CSysParamDlg.h"
#include "platform/FileTrouble.h"
#include "ui/dialogs/CPortParamDlg.h"
#include "shell/CTestView1.h"
#include "ui/controls/DropDownComboBox.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "shell/core/WindowPlacement.h"
#include "ui/controls/CFontButton.h"
#include "ui/controls/CSkinButton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulv;

namespace {

using test::ReadAll;

// Creates the parent folder (the path up to its last '/') and writes the content over any old
// file. ASSERT_TRUE inside this void helper returns only from the helper, so the calling test
// carries on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Drives the start's dialogs the way a user would, and records what was shown.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A first start: nothing in the data folder, nothing in the profile.
        QDir(DataFolder()).removeRecursively();
        // clear() and then sync() on a fresh QSettings, so the emptied profile is written to its
        // file before the start reads it.
        QSettings("Ulvenscope", "Ulvenscope").clear();
        QSettings("Ulvenscope", "Ulvenscope").sync();
        // Globals that an earlier InitInstance in this process may have set go back to their
        // first-start values, and the run's port and family are cleared as well.
        g_nModuleType = 0;
        g_sysParams = SysParams{};
        g_commPortSettings = CommPortSettings{};
        SetStartupPort({});
        SetStartupFamily(-1);
        // Two unlabelled ports; the default port answer in Run picks /dev/ttyUSB2.
        previousLister = CPortParamDlg::SetPortLister([] { return std::vector<CPortParamDlg::PortChoice>{{"/dev/ttyUSB2", ""}, {"/dev/ttyS0", ""}}; });
        // Each dialog the start would run goes through Run, which decides the result instead of a
        // user.
        previousRunner = SetStartupDialogRunner([this](QDialog& d) { return Run(d); });
    }
    void TearDown() override
    {
        DestroyAppMainWindow();
        SetStartupDialogRunner(previousRunner);
        CPortParamDlg::SetPortLister(previousLister);
        SetStartupPort({});
        SetStartupFamily(-1);
    }

    // Shows the dialog and answers it at once. By default the guide gets five OnNext calls and a
    // click on Start, and the port dialog gets /dev/ttyUSB2 and a click on OK; a test can override
    // either with onGuide or onPorts. Any other dialog is recorded by class name and rejected. Run
    // also notes whether a main window existed while any dialog ran.
    int Run(QDialog& d)
    {
        d.show();
        mainWindowDuringDialogs = mainWindowDuringDialogs || AppMainWindow() != nullptr;
        if (auto* guide = qobject_cast<CGuidanceDlg*>(&d)) {
            shown << "guide";
            // Read before the answer can change them: the family the guide was preset with and its
            // startup-mode flag.
            guidePreset = guide->m_nModuleType;
            guideMode = guide->m_bStartupMode;
            if (onGuide)
                return onGuide(*guide);
            for (int i = 0; i < 5; ++i)
                guide->OnNext();
            QTest::mouseClick(guide->m_btnStart, Qt::LeftButton);
            return guide->result();
        }
        if (auto* ports = qobject_cast<CPortParamDlg*>(&d)) {
            shown << "port";
            if (onPorts)
                return onPorts(*ports);
            ports->m_comboPort->setCurrentText("/dev/ttyUSB2");
            QTest::mouseClick(ports->m_btnOk, Qt::LeftButton);
            return ports->result();
        }
        shown << d.metaObject()->className();
        return QDialog::Rejected;
    }

    // Dialog kinds in the order the start ran them.
    QStringList shown;
    // -1 until a guide has been seen.
    int guidePreset = -1;
    int guideMode = -1;
    bool mainWindowDuringDialogs = false;
    std::function<int(CGuidanceDlg&)> onGuide;
    std::function<int(CPortParamDlg&)> onPorts;
    CPortParamDlg::PortLister previousLister;
    DialogRunner previousRunner;
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(StartupTest, FirstStartShowsTheGuideThenThePortDialogThenTheMainWindow)
{
    ASSERT_FALSE(QDir(DataFolder() + "/param").exists());
    ASSERT_TRUE(theApp.InitInstance());

    EXPECT_EQ(shown, QStringList({"guide", "port"}));
    // A first start presets family 0 and opens the guide in startup mode.
    EXPECT_EQ(guidePreset, 0);
    EXPECT_EQ(guideMode, 1);
    EXPECT_FALSE(mainWindowDuringDialogs);
    EXPECT_TRUE(QDir(DataFolder() + "/param").exists());
    EXPECT_TRUE(QFile::exists(TempLog::Path()));
    EXPECT_EQ(theApp.m_strGoogleMapFile, DataFolder() + "/morvane_google.html");
    EXPECT_EQ(theApp.m_strBaiduMapFile, DataFolder() + "/morvane_baidu.html");
    // The two map pages differ: only the second carries addMark.
    const QByteArray google = ReadAll(theApp.m_strGoogleMapFile);
    for (const char* fn : {"function ggetposition(", "function ggetzoom(", "function ggetMapTypeId("})
        EXPECT_TRUE(google.contains(fn)) << fn;
    EXPECT_FALSE(google.contains("function addMark("));
    const QByteArray baidu = ReadAll(theApp.m_strBaiduMapFile);
    for (const char* fn : {"function ggetposition(", "function addMark("})
        EXPECT_TRUE(baidu.contains(fn)) << fn;

    EXPECT_EQ(g_commPortSettings.port, "/dev/ttyUSB2");
    EXPECT_EQ(ReadCommPortSettings(CommPortIniPath()).port, "/dev/ttyUSB2");
    EXPECT_EQ(g_sysParams, SysParams{});
    // Nothing stored: the pane is as wide as the family's widest page needs.
    ASSERT_NE(g_pTestView1, nullptr);
    // With nothing stored, the middle pane width is the view's NeededWidth.
    EXPECT_EQ(theApp.m_nWidthMidView.load(), g_pTestView1->NeededWidth());
    EXPECT_EQ(theApp.m_strNmeaFilter, "NMEA");
    EXPECT_EQ(theApp.m_strAtcDbPath, DataFolder() + "/param/ATC.db");
    EXPECT_EQ(theApp.m_strApnDbPath, DataFolder() + "/param/APN.db");
    // The three shipped databases are copied into param/ and are not empty.
    for (const char* db : {"ATC.db", "ATC_RX70.db", "APN.db"})
        EXPECT_GT(QFileInfo(DataFolder() + "/param/" + db).size(), 0) << db;
    EXPECT_EQ(theApp.m_bModuleConnected.load(), 0);

    QMainWindow* window = AppMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Ulvenscope_V1.4");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.Texts().isEmpty());

    theApp.ExitInstance();
    // After ExitInstance the profile holds family 0.
    EXPECT_EQ(ProfileStore::GetInt("sysparam", "moduletype", -1), 0);
}

TEST_F(StartupTest, TheGuidesChoiceSurvivesEscapeAndAPortDialogCancel)
{
    // The guide moves one page, picks the second family with the UMTS button and is then left with
    // Escape; the port dialog is cancelled.
    onGuide = [](CGuidanceDlg& g) {
        g.OnNext();
        QTest::mouseClick(g.m_btnUmts, Qt::LeftButton);
        QTest::keyClick(&g, Qt::Key_Escape);
        return g.result();
    };
    onPorts = [](CPortParamDlg& p) {
        QTest::mouseClick(p.m_btnCancel, Qt::LeftButton);
        return p.result();
    };
    // With no port the start fails and makes no main window, yet the family picked before Escape
    // (1) is kept along with its AT database.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(shown, QStringList({"guide", "port"}));
    EXPECT_EQ(AppMainWindow(), nullptr);
    EXPECT_EQ(GetModuleType(), 1);
    EXPECT_EQ(theApp.m_strAtcDbPath, DataFolder() + "/param/ATC_RX70.db");
    EXPECT_EQ(theApp.m_strApnDbPath, DataFolder() + "/param/APN.db");
    EXPECT_FALSE(QFile::exists(CommPortIniPath()));
    // The user is told why the program goes.
    EXPECT_EQ(boxes.Texts(), QStringList { QString::fromLatin1(kNoPortChosenText) });
    // Already in the profile's file: a program ended by a signal keeps it too.
    EXPECT_TRUE(ReadAll(QSettings("Ulvenscope", "Ulvenscope").fileName()).contains("moduletype=1"));

    theApp.ExitInstance();
    EXPECT_EQ(ProfileStore::GetInt("sysparam", "moduletype", -1), 1);

    // The next start presets the guide with it.
    shown.clear();
    onGuide = nullptr;
    onPorts = nullptr;
    // g_nModuleType is reset to 0, so the next preset can only come from the profile.
    g_nModuleType = 0;
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(guidePreset, 1);
    EXPECT_EQ(GetModuleType(), 1);
}

TEST_F(StartupTest, AFamilyGivenForTheRunIsTheGuidesChoiceUnlessTheUserPicksAnother)
{
    // A port given for the run means no port dialog, so only the guide is shown.
    SetStartupPort("/tmp/ulvenscope-sim-umts");
    // Whatever the last run chose, the guide offers the family given; closed
    // at once it is the run's family, and the user may still pick the other.
    const struct {
        int stored;
        int given;
        bool pickOther;
        int expected;
    } cases[] = {
        {0, 1, false, 1},
        {1, 0, false, 0},
        {1, 1, false, 1},
        {0, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " given " << c.given << " other " << c.pickOther);
        ProfileStore::WriteInt("sysparam", "moduletype", c.stored);
        SetStartupFamily(c.given);
        shown.clear();
        // Capturing c by reference is sound here, since the row outlives the InitInstance call
        // that runs the lambda.
        onGuide = [&c](CGuidanceDlg& g) {
            if (c.pickOther) {
                g.OnNext();
                QTest::mouseClick(c.given == 1 ? g.m_btnGsm : g.m_btnUmts, Qt::LeftButton);
            }
            // Closed without Start; the start goes on with whatever family the guide holds at that
            // point.
            g.close();
            return g.result();
        };
        ASSERT_TRUE(theApp.InitInstance());
        EXPECT_EQ(shown, QStringList({"guide"}));
        EXPECT_EQ(guidePreset, c.given);
        EXPECT_EQ(GetModuleType(), c.expected);
        EXPECT_EQ(ProfileStore::GetInt("sysparam", "moduletype", -1), c.expected);
        // Each row runs a new InitInstance, so the previous main window is destroyed first.
        DestroyAppMainWindow();
    }
}

TEST_F(StartupTest, AStoredPortSkipsThePortDialog)
{
    // A real path skips the dialog, while -1 and an empty value both count as no port and bring
    // the dialog back.
    const std::pair<const char*, bool> cases[] = {
        {"[commport]\nport=/dev/ttyS0\n", false},
        {"[commport]\nport=-1\n", true},
        {"[commport]\nport=\n", true},
    };
    for (const auto& [file, dialog] : cases) {
        WriteFile(CommPortIniPath(), file);
        shown.clear();
        ASSERT_TRUE(theApp.InitInstance()) << file;
        EXPECT_EQ(shown.contains("port"), dialog) << file;
        DestroyAppMainWindow();
    }
}

TEST_F(StartupTest, APortGivenForTheRunNeedsNoDialogAndIsNotStored)
{
    SetStartupPort("/tmp/ulvenscope-sim-gsm");
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(shown, QStringList({"guide"}));
    EXPECT_EQ(g_commPortSettings.port, "/tmp/ulvenscope-sim-gsm");
    // The run's port is kept in memory only; commport.ini is never created.
    EXPECT_FALSE(QFile::exists(CommPortIniPath()));
}

TEST_F(StartupTest, MapPagesAreRewrittenAndAnUnwritableOneDoesNotStopTheStart)
{
    WriteFile(DataFolder() + "/morvane_google.html", "edited by hand");
    QDir().mkpath(DataFolder() + "/morvane_baidu.html"); // a folder in the way
    ASSERT_TRUE(theApp.InitInstance());
    const QByteArray google = ReadAll(DataFolder() + "/morvane_google.html");
    // The hand edit is replaced by the shipped page.
    EXPECT_NE(google, "edited by hand");
    EXPECT_TRUE(google.contains("function ggetposition("));
    EXPECT_NE(AppMainWindow(), nullptr);
    // The page that could not be written is named in the temporary log, and the start still
    // finishes.
    EXPECT_TRUE(ReadAll(TempLog::Path()).contains("morvane_baidu.html"));
}

TEST_F(StartupTest, TheWindowIsCentredAtTheStoredSize)
{
    WriteFile(DataFolder() + "/param/sysparam.ini", "[sysparam]\nnwidth=1200\nnheight=780\n");
    ASSERT_TRUE(theApp.InitInstance());
    QMainWindow* window = AppMainWindow();
    ASSERT_NE(window, nullptr);
    // PlaceMainWindow computes the expected frame rect from the screen's available area and the
    // stored 1200x780.
    const QRect expected = PlaceMainWindow(QGuiApplication::primaryScreen()->availableGeometry(), 1200, 780);
    // The place is the whole window's, its frame included; the window is
    // never narrower than its smallest width.
    const int frameWidth = window->frameGeometry().width() - window->width();
    EXPECT_EQ(window->frameGeometry().topLeft(), expected.topLeft());
    EXPECT_EQ(window->frameGeometry().height(), expected.height());
    // Widths are compared without the frame: the expected width minus the frame's own width, but
    // never less than kMainWindowMinWidth.
    EXPECT_EQ(window->width(), std::max(kMainWindowMinWidth, expected.width() - frameWidth));
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(StartupTest, ExtremeSizesInTheFileStartAtASaneSize)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Values at the int limits, and one (99999999999) beyond int; the start must clamp them all to
    // usable sizes.
    const char* files[] = {
        "[sysparam]\nnwidth=2147483647\nnheight=2147483647\nwidth_midview=-2147483648\n",
        "[sysparam]\nnwidth=-2147483648\nnheight=99999999999\nwidth_midview=2147483647\n",
    };
    for (const char* file : files) {
        WriteFile(DataFolder() + "/param/sysparam.ini", file);
        ASSERT_TRUE(theApp.InitInstance()) << file;
        auto* frame = qobject_cast<CMainFrame*>(AppMainWindow());
        ASSERT_NE(frame, nullptr) << file;
        const QSize size = frame->size();
        // No larger than the screen unless the minimum forces it, and never below the minimum.
        EXPECT_LE(size.width(), std::max(screen.width(), kMainWindowMinWidth)) << file;
        EXPECT_LE(size.height(), std::max(screen.height(), kMainWindowMinHeight)) << file;
        EXPECT_GE(size.width(), kMainWindowMinWidth) << file;
        EXPECT_GE(size.height(), kMainWindowMinHeight) << file;
        ASSERT_NE(frame->Splitter(), nullptr);
        // Three panes, each between 0 and the window's width.
        const QList<int> panes = frame->Splitter()->sizes();
        ASSERT_EQ(panes.size(), 3) << file;
        for (int pane : panes) {
            EXPECT_GE(pane, 0) << file;
            EXPECT_LE(pane, size.width()) << file;
        }
        EXPECT_GE(theApp.m_nWidthMidView.load(), 0) << file;
        // The stored middle width is clamped to the range 0..kMaxStoredSize.
        EXPECT_LE(theApp.m_nWidthMidView.load(), kMaxStoredSize) << file;
        DestroyAppMainWindow();
    }
}

TEST_F(StartupTest, ShowMaximizedStartsMaximised)
{
    WriteFile(DataFolder() + "/param/sysparam.ini", "[sysparam]\nshowmaximized=1\n");
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(AppMainWindow(), nullptr);
    // Tested as one flag, since other window-state bits may be set alongside it.
    EXPECT_TRUE(AppMainWindow()->windowState() & Qt::WindowMaximized);
}

TEST_F(StartupTest, AProfileSectionThatIsNotUtf8KeepsItsNameWhateverIsWritten)
{
    ASSERT_TRUE(theApp.InitInstance());
    theApp.ExitInstance();
    const QString path = QSettings("Ulvenscope", "Ulvenscope").fileName();
    QByteArray bytes = ReadAll(path);
    ASSERT_FALSE(bytes.isEmpty());
    // Appends a section whose name bytes are not valid UTF-8.
    bytes += "\n[caf\xE9 \xFF\xFE]\nentry=1\n";
    WriteFile(path, bytes);
    ProfileStore::Sync();
    DestroyAppMainWindow();
    shown.clear();
    ASSERT_TRUE(theApp.InitInstance());
    theApp.ExitInstance();
    // A start and exit that change nothing leave the file byte for byte as it was written.
    EXPECT_EQ(ReadAll(path), bytes);

    // A setting that does change rewrites the file; the names come back as they were.
    ASSERT_TRUE(ProfileStore::WriteInt("sysparam", "moduletype", 1));
    const QByteArray now = ReadAll(path);
    EXPECT_TRUE(now.contains("[caf\xE9 \xFF\xFE]\nentry=1\n")) << now.toStdString();
    EXPECT_TRUE(now.contains("moduletype=1")) << now.toStdString();
    // And again, from the file as it was put back: one such section, whole.
    ASSERT_TRUE(ProfileStore::WriteInt("sysparam", "moduletype", 0));
    const QByteArray again = ReadAll(path);
    EXPECT_EQ(again.count("[caf\xE9 \xFF\xFE]\nentry=1\n"), 1) << again.toStdString();
    // QSettings escapes names it cannot keep as %U sequences; none may appear in the file.
    EXPECT_FALSE(again.contains("%U")) << again.toStdString();
}

namespace {

// Ways to damage a file, each one set up by Inflict.
enum class Damage { Folder, Fifo, Unreadable, NulBytes, NoSection, Truncated, Zeroed, Random, Empty };

// Found without a QSettings: one would open a FIFO put at the file's place.
QString ProfilePath() { return ProfileStore::Path(); }

// name labels traces, path is computed each time it is needed, and database marks the two
// libraries, whose boxes are checked differently.
struct DamagedFile {
    const char* name;
    std::function<QString()> path;
    bool database;
};

// Positions 0..5 are the file numbers used in the damage table below; 3 is APN.db and 4 is ATC.db.
const DamagedFile kFiles[] = {
    {"sysparam.ini", [] { return SysParamIniPath(); }, false},
    {"commport.ini", [] { return CommPortIniPath(); }, false},
    {"profile", ProfilePath, false},
    {"APN.db", [] { return DataFolder() + "/param/APN.db"; }, true},
    {"ATC.db", [] { return DataFolder() + "/param/ATC.db"; }, true},
    {"param_ppp.ini", [] { return DataFolder() + "/param/param_ppp.ini"; }, false},
};

// Puts the damage at the file's place; returns the bytes it wrote there
// (null for a folder or a file that cannot be read).
QByteArray Inflict(const DamagedFile& file, Damage damage)
{
    // The parent folder is made and any old file removed first, so each kind of damage starts from
    // nothing.
    const QString path = file.path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QByteArray bytes;
    switch (damage) {
    case Damage::Folder: QDir().mkpath(path); return {};
    // Opening it to read would wait for a writer for ever.
    case Damage::Fifo: ::mkfifo(QFile::encodeName(path).constData(), 0600); return {};
    // The content is valid; the damage is the permissions cleared after writing.
    case Damage::Unreadable: bytes = "[sysparam]\nsavelog=1\n"; break;
    case Damage::NulBytes: bytes = QByteArray(600, '\0'); break;
    case Damage::NoSection: bytes = "savelog 1\n\x01\x02\x03 garbled ==\xff\xfe\n"; break;
    // The first 1024 bytes of the shipped database with the same file name.
    case Damage::Truncated: bytes = ReadAll(ShippedDatabaseResource(QFileInfo(path).fileName())).left(1024); break;
    case Damage::Zeroed: bytes = QByteArray(8192, '\0'); break;
    case Damage::Random: {
        // A fixed seed and a linear congruential step give the same 8192 bytes on every run, each
        // byte taken from bits 16..23 of the state.
        unsigned s = 12345;
        for (int i = 0; i < 8192; ++i) {
            s = s * 214013 + 2531011;
            bytes += char((s >> 16) & 0xFF);
        }
        break;
    }
    // An empty byte array, so a zero-byte file is written.
    case Damage::Empty: break;
    }
    WriteFile(path, bytes);
    if (damage == Damage::Unreadable)
        QFile::setPermissions(path, {});
    return bytes;
}

// Undoes any damage: it restores owner read/write so the remove succeeds, deletes a folder put in
// the way, then the file and any .damaged-* copies beside it.
void Repair(const DamagedFile& file)
{
    const QString path = file.path();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    QFile::remove(path);
    for (const QString& copy : QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".damaged-*"}))
        QFile::remove(QFileInfo(path).absolutePath() + "/" + copy);
}

} // namespace

TEST_F(StartupTest, EachFileThatCannotBeReadOrIsDamagedIsNamedWithItsCauseAndTheStartGoesOn)
{
    // file indexes kFiles, and cause is text the box must contain for the settings files. Database
    // rows leave cause empty because their boxes are checked by a fixed opening instead.
    const struct {
        int file;
        Damage damage;
        const char* cause;
    } cases[] = {
        {0, Damage::Folder, "it is a folder"},
        {0, Damage::Fifo, "it is not a regular file"},
        {0, Damage::Unreadable, "Permission denied"},
        {0, Damage::NulBytes, "NUL bytes"},
        {0, Damage::NoSection, "no [section] line"},
        {1, Damage::Folder, "it is a folder"},
        {1, Damage::Unreadable, "Permission denied"},
        {1, Damage::NulBytes, "NUL bytes"},
        {1, Damage::NoSection, "no [section] line"},
        {2, Damage::Folder, "it is a folder"},
        {2, Damage::Fifo, "it is not a regular file"},
        {2, Damage::Unreadable, "Permission denied"},
        {2, Damage::NulBytes, "NUL bytes"},
        {2, Damage::NoSection, "no [section] line"},
        {3, Damage::Truncated, ""},
        {3, Damage::Zeroed, ""},
        {3, Damage::Random, ""},
        {3, Damage::Empty, ""},
        {4, Damage::Truncated, ""},
        {4, Damage::Zeroed, ""},
        {4, Damage::Random, ""},
        {4, Damage::Empty, ""},
        {5, Damage::Folder, "it is a folder"},
        {5, Damage::Fifo, "it is not a regular file"},
        {5, Damage::NulBytes, "NUL bytes"},
    };
    for (const auto& c : cases) {
        const DamagedFile& file = kFiles[c.file];
        SCOPED_TRACE(std::string(file.name) + " / " + c.cause + " / " + std::to_string(int(c.damage)));
        if (c.damage == Damage::Unreadable && ::geteuid() == 0)
            continue; // root reads a file whatever its permissions say
        // SetUp runs again for each row, so every case starts from an empty data folder and
        // profile.
        SetUp();
        boxes.Clear();
        // No port dialog: its Save would tell of a commport.ini it cannot write, too.
        SetStartupPort("/dev/ttyS0");
        const QString path = file.path();
        // The written bytes are kept to compare with what the start leaves behind.
        const QByteArray written = Inflict(file, c.damage);

        ASSERT_TRUE(theApp.InitInstance()) << "the start goes on with defaults";
        ASSERT_NE(AppMainWindow(), nullptr);
        // A single box, joined in the failure message if more appear.
        ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(" | ").toStdString();
        const QString box = boxes.Texts()[0];
        EXPECT_TRUE(box.contains(QDir::toNativeSeparators(path))) << box.toStdString();
        if (file.database) {
            // The box for file 3 names the APN library and the one for file 4 the AT command
            // library.
            EXPECT_TRUE(box.startsWith(c.file == 3 ? "Cannot read the APN library " : "Cannot read the AT command library "))
                << box.toStdString();
            // The user's file is left as it was.
            EXPECT_EQ(ReadAll(path), written);
        } else {
            EXPECT_TRUE(box.contains(c.cause)) << box.toStdString();
        }
        // For these two damages the box names a .damaged-* copy of the file, made before anything
        // rewrites the file, and the copy holds the bytes that were written.
        if (c.damage == Damage::NulBytes || c.damage == Damage::NoSection) {
            // Kept beside it before anything rewrites it, and said where.
            const QStringList copies = QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".damaged-*"});
            ASSERT_EQ(copies.size(), 1);
            EXPECT_TRUE(box.contains(copies[0])) << box.toStdString();
            EXPECT_EQ(ReadAll(QFileInfo(path).absolutePath() + "/" + copies[0]), written);
        }
        if (c.damage == Damage::NulBytes && c.file == 0) {
            // Found again at the next start: named again, not copied again.
            DestroyAppMainWindow();
            theApp.ExitInstance();
            boxes.Clear();
            ASSERT_TRUE(theApp.InitInstance());
            ASSERT_EQ(boxes.Texts().size(), 1);
            // Takes the 24 characters from ".damaged-" onward and expects the next start's box to
            // name the same copy, with still only one copy on disk.
            EXPECT_TRUE(boxes.Texts()[0].contains(box.mid(box.indexOf(".damaged-"), 24))) << boxes.Texts()[0].toStdString();
            EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".damaged-*"}).size(), 1);
        }
        // A damaged sysparam.ini leaves every system parameter at its default.
        if (c.file == 0) {
            EXPECT_EQ(g_sysParams, SysParams{});
        }
        DestroyAppMainWindow();
        theApp.ExitInstance();
        Repair(file);
    }
}

TEST_F(StartupTest, EveryDamagedFileIsToldInOneBoxOnceTheMainWindowIsUp)
{
    // The profile's place, found without opening it, is the file Qt keeps it in.
    ASSERT_EQ(ProfileStore::Path(), QSettings("Ulvenscope", "Ulvenscope").fileName());
    // Every file is damaged at once: the databases zeroed, the others filled with NUL bytes.
    for (const DamagedFile& file : kFiles)
        Inflict(file, file.database ? Damage::Zeroed : Damage::NulBytes);
    bool windowAtBox = false;
    // Wraps the recorder so that, at each box, it notes whether the main window was up and
    // visible.
    struct Watch : MessageBoxService {
        MessageBoxService* inner;
        bool* windowUp;
        int Show(const QString& t, const QString& c, unsigned f) override
        {
            *windowUp = AppMainWindow() && AppMainWindow()->isVisible();
            return inner->Show(t, c, f);
        }
    } watch;
    watch.inner = &boxes;
    watch.windowUp = &windowAtBox;
    // Installed only around InitInstance, and the recorder is put back before any assert, so the
    // local watch is never left installed after this scope.
    SetMessageBoxService(&watch);
    const bool started = theApp.InitInstance();
    SetMessageBoxService(&boxes);
    ASSERT_TRUE(started);
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(" | ").toStdString();
    // The one box came only once the main window was visible.
    EXPECT_TRUE(windowAtBox);
    for (const DamagedFile& file : kFiles)
        EXPECT_TRUE(boxes.Texts()[0].contains(QDir::toNativeSeparators(file.path()))) << file.name;
    // Kept in the temporary log as well: the box is gone once answered.
    EXPECT_TRUE(ReadAll(TempLog::Path()).contains("At start: Cannot read the APN library"));
    DestroyAppMainWindow();
    theApp.ExitInstance();
    for (const DamagedFile& file : kFiles)
        Repair(file);
}

TEST_F(StartupTest, SaveRepairsADamagedSettingsFileAndTheNextStartIsQuiet)
{
    SetStartupPort("/dev/ttyS0");
    const QString path = SysParamIniPath();
    // CRLF lines with one width value, followed by 600 NUL bytes.
    const QByteArray damaged = "[sysparam]\r\nnwidth=1100\r\n" + QByteArray(600, '\0');
    WriteFile(path, damaged);
    const auto copies = [&] { return QDir(QFileInfo(path).absolutePath()).entryList({"sysparam.ini.damaged-*"}); };

    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("NUL bytes")) << boxes.Texts()[0].toStdString();
    boxes.Clear();
    {
        // The parameters dialog's Save rewrites sysparam.ini; the test waits up to 30 s for
        // ParametersSaved.
        CSysParamDlg d(AppMainWindow());
        d.show();
        QSignalSpy saved(&d, &CSysParamDlg::ParametersSaved);
        QTest::mouseClick(d.m_btnSave, Qt::LeftButton);
        ASSERT_TRUE(saved.wait(30000));
    }
    EXPECT_EQ(boxes.Texts(), QStringList{"Success to save parameters!"});
    // The rewritten file now passes the same check that flagged it at start.
    EXPECT_FALSE(CheckSettingsText(path));
    // The width read from the damaged file survives the save, and the copy made at start stays the
    // only one.
    EXPECT_EQ(ReadSysParams(path).params.nwidth, 1100);
    EXPECT_EQ(copies().size(), 1);

    DestroyAppMainWindow();
    theApp.ExitInstance();
    boxes.Clear();
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(g_sysParams.nwidth, 1100);
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(ReadAll(QFileInfo(path).absolutePath() + "/" + copies()[0]), damaged);
    DestroyAppMainWindow();
    theApp.ExitInstance();
}

TEST_F(StartupTest, ASecondProgramOnTheDataFolderIsToldAndKeepsItsOwnLog)
{
    // The first program: it holds the folder's lock and remembers its log.
    ASSERT_TRUE(QDir().mkpath(DataFolder() + "/param"));
    WriteFile(DataFolder() + "/param/tempfile_log.txt", "moduletest_20260101000000.txt");
    // An exclusive non-blocking flock on the folder's lock file, with a process number written
    // into it, as a first program holds it; LOCK_NB makes flock fail at once rather than wait.
    const int first = ::open(QFile::encodeName(DataFolderLock::Path()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::write(first, "4242\n", 5), 5);

    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Another Ulvenscope (process 4242) is using the data folder "
                                            + QDir::toNativeSeparators(DataFolder())))
        << boxes.Texts()[0].toStdString();
    // The second start carries on with the folder shared instead of failing.
    EXPECT_TRUE(DataFolderLock::Shared());
    // Its log is a file of its own: the first program's is neither taken up
    // nor replaced as the one to go on with.
    EXPECT_EQ(theApp.ReadLastLogName(), "");
    EXPECT_TRUE(theApp.WriteLastLogName("moduletest_20260101000500.txt"));
    EXPECT_EQ(ReadAll(DataFolder() + "/param/tempfile_log.txt"), "moduletest_20260101000000.txt");
    DestroyAppMainWindow();
    theApp.ExitInstance();

    // Once the first has gone, the next start holds the folder itself.
    ::close(first);
    boxes.Clear();
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
    EXPECT_FALSE(DataFolderLock::Shared());
    // Holding the folder itself, this start reads the first program's last log name back.
    EXPECT_EQ(theApp.ReadLastLogName(), "moduletest_20260101000000.txt");
}
