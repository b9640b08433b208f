/*
 * Connects the main frame's menu and accelerator actions to handlers that work on the frame's two
 * views, the page host (CTestView1) and the terminal pane (CTestView2), and on the global settings
 * in g_sysParams and g_commPortSettings. The constructor binds each command id to a handler,
 * disables two items, sets up the accelerators and records the locator and GNSS pages as the map
 * windows, then sets the check marks. Handlers that change a setting call UpdateSettingChecks
 * again, so the marks follow the state. Modal dialogs, file choosers, program starts and the print
 * dialog go through the Hooks returned by DesktopHooks, so tests can swap in ones that neither
 * block nor start anything. Static helpers hold the logic that needs no frame: the log name, the
 * kind of a reloaded line, the help context and page, and the tool candidates.
 */
#include "shell/FrameCommands.h"

#include "atlib/CApnListDlg.h"
#include "atlib/CAtcManageDlg.h"
#include "atlib/CTestItemDlg_atcommand.h"
#include "pages/data/CDomainParseDlg.h"
#include "pages/module/CPduGenerateDlg.h"
#include "pages/module/CTestItemDlg_home.h"
#include "pages/module/CTextToHexDlg.h"
#include "pages/positioning/CTestItemDlg_gnss.h"
#include "pages/positioning/CTestitemDlg_position.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "serial/CommPortSettings.h"
#include "core/at/TerminalOutput.h"
#include "shell/CFlatSplitterWnd.h"
#include "shell/CGuidanceDlg.h"
#include "shell/CMainFrame.h"
#include "shell/COutbarView.h"
#include "ui/dialogs/CPortParamDlg.h"
#include "shell/CSysParamDlg.h"
#include "shell/CTerminalRichEdit.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "ui/controls/FrameAccelerators.h"
#include "ui/controls/FrameFileChooser.h"
#include "shell/core/PageIndexTable.h"
#include "state/SysParams.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QKeyEvent>
#include <QTextBrowser>
#include <map>

// Outside any namespace, as the resource initialiser must be.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace {

// Closes the window it watches on a plain Esc, as Esc closes every other
// window of the program.
class EscapeCloses : public QObject {
public:
    using QObject::QObject;

protected:
    // Only a key press of plain Esc on a widget is consumed; returning true keeps the key from
    // reaching the widget. Shift+Esc, other keys and objects that are not widgets go on to the
    // base filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
                static_cast<QWidget*>(watched)->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ulv {

namespace {

    // The ids that CommandAction looks the frame's actions up by. Each handler below is bound
    // through these values.
    enum : unsigned {
        kSaveSetting = 32807,
        kSaveLog = 32851,
        kSysParam = 32775,
        kPortParam = 32856,
        kSendPanel = 32839,
        kClearInfo = 32776,
        kHexDisplay = 32837,
        kReloadAtLog = 32866,
        kGoogleMap = 32872,
        kBaiduMap = 32873,
        kCalculator = 32788,
        kNotebook = 32789,
        kDeviceManager = 32790,
        kCommandLine = 32791,
        kGuidance = 32867,
        kHelp = 57670,
        kContactUs = 32799,
        kAtCommandsManager = 32805,
        kApnList = 32868,
        kDomainParse = 32835,
        kHexStringTrans = 32863,
        kPduStringTrans = 32864,
    };

    // A longer line is read in pieces of this many characters.
    constexpr qint64 kReloadLineMax = 511;

    // Help page base names indexed by PageKey, so their order follows that enumeration. HelpPage
    // builds qrc:/help/<name>.html from the chosen entry.
    const char* const kHelpNames[kPageKeyCount] = {
        "home", "sms", "mms", "voice", "tcpudp", "ppp", "atcommand", "locator", "gnss", "wexo",
    };

} // namespace

// A single function-local static, built on the first call with the real desktop behaviour. It is
// returned by reference, so a test that assigns a member changes it for every later command until
// it assigns it back.
FrameCommands::Hooks& FrameCommands::DesktopHooks()
{
    static Hooks hooks{
        ChooseSaveLogPath,
        ChooseReloadLogPath,
        [](QDialog& dlg) { return dlg.exec(); },
        [](const QString& program) { return QProcess::startDetached(program, {}); },
        ChooseOpenDocumentPath,
        ChooseSaveDocumentPath,
        RunPrintDialog,
    };
    return hooks;
}

FrameCommands::FrameCommands(CMainFrame& frame)
    : QObject(&frame)
    , m_frame(frame)
{
    InitHelpResources();
    // Each triggered signal is connected with this object as the context, so the connection ends
    // when FrameCommands is destroyed.
    auto on = [this](unsigned id, auto handler) {
        connect(m_frame.CommandAction(id), &QAction::triggered, this, handler);
    };
    on(kSaveSetting, [this] { OnSaveSetting(); });
    on(kSaveLog, [this] { OnSaveLog(); });
    on(kSysParam, [this] { OnSysParam(); });
    on(kPortParam, [this] { OnPortParam(); });
    on(kSendPanel, [this] { OnSendPanel(); });
    on(kClearInfo, [this] { OnClearInfo(); });
    on(kHexDisplay, [this] { OnHexDisplay(); });
    on(kReloadAtLog, [this] { OnReloadAtLog(); });
    // OnMapType takes the new UseGoogleMap value: 1 for the first map item, 0 for the second.
    on(kGoogleMap, [this] { OnMapType(1); });
    on(kBaiduMap, [this] { OnMapType(0); });
    on(kGuidance, [this] { OnGuidance(); });
    on(kHelp, [this] { OnHelp(); });
    // The three tools share one handler that tries candidates by id. kDeviceManager is left out
    // here and disabled below.
    for (unsigned id : { kCalculator, kNotebook, kCommandLine })
        on(id, [this, id] { OnTool(id); });
    on(kAtCommandsManager, [this] {
        CAtcManageDlg dlg(&m_frame);
        RunDialog(dlg);
        // The AT command tree is reloaded only after the modal dialog returns, and only when the
        // dialog reports that the library changed.
        if (CTestView1* host = m_frame.TestView1(); host && dlg.LibraryChanged())
            host->AtCommandPage()->ReloadTree();
    });
    on(kApnList, [this] {
        CApnListDlg dlg(&m_frame);
        RunDialog(dlg);
    });
    on(kDomainParse, [this] {
        CDomainParseDlg dlg(&m_frame);
        RunDialog(dlg);
    });
    on(kHexStringTrans, [this] {
        // Stand-alone: both codings to choose from, nothing to append to.
        CTextToHexDlg dlg(&m_frame);
        dlg.m_bFromMenu = 1;
        RunDialog(dlg);
    });
    on(kPduStringTrans, [this] {
        CPduGenerateDlg dlg(&m_frame);
        RunDialog(dlg);
    });
    // Neither has a counterpart on this desktop.
    m_frame.CommandAction(kDeviceManager)->setEnabled(false);
    m_frame.CommandAction(kContactUs)->setEnabled(false);
    SetUpAccelerators();

    // A map window is filled only if nothing set it already, so OnMapType has pages to notify.
    // Without a page host, both stay as they were.
    if (CTestView1* host = m_frame.TestView1()) {
        if (!m_frame.m_pPositionMapWnd)
            m_frame.m_pPositionMapWnd = host->LocatorPage();
        if (!m_frame.m_pGnssMapWnd)
            m_frame.m_pGnssMapWnd = host->GnssPage();
    }
    // The marks are set once here from the current state; after that, the handlers that change a
    // setting refresh them.
    UpdateSettingChecks();
}

// Goes through the hooks, so a test's runDialog replaces exec() for every dialog these commands
// open.
int FrameCommands::RunDialog(QDialog& dlg) { return DesktopHooks().runDialog(dlg); }

void FrameCommands::UpdateSettingChecks()
{
    // Without a terminal pane, both terminal marks are cleared. The two map marks exclude each
    // other: any UseGoogleMap other than 1 (0 or 2, say) checks the second.
    const CTestView2* terminal = m_frame.TestView2();
    m_frame.CommandAction(kSendPanel)->setChecked(terminal && terminal->SendPanelVisible());
    m_frame.CommandAction(kHexDisplay)->setChecked(terminal && terminal->m_bHexMode.load() == 1);
    m_frame.CommandAction(kGoogleMap)->setChecked(g_sysParams.UseGoogleMap == 1);
    m_frame.CommandAction(kBaiduMap)->setChecked(g_sysParams.UseGoogleMap != 1);
}

void FrameCommands::OnSaveSetting()
{
    if (CTestView1* host = m_frame.TestView1())
        host->SavePageSettings();
}

QString FrameCommands::LogFileName(const QTime& time)
{
    // Two zero-padded digits for each part, so 9:05:03 gives log090503.txt. Only the time of day
    // is used, so saves at the same second on different days propose the same name.
    return QString::asprintf("log%02d%02d%02d.txt", time.hour(), time.minute(), time.second());
}

void FrameCommands::OnSaveLog()
{
    CTestView2* terminal = m_frame.TestView2();
    if (!terminal)
        return;
    // The proposal is the home folder plus a name built from the current time. The hook may return
    // another path, and an empty one means cancelled.
    const QString proposed = QDir::homePath() + QLatin1Char('/') + LogFileName(QTime::currentTime());
    const QString path = DesktopHooks().saveLogPath(&m_frame, proposed);
    if (path.isEmpty())
        return;
    // Text still waiting for the box is drawn before the terminal text is written.
    terminal->FlushPending();
    if (!terminal->SaveTerminalText(path))
        ShowMessageBox(QStringLiteral("Cannot write the file %1!").arg(QDir::toNativeSeparators(path)), MB_ICONERROR);
}

void FrameCommands::OnSysParam()
{
    CSysParamDlg dlg(&m_frame);
    // Each save inside the dialog lets the terminal choose its log file again from the parameters
    // as they now stand.
    connect(&dlg, &CSysParamDlg::ParametersSaved, this, [this] {
        if (CTestView2* terminal = m_frame.TestView2())
            terminal->ChooseLogFile();
    });
    RunDialog(dlg);
    // Applied whatever the dialog returned, from g_sysParams as they are after it.
    ApplyTerminalBackground();
}

void FrameCommands::ApplyTerminalBackground()
{
    CTestView2* terminal = m_frame.TestView2();
    if (!terminal || !terminal->Terminal())
        return;
    QWidget* box = terminal->Terminal();
    QPalette p = box->palette();
    // Only the Base role is set; its three parts come from the system parameters.
    p.setColor(QPalette::Base, QColor(g_sysParams.srbkColor_r, g_sysParams.srbkColor_g, g_sysParams.srbkColor_b));
    box->setPalette(p);
    box->update();
}

void FrameCommands::OnPortParam()
{
    CTestView1* host = m_frame.TestView1();
    // Port settings can change only while the port is closed. The command is refused when the page
    // host has a port or the frame's pane 2 shows text.
    if ((host && host->Port()) || !m_frame.PaneText(2).isEmpty()) {
        ShowMessageBox(QStringLiteral("Please close the serial port before this operation!"));
        return;
    }
    CPortParamDlg dlg(&m_frame);
    // The dialog edits a copy, and the globals change only on Accepted, so a cancelled dialog
    // leaves them untouched.
    dlg.m_settings = g_commPortSettings;
    dlg.m_bPortSelectable = 1;
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    g_commPortSettings = dlg.m_settings;
    // The home page's port tip is refreshed to show the new settings.
    if (host && host->HomePage())
        host->HomePage()->UpdatePortTip();
}

void FrameCommands::OnSendPanel()
{
    if (CTestView2* terminal = m_frame.TestView2())
        terminal->ShowSendPanel(!terminal->SendPanelVisible());
    // Runs even without a terminal pane, so the mark then shows unchecked.
    UpdateSettingChecks();
}

void FrameCommands::OnClearInfo()
{
    if (CTestView2* terminal = m_frame.TestView2()) {
        terminal->ClearAll();
        // After emptying, the cursor is moved to the end of the box.
        terminal->Terminal()->moveCursor(QTextCursor::End);
    }
}

void FrameCommands::OnHexDisplay()
{
    CTestView2* terminal = m_frame.TestView2();
    if (!terminal)
        return;
    // Re-rendering rewrites the whole terminal, so it is refused while a task runs; the marks are
    // then reset to show the mode unchanged.
    if (AppTaskGate().Running()) {
        ShowMessageBox(QStringLiteral("The current program is running, please wait for it finished!"));
        UpdateSettingChecks();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    terminal->setFocus();
    terminal->Terminal()->setFocus();
    // Everything pending goes into the box first, so the re-render starts from a box that matches
    // the record.
    terminal->FlushPending();
    // The new mode is the opposite of the current one: 1 gives 0, and 0 or any other value gives
    // 1.
    const int hex = terminal->m_bHexMode.load() == 1 ? 0 : 1;
    if (hex)
        terminal->ShowTerminalAsHex();
    else
        terminal->ShowTerminalAsText();
    // Stored only after the re-render, and mirrored into the page host's m_bHexDisplay.
    terminal->m_bHexMode = hex;
    if (CTestView1* host = m_frame.TestView1())
        host->m_bHexDisplay = hex;
    QApplication::restoreOverrideCursor();
    UpdateSettingChecks();
}

int FrameCommands::ReloadedLineKind(const QByteArray& line)
{
    if (line.contains("/* "))
        return kTerminalSent;
    // The "S" of "_S:" after the stamp of a sent line.
    return line.indexOf('S') == 25 ? kTerminalSent : kTerminalReceived;
}

bool FrameCommands::ReplayLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The lines carry the stamps they were saved with; the terminal adds none.
    while (!file.atEnd()) {
        // readLine with a maximum of kReloadLineMax + 1 reads at most 511 bytes. A longer line
        // arrives in several pieces, each written as its own output and each given its own kind.
        const QByteArray line = file.readLine(kReloadLineMax + 1);
        // An empty read before atEnd ends the loop instead of repeating the read forever.
        if (line.isEmpty())
            break;
        WriteOutputUnstamped(ReloadedLineKind(line), line);
    }
    return true;
}

void FrameCommands::OnReloadAtLog()
{
    const QString path = DesktopHooks().reloadLogPath(&m_frame);
    if (path.isEmpty())
        return;
    if (!ReplayLog(path))
        ShowMessageBox(QStringLiteral("Cannot open the file %1!").arg(QDir::toNativeSeparators(path)), MB_ICONERROR);
}

void FrameCommands::OnMapType(int useGoogleMap)
{
    // Nothing is saved or sent when the chosen type is already set, but the marks are refreshed
    // either way.
    if (g_sysParams.UseGoogleMap != useGoogleMap) {
        g_sysParams.UseGoogleMap = useGoogleMap;
        SaveUseGoogleMap(useGoogleMap);
        // Each page gets kMapTypeChangedEvent synchronously through sendEvent; a null page is
        // skipped.
        for (QWidget* page : { m_frame.m_pPositionMapWnd.data(), m_frame.m_pGnssMapWnd.data() }) {
            if (page) {
                QEvent changed(kMapTypeChangedEvent);
                QCoreApplication::sendEvent(page, &changed);
            }
        }
    }
    UpdateSettingChecks();
}

void FrameCommands::OnGuidance()
{
    CGuidanceDlg dlg(&m_frame);
    dlg.m_nModuleType = m_frame.ModuleType();
    dlg.m_bStartupMode = 0;
    RunDialog(dlg);
}

int FrameCommands::HelpContext(int moduleType, int page)
{
    // Pages 1 to 9 count for a module type other than 0, and pages 1 to 7 for type 0; any other
    // page gives 1001. For example, type 0 with page 8 gives 1001, and type 1 with page 8 gives
    // 1009.
    const int last = moduleType != 0 ? 9 : 7;
    return page >= 1 && page <= last ? 1001 + page : 1001;
}

QUrl FrameCommands::HelpPage(int moduleType, int context)
{
    // The context becomes a page index again (context − 1001) and is mapped to a key by the
    // family's table. For example, 1003 looks up index 2. A key of kPageKeyCount falls back to the
    // home page.
    PageKey key = PageIndexTable::ForModuleType(moduleType).KeyOf(context - 1001);
    if (key == kPageKeyCount)
        key = kPageHome;
    return QUrl(QStringLiteral("qrc:/help/%1.html").arg(QLatin1String(kHelpNames[key])));
}

void FrameCommands::OnHelp()
{
    const CTestView1* host = m_frame.TestView1();
    const int context = HelpContext(m_frame.ModuleType(), host ? host->CurrentPage() : 0);
    // Made once and held in a QPointer. Closing the window deletes it (WA_DeleteOnClose), the
    // pointer becomes null, and the next Help makes a new window.
    if (!m_help) {
        // A window of its own, like the help viewer: it stays open beside the program.
        m_help = new QTextBrowser;
        m_help->setAttribute(Qt::WA_DeleteOnClose);
        m_help->setObjectName(QStringLiteral("helpWindow"));
        m_help->setWindowTitle(QStringLiteral("Ulvenscope Help"));
        m_help->setOpenExternalLinks(true);
        m_help->resize(640, 480);
        // The filter is parented to the window, so it is deleted with it.
        m_help->installEventFilter(new EscapeCloses(m_help));
        // The window has no parent, so it is deleted later, once FrameCommands is destroyed.
        connect(this, &QObject::destroyed, m_help.data(), &QObject::deleteLater);
    }
    // Each Help call points the open window at the page for the current context.
    m_help->setSource(HelpPage(m_frame.ModuleType(), context));
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

QStringList FrameCommands::ToolCandidates(unsigned id)
{
    // An unknown id gives an empty list, so OnTool tries nothing and shows the not-found message.
    switch (id) {
    case kCalculator:
        return { "gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc" };
    case kNotebook:
        return { "gedit", "gnome-text-editor", "kate", "kwrite", "mousepad", "xed", "pluma", "featherpad", "leafpad",
            "xedit" };
    case kCommandLine:
        return { "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal",
            "qterminal", "xterm" };
    default:
        return {};
    }
}

QString FrameCommands::ToolNotFoundText(unsigned id)
{
    // Any id other than the calculator or the notebook is called a terminal.
    const char* kind = id == kCalculator ? "calculator" : id == kNotebook ? "text editor" : "terminal";
    return QStringLiteral("No %1 was found on this computer (tried %2)!")
        .arg(QLatin1String(kind), ToolCandidates(id).join(QStringLiteral(", ")));
}

void FrameCommands::OnTool(unsigned id)
{
    for (const QString& program : ToolCandidates(id)) {
        // The loop stops at the first program the hook reports as started.
        if (DesktopHooks().startProgram(program))
            return;
    }
    // A menu item that does nothing and says nothing looks broken.
    ShowMessageBox(ToolNotFoundText(id), MB_ICONWARNING);
}

void FrameCommands::SetUpAccelerators()
{
    // Several keys may map to one command, so the map gathers them per id and each action gets all
    // its sequences in one setShortcuts call.
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const FrameAccelerator& a : FrameAcceleratorTable())
        keys[a.command].append(a.key);
    for (const auto& [id, sequences] : keys) {
        QAction* action = m_frame.CommandAction(id);
        action->setShortcuts(sequences);
        // With WindowShortcut set and the action added to the frame, the keys work anywhere in the
        // main window.
        action->setShortcutContext(Qt::WindowShortcut);
        m_frame.addAction(action);
    }
    auto on = [this](unsigned id, auto handler) {
        connect(m_frame.CommandAction(id), &QAction::triggered, this, handler);
    };
    on(kFileNewCommand, [this] { OnFileNew(); });
    on(kFileOpenCommand, [this] { OnFileOpen(); });
    on(kFileSaveCommand, [this] { OnFileSave(); });
    on(kFilePrintCommand, [this] { OnFilePrint(); });
    on(kEditCutCommand, [this] {
        if (CTestView1* host = m_frame.TestView1())
            host->OnEditCut();
    });
    on(kEditCopyCommand, [this] {
        if (CTestView1* host = m_frame.TestView1())
            host->OnEditCopy();
    });
    on(kEditPasteCommand, [this] {
        if (CTestView1* host = m_frame.TestView1())
            host->OnEditPaste();
    });
    on(kNextPaneCommand, [this] { OnNextPane(1); });
    on(kPrevPaneCommand, [this] { OnNextPane(-1); });
    // Undo has nothing to undo anywhere outside an edit box.
    m_frame.CommandAction(kEditUndoCommand)->setEnabled(false);
}

void FrameCommands::OnFileNew() { m_frame.Document().OnNewDocument(); }

void FrameCommands::OnFileOpen()
{
    const QString path = DesktopHooks().openDocumentPath(&m_frame);
    if (path.isEmpty())
        return;
    // The document keeps nothing of what it reads; the file must still open.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ShowMessageBox(QStringLiteral("Failed to open document."), MB_ICONWARNING);
}

void FrameCommands::OnFileSave()
{
    const QString path = DesktopHooks().saveDocumentPath(&m_frame, QStringLiteral("Untitled"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // Truncate empties an existing file, so saving over a file leaves it empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ShowMessageBox(QStringLiteral("Failed to save document."), MB_ICONWARNING);
}

void FrameCommands::OnFilePrint()
{
    QPrinter printer;
    if (!DesktopHooks().printDialog(&m_frame, printer))
        return;
    QPainter painter;
    // Beginning and ending at once yields a blank page. If begin fails, nothing is reported.
    if (painter.begin(&printer))
        painter.end();
}

void FrameCommands::OnNextPane(int step)
{
    CFlatSplitterWnd* splitter = m_frame.Splitter();
    if (!splitter || splitter->count() == 0)
        return;
    const int count = splitter->count();
    int current = -1;
    for (int i = 0; i < count; ++i) {
        QWidget* pane = splitter->widget(i);
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == pane || pane->isAncestorOf(focus)))
            current = i;
    }
    // The focused pane is the last one whose subtree holds the focus. Adding count keeps the
    // remainder non-negative: with 3 panes, pane 0 and step −1 give (0 − 1 + 3) % 3 = 2. With no
    // focused pane, the focus goes to pane 0.
    const int next = current < 0 ? 0 : (current + step + count) % count;
    QWidget* pane = splitter->widget(next);
    // The terminal pane means its box; the navigation pane its bar; the page
    // host takes the focus itself, so that a second F6 is not a page control's.
    QWidget* target = pane;
    if (CTestView2* terminal = m_frame.TestView2(); pane == terminal && terminal->Terminal()) {
        target = terminal->Terminal();
    } else if (pane == static_cast<QWidget*>(m_frame.OutbarView())) {
        // The first child in findChildren order that is visible and takes Tab focus receives the
        // focus; if there is none, the bar itself does.
        for (QWidget* child : pane->findChildren<QWidget*>()) {
            if (child->isVisibleTo(pane) && (child->focusPolicy() & Qt::TabFocus)) {
                target = child;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace ulv
