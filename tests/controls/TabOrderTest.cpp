// Tab walks a hand-laid dialog in reading order: rows top to bottom, each row
// left to right, whatever order its controls were made in.
#include "atlib/CApnListDlg.h"
#include "atlib/CAtcClassManageDlg.h"
#include "atlib/CTestItemDlg_atcommand.h"
#include "atlib/CTestItemDlg_script.h"
#include "pages/data/CDomainParseDlg.h"
#include "pages/module/CTestItemDlg_voice.h"
#include "ui/controls/CDialRichEdit.h"
#include "ui/dialogs/CPortParamDlg.h"
#include "ui/controls/DropDownComboBox.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CSkinButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ulv;

namespace {

// The control that has the focus, a combo for its edit.
QWidget* Focused()
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->parentWidget() && w->parentWidget()->focusProxy() == w)
        return w->parentWidget();
    return w;
}

// The controls Tab reaches from `first`, in order, until it comes back.
std::vector<QWidget*> TabWalk(QDialog& d, QWidget* first)
{
    d.show();
    QApplication::setActiveWindow(&d);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    first->setFocus();
    std::vector<QWidget*> seen;
    for (int i = 0; i < 256 && Focused() && (seen.empty() || Focused() != first); ++i) {
        seen.push_back(Focused());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

// Each control lies right of the one before on its row, or on a lower row.
void ExpectReadingOrder(QWidget& root, const std::vector<QWidget*>& seen)
{
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const QPoint a = seen[i - 1]->mapTo(&root, QPoint());
        const QPoint b = seen[i]->mapTo(&root, QPoint());
        const bool sameRow = std::abs(a.y() - b.y()) <= 6;
        EXPECT_TRUE(sameRow ? b.x() > a.x() : b.y() > a.y())
            << i << ": " << seen[i - 1]->metaObject()->className() << " at " << a.x() << "," << a.y() << " then "
            << seen[i]->metaObject()->className() << " at " << b.x() << "," << b.y();
    }
}

} // namespace

TEST(TabOrder, PortDialogGoesDownTheCombosThenToTheButtons)
{
    CPortParamDlg d;
    const std::vector<QWidget*> order = {d.m_comboPort, d.m_comboBaud, d.m_comboDataBits, d.m_comboStopBits,
        d.m_comboParity, d.m_comboFlow, d.m_btnOk, d.m_btnCancel};
    EXPECT_EQ(TabWalk(d, d.m_comboPort), order);
}

TEST(TabOrder, DomainDialogGoesFromTheNameToItsButtonThenTheResult)
{
    CDomainParseDlg d;
    auto* name = d.findChild<QLineEdit*>("hostName");
    auto* button = d.findChild<QPushButton*>("getIp");
    auto* result = d.findChild<QPlainTextEdit*>("result");
    ASSERT_TRUE(name && button && result);
    EXPECT_EQ(TabWalk(d, name), (std::vector<QWidget*>{name, button, result}));
}

TEST(TabOrder, ApnListGoesAlongEachRowOfFieldsThenToTheButtons)
{
    CApnListDlg d;
    QLineEdit* id = nullptr; // the first field, the only read-only one
    for (QLineEdit* e : d.findChildren<QLineEdit*>())
        if (e->isReadOnly())
            id = e;
    ASSERT_NE(id, nullptr);
    const std::vector<QWidget*> seen = TabWalk(d, id);
    // The fields (the type box's edit stands for the box), the three buttons and the list, each once.
    const std::size_t stops = d.findChildren<QLineEdit*>().size() + d.findChildren<CSkinButton*>().size() + 1;
    ASSERT_EQ(seen.size(), stops);
    EXPECT_TRUE(seen.back()->inherits("QAbstractItemView")) << "the list closes the circle";
    ExpectReadingOrder(d, {seen.begin(), seen.end() - 1});
}

TEST(TabOrder, VoicePageGoesAlongTheKeypadRowsThenTheAudioRows)
{
    QDialog d;
    auto* page = new CTestItemDlg_voice(&d);
    d.resize(700, 700);
    const std::vector<QWidget*> seen = TabWalk(d, page->NumberBox());
    EXPECT_GE(seen.size(), 20u) << "the box, C, twelve keys, CALL, End and the audio rows";
    ExpectReadingOrder(*page, seen);
}

TEST(TabOrder, TheAtLibraryWindowsGoInReadingOrderFromTheirTopLeftControl)
{
    const struct {
        const char* name;
        std::function<QWidget*(QDialog&)> make; // the window to walk, inside the dialog
    } cases[] = {
        {"classification manager", [](QDialog&) { return static_cast<QWidget*>(nullptr); }},
        {"AT Command page", [](QDialog& d) { return static_cast<QWidget*>(new CTestItemDlg_atcommand(&d)); }},
        {"AT script page", [](QDialog& d) { return static_cast<QWidget*>(new CTestItemDlg_script(&d)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d;
        if (QString(c.name) == "classification manager")
            d = std::make_unique<CAtcClassManageDlg>();
        else
            d = std::make_unique<QDialog>();
        QWidget* root = c.make(*d);
        if (!root)
            root = d.get();
        d->resize(900, 760);
        d->show();
        // Every control Tab can reach, its edit standing for an editable combo.
        std::vector<QWidget*> stops;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            QWidget* stop = w->parentWidget() && w->parentWidget()->focusProxy() == w ? w->parentWidget() : w;
            if (!w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root)
                && std::find(stops.begin(), stops.end(), stop) == stops.end())
                stops.push_back(stop);
        }
        ASSERT_FALSE(stops.empty());
        QWidget* topLeft = *std::min_element(stops.begin(), stops.end(), [root](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(root, QPoint()), pb = b->mapTo(root, QPoint());
            return std::abs(pa.y() - pb.y()) > 6 ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        const std::vector<QWidget*> seen = TabWalk(*d, topLeft);
        EXPECT_EQ(seen.size(), stops.size()) << "each control once";

        ExpectReadingOrder(*root, seen);
    }
}
