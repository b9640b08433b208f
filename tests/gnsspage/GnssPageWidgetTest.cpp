// The GNSS page's controls without a module: settings text, tabs, the NMEA
// view and what chunks handed to the page show.

#include "common/EventLoopWait.h"
#include "controls/ControlTestUtil.h"
#include "pages/positioning/CChartContrl.h"
#include "pages/positioning/CChartContrl_columnar.h"
#include "pages/positioning/CChartContrl_radar.h"
#include "pages/positioning/CTestItemDlg_gnss.h"
#include "platform/MessageBox.h"
#include "ui/dialogs/CPortParamDlg.h"
#include "state/SysParams.h"
#include "ui/chrome/CFolderTabCtrl.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CSkinButton.h"
#include "ui/maps/CWebBrowser2.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ulv;
using namespace std::string_literals;

namespace {

using V = CTestItemDlg_gnss;

// The cases pin the text format: baud, data bits and stop bits as numbers, then parity 0, 1 and 2
// as None, Odd and Even, and 3 as CRC. Flow 0, 1 and 2 read None, HW and SW. When parity is 3 or
// -1, no flow field follows, so flow 7 never shows, and -1 still reads None.
TEST(GnssPage, PortSettingsText)
{
    struct Case {
        int baud, data, stop, parity, flow;
        const char* text;
    };
    const Case cases[] = {
        {115200, 8, 1, 0, 0, "115200,8,1,None,None"},
        {9600, 7, 2, 1, 1, "9600,7,2,Odd,HW"},
        {4800, 8, 1, 2, 2, "4800,8,1,Even,SW"},
        {4800, 8, 1, 3, 7, "4800,8,1,CRC"},
        {4800, 8, 1, -1, 0, "4800,8,1,None"},
    };
    for (const Case& c : cases) {
        CommPortSettings s;
        s.baud = c.baud;
        s.dataBits = c.data;
        s.stopBits = c.stop;
        s.parity = c.parity;
        s.flowCtrl = c.flow;
        EXPECT_EQ(V::PortSettingsText(s), c.text);
    }
}

// The cases fix where the prefix goes. It goes before each line that has text, and before the
// first line only when atStart is set. Empty lines and a lone trailing CR get none, but a CR
// followed by text does ("a\n\rb" gives "a\n> \rb"). Empty text with atStart still gets one
// prefix.
TEST(GnssPage, PrefixLines)
{
    struct Case {
        const char* text;
        bool atStart;
        const char* out;
    };
    const Case cases[] = {
        {"a\nb\n", false, "a\n> b\n"},
        {"a\nb", true, "> a\n> b"},
        {"\na", true, "\n> a"},
        {"\r\na", true, "\r\n> a"},
        {"a\n\nb", false, "a\n\n> b"},
        {"a\n\r", false, "a\n\r"},
        {"a\n\rb", false, "a\n> \rb"},
        {"", true, "> "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V::PrefixLines(c.text, "> ", c.atStart), c.out) << c.text;
}

TEST(GnssPage, StartsOnTheWorldMapWithTheDefaults)
{
    V page;
    EXPECT_TRUE(page.AutoGnssCheck()->isChecked());
    EXPECT_EQ(page.ConnectButton()->text(), "Connect");
    // The combo holds the default settings' text and, last, the entry that opens the property
    // dialog.
    ASSERT_EQ(page.PropertyCombo()->count(), 2);
    EXPECT_EQ(page.PropertyCombo()->itemText(0), "115200,8,1,None,None");
    EXPECT_EQ(page.PropertyCombo()->itemText(1), "change the property...");
    // Every int from kUtcDate to kDop is cast to V::Value, so the loop depends on those
    // enumerators being contiguous.
    for (int v = V::kUtcDate; v <= V::kDop; ++v)
        EXPECT_EQ(page.ValueLabel(V::Value(v))->text(), "---");
    EXPECT_FALSE(page.WorldMap()->isHidden());
    EXPECT_TRUE(page.SkyPlot()->isHidden());
    EXPECT_TRUE(page.BarChart()->isHidden());
    EXPECT_TRUE(page.NmeaView()->isHidden());
    EXPECT_TRUE(page.CommandEdit()->isHidden());
}

// Every value label is given the same long text and the rendered page is grabbed. Each label's
// rectangle must then contain dark pixels and no caption-red ones.
TEST(GnssPage, ValuesAreDrawnInTheDefaultTextColourAndCaptionsInTheirOwn)
{
    V page;
    // At least 460 by 820, so every value label and the caption are laid out with room to be
    // drawn.
    page.resize(page.sizeHint().expandedTo(QSize(460, 820)));
    page.show();
    // All channels under 60, so anti-aliased edges of black text still match.
    const auto black = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    // The caption colour, anti-aliased: red well above green and blue.
    const auto captionRed = [](QRgb c) { return qRed(c) > qGreen(c) + 50 && qRed(c) > qBlue(c) + 50; };
    for (int v = V::kUtcDate; v <= V::kDop; ++v)
        page.ValueLabel(V::Value(v))->setText("88.888888N");
    // Lets the text changes repaint before the grab.
    QCoreApplication::processEvents();
    const QImage img = test::Grab(page);
    const auto any = [&img](const QRect& r, const std::function<bool(QRgb)>& match) {
        return test::HasPixelMatching(img, r, match);
    };
    for (int v = V::kUtcDate; v <= V::kDop; ++v) {
        const QRect r = page.ValueLabel(V::Value(v))->geometry();
        EXPECT_TRUE(any(r, black)) << v;
        EXPECT_FALSE(any(r, captionRed)) << v;
    }
    // The caption is found by its object name, which must be unique among the page's QLabel
    // children.
    const QLabel* caption = page.findChild<QLabel*>("1417");
    ASSERT_TRUE(caption);
    EXPECT_TRUE(any(caption->geometry(), captionRed));
}

// The map provider is a global setting, saved here and restored at the end. The loop uses only
// EXPECTs, so the restore always runs.
TEST(GnssPage, TabsShowOneViewEach)
{
    // The map views' visibility needs no browser engine.
    qputenv("ULV_NO_WEBENGINE", "1");
    const int savedProvider = g_sysParams.UseGoogleMap;
    g_sysParams.UseGoogleMap = 0;
    V page;
    struct Case {
        int tab;
        bool world, sky, bars, view, map;
    };
    const Case cases[] = {
        {V::kTabNmeaData, false, false, false, true, false},
        {V::kTabSkyView, false, true, false, false, false},
        {V::kTabSignalChart, false, false, true, false, false},
        {V::kTabMap, false, false, false, false, true},
        {V::kTabWorldMap, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // OnTabChanged is called directly. Only the views' visibility is checked, not the folder
        // tab's selection.
        page.OnTabChanged(c.tab);
        EXPECT_EQ(!page.WorldMap()->isHidden(), c.world) << c.tab;
        EXPECT_EQ(!page.SkyPlot()->isHidden(), c.sky) << c.tab;
        EXPECT_EQ(!page.BarChart()->isHidden(), c.bars) << c.tab;
        EXPECT_EQ(!page.NmeaView()->isHidden(), c.view) << c.tab;
        EXPECT_TRUE(page.CommandEdit()->isHidden()) << c.tab;
        // The second provider's view is the chosen one; the first never shows.
        if (page.SecondBrowser()) {
            EXPECT_EQ(!page.SecondBrowser()->isHidden(), c.map) << c.tab;
            EXPECT_TRUE(page.FirstBrowser()->isHidden()) << c.tab;
        } else {
            // With no second browser, the kTabMap case fails here, so the test requires that view
            // to exist.
            EXPECT_FALSE(c.map) << "no map view on the Map tab";
        }
    }
    g_sysParams.UseGoogleMap = savedProvider;
    qunsetenv("ULV_NO_WEBENGINE");
}

// The runner takes the place of the dialog's exec. Its return code alone decides whether the
// edited settings are taken.
TEST(GnssPage, PropertyDialogCancelKeepsOkTakesTheLineSettings)
{
    V page;
    page.SetPropertyDialogRunner([](CPortParamDlg& dlg) {
        // The dialog is opened with port selection off.
        EXPECT_EQ(dlg.m_bPortSelectable, 0);
        dlg.m_settings.parity = 1;
        dlg.m_settings.baud = 9600;
        return int(QDialog::Rejected);
    });
    page.OnSelchangePortProperty(1);
    // After either outcome the combo returns to index 0, so the last entry only ever acts as a
    // command.
    EXPECT_EQ(page.PropertyCombo()->currentIndex(), 0);
    EXPECT_EQ(page.PropertyCombo()->itemText(0), "115200,8,1,None,None");

    page.SetPropertyDialogRunner([](CPortParamDlg& dlg) {
        dlg.m_settings.parity = 1;
        dlg.m_settings.baud = 9600;
        dlg.m_settings.port = QStringLiteral("/dev/elsewhere");
        return int(QDialog::Accepted);
    });
    page.OnSelchangePortProperty(1);
    EXPECT_EQ(page.PropertyCombo()->currentIndex(), 0);
    EXPECT_EQ(page.PropertyCombo()->itemText(0), "9600,8,1,Odd,None");
    EXPECT_EQ(page.NmeaSettings().baud, 9600);
    // The dialog's port is dropped even on Accepted. Only the line settings are copied.
    EXPECT_TRUE(page.NmeaSettings().port.isEmpty()) << "the page keeps its own port";
}

// Parsing is deferred: labels change only once RefreshPending clears, so each case waits up to 30
// seconds for that.
TEST(GnssPage, ChunksFillLabelsWhateverTheLineEnd)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        V::Value value;
        const char* shown;
    };
    // VTG's km/h field 010.2 is shown with two decimals as "10.20". Splitting the sentence just
    // after the * must give the same result.
    const Case cases[] = {
        {"VTG, CR LF", {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25\r\n"}, V::kSpeed, "10.20"},
        {"VTG split after the *", {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*", "25\r\n"}, V::kSpeed, "10.20"},
        // A bare line feed keeps the sentence's last character: here the
        // comma that closes the VDOP field.
        {"GSA ended by a bare LF", {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,\n"}, V::kLocatingType, "3D"},
        {"GSA, CR LF", {"$GPGSA,A,2,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,\r\n"}, V::kLocatingType, "2D"},
        {"RMC with noise and NULs", {"xx\0\0$GPRMC,123519,A,4916.45,N,12311.12,W,022.4,084.4,081226,003.1,W*72\r\n"s},
            V::kLatitude, "49.274167N"},
    };
    for (const Case& c : cases) {
        V page;
        for (const std::string& chunk : c.chunks)
            page.OnNmeaData(QByteArray::fromStdString(chunk));
        // An ASSERT inside the loop stops the whole test at the first case that never settles.
        ASSERT_TRUE(test::RunEventsUntil([&] { return !page.RefreshPending(); }, 30000)) << c.name;
        EXPECT_EQ(page.ValueLabel(c.value)->text(), c.shown) << c.name;
    }
}

// The lines differ only by their index, so a block's text shows which line survived trimming.
QString Sentence(int i)
{
    return QStringLiteral("$GPTXT,01,01,02,line %1*77").arg(i);
}

TEST(GnssPage, HiddenNmeaViewCatchesUpWhenShownWithTheNewestLines)
{
    V page;
    page.show();
    // Received while another tab is shown: nothing is laid out meanwhile.
    const int total = V::kMaxViewBlocks + 500;
    for (int i = 0; i < total; ++i)
        page.OnNmeaData(Sentence(i).toLatin1() + "\r\n");
    // Nothing reaches the view while another tab is shown.
    EXPECT_TRUE(page.NmeaView()->toPlainText().isEmpty());

    page.FolderTab()->SelectItem(V::kTabNmeaData);
    page.OnTabChanged(V::kTabNmeaData);
    const QTextDocument* doc = page.NmeaView()->document();
    // Every line ends in CR LF, so the last block is empty. The kMaxViewBlocks blocks are that
    // empty one plus the newest kMaxViewBlocks - 1 sentences, from index total - kMaxViewBlocks +
    // 1 to total - 1.
    EXPECT_EQ(doc->blockCount(), V::kMaxViewBlocks);
    EXPECT_EQ(doc->firstBlock().text(), Sentence(total - V::kMaxViewBlocks + 1));
    EXPECT_EQ(doc->lastBlock().previous().text(), Sentence(total - 1));
    EXPECT_TRUE(doc->lastBlock().text().isEmpty());

    // While shown, what arrives follows; the oldest lines give way.
    page.OnNmeaData("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25\r\n");
    ASSERT_TRUE(test::RunEventsUntil(
        [&] { return doc->lastBlock().previous().text() == "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25"; }, 30000));
    EXPECT_EQ(doc->blockCount(), V::kMaxViewBlocks);
    EXPECT_EQ(doc->firstBlock().text(), Sentence(total - V::kMaxViewBlocks + 2));
}

TEST(GnssPage, AnEndlessLineIsShownInBoundedPiecesAndTheNextSentenceStillCounts)
{
    V page;
    page.show();
    page.FolderTab()->SelectItem(V::kTabNmeaData);
    page.OnTabChanged(V::kTabNmeaData);
    const QByteArray noise(64 * 1024, char(0xFF));
    // 320 chunks of 64 KiB of 0xFF with no line end. Every 16 chunks (1 MiB) the event loop runs,
    // so view updates happen while data is still arriving.
    for (int i = 0; i < 20 * 16; ++i) { // 20 MiB with no line end
        page.OnNmeaData(noise);
        if (i % 16 == 0)
            QCoreApplication::processEvents();
    }
    // The leading CR LF ends the noise line, so the VTG sentence starts a line of its own and must
    // still be parsed.
    page.OnNmeaData("\r\n$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25\r\n");
    const QTextDocument* doc = page.NmeaView()->document();
    ASSERT_TRUE(test::RunEventsUntil(
        [&] { return doc->lastBlock().previous().text() == "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25"; }, 30000));
    ASSERT_TRUE(test::RunEventsUntil([&] { return !page.RefreshPending(); }, 30000));
    EXPECT_EQ(page.ValueLabel(V::kSpeed)->text(), "10.20");
    EXPECT_LE(doc->blockCount(), V::kMaxViewBlocks);
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        ASSERT_LE(b.length() - 1, V::kMaxViewLineChars);
    // The line's last piece, whole: each byte one character.
    EXPECT_EQ(doc->lastBlock().previous().previous().text(), QString(V::kMaxViewLineChars, QChar(0xFF)));
}

// The sample button shows fixed coordinates. The labels carry six decimals and a hemisphere
// letter, while the world map gets the signed values.
TEST(GnssPage, SampleButtonShowsTheSecondPlace)
{
    V page;
    page.OnButton1();
    EXPECT_EQ(page.ValueLabel(V::kLatitude)->text(), "33.868800S");
    EXPECT_EQ(page.ValueLabel(V::kLongitude)->text(), "151.209300E");
    EXPECT_NEAR(page.WorldMap()->Latitude(), -33.8688, 1e-9);
    EXPECT_NEAR(page.WorldMap()->Longitude(), 151.2093, 1e-9);
}

// The recorder captures box texts instead of showing them. With no host, one box appears and the
// button keeps its label.
TEST(GnssPage, ConnectWithoutAHostSaysConnectTheModuleFirst)
{
    MessageBoxRecorder boxes;
    V page;
    page.ConnectButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList {"Please connect the module first!"});
    EXPECT_EQ(page.ConnectButton()->text(), "Connect");
}

} // namespace
