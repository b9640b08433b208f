// The cell-locator page in the page host against the simulated module: "Get
// position" with the map call of each provider, the zoom check, the GSM family's
// PDP gate, the page switch refusal, the replay import and the settings file.
// The map pages' own behaviour is tested with the browser in tests/maps; here the
// page's script calls are recorded.

#include "sim/SimFixture.h"

#include "common/EventLoopWait.h"
#include "common/TaskWait.h"
#include "common/WireFence.h"
#include "core/at/ModemSession.h"
#include "pages/positioning/CTestitemDlg_position.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/controls/CSkinButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// One call the page made into a map page's script, recorded by the fixture's hook in place of a
// browser: which browser got it, the script function's name and its arguments as the page
// formatted them.
struct ScriptCall {
    int browser; // 1 the first provider's, 2 the second's
    QString function;
    QStringList args;
    // The defaulted comparison checks browser, function and every argument string in order, so an
    // expected vector only matches when the same calls came, in the same order, with the same
    // number formatting.
    bool operator==(const ScriptCall&) const = default;
};

// Lets gtest print a mismatched call readably, for example "2:addMark(20.750000,10.250000)" for
// the second browser's addMark with two arguments.
std::ostream& operator<<(std::ostream& os, const ScriptCall& c)
{
    return os << c.browser << ":" << c.function.toStdString() << "(" << c.args.join(',').toStdString() << ")";
}

// Runs the locator page in a real page host on the simulated module's port, with a terminal view
// beside it. Each test calls Begin first. The global parameters, the app's parameter folder and
// the module type are changed per test and put back in TearDown.
class LocatorPage : public sim::SimFixture {
protected:
    void SetUp() override
    {
        sim::SimFixture::SetUp();
        // A whole copy of the global parameters, so whatever a test sets (UseGoogleMap, showtime)
        // is undone in TearDown.
        savedParams = g_sysParams;
        g_sysParams.savelog = 0;
        // The page's settings file goes to a folder of this test, not to "/".
        savedParamDir = theApp.m_strParamDir;
        theApp.m_strParamDir = paramDir.path();
        // The recorded calls stand in for the browsers here.
        qputenv("ULV_NO_WEBENGINE", "1");
    }
    // The task gate is stopped and drained before the views are destroyed, so no worker still runs
    // against a deleted page. The base fixture's own teardown comes last, after everything that
    // used its port is gone.
    void TearDown() override
    {
        AppTaskGate().Stop();
        Until([] { return !AppTaskGate().Running(); });
        // The tests read this flag as 1 or 0 after the PDP buttons, so each test must start with
        // it at 0.
        theApp.m_bLocatorContextActive = 0;
        host.reset();
        terminal.reset();
        g_sysParams = savedParams;
        theApp.m_strParamDir = savedParamDir;
        g_nModuleType = 0;
        qunsetenv("ULV_NO_WEBENGINE");
        sim::SimFixture::TearDown();
    }
    // Starts the simulated module of `family` and opens the locator page on its port. GSM gives
    // module type 0 and page 5; any other family gives type 1 and page 6. The module's cell
    // position is set to 10.25, 20.75, which the page shows as "10.250000" and " 20.750000".
    void Begin(sim::Family family)
    {
        StartSim(family);
        g_nModuleType = family == sim::Family::Gsm ? 0 : 1;
        sim().With([](sim::ModemEngine& e) {
            e.State().cellLatitude = 10.25;
            e.State().cellLongitude = 20.75;
        });
        terminal = std::make_unique<CTestView2>();
        StartCommandQueue();
        host = std::make_unique<CTestView1>();
        host->resize(700, 700);
        // OpenCommport returns 1 when the port opened; anything else stops the test here.
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        host->SwitchPage(g_nModuleType == 1 ? 6 : 5);
        ASSERT_FALSE(page()->isHidden());
        // Replaces the page's script call. The browser is told by pointer: the first browser gives
        // 1, the second 2, any other 0. Returning 1 makes every recorded call count as delivered.
        page()->m_callPageScript = [this](CWebBrowser2* b, const QString& f, const QStringList& a, QVariant*) {
            calls.push_back({b == page()->FirstBrowser() ? 1 : b == page()->SecondBrowser() ? 2 : 0, f, a});
            return 1;
        };
    }
    // Runs the event loop until `done` holds or `ms` passes (20 s unless given), and returns
    // whether `done` held.
    template <class Pred>
    static bool Until(Pred done, int ms = 20000)
    {
        return test::RunEventsUntil(done, ms);
    }
    CTestitemDlg_position* page() { return host->LocatorPage(); }
    // Clicks a button of the page and waits for the task it starts to end.
    bool ClickAndWait(QPushButton* b)
    {
        // Done means the page's worker no longer runs; the 2000 passed here bounds that wait.
        return test::PressAndWaitForTask([b] { b->click(); }, [&] { return !page()->WorkerRunning(); }, 2000);
    }
    // Whole-command match against everything the module received, so "AT+JGPS=1" is not found in
    // "AT+JGPS=1,2".
    bool Sent(const std::string& command)
    {
        for (const std::string& c : sim().Commands())
            if (c == command)
                return true;
        return false;
    }

    // Message boxes are recorded here rather than shown, so tests read their texts and count.
    MessageBoxRecorder boxes;
    SysParams savedParams;
    // The page's settings file lives here and goes away with the fixture.
    QTemporaryDir paramDir;
    QString savedParamDir;
    std::unique_ptr<CTestView2> terminal;
    std::unique_ptr<CTestView1> host;
    std::vector<ScriptCall> calls;
};

// With UseGoogleMap 1 the first browser gets latitude then longitude; with 0 the second browser
// gets longitude then latitude. From the cell's 10.25, 20.75 that gives ("10.250000", "20.750000")
// and ("20.750000", "10.250000").
TEST_F(LocatorPage, GetPositionFillsTheBoxesAndMovesTheChosenProvidersMarker)
{
    struct Case {
        int useGoogleMap;
        ScriptCall call;
    };
    const Case cases[] = {
        {1, {1, "ggetposition", {"10.250000", "20.750000"}}},
        {0, {2, "ggetposition", {"20.750000", "10.250000"}}},
    };
    Begin(sim::Family::Umts);
    for (const Case& c : cases) {
        g_sysParams.UseGoogleMap = c.useGoogleMap;
        calls.clear();
        ASSERT_TRUE(ClickAndWait(page()->GetPositionButton()));
        // The script call can arrive after the worker has ended, so the events are run until it is
        // there.
        ASSERT_TRUE(Until([&] { return !calls.empty(); }));
        EXPECT_EQ(page()->LatitudeEdit()->text(), "10.250000");
        EXPECT_EQ(page()->LongitudeEdit()->text(), " 20.750000");
        EXPECT_EQ(calls, std::vector<ScriptCall>({c.call}));
        EXPECT_TRUE(page()->GetPositionButton()->isEnabled());
        EXPECT_TRUE(page()->ImportButton()->isEnabled());
    }
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(LocatorPage, AFailedLocateSaysSoAndEmptiesTheBoxes)
{
    Begin(sim::Family::Umts);
    // The first, successful locate fills the boxes, so finding them empty afterwards shows the
    // failure cleared them.
    ASSERT_TRUE(ClickAndWait(page()->GetPositionButton()));
    ASSERT_FALSE(page()->LatitudeEdit()->text().isEmpty());
    AddFault("AT+JCELLLOC | error");
    ASSERT_TRUE(ClickAndWait(page()->GetPositionButton()));
    EXPECT_TRUE(page()->LatitudeEdit()->text().isEmpty());
    EXPECT_TRUE(page()->LongitudeEdit()->text().isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to get current position!"}));
    EXPECT_TRUE(page()->GetPositionButton()->isEnabled());
}

// GNSS positions are shown with six decimals and their sign, for example -33.8688 as "-33.868800".
// An ERROR answer gives the failure box and no map call.
TEST_F(LocatorPage, GpsLocateShowsDecimalDegreesOrSaysItFailed)
{
    struct Case {
        const char* name;
        const char* fault; // nullptr: none
        double latitude, longitude;
        ScriptCall call;
    };
    const Case cases[] = {
        {"south west", nullptr, -33.8688, -151.2093, {1, "ggetposition", {"-33.868800", "-151.209300"}}},
        {"north east", nullptr, 59.9139, 10.7522, {1, "ggetposition", {"59.913900", "10.752200"}}},
        {"ERROR", "AT+JGPSLOC | error", 0, 0, {}},
    };
    Begin(sim::Family::Umts);
    g_sysParams.UseGoogleMap = 1;
    for (const Case& c : cases) {
        sim().ClearFaults();
        if (c.fault)
            AddFault(c.fault);
        sim().With([&](sim::ModemEngine& e) {
            e.State().gnssLatitude = c.latitude;
            e.State().gnssLongitude = c.longitude;
        });
        boxes.Clear();
        calls.clear();
        // Set to 1, 1 so that the failing case, which expects 0, 0, shows the locate zeroed the
        // position when it started.
        g_cellPosition = {1.0, 1.0};
        page()->GpsLocateThread();
        // The GPS locate is given up to 60 s, and both the gate's task and the page's worker must
        // have ended.
        ASSERT_TRUE(Until([&] { return !AppTaskGate().Running() && !page()->WorkerRunning(); }, 60000)) << c.name;
        // Delivers the worker's queued updates to the page before its boxes are read.
        QCoreApplication::sendPostedEvents();
        if (!c.fault) {
            ASSERT_TRUE(Until([&] { return !calls.empty(); })) << c.name;
            // With the first provider in use the arguments are latitude then longitude, so they
            // are also the two boxes' texts.
            EXPECT_EQ(page()->LatitudeEdit()->text(), c.call.args[0]) << c.name;
            EXPECT_EQ(page()->LongitudeEdit()->text(), c.call.args[1]) << c.name;
            EXPECT_EQ(calls, std::vector<ScriptCall>({c.call})) << c.name;
            EXPECT_EQ(boxes.Count(), 0) << c.name;
        } else {
            EXPECT_EQ(boxes.Texts(), QStringList({"Fail to get current position!"})) << c.name;
            EXPECT_TRUE(calls.empty()) << c.name;
        }
        // Zeroed when the locate starts; the position when one came.
        EXPECT_NEAR(g_cellPosition.latitude, c.latitude, 1e-6) << c.name;
        EXPECT_NEAR(g_cellPosition.longitude, c.longitude, 1e-6) << c.name;
        EXPECT_TRUE(page()->GetPositionButton()->isEnabled()) << c.name;
        EXPECT_TRUE(page()->ImportButton()->isEnabled()) << c.name;
    }
    EXPECT_TRUE(Sent("AT+JGPS=1"));
}

TEST_F(LocatorPage, ZoomOutsideOneToTwentyRefusesGetPosition)
{
    Begin(sim::Family::Umts);
    struct Case {
        const char* zoom;
        bool starts;
    };
    // The range is inclusive: 1 and 20 start a locate, while 0, 21 and an empty box are refused
    // with the range box.
    for (const Case& c : {Case {"0", false}, Case {"21", false}, Case {"", false}, Case {"1", true}, Case {"20", true}}) {
        boxes.Clear();
        page()->ZoomEdit()->setText(c.zoom);
        if (c.starts) {
            ASSERT_TRUE(ClickAndWait(page()->GetPositionButton())) << c.zoom;
            EXPECT_EQ(page()->LatitudeEdit()->text(), "10.250000") << c.zoom;
            EXPECT_EQ(boxes.Count(), 0) << c.zoom;
        } else {
            // A plain click here, since no task should start. The gate is checked right after it
            // to show that nothing started.
            page()->GetPositionButton()->click();
            EXPECT_FALSE(AppTaskGate().Running()) << c.zoom;
            EXPECT_TRUE(page()->LatitudeEdit()->text().isEmpty()) << c.zoom;
            EXPECT_EQ(boxes.Texts(), QStringList({"The parameter of zoom is wrong!\r\nThe right range is from 1 to 20."}))
                << c.zoom;
        }
    }
}

// On GSM, Get position stays off until the PDP context is active. While it is active, the page
// refuses to be switched away from and stays shown; after deactivation the same switch hides it
// without a box.
TEST_F(LocatorPage, GsmLocatesOnlyWithItsContextAndTheContextHoldsThePage)
{
    Begin(sim::Family::Gsm);
    EXPECT_FALSE(page()->GetPositionButton()->isEnabled());
    EXPECT_EQ(page()->ApnEdit()->text(), "CMNET");

    ASSERT_TRUE(ClickAndWait(page()->PdpActButton()));
    EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 1);
    EXPECT_TRUE(page()->GetPositionButton()->isEnabled());
    EXPECT_FALSE(page()->PdpActButton()->isEnabled());
    EXPECT_TRUE(page()->PdpDeactButton()->isEnabled());

    host->SwitchPage(0);
    EXPECT_FALSE(page()->isHidden());
    EXPECT_EQ(boxes.Texts(), QStringList({"Please switch view after deacting the PDP context!"}));
    boxes.Clear();

    ASSERT_TRUE(ClickAndWait(page()->GetPositionButton()));
    EXPECT_EQ(page()->LatitudeEdit()->text(), "10.250000");

    ASSERT_TRUE(ClickAndWait(page()->PdpDeactButton()));
    EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 0);
    EXPECT_FALSE(page()->GetPositionButton()->isEnabled());
    EXPECT_TRUE(page()->PdpActButton()->isEnabled());
    host->SwitchPage(0);
    EXPECT_TRUE(page()->isHidden());
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(LocatorPage, UmtsActivationAndDeactivationButtons)
{
    // On UMTS, Get position is available before any context is activated.
    Begin(sim::Family::Umts);
    EXPECT_TRUE(page()->GetPositionButton()->isEnabled());
    ASSERT_TRUE(ClickAndWait(page()->PdpActButton()));
    EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 1);
    EXPECT_FALSE(page()->PdpActButton()->isEnabled());
    EXPECT_TRUE(page()->PdpDeactButton()->isEnabled());
    ASSERT_TRUE(ClickAndWait(page()->PdpDeactButton()));
    EXPECT_EQ(theApp.m_bLocatorContextActive.load(), 0);
    EXPECT_TRUE(page()->PdpActButton()->isEnabled());
    EXPECT_FALSE(page()->PdpDeactButton()->isEnabled());
    EXPECT_TRUE(Sent("AT+JIDEACT=1"));
    EXPECT_EQ(boxes.Count(), 0);
}

// The replay file holds three +JCELLLOC lines: one after a time stamp, one ending in LF only, and
// one after noise. Each becomes one map call. The second provider's addMark keeps the line's
// order; the first provider's ggetposition swaps the two numbers.
TEST_F(LocatorPage, ReplayPutsEachTaggedLineOnTheMapAndKeepsTheTimeStampSetting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("replay.txt");
    const QByteArray replay = "[2026-12-11 00:00:01:000_R:] +JCELLLOC: 20.750000,10.250000\r\nOK\r\n"
                              "+JCELLLOC: 21.000000,11.000000\n" // LF only
                              "noise\r\n+JCELLLOC: -0.127500,51.507200\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(replay);
    }
    struct Case {
        int useGoogleMap;
        int showtime;
        std::vector<ScriptCall> expected;
    };
    const Case cases[] = {
        {0, 1,
            {{2, "addMark", {"20.750000", "10.250000"}}, {2, "addMark", {"21.000000", "11.000000"}},
                {2, "addMark", {"-0.127500", "51.507200"}}}},
        {1, 0,
            {{1, "ggetposition", {"10.250000", "20.750000"}}, {1, "ggetposition", {"11.000000", "21.000000"}},
                {1, "ggetposition", {"51.507200", "-0.127500"}}}},
    };
    Begin(sim::Family::Umts);
    for (const Case& c : cases) {
        g_sysParams.UseGoogleMap = c.useGoogleMap;
        g_sysParams.showtime = c.showtime;
        calls.clear();
        // Stands in for the file dialog, returning the replay file's path.
        page()->m_chooseReplayFile = [&] { return path; };
        page()->ImportButton()->click();
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(page()->ReplayPathEdit()->text(), path);
        EXPECT_EQ(g_sysParams.showtime, c.showtime);
        EXPECT_EQ(g_replayPositions.size(), 3u);
        // The terminal shows the file as a replay, as it is: no stamps of its own.
        terminal->ClearAll();
        page()->ImportButton()->click();
        EXPECT_EQ(terminal->TerminalText(), "\r\n/* Replay of replay.txt */\r\n" + replay);
    }

    // A file that cannot be read: nothing on the map, the setting as it was.
    g_sysParams.showtime = 1;
    calls.clear();
    // An unreadable file gives no map call and leaves showtime as it was.
    page()->ImportReplayFile(dir.filePath("missing.txt"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(g_sysParams.showtime, 1);
    // Cancel in the file dialog: nothing happens.
    page()->m_chooseReplayFile = [] { return QString(); };
    page()->ImportButton()->click();
    // The failed import above still put its path in the box, and a cancelled dialog leaves the box
    // unchanged.
    EXPECT_EQ(page()->ReplayPathEdit()->text(), dir.filePath("missing.txt"));
}

TEST_F(LocatorPage, SettingsFileKeepsTheAccessPoint)
{
    Begin(sim::Family::Umts);
    page()->ApnEdit()->setText("internet");
    page()->UserEdit()->setText("bob");
    page()->PasswordEdit()->setText("secret");
    page()->m_strMcc = "001";
    page()->m_strMnc.clear();
    page()->SaveLocatorSettings();
    IniFile ini(page()->SettingsPath());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetString("MorvLocator", "APN"), "internet");
    EXPECT_EQ(ini.GetString("MorvLocator", "username"), "bob");
    EXPECT_EQ(ini.GetString("MorvLocator", "password"), "secret");
    // Half a network is no network: the codes are kept only as a pair.
    EXPECT_EQ(ini.GetString("MorvLocator", "MCC", "<none>"), "<none>");

    // With both codes set, the pair is saved; clearing the box and the MCC and loading again
    // brings them back.
    page()->m_strMnc = "01";
    page()->SaveLocatorSettings();
    page()->ApnEdit()->clear();
    page()->m_strMcc.clear();
    page()->LoadLocatorSettings();
    EXPECT_EQ(page()->ApnEdit()->text(), "internet");
    EXPECT_EQ(page()->m_strMcc, "001");
    EXPECT_EQ(page()->m_strMnc, "01");
}

} // namespace

// Each case puts one bad value in one field and clicks PDP activation. The click must only raise
// the named box, with nothing sent to the module. A double quote, a line break, Ctrl-Z and a
// non-ASCII character are each refused.
TEST_F(LocatorPage, HostileAccessPointFieldsAreRefusedAndTheModuleHearsNothing)
{
    Begin(sim::Family::Umts);
    {
        const struct {
            const char* id;
            const char* value;
            const char* box;
        } cases[] = {
            {"1169", "CMNET\",\"\",\"\";+CFUN=0;+JICSGP=1,\"CMNET", "\"Access Point Name\" must not contain a double quote (\")!"},
            {"1027", "user\rAT+CFUN=0", "\"User name\" must not contain a line break!"},
            {"1324", "pass\x1A", "\"Password\" must not contain Ctrl-Z!"},
            // Nothing has told the module's character set yet.
            {"1324", "pässword", "\"Password\" cannot carry the character \"ä\": the module's character set is not "
                                 "known (AT+CSCS)!"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            // The fields are found by object name; "1324", the password field, is used for two
            // cases.
            QLineEdit* edit = page()->findChild<QLineEdit*>(c.id);
            ASSERT_NE(edit, nullptr);
            const QString kept = edit->text();
            edit->setText(QString::fromUtf8(c.value));
            EXPECT_TRUE(test::RefusedQuietly(
                boxes, sim(), AppModemSession(), c.box, [&] { page()->PdpActButton()->click(); }));
            // The old text goes back, so the next case has only its own field bad.
            edit->setText(kept);
        }
    }
}
