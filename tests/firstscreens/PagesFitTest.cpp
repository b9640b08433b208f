// Every page of both module families, at the default window and on a
// 1366 x 768 screen: each control a user can use lies in the page host's
// scrolled area, which its scroll bars cover, no caption, tab or column title
// is cut in the program's fonts, and the send panel keeps its controls in
// view. A picture of each page goes to <build>/screenshots.

#include "ScreenshotSupport.h"
#include "ShippedLibraryFixture.h"
#include "atlib/core/DatabaseFiles.h"
#include "common/EventLoopWait.h"
#include "controls/ControlTestUtil.h"
#include "common/TestEnv.h"
#include "ui/pages/PageDialog.h"
#include "pages/module/CTestItemDlg_home.h"
#include "pages/positioning/CChartContrl_columnar.h"
#include "platform/MessageBox.h"
#include "serial/CommPortSettings.h"
#include "shell/AppStartup.h"
#include "shell/CFlatSplitterWnd.h"
#include "shell/CMainFrame.h"
#include "shell/CSendPanelDlg.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/chrome/CFolderTabCtrl.h"
#include "ui/controls/CFlatHeaderCtrl.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CImageButton.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CPageTitleStrip.h"
#include "ui/controls/ControlResources.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

// Widgets a user works with (as opposed to frames, labels and pictures).
bool IsControl(const QWidget* w)
{
    // A widget counts as a control if it can be clicked, typed into or picked from; CFolderTabCtrl
    // is listed on its own because none of the Qt classes above covers it.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const CFolderTabCtrl*>(w);
}

// A control's own parts (a combo's edit, a list's viewport) are not looked
// into; group boxes, tab pages and plain containers are.
bool LooksInside(const QWidget* w)
{
    // Item views, text edits and other scroll areas are not descended into, so their viewports,
    // scroll bars and inner edits are never checked as separate controls.
    return !IsControl(w) && !qobject_cast<const QAbstractScrollArea*>(w);
}

// Appends every shown, non-window descendant depth first, each container before its children,
// descending only through widgets LooksInside accepts.
void Collect(QWidget* parent, std::vector<QWidget*>& out)
{
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A hidden widget is skipped with its whole subtree, so controls on an unselected tab or a
        // hidden group are left out of every check.
        if (w->isWindow() || !w->isVisible())
            continue;
        out.push_back(w);
        if (LooksInside(w))
            Collect(w, out);
    }
}

std::vector<QWidget*> ShownWidgets(QWidget* root)
{
    std::vector<QWidget*> all;
    Collect(root, all);
    return all;
}

// Builds the label used in failure messages from class name, caption for buttons and labels, and
// object name; a QPushButton captioned OK named ok gives QPushButton "OK" (ok).
QString Name(const QWidget* w)
{
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    return QStringLiteral("%1 \"%2\" (%3)").arg(QString::fromLatin1(w->metaObject()->className()), text, w->objectName());
}

// Every shown, enabled control that cannot be brought into view: outside the
// scrolled area, cut by a box it sits in, or in a part of the area the scroll
// bars do not reach.
QStringList Unreachable(QWidget* page, QScrollArea* scroller)
{
    QStringList out;
    QWidget* area = scroller->widget();
    const QSize view = scroller->viewport()->size();
    // The bar must scroll through the part of the area wider than the viewport; a 900-wide area in
    // a 700-wide view needs a maximum of at least 200, and 150 would leave 50 pixels never shown.
    if (scroller->horizontalScrollBar()->maximum() < area->width() - view.width())
        out << QStringLiteral("area %1 wide, view %2, bar reaches %3")
                   .arg(area->width())
                   .arg(view.width())
                   .arg(scroller->horizontalScrollBar()->maximum());
    if (scroller->verticalScrollBar()->maximum() < area->height() - view.height())
        out << QStringLiteral("area %1 high, view %2, bar reaches %3")
                   .arg(area->height())
                   .arg(view.height())
                   .arg(scroller->verticalScrollBar()->maximum());
    // Only enabled controls are checked; each is tested against every ancestor from its parent up
    // to the scrolled area's widget.
    for (QWidget* w : ShownWidgets(page)) {
        if (!IsControl(w) || !w->isEnabled())
            continue;
        for (QWidget* box = w->parentWidget(); box; box = box->parentWidget()) {
            // The control's rectangle in the ancestor's coordinates; an ancestor that does not
            // hold it whole clips part of it away.
            const QRect at(w->mapTo(box, QPoint(0, 0)), w->size());
            if (!box->rect().contains(at)) {
                out << QStringLiteral("%1 at %2,%3 %4x%5 outside %6 (%7x%8)")
                           .arg(Name(w))
                           .arg(at.x())
                           .arg(at.y())
                           .arg(at.width())
                           .arg(at.height())
                           .arg(Name(box))
                           .arg(box->width())
                           .arg(box->height());
                // One report per control, naming the innermost box that cuts it.
                break;
            }
            // The walk stops at the scrolled area's widget, because the viewport above it clips by
            // design and the scroll bar ranges were checked above.
            if (box == area)
                break;
        }
    }
    return out;
}

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n')); }

// Width of the longest line of a text that may hold line breaks; "AB\nABCD" is measured by ABCD,
// and an empty text gives 0.
int Widest(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : Lines(text))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QString Cut(const QString& what, const QString& text, int needs, int has)
{
    return QStringLiteral("%1 \"%2\": needs %3, has %4").arg(what, text).arg(needs).arg(has);
}

// The texts a page shows that would not show whole in their boxes.
QStringList CutTexts(QWidget* page)
{
    QStringList out;
    for (QWidget* w : ShownWidgets(page)) {
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            // Rich text is skipped, since plain font metrics would measure its markup as well as
            // its words.
            if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            // The room is the contents rectangle less the label's own margin on every side.
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const QFontMetrics fm = l->fontMetrics();
            if (l->wordWrap()) {
                // A wrapped label is cut when the height it needs at its present width exceeds the
                // height it has.
                if (l->heightForWidth(l->width()) > l->height())
                    out << Cut("wrapped label", l->text(), l->heightForWidth(l->width()), l->height());
            } else if (Widest(fm, l->text()) > room.width()) {
                out << Cut("label", l->text(), Widest(fm, l->text()), room.width());
            } else if (fm.height() + fm.lineSpacing() * (Lines(l->text()).size() - 1) > room.height() + 1) {
                out << Cut("label height", l->text(), fm.height(), room.height());
            }
        } else if (const auto* b = qobject_cast<const CImageButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            // Drawn word-wrapped and centred in the room the images leave.
            const QRect room = b->CaptionRect();
            // With word wrap, boundingRect gives the block the wrapped caption takes inside the
            // room; a block wider or taller than the room means some of the caption is lost.
            const QRect block = b->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, b->text());
            if (block.width() > room.width() || block.height() > room.height())
                out << Cut("image button", b->text(), block.width(), room.width())
                        + QStringLiteral(" (%1 lines high: %2 of %3)").arg(block.height()).arg(room.height());
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            const auto* b = qobject_cast<const QAbstractButton*>(w);
            if (!b->text().isEmpty() && b->sizeHint().width() > b->width())
                out << Cut("check box", b->text(), b->sizeHint().width(), b->width());
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            // The style's button margin is counted on both sides, and the text is measured with
            // its mnemonic ampersands taken out, since those are not drawn.
            const int margin = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            const int needs = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + margin;
            if (!b->text().isEmpty() && needs > b->width())
                out << Cut("button", b->text(), needs, b->width());
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            // Items are measured against the edit field the style leaves once frame and arrow are
            // taken off, not against the combo's full width.
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            for (int i = 0; i < c->count(); ++i) {
                const int needs = c->fontMetrics().horizontalAdvance(c->itemText(i));
                if (needs > field.width())
                    out << Cut("combo item", c->itemText(i), needs, field.width());
            }
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabRect(i);
                const int needs = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))
                    + tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
                // A tab is cut when it runs past the bar's right edge or its rectangle is narrower
                // than its text plus the style's horizontal tab space.
                if (r.right() >= tabs->width() || needs > r.width())
                    out << Cut("tab", tabs->tabText(i), needs, r.width());
            }
        } else if (const auto* folder = qobject_cast<const CFolderTabCtrl*>(w)) {
            for (int i = 0; i < folder->GetItemCount(); ++i) {
                const CFolderTab* tab = folder->GetItem(i);
                // The selected tab is measured in the font it is drawn in, which may differ from
                // the others.
                const QFont& font = i == folder->GetSelectedItem() ? folder->SelectedFont() : folder->NormalFont();
                const QFontMetrics fm(font);
                // Ten pixels off each side and one off top and bottom is the room taken as the
                // tab's label area.
                const QRect label = tab->GetRect().adjusted(10, 1, -10, -1);
                if (tab->GetRect().right() >= folder->width())
                    out << Cut("tab beyond the strip", tab->GetText(), tab->GetRect().right() + 1, folder->width());
                else if (fm.horizontalAdvance(tab->GetText()) > label.width())
                    out << Cut("tab", tab->GetText(), fm.horizontalAdvance(tab->GetText()), label.width());
                else if (fm.height() > tab->GetRect().height())
                    out << Cut("tab height (underscores)", tab->GetText(), fm.height(), tab->GetRect().height());
            }
        } else if (const auto* chart = qobject_cast<const CChartContrl_columnar*>(w)) {
            const auto legend = chart->LegendPlaces();
            for (size_t i = 0; i < legend.size(); ++i) {
                // Each legend entry may run up to where the next entry's box starts, the last up
                // to the chart's right edge; with boxes at 0 and 120, the first text must end
                // before x 120.
                const int end = i + 1 < legend.size() ? legend[i + 1].box.left() : chart->width();
                if (legend[i].textRect.right() >= end)
                    out << Cut("legend", legend[i].text, legend[i].textRect.right() + 1 - legend[i].box.left(),
                        end - legend[i].box.left());
            }
        }
        // Checked after the chain above, so every item view also has its column titles measured;
        // views without a header, or with a hidden one, skip to the next widget.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            const auto* table = qobject_cast<const QTableView*>(view);
            // For views other than tables the first header found among the view's children is
            // used.
            const QHeaderView* header = table ? table->horizontalHeader() : view->findChild<QHeaderView*>();
            if (!header || header->isHidden())
                continue;
            const auto* flat = qobject_cast<const CFlatHeaderCtrl*>(header);
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s))
                    continue;
                const QString title = header->model()->headerData(s, Qt::Horizontal).toString();
                // The room the title is drawn in: the flat header's own
                // measure (spacings and sort mark), else Qt's margins and
                // sort mark. Whole when eliding it to that room keeps it.
                const QFontMetrics fm = header->fontMetrics();
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                // lost is the width used besides the title: the flat header's full content width
                // less the title, or else two margins plus, with a sort mark, three margins and 8;
                // a margin of 4 with a sort mark gives 8 + 20 = 28.
                const int lost = flat ? flat->CalcContentWidth(s, true) - fm.horizontalAdvance(title)
                                      : 2 * margin + (header->isSortIndicatorShown() ? 3 * margin + 8 : 0);
                const int room = header->sectionSize(s) - lost;
                const int needs = fm.horizontalAdvance(title) + lost;
                // The title is whole when eliding it to the room leaves it unchanged; needs only
                // goes into the report.
                if (fm.elidedText(title, Qt::ElideRight, room) != title)
                    out << Cut("column title", title, needs, header->sectionSize(s));
            }
        }
    }
    return out;
}

// The send panel's controls that lie outside the terminal pane.
QStringList SendPanelCut(CTestView2* terminal)
{
    QStringList out;
    // Every control of each send panel is mapped into the terminal pane's coordinates, and any not
    // wholly inside the pane is reported with its horizontal extent.
    for (QWidget* w : terminal->findChildren<CSendPanelDlg*>()) {
        for (QWidget* c : ShownWidgets(w)) {
            if (!IsControl(c))
                continue;
            const QRect at(c->mapTo(terminal, QPoint(0, 0)), c->size());
            if (!terminal->rect().contains(at))
                out << QStringLiteral("%1 at %2..%3 of %4").arg(Name(c)).arg(at.left()).arg(at.right()).arg(terminal->width());
        }
    }
    return out;
}

std::string Joined(const QStringList& lines) { return lines.join('\n').toStdString(); }

struct Screen {
    const char* name;
    QRect workArea;
};

// Starts from the shipped library, then resets system parameters to default-constructed values so
// settings left by earlier tests cannot change the layouts measured.
class PagesFit : public test::ShippedLibraryFixture {
protected:
    void SetUp() override
    {
        ShippedLibraryFixture::SetUp();
        g_sysParams = SysParams {};
    }

    // A main window of the family as the start places it in the work area.
    std::unique_ptr<CMainFrame> ShowFrame(int family, const QRect& workArea)
    {
        g_nModuleType = family;
        // The family's library file and key are set on the application before the frame is
        // created.
        const DbFile library = AtcDbFile(family);
        theApp.m_strAtcDbPath = library.path;
        theApp.m_strAtcDbKey = QString::fromLatin1(library.key);
        // Nothing stored: the pane takes the width the pages ask for.
        theApp.m_nWidthMidView = 0;
        // Zeroed here so the later check that a default pane needs no restart starts from a known
        // value.
        theApp.m_bWidthMidViewChanged = 0;
        auto frame = std::make_unique<CMainFrame>(family);
        EXPECT_TRUE(frame->Create());
        // Places the window in the work area as the program start does; processing events
        // afterwards lets layouts settle before any geometry is read.
        PlaceAppMainWindow(frame.get(), workArea);
        QApplication::processEvents();
        return frame;
    }
};

const Screen kScreens[] = {
    // Room for the default 1100 x 800 window.
    {"default", QRect(0, 0, 1400, 900)},
    // A 1366 x 768 screen less a 40-pixel panel.
    {"1366x768", QRect(0, 0, 1366, 728)},
};

// Makes a page title usable in a file name; "SMS / Call" gives SMS___Call.
QString FileTitle(const QString& title)
{
    QString t = title;
    return t.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

TEST_F(PagesFit, EveryPageOfBothFamiliesIsReachableAndWholeAtTheDefaultWindowAndOnASmallScreen)
{
    MessageBoxRecorder boxes;
    for (int family : {0, 1}) {
        for (const Screen& screen : kScreens) {
            auto frame = ShowFrame(family, screen.workArea);
            // Family 0 is reported as GSM and any other as UMTS.
            const QString where = QStringLiteral("%1 %2").arg(family ? "UMTS" : "GSM", screen.name);
            SCOPED_TRACE(where.toStdString());
            // The window fits the screen and the pane was given the pages' width.
            EXPECT_TRUE(screen.workArea.contains(frame->frameGeometry())) << frame->width() << "x" << frame->height();
            CTestView1* view = frame->TestView1();
            // With no stored width the pane's saved width and its actual width must both equal
            // what the pages ask for.
            EXPECT_EQ(theApp.m_nWidthMidView.load(), view->NeededWidth());
            EXPECT_EQ(view->width(), view->NeededWidth());
            EXPECT_EQ(theApp.m_bWidthMidViewChanged.load(), 0) << "a default pane needs no restart";
            EXPECT_TRUE(SendPanelCut(frame->TestView2()).isEmpty()) << Joined(SendPanelCut(frame->TestView2()));

            const int pages = static_cast<int>(view->FamilyPages().size());
            for (int index = 0; index < pages; ++index) {
                view->SwitchPage(index);
                QApplication::processEvents();
                PageDialog* page = view->VisiblePage();
                ASSERT_NE(page, nullptr) << index;
                const QString title = view->CurrentTitle();
                SCOPED_TRACE(title.toStdString());
                SaveScreenshot(frame.get(),
                    QStringLiteral("page-%1-%2-%3-%4")
                        .arg(family ? "umts" : "gsm", screen.name)
                        .arg(index)
                        .arg(FileTitle(title)));
                // Each tab of a tabbed page in turn.
                std::vector<std::pair<CFolderTabCtrl*, int>> tabs { { nullptr, 0 } };
                for (CFolderTabCtrl* strip : page->findChildren<CFolderTabCtrl*>())
                    for (int t = 1; t < strip->GetItemCount(); ++t)
                        tabs.push_back({ strip, t });
                for (const auto& [strip, t] : tabs) {
                    if (strip) {
                        // Clicking the centre of the tab's rectangle selects it as a user would;
                        // the assertion makes sure the checks below really look at that tab.
                        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->GetItem(t)->GetRect().center());
                        QApplication::processEvents();
                        ASSERT_EQ(strip->GetSelectedItem(), t);
                    }
                    const QString tab = strip ? strip->GetItem(t)->GetText() : QString();
                    // Each check is run again inside its message so the report lists exactly what
                    // failed.
                    EXPECT_TRUE(Unreachable(page, view->PageScroller()).isEmpty())
                        << tab.toStdString() << "\n" << Joined(Unreachable(page, view->PageScroller()));
                    EXPECT_TRUE(CutTexts(page).isEmpty()) << tab.toStdString() << "\n" << Joined(CutTexts(page));
                }
            }
            // Leaves the view on its first page before the frame is dropped and the next screen
            // size is tried.
            view->SwitchPage(0);
        }
    }
}

TEST_F(PagesFit, NoDragOfTheBarCutsTheSendPanelOff)
{
    auto frame = ShowFrame(0, kScreens[0].workArea);
    CFlatSplitterWnd* splitter = frame->Splitter();
    // The width the page pane and terminal share: splitter width less the fixed left pane and two
    // bars; the terminal then gets half of it, 300, 120 and finally 0.
    const int width = splitter->width() - CFlatSplitterWnd::kLeftWidth - 2 * CFlatSplitterWnd::kBarWidth;
    for (int terminal : { width / 2, 300, 120, 0 }) {
        splitter->setSizes({ CFlatSplitterWnd::kLeftWidth, width - terminal, terminal });
        QApplication::processEvents();
        EXPECT_TRUE(SendPanelCut(frame->TestView2()).isEmpty()) << terminal << "\n" << Joined(SendPanelCut(frame->TestView2()));
    }
}

TEST_F(PagesFit, TheTitleStripDrawsItsBarsAndTheCallAtThePanesRightEnd)
{
    auto frame = ShowFrame(1, kScreens[0].workArea);
    // Room for a wide pane beside the terminal.
    frame->resize(1400, 800);
    QApplication::processEvents();
    CTestView1* view = frame->TestView1();
    CPageTitleStrip* strip = view->TitleStrip();
    strip->SetSignalBars(5);
    strip->SetRingTimings(1, 600000);
    strip->OnReceivedLine(QStringLiteral("RING"));
    // Pumps events until the title strip's blink is visible, failing if the limit passes first.
    ASSERT_TRUE(test::RunEventsUntil([&] { return strip->IsBlinkVisible(); }, 30000));
    // The blink stays on from here: the next tick is a long way off.
    strip->SetRingTimings(600000, 600000);
    strip->OnReceivedLine(QStringLiteral("RING"));
    ASSERT_TRUE(strip->IsBlinkVisible());
    // lit matches only that exact green; dark accepts any pixel whose three channels are all below
    // 60.
    auto lit = [](QRgb c) { return c == qRgb(96, 240, 96); };
    auto dark = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto any = test::HasPixelMatching;
    // Tried at the needed width, 640 and 900, the terminal taking what is left of the splitter.
    for (int paneWidth : { view->NeededWidth(), 640, 900 }) {
        CFlatSplitterWnd* splitter = frame->Splitter();
        const int rest = splitter->width() - CFlatSplitterWnd::kLeftWidth - paneWidth - 2 * CFlatSplitterWnd::kBarWidth;
        splitter->setSizes({ CFlatSplitterWnd::kLeftWidth, paneWidth, rest });
        QApplication::processEvents();
        ASSERT_EQ(view->width(), paneWidth);
        // Grabs only the strip's own height across the pane's full width.
        const QImage img = strip->grab(QRect(0, 0, view->width(), CPageTitleStrip::kHeight)).toImage();
        SaveScreenshot(strip, QStringLiteral("title-strip-%1").arg(paneWidth));
        // Five lit bars 40 pixels from the pane's right end, none elsewhere.
        EXPECT_TRUE(any(img, QRect(paneWidth - 40, 3, 35, 20), lit)) << paneWidth;
        EXPECT_FALSE(any(img, QRect(0, 0, paneWidth - 40, CPageTitleStrip::kHeight), lit)) << paneWidth;
        // "Incoming Call" ends 80 pixels before the pane's end and shows in it.
        EXPECT_TRUE(any(img, QRect(paneWidth - 200, 5, 120, 18), dark)) << paneWidth;
        EXPECT_FALSE(any(img, QRect(paneWidth - 79, 5, 38, 18), dark)) << paneWidth;
    }
}

TEST_F(PagesFit, TheConnectionPageStandsOnItsBackgroundAndItsButtonsShowItThrough)
{
    auto frame = ShowFrame(0, kScreens[0].workArea);
    CTestItemDlg_home* home = frame->TestView1()->HomePage();
    const QImage page = home->grab().toImage();
    const QImage bitmap = LoadBitmapResource(330);
    ASSERT_FALSE(bitmap.isNull());
    // The composed background must have the page's size so looking it up at page coordinates lands
    // on the right pixel.
    ASSERT_EQ(home->ComposedBackground().size(), home->size());
    // A spot no control covers shows the picture, not the plain page grey.
    const QPoint bare(home->width() - 5, home->height() - 5);
    // The picture is tiled from the page's origin, so the expected pixel is found by taking each
    // coordinate modulo the bitmap's size.
    EXPECT_EQ(page.pixel(bare), bitmap.pixel(bare.x() % bitmap.width(), bare.y() % bitmap.height()));
    EXPECT_NE(page.pixel(bare), qRgb(0xCD, 0xCD, 0xCD));
    // Each button's corner (no caption there) is the picture under it.
    for (QPushButton* b : { home->ConnectButton(), home->ModuleInfoButton(), home->RegInfoButton(), home->SimInfoButton() }) {
        // Two pixels in from each button's bottom-right corner, inside the button but away from
        // where its caption is drawn.
        const QPoint corner = b->geometry().bottomRight() - QPoint(2, 2);
        EXPECT_EQ(page.pixel(corner), home->ComposedBackground().pixel(corner)) << b->text().toStdString();
    }
}

TEST_F(PagesFit, EveryPageWearsTheSkinnedButtonsAndFlatCombos)
{
    auto frame = ShowFrame(1, kScreens[0].workArea);
    CTestView1* view = frame->TestView1();
    const int pages = static_cast<int>(view->FamilyPages().size());
    for (int index = 0; index < pages; ++index) {
        view->SwitchPage(index);
        QApplication::processEvents();
        PageDialog* page = view->VisiblePage();
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(view->CurrentTitle().toStdString());
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (!b->isVisible())
                continue;
            const auto* image = qobject_cast<const CImageButton*>(b);
            // Every visible push button must be an image button; skinned ones get the further
            // checks below.
            EXPECT_NE(image, nullptr) << Name(b).toStdString() << " is a plain button";
            // A skinned face is made at the button's size, and its text has
            // the pages' colour.
            if (const auto* skin = qobject_cast<const CSkinButton*>(b)) {
                // The normal face image must be exactly the button's size, so it is drawn without
                // stretching.
                EXPECT_EQ(QSize(skin->NormalFace().GetWidth(), skin->NormalFace().GetHeight()), skin->size())
                    << Name(b).toStdString();
                COLORREF text = 0;
                // GetColor writes the colour used for text outside the button into text; that
                // colour must differ from the system button text colour.
                skin->GetColor(CImageButton::BTNST_COLOR_FG_OUT, &text);
                EXPECT_NE(text, GetSysColor(COLOR_BTNTEXT)) << Name(b).toStdString() << " keeps the system text colour";
            }
        }
        for (QComboBox* c : page->findChildren<QComboBox*>())
            if (c->isVisible()) {
                // Each visible combo must be a flat combo; hidden ones are not checked.
                EXPECT_NE(qobject_cast<CFlatComboBox*>(c), nullptr) << c->objectName().toStdString() << " is a plain combo";
            }
    }
}
