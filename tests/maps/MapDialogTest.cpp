// The bigger-map dialog: its size from the main window's settings, the browser in
// the placeholder's place, the proportional relayout, and the two page writers.

#include "common/TestEnv.h"
#include "pages/positioning/CMapDlg.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/maps/CWebBrowser2.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ulv {
namespace {

// Checks the map dialog with the global system parameters saved and restored around each test, and
// ULV_NO_WEBENGINE set only while a test runs. The dialog takes its size from the main window's
// width and height less 50 each. It puts a browser over the hidden placeholder, scaled with the
// dialog. The static page writer emits coordinates, zoom and map type into HTML. The max-page
// writer copies the app folder's source page with the map division resized to the client area.
class MapDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_sysParams;
        qputenv("ULV_NO_WEBENGINE", "1");
    }
    void TearDown() override
    {
        g_sysParams = saved;
        qunsetenv("ULV_NO_WEBENGINE");
    }
    SysParams saved;
};

TEST_F(MapDialogTest, GrowsToTheMainWindowSizeLessFiftyAndScalesTheBrowserIn)
{
    // Smaller than the test screen, so the dialog is not fitted to it.
    g_sysParams.nwidth = 700;
    g_sysParams.nheight = 500;
    CMapDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Map");
    EXPECT_EQ(dlg.m_nZoom, 16);
    EXPECT_EQ(dlg.m_nMapType, 1);
    const QRect before = dlg.Placeholder()->geometry();
    const QSize templateSize = dlg.size();
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(650, 450));
    ASSERT_NE(dlg.Browser(), nullptr);
    // The browser rectangle is the placeholder's scaled by the new-to-template size ratio, each
    // corner truncated to int; the far corner is the scaled outer edge minus one, matching QRect's
    // inclusive right and bottom.
    const double fx = 650.0 / templateSize.width(), fy = 450.0 / templateSize.height();
    const QRect expected(QPoint(int(before.left() * fx), int(before.top() * fy)),
        QPoint(int((before.left() + before.width()) * fx) - 1, int((before.top() + before.height()) * fy) - 1));
    EXPECT_EQ(dlg.Browser()->geometry(), expected);
    EXPECT_FALSE(dlg.Placeholder()->isVisible());
    EXPECT_EQ(dlg.m_nClientWidth, 650);

    // The same size again moves nothing; half the width halves the browser's.
    const QRect browser = dlg.Browser()->geometry();
    dlg.Relayout(650, 450);
    EXPECT_EQ(dlg.Browser()->geometry(), browser);
    // Only the width halves, so the left edge halves and the top stays where it was.
    dlg.resize(325, 450);
    EXPECT_EQ(dlg.Browser()->geometry().left(), browser.left() / 2);
    EXPECT_EQ(dlg.Browser()->geometry().top(), browser.top());
}

TEST_F(MapDialogTest, WritesTheFirstProvidersPageForTheValues)
{
    QTemporaryDir dir;
    struct Case {
        int mapType;
        const char* typeLine;
    };
    // Map type 0 writes ROADMAP and 3 writes SATELLITE; coordinates get six decimals and the zoom
    // is written as given.
    for (const Case c : {Case {0, "mapTypeId: google.maps.MapTypeId.ROADMAP"}, Case {3, "mapTypeId: google.maps.MapTypeId.SATELLITE"}}) {
        const QString path = dir.filePath(QString("page%1.html").arg(c.mapType));
        ASSERT_TRUE(CMapDlg::WriteMapPage(path, -33.8688, -151.2093, 12, c.mapType));
        const QByteArray page = test::ReadAll(path);
        for (const char* line : {"var lat = -33.868800;\n", "var lng = -151.209300;\n", "zoom: 12,\n", c.typeLine,
                 "function ggetzoom(){ return map.getZoom(); }\n",
                 "<div id=\"map-canvas\" style=\"width: 100%; height: 100%;\"></div>\n"})
            EXPECT_TRUE(page.contains(line)) << line;
    }
    // An unwritable path makes WriteMapPage return false.
    EXPECT_FALSE(CMapDlg::WriteMapPage(dir.filePath("no/such/folder/page.html"), 0, 0, 16, 0));
}

TEST_F(MapDialogTest, MaxPageCopiesTheSourceWithTheDivisionSized)
{
    theApp.InitFolders();
    CMapDlg dlg;
    dlg.m_nClientWidth = 900;
    dlg.m_nClientHeight = 600;
    QFile::remove(theApp.m_strAppDir + "Google-earth.html");
    EXPECT_FALSE(dlg.WriteMaxMapPage()); // nothing writes the source

    QDir().mkpath(theApp.m_strAppDir);
    QFile src(theApp.m_strAppDir + "Google-earth.html");
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("<html>\n<body>\n<div id=\"x\"></div>\n</body>\n</html>\n");
    src.close();
    ASSERT_TRUE(dlg.WriteMaxMapPage());
    // The division line becomes map-canvas sized to the client area less 70 wide and 100 high: 900
    // x 600 gives 830px by 500px. As the expected text shows, the new line runs straight into the
    // next line with no line end between them.
    EXPECT_EQ(test::ReadAll(theApp.m_strAppDir + "Google-earth-max.html"),
        "<html>\n<body>\n<div id=\"map-canvas\" style=\"width: 830px; height: 500px\"></div></body>\n</html>\n");
}

} // namespace
} // namespace ulv
