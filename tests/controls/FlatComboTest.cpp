/*
 * Tests for the flat combo box controls, run against real widgets. They grab each widget's pixels
 * and compare them with system and fixed colours, and drive the hover and pressed states by
 * sending enter, leave and mouse events, reading PaintedState after a grab. Further tests check
 * the selection signal, turning completion on and off, and how port entries are elided so that the
 * label and both ends of the path stay visible and the result fits the given width.
 */
#include "ControlTestUtil.h"
#include "ui/controls/CFlatCombo.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/ElidedPortEntry.h"

#include <QCompleter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ulv;
using ulv::test::Grab;

namespace {

// The parent owns the combo through Qt's parent link and is shown, so Grab renders a real paint;
// the combo is 120 by 24 and holds three baud rates.
struct ComboFixture {
    QWidget parent;
    CFlatComboBox* combo;
    ComboFixture()
    {
        parent.resize(200, 60);
        combo = new CFlatComboBox(&parent);
        combo->setGeometry(10, 10, 120, 24);
        combo->addItems({"9600", "57600", "115200"});
        parent.show();
    }
};

} // namespace

TEST(FlatComboBox, DropButtonIsAGreySquareWithABlackArrow)
{
    ComboFixture f;
    CFlatComboBox& c = *f.combo;
    // 120 x 24: frames at 1 and 2, the 17-pixel button from x 101, its inside 103..114 x 4..19.
    const QRect inside = c.ButtonInsideRect();
    EXPECT_EQ(inside, QRect(103, 4, 13, 16));
    const QImage img = Grab(c);
    // With inside (103, 4, 13, 16) this gives cx = 103 + 6 = 109 and cy = 4 + 8 = 12, the arrow's
    // centre.
    const int cx = inside.left() + inside.width() / 2, cy = inside.top() + inside.height() / 2;
    EXPECT_EQ(img.pixel(inside.left() + 1, inside.top() + 1), ColorRefToRgb(0xCDCDCD));
    EXPECT_EQ(img.pixel(inside.right() - 1, inside.bottom() - 1), ColorRefToRgb(0xCDCDCD));
    EXPECT_EQ(img.pixel(cx, cy), qRgb(0, 0, 0));
    // Three left and two up is on the arrow's wide top row; four below the centre is past its tip,
    // where the face colour shows again.
    EXPECT_EQ(img.pixel(cx - 3, cy - 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(cx, cy + 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(cx, cy + 4), ColorRefToRgb(0xCDCDCD));
    EXPECT_EQ(img.pixel(1, 1), SysRgb(COLOR_BTNFACE)) << "the sunken border is painted over";
}

TEST(FlatComboBox, EdgeIsFlatRaisedOnHoverAndPressedWhileHeld)
{
    ComboFixture f;
    CFlatComboBox& c = *f.combo;
    // The inside rect grown by one pixel up and down, so the edge lines lie on its corners.
    const QRect edge = c.ButtonInsideRect().adjusted(0, -1, 0, 1);
    const QRgb hi = SysRgb(COLOR_BTNHIGHLIGHT), sh = SysRgb(COLOR_BTNSHADOW);

    QImage img = Grab(c);
    // Each step grabs before reading PaintedState, so a paint in the new state has happened.
    EXPECT_EQ(c.PaintedState(), CFlatComboBox::FC_DRAWNORMAL);
    EXPECT_EQ(img.pixel(edge.topLeft()), hi);
    EXPECT_EQ(img.pixel(edge.bottomRight()), hi);
    EXPECT_EQ(img.pixel(edge.left() - 1, edge.top() + 3), hi) << "double left line";

    ulv::test::SendEnter(c);
    img = Grab(c);
    EXPECT_EQ(c.PaintedState(), CFlatComboBox::FC_DRAWRAISED);
    EXPECT_EQ(img.pixel(edge.topLeft()), hi);
    EXPECT_EQ(img.pixel(edge.bottomRight()), sh);

    // (110, 12) lies inside the button's inside rect, so the press lands on the drop button.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(110, 12), c.mapToGlobal(QPointF(110, 12)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &press);
    img = Grab(c);
    EXPECT_EQ(c.PaintedState(), CFlatComboBox::FC_DRAWPRESSED);
    // When pressed the shadow is drawn top-left and the highlight bottom-right, the reverse of the
    // raised edge, checked one pixel in.
    EXPECT_EQ(img.pixel(edge.topLeft() + QPoint(1, 1)), sh);
    EXPECT_EQ(img.pixel(edge.bottomRight() + QPoint(1, 1)), hi);
    // Closing the popup ends the held state, so the button must no longer paint as pressed.
    c.hidePopup();
    img = Grab(c);
    EXPECT_NE(c.PaintedState(), CFlatComboBox::FC_DRAWPRESSED);

    ulv::test::SendLeave(c);
    // Only the paint matters here: Grab repaints after the leave so PaintedState can be read.
    Grab(c);
    EXPECT_EQ(c.PaintedState(), CFlatComboBox::FC_DRAWNORMAL);
}

TEST(FlatComboBox, DisabledDrawsNoEdgeAndAHighlightFrame)
{
    ComboFixture f;
    CFlatComboBox& c = *f.combo;
    c.setEnabled(false);
    const QRect edge = c.ButtonInsideRect().adjusted(0, -1, 0, 1);
    const QImage img = Grab(c);
    EXPECT_EQ(img.pixel(1, 1), SysRgb(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(img.pixel(edge.topLeft()), SysRgb(COLOR_BTNFACE)) << "no edge";
    EXPECT_EQ(img.pixel(edge.left() + 1, edge.top() + 2), ColorRefToRgb(0xCDCDCD));
}

TEST(FlatComboBox, SelectionReachesTheOwnerAndCompletionStaysOff)
{
    ComboFixture f;
    CFlatComboBox& c = *f.combo;
    QSignalSpy changed(&c, &QComboBox::currentIndexChanged);
    c.setCurrentIndex(2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c.currentText(), "115200");

    c.setEditable(true);
    QApplication::processEvents();
    // Completion is off once the combo is editable; processEvents lets the combo finish switching
    // to editable first.
    EXPECT_EQ(c.completer(), nullptr);
    // The return matches the requested setting in both calls, and the completer completes inline.
    EXPECT_TRUE(c.EnableAutoComplete(true));
    ASSERT_NE(c.completer(), nullptr);
    EXPECT_EQ(c.completer()->completionMode(), QCompleter::InlineCompletion);
    EXPECT_FALSE(c.EnableAutoComplete(false));
    EXPECT_EQ(c.completer(), nullptr);
}

TEST(FlatCombo, FramesInTheStateColoursWithoutButtonFace)
{
    QWidget parent;
    auto* c = new CFlatCombo(&parent);
    c->setGeometry(0, 0, 120, 24);
    parent.show();
    QImage img = Grab(*c);
    EXPECT_EQ(c->PaintedState(), CFlatComboBox::FC_DRAWNORMAL);
    // CFlatCombo paints no button face of its own, so the corner shows the face colour only while
    // normal and the shadow and highlight frame when raised.
    EXPECT_EQ(img.pixel(0, 0), SysRgb(COLOR_BTNFACE));
    ulv::test::SendEnter(*c);
    img = Grab(*c);
    EXPECT_EQ(c->PaintedState(), CFlatComboBox::FC_DRAWRAISED);
    EXPECT_EQ(img.pixel(0, 0), SysRgb(COLOR_BTNSHADOW));
    EXPECT_EQ(img.pixel(119, 23), SysRgb(COLOR_BTNHIGHLIGHT));
}

TEST(PortEntry, ALongEntryKeepsItsLabelAndTheEndsOfItsPath)
{
    // Widths are measured with the application's font, so the cases hold whatever font the
    // platform provides.
    const QFontMetrics fm(QApplication::font());
    const QString entry = "Simulated NMEA Port (/tmp/first/a-rather-long-folder/ulvenscope-sim-umts-nmea)";
    const QString ellipsis(QChar(0x2026));
    const struct {
        QString entry;
        int width;
        QString starts;
        QString ends;
    } cases[] = {
        {entry, fm.horizontalAdvance(entry), entry, entry},                  // fits: whole
        {entry, fm.horizontalAdvance(entry) - 30, "Simulated NMEA Port (/tmp", "-nmea)"},
        {entry, fm.horizontalAdvance("Simulated NMEA Port (/tmp/fi...ea)"), "Simulated NMEA Port (/", ")"},
        {"/dev/serial/by-id/usb-Maker_Module_0123456789-if02-port0", 160, "/dev/", "port0"},
        // Narrower than the label and a path: the label loses its end, the path its middle.
        {entry, fm.horizontalAdvance("Simulated NMEA Port (/tmp"), "Sim", "nmea)"},
        // Too narrow for both: the whole entry loses its middle.
        {entry, fm.horizontalAdvance("Simulated"), "S", ")"},
    };
    for (const auto& c : cases) {
        const QString shown = ElidePortEntry(c.entry, fm, c.width);
        SCOPED_TRACE(shown.toStdString());
        // Every result must fit the width, keep the expected start and end, and contain the
        // ellipsis exactly when it differs from the entry.
        EXPECT_LE(fm.horizontalAdvance(shown), c.width);
        EXPECT_TRUE(shown.startsWith(c.starts));
        EXPECT_TRUE(shown.endsWith(c.ends));
        EXPECT_EQ(shown.contains(ellipsis), shown != c.entry);
    }
}

TEST(FlatComboBox, APortEntryIsDrawnWholeLeftOfTheDropButton)
{
    ComboFixture f;
    CFlatComboBox& c = *f.combo;
    // Widened to 180 and refilled with one long entry whose item data is the path.
    c.resize(180, 24);
    c.clear();
    const QString entry = "Simulated NMEA Port (/tmp/first/ulvenscope-sim-umts-nmea)";
    c.addItem(entry, "/tmp/first/ulvenscope-sim-umts-nmea");
    c.SetElidesPortEntries(true);
    const QString shown = c.ShownText();
    EXPECT_NE(shown, entry);
    EXPECT_TRUE(shown.startsWith("Sim")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" (/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("nmea)")) << shown.toStdString();
    // The text ends where the fitted entry ends, its ")" included, and short of
    // the button: nothing of it is cut or painted over.
    const QImage img = Grab(c);
    // Two pixels left of the button's inside rect, past its frame.
    const int buttonLeft = c.ButtonInsideRect().left() - 2;
    // Three rows are skipped at the top and bottom to keep the frame out of the search for dark
    // text pixels.
    const int end = test::RightmostDarkColumn(img, QRect(0, 3, buttonLeft, c.height() - 6));
    ASSERT_GE(end, 0);
    EXPECT_LT(end, buttonLeft - 1);
    // The text is drawn about three pixels in from the left, so its last dark column lies near the
    // shown text's advance plus three.
    EXPECT_NEAR(end, c.fontMetrics().horizontalAdvance(shown) + 3, 5);
}
