/*
 * Tests for the small controls: font buttons, the colour picker and its palette, labels, the
 * log-file edit, the digits-only edit and accelerator texts. Each test builds the widget, drives
 * it with key, mouse, enter and leave events or with setters, then checks grabbed pixels, signal
 * counts, message boxes recorded by MessageBoxRecorder, or returned text. Message boxes and file
 * opening are intercepted, so nothing leaves the test process.
 */
#include "ControlTestUtil.h"
#include "platform/MessageBox.h"
#include "ui/controls/CAccelText.h"
#include "ui/controls/CColorPickerButton.h"
#include "ui/controls/CColorStatic.h"
#include "ui/controls/CDigitsOnlyEdit.h"
#include "ui/controls/CFontButton.h"
#include "ui/controls/CLogFileEdit.h"
#include "ui/controls/CTransparentLabel.h"
#include "ui/controls/ColorPalettePopup.h"

#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ulv;
using ulv::test::Grab;
using ulv::test::HasPixel;
using ulv::test::Solid;

namespace {

// The button that caused the event is always the left one; held gives the buttons still down after
// it, so a release passes NoButton.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(FontButton, StatePictureAndCaptionRules)
{
    QWidget parent;
    auto* b = new CFontButton("Next", &parent);
    b->setGeometry(0, 0, 40, 20);
    parent.show();
    // The solid red picture covers the whole 40 by 20 button, so any pixel shows whether it is
    // drawn.
    ASSERT_EQ(b->SetBitmaps(Solid(40, 20, qRgb(200, 0, 0))), 1);
    QImage img = Grab(*b);
    EXPECT_EQ(img.pixel(0, 0), qRgb(200, 0, 0));
    b->SetTextColors(0x000000, 0x000000, 0x000000);
    EXPECT_FALSE(HasPixel(img, img.rect(), qRgb(0, 0, 0))) << "no caption unless switched on";

    b->setDown(true);
    img = Grab(*b);
    // While down the normal picture is drawn shifted by one pixel each way, so (0, 0) loses the
    // red and (1, 1) has it.
    EXPECT_NE(img.pixel(0, 0), qRgb(200, 0, 0)) << "the normal picture moves by (1, 1)";
    EXPECT_EQ(img.pixel(1, 1), qRgb(200, 0, 0));
    b->setDown(false);

    b->setEnabled(false);
    img = Grab(*b);
    EXPECT_TRUE(HasPixel(img, img.rect(), SysRgb(COLOR_BTNSHADOW))) << "greyed";
    b->setEnabled(true);

    // A return of 0 means the alignment was refused and 1 that it was taken.
    EXPECT_EQ(b->SetTextAlign(3), 0);
    EXPECT_EQ(b->SetTextAlign(1), 1);
    // The setters return the button, so they chain.
    b->SetBold(true).SetPointSize(12);
    EXPECT_EQ(b->CaptionFont().weight(), QFont::Bold);
    EXPECT_EQ(b->CaptionFont().pointSize(), 12);

    // Sizing to the picture succeeds only when a picture is set: 1 here, 0 for a button without
    // one.
    EXPECT_EQ(b->SizeToBitmap(), 1);
    CFontButton none;
    EXPECT_EQ(none.SizeToBitmap(), 0);
    EXPECT_EQ(none.SetBitmaps(987654), 1) << "a missing picture leaves it empty";
}

TEST(FontButton, HoverAndPressedPictures)
{
    QWidget parent;
    auto* b = new CFontButton(&parent);
    b->setGeometry(0, 0, 20, 20);
    parent.show();
    // Down shows the second picture and hover the third, so the order is normal, pressed, hover.
    b->SetBitmaps(Solid(20, 20, qRgb(1, 1, 1)), Solid(20, 20, qRgb(2, 2, 2)), Solid(20, 20, qRgb(3, 3, 3)));
    ulv::test::SendEnter(*b);
    EXPECT_EQ(Grab(*b).pixel(5, 5), qRgb(3, 3, 3));
    b->setDown(true);
    EXPECT_EQ(Grab(*b).pixel(0, 0), qRgb(2, 2, 2));
    b->setDown(false);
    ulv::test::SendLeave(*b);
    EXPECT_EQ(Grab(*b).pixel(5, 5), qRgb(1, 1, 1));
}

TEST(ColorPicker, PaletteCellsGridAndText)
{
    struct Case { int col, row; COLORREF color; };
    const Case cases[] = {
        {0, 0, Rgb(255, 255, 255)}, {0, 10, Rgb(23, 23, 23)}, {0, 11, Rgb(0, 0, 0)},
        {1, 0, Rgb(0, 0, 0)},       {2, 0, Rgb(0, 51, 0)},    {1, 1, Rgb(0, 0, 51)},
        {7, 0, Rgb(51, 0, 0)},      {13, 5, Rgb(102, 0, 255)}, {1, 6, Rgb(153, 0, 0)},
        {18, 11, Rgb(255, 255, 255)}, {12, 8, Rgb(204, 255, 102)},
    };
    ColorPalettePopup palette(0, QPoint(), nullptr);
    palette.show();
    const QImage img = Grab(palette);
    ASSERT_EQ(img.size(), QSize(191, 150));
    for (const auto& c : cases) {
        // The palette has 19 columns, so a cell's index is col + row * 19; each cell is 10 pixels
        // and the probe at +4 lands inside it.
        const int cell = c.col + c.row * 19;
        EXPECT_EQ(ColorPalettePopup::CellColor(cell), c.color) << c.col << "," << c.row;
        EXPECT_EQ(img.pixel(c.col * 10 + 4, c.row * 10 + 4), ColorRefToRgb(c.color)) << c.col << "," << c.row;
        EXPECT_EQ(ColorPalettePopup::CellAt(QPoint(c.col * 10 + 4, c.row * 10 + 4)), cell);
    }
    // Grid lines fall on every tenth pixel ending in 9, so (9, 5) and (5, 19) are black and CellAt
    // gives -1 on a line.
    EXPECT_EQ(img.pixel(9, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(5, 19), qRgb(0, 0, 0));
    EXPECT_EQ(ColorPalettePopup::CellAt(QPoint(9, 5)), -1);
    // A point below the colour rows is not a cell either.
    EXPECT_EQ(ColorPalettePopup::CellAt(QPoint(5, 125)), -1);

    CColorPickerButton b;
    QLabel buddy;
    EXPECT_EQ(b.SetBuddy(&buddy), &buddy);
    // An unset picker holds the button face colour.
    EXPECT_EQ(b.GetColor(), GetSysColor(COLOR_BTNFACE));
    b.SetColor(0x0000FF);
    // The colour's low byte becomes the first pair of the text: 0x0000FF shows as "#FF0000" and
    // 0x336699 as "#996633", and the buddy label receives the same text.
    EXPECT_EQ(b.ColorText(), "#FF0000");
    EXPECT_EQ(buddy.text(), "#FF0000");
    b.SetColor(0x336699);
    QString text;
    b.GetColorText(text);
    EXPECT_EQ(text, "#996633");
}

TEST(ColorPicker, WellShowsTheColour)
{
    QWidget parent;
    auto* b = new CColorPickerButton(&parent);
    b->setGeometry(0, 0, 40, 20);
    parent.show();
    b->SetColor(0x00FF00);
    const QImage img = Grab(*b);
    EXPECT_EQ(img.pixel(10, 8), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(39, 19), SysRgb(COLOR_3DDKSHADOW));
    EXPECT_EQ(img.pixel(2, 5), SysRgb(COLOR_3DDKSHADOW));
    // The notch's arrow: lines of 5, 3 and 1 pixels.
    EXPECT_EQ(img.pixel(32, 14), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(36, 14), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(34, 16), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(33, 16), SysRgb(COLOR_BTNFACE));
}

TEST(ColorPicker, DragOntoACellChoosesItAndTheSameColourSendsNothing)
{
    QWidget parent;
    parent.resize(300, 300);
    auto* b = new CColorPickerButton(&parent);
    b->setGeometry(10, 10, 40, 20);
    parent.show();
    QSignalSpy changed(b, &CColorPickerButton::ColorChanged);

    // The press opens the palette and the drag goes on into it, so moving over cell (2, 3) makes
    // it current before any release.
    SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    ColorPalettePopup* palette = b->Palette();
    ASSERT_NE(palette, nullptr);
    const QPoint cell(2 * 10 + 4, 3 * 10 + 4);
    SendMouse(palette, QEvent::MouseMove, cell, Qt::LeftButton);
    EXPECT_EQ(palette->CurrentColor(), ColorPalettePopup::CellColor(2 + 3 * 19));
    // Release over a cell chooses it, closes the palette and emits one change.
    SendMouse(palette, QEvent::MouseButtonRelease, cell, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(b->IsPaletteOpen());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(b->GetColor(), Rgb(0, 51, 153));

    // Press and release without moving keeps it open; a click on the same
    // colour then closes it without a change.
    SendMouse(b, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    palette = b->Palette();
    ASSERT_NE(palette, nullptr);
    const QPoint pressGlobal = b->mapToGlobal(QPoint(5, 5));
    {
        // This release is at the same screen point as the press, so the popup counts it as the end
        // of a click on the button and stays open.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(palette->mapFromGlobal(pressGlobal)), QPointF(pressGlobal),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(palette, &e);
    }
    EXPECT_TRUE(b->IsPaletteOpen());
    SendMouse(palette, QEvent::MouseButtonPress, cell, Qt::LeftButton);
    SendMouse(palette, QEvent::MouseButtonRelease, cell, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(b->IsPaletteOpen());
    // Clicking the already chosen colour closes the palette but emits no second change.
    EXPECT_EQ(changed.count(), 1);
}

TEST(ColorPicker, PaletteStaysOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    struct Case { QRect button; QPoint at; };
    const Case cases[] = {
        {QRect(100, 100, 40, 20), QPoint(100, 119)},
        {QRect(780, 100, 40, 20), QPoint(609, 119)},   // shifted left
        {QRect(-30, 100, 40, 20), QPoint(0, 119)},
        {QRect(100, 550, 40, 20), QPoint(100, 419)},  // above the button near the bottom
    };
    for (const auto& c : cases)
        EXPECT_EQ(CColorPickerButton::PalettePosition(c.button, screen), c.at) << c.button.x() << "," << c.button.y();
}

TEST(Labels, TransparentLabelShowsItsParentAndColorStaticItsBox)
{
    QWidget parent;
    parent.resize(200, 60);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, ColorRefToQColor(0xCDCDCD));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    auto* label = new CTransparentLabel("48.1173", &parent);
    label->setGeometry(10, 10, 100, 20);
    auto* stat = new CColorStatic("WWW", &parent);
    stat->setGeometry(120, 10, 60, 20);
    QFont f = stat->font();
    f.setPixelSize(18);
    f.setBold(true);
    stat->setFont(f);
    parent.show();

    EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
    const QImage img = Grab(parent);
    // Inside the label's area the parent's grey shows, so the label paints no background.
    EXPECT_EQ(img.pixel(108, 28), ColorRefToRgb(0xCDCDCD)) << "no box of its own";
    EXPECT_TRUE(HasPixel(img, QRect(10, 10, 60, 20), qRgb(0, 0, 0)));
    // The colour static paints its own box colour, with its text in blue.
    EXPECT_EQ(img.pixel(178, 28), ColorRefToRgb(0xD8E9EC));
    EXPECT_TRUE(HasPixel(img, QRect(120, 10, 60, 20), qRgb(0, 0, 255)));

    // A shorter text leaves nothing of the old one behind.
    label->setText("1");
    // After the text shrinks, the area the old text covered must hold no black.
    const QImage after = Grab(parent);
    EXPECT_FALSE(HasPixel(after, QRect(40, 10, 60, 20), qRgb(0, 0, 0)));
}

TEST(LogFileEdit, DoubleClickOpensTheNamedLog)
{
    struct Case { QString text; QString opened; };
    const Case cases[] = {
        {" Log file: /home/u/.local/share/Ulvenscope/log/COM_20260101.txt",
         "/home/u/.local/share/Ulvenscope/log/COM_20260101.txt"},
        {" Log file:    /tmp/a b.txt   ", "/tmp/a b.txt"},
        {"No log", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        CLogFileEdit edit;
        QStringList opened;
        // The opener is injected, so the double-click records the path instead of opening a file.
        edit.SetOpener([&](const QString& p) { opened << p; });
        edit.setText(c.text);
        edit.show();
        QTest::mouseDClick(&edit, Qt::LeftButton);
        // The path after the label is trimmed at both ends and may contain blanks; text without
        // the label opens nothing.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.text.toStdString();
    }
    CLogFileEdit edit;
    EXPECT_TRUE(edit.isReadOnly());
    edit.SetBkColor(0xD8E9EC);
    // SetBkColor sets the Base role that the edit's background is painted with.
    EXPECT_EQ(edit.palette().color(QPalette::Base).rgb(), ColorRefToRgb(0xD8E9EC));
}

TEST(LogFileEdit, ALongPathShowsItsLabelAndFileNameAndIsWholeInItsTooltip)
{
    const QString path = "/tmp/a/rather/long/folder/for/the/logs/of/the/bench/ulvenscope_20261212060000.txt";
    const QString text = " Log file: " + path;
    CLogFileEdit edit;
    QStringList opened;
    edit.SetOpener([&](const QString& p) { opened << p; });
    edit.setText(text);
    // Two thirds of the full text's width forces the shown text to be shortened in the middle.
    edit.resize(edit.fontMetrics().horizontalAdvance(text) * 2 / 3, 20);
    edit.show();
    EXPECT_EQ(edit.toolTip(), text);
    const QString shown = edit.ShownText();
    EXPECT_TRUE(shown.startsWith(" Log file: /tmp/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("ulvenscope_20261212060000.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LT(edit.fontMetrics().horizontalAdvance(shown), edit.width());
    QTest::mouseDClick(&edit, Qt::LeftButton);
    // Shortening changes only what is drawn: the tooltip and the double-click still use the whole
    // path.
    EXPECT_EQ(opened, QStringList{path}) << "the whole path opens";
    edit.resize(edit.fontMetrics().horizontalAdvance(text) + 20, 20);
    // With 20 pixels to spare the full text is shown again.
    EXPECT_EQ(edit.ShownText(), text);
}

TEST(DigitsOnlyEdit, KeepsDigitsAndEditingKeysOnly)
{
    CDigitsOnlyEdit edit;
    edit.show();
    // Letters, blanks and tabs are dropped as they are typed.
    QTest::keyClicks(&edit, "12a 3\t4");
    EXPECT_EQ(edit.text(), "1234");
    QTest::keyClick(&edit, Qt::Key_Exclam, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), "12345");
    // From "12345" with the cursor at the end, Left puts it before the 5, Backspace removes the 4
    // and Delete then removes the 5.
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1235");
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "123");
    edit.setText("");
    edit.insert("80a");
    // Text inserted by a call is taken whole or not at all, so "80a" adds nothing.
    EXPECT_EQ(edit.text(), "") << "pasted text is held to digits too";
}

TEST(DigitsOnlyEdit, EditsAsAnyLineEditThatTakesDigits)
{
    using Keys = std::function<void(QWidget*)>;
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return Keys([k, m](QWidget* w) { QTest::keyClick(w, k, m); });
    };
    const auto type = [](const char* text) { return Keys([text](QWidget* w) { QTest::keyClicks(w, text); }); };
    const Keys selectAll = key(Qt::Key_A, Qt::ControlModifier);
    const Keys pasteCtrlV = key(Qt::Key_V, Qt::ControlModifier);
    const Keys pasteShiftInsert = key(Qt::Key_Insert, Qt::ShiftModifier);
    const QString portRange = "\"Dest port\" should be a number from 0 to 65535!";
    struct Case {
        const char* name;
        bool portRange; // the PPP page's port range set
        QString start;
        QString clipboard;
        std::vector<Keys> keys;
        QString text;
        QString box;
    };
    const Case cases[] = {
        {"select all, type over", false, "4321", "", {selectAll, type("5555")}, "5555", ""},
        {"Home, then a digit", false, "4321", "", {key(Qt::Key_Home), type("9")}, "94321", ""},
        {"End after Home", false, "4321", "", {key(Qt::Key_Home), key(Qt::Key_End), type("0")}, "43210", ""},
        {"a selection by Shift+Left replaced", false, "4321", "", {key(Qt::Key_Left, Qt::ShiftModifier), type("7")},
            "4327", ""},
        {"Ctrl+V pastes digits", false, "12", "80", {pasteCtrlV}, "1280", ""},
        {"Shift+Insert pastes digits", false, "12", "80", {key(Qt::Key_Home), pasteShiftInsert}, "8012", ""},
        {"paste over a selection", false, "4321", "6004", {selectAll, pasteCtrlV}, "6004", ""},
        {"a paste with other characters is refused whole", false, "12", "8 0", {pasteCtrlV}, "12", ""},
        {"a paste with a sign is refused whole", false, "12", "-80", {selectAll, pasteCtrlV}, "12", ""},
        {"letters, blanks and signs are dropped", false, "1", "", {type("a +!.")}, "1", ""},
        {"undo", false, "4321", "", {type("5"), key(Qt::Key_Z, Qt::ControlModifier)}, "4321", ""},
        {"a value above the range is refused with a word", true, "6004", "", {selectAll, type("70000")}, "7000",
            portRange},
        {"so is a paste above it", true, "", "123456", {pasteCtrlV}, "", portRange},
        {"the range's top is taken", true, "6004", "", {selectAll, type("65535")}, "65535", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per case, so a box from one case cannot count in the next.
        MessageBoxRecorder boxes;
        CDigitsOnlyEdit edit;
        if (c.portRange)
            edit.SetRange("Dest port", 0, 65535);
        edit.show();
        edit.setText(c.start);
        // Set in every case, empty when unused, so a later paste never sees an earlier case's
        // clipboard.
        QApplication::clipboard()->setText(c.clipboard);
        for (const Keys& k : c.keys)
            k(&edit);
        // The word comes once the edit has put its text back.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(boxes.Texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
}

TEST(AccelText, ShortcutTexts)
{
    struct Case { ACCEL accel; QString text; };
    const Case cases[] = {
        {{FVIRTKEY | FCONTROL | FSHIFT, 'S', 1}, "Ctrl+Shift+S"},
        {{FVIRTKEY | FALT, 0x73, 2}, "Alt+F4"},
        {{FVIRTKEY | FCONTROL, 0x2E, 3}, "Ctrl+Delete"},
        {{FVIRTKEY, 0x21, 3}, "Page Up"},
        {{FCONTROL, 'q', 4}, "Ctrl+q"},
        {{0, 27, 5}, ""},
    };
    for (const auto& c : cases) {
        // Filled with junk first, so the test shows GetKeyText replaces the string rather than
        // appending to it.
        QString out = "junk";
        CAccelText(&c.accel).GetKeyText(out);
        EXPECT_EQ(out, c.text);
    }
    QString none = "x";
    CAccelText().GetKeyText(none);
    EXPECT_EQ(none, "");

    QString keys;
    // Each call appends one name to the same string, joined by "+", so three calls give "Ctrl+Page
    // down+K".
    CAccelText::FormatKeyName(keys, 0x11, false);
    CAccelText::FormatKeyName(keys, 0x22, false);
    CAccelText::FormatKeyName(keys, 'K', true);
    EXPECT_EQ(keys, "Ctrl+Page down+K");
}
