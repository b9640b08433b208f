// Dialogs share the main window's face and size, and opening one prints no
// Qt warning about its combo boxes.

#include "atlib/CApnListDlg.h"
#include "atlib/CAtCommandSelectDlg.h"
#include "atlib/CAtcClassManageDlg.h"
#include "atlib/CAtcManageDlg.h"
#include "atlib/CTransferFileDlg.h"
#include "common/ShownMainFrame.h"
#include "pages/module/CReadMessageDlg.h"
#include "shell/CGuidanceDlg.h"
#include "ui/dialogs/CPortParamDlg.h"
#include "shell/CSendPanelDlg.h"
#include "shell/CSysParamDlg.h"
#include "shell/CTestView1.h"
#include "ui/controls/CFlatComboBox.h"

#include <QFontInfo>
#include <QMessageBox>
#include <QMutex>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ulv;

namespace {

// Collects the messages Qt prints while it lives.
class MessageCatcher {
public:
    // Clears texts left by an earlier catcher, since the list is static, then installs Handle and
    // keeps the handler it replaced.
    MessageCatcher()
    {
        s_texts.clear();
        m_previous = qInstallMessageHandler(&MessageCatcher::Handle);
    }
    // Restores the replaced handler, so messages go where they went before this catcher lived.
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    QStringList Texts() const { return s_texts; }

private:
    // Type and context are ignored: messages of every level are kept, and the caller filters them
    // by text.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) { s_texts << text; }
    // Static because a Qt message handler is a plain function with no object to reach; two
    // catchers alive at once would share and clear one list.
    static inline QStringList s_texts;
    QtMessageHandler m_previous;
};

struct DialogCase {
    const char* name;
    // Builds a fresh widget on each call, owned by the returned pointer, so each test gets its own
    // instance.
    std::function<std::unique_ptr<QWidget>()> make;
};

const DialogCase kDialogs[] = {
    {"serial port", [] { return std::make_unique<CPortParamDlg>(); }},
    {"system parameters", [] { return std::make_unique<CSysParamDlg>(); }},
    {"start-up guide", [] { return std::make_unique<CGuidanceDlg>(); }},
    {"APN list", [] { return std::make_unique<CApnListDlg>(); }},
    {"AT commands manager", [] { return std::make_unique<CAtcManageDlg>(); }},
    {"AT classification manager", [] { return std::make_unique<CAtcClassManageDlg>(); }},
    {"workbook path", [] { return std::make_unique<CTransferFileDlg>(); }},
    {"quick command list", [] { return std::make_unique<CAtCommandSelectDlg>(); }},
    {"read message", [] { return std::make_unique<CReadMessageDlg>(); }},
    {"message box", [] { return std::make_unique<QMessageBox>(QMessageBox::Information, "Ulvenscope", "OK!"); }},
};

} // namespace

TEST(DialogFonts, EveryDialogUsesTheMainWindowsFace)
{
    // QFontInfo reports the font actually resolved on this system, so family and pixel size
    // compare what is drawn rather than what was requested.
    auto frame = test::MakeShownMainFrame(1);
    const QFontInfo main(frame->TestView1()->font());
    for (const DialogCase& c : kDialogs) {
        std::unique_ptr<QWidget> dlg = c.make();
        dlg->show();
        const QFontInfo shown(dlg->font());
        EXPECT_EQ(shown.family(), main.family()) << c.name;
        EXPECT_EQ(shown.pixelSize(), main.pixelSize()) << c.name;
    }
}

TEST(DialogFonts, CombosPrintNoCompleterWarning)
{
    MessageCatcher catcher;
    for (const DialogCase& c : kDialogs) {
        std::unique_ptr<QWidget> dlg = c.make();
        dlg->show();
        // Runs pending events such as polish and layout while the dialog is shown, so warnings
        // they print are caught before the dialog is destroyed at the end of the iteration.
        QApplication::processEvents();
    }
    {
        // The send panel, and a flat combo made editable and back.
        CSendPanelDlg panel;
        panel.show();
        CFlatComboBox combo;
        // Switching completion off and on around making the combo editable and back drives it
        // through each completer path that could print a warning.
        combo.EnableAutoComplete(false);
        combo.setEditable(true);
        combo.EnableAutoComplete(true);
        combo.EnableAutoComplete(false);
        combo.setEditable(false);
        QApplication::processEvents();
    }
    for (const QString& text : catcher.Texts())
        EXPECT_FALSE(text.contains("QCompleter")) << text.toStdString();
}
