// The program as a test's child process: the real start, main loop and end
// (RunProgram), with the start's dialogs answered as a user would, driven to
// the state a test wants to signal it in. Prints "ready" on standard output
// once there. Modes: "stalledlog" (the main window up, the terminal log's
// disk stalled until someone opens the FIFO --gate for writing, lines received
// waiting for it; prints "log: PATH" first; with --logdir FOLDER the log goes
// there, and with --fill 1 that folder's disk is filled first, so that half the
// lines are held back by the full disk before the rest stall), "start" (the guide up), "ppp" (a PPP link up on --port),
// "stalledname" (the main window up, the terminal log's writer
// choosing its file, held in the open of tempfile_log.txt, a FIFO at --gate,
// until someone opens it for writing), "leftsave" (a Save left to the end,
// its disk stalled until someone opens --gate for writing, that then wants a
// box), "dial" (a PPP dial under way on --port), "dialstopped" (a PPP dial stopped in LCP, its way back to
// commands under way), "script" (an AT script running on --port), "boxes" (the main window up,
// every box printed as "box: TEXT" instead of shown).
#include "atlib/CTestItemDlg_script.h"
#include "atlib/CCycleSettingDlg.h"
#include "pages/data/CTestitemDlg_pppdial.h"
#include "platform/ExitJoinedThread.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "shell/AppStartup.h"
#include "shell/CGuidanceDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "core/ppp/PppLink.h"
#include "state/SysParams.h"
#include "shell/ProgramRun.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CFontButton.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/WinLook.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace ulv;

namespace {

void Ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// Calls done() on the main loop every few ms until it holds, then Ready().
void WhenReady(std::function<bool()> done)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, done] {
        if (!done())
            return;
        timer->stop();
        timer->deleteLater();
        Ready();
    });
    timer->start(10);
}

// Through the guide as a user clicks through it.
int ClickThroughTheGuide(QDialog& d)
{
    auto* guide = qobject_cast<CGuidanceDlg*>(&d);
    if (!guide)
        return d.exec();
    d.show();
    for (int i = 0; i < 5; ++i)
        guide->OnNext();
    guide->m_btnStart->click();
    return guide->result();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ULV_NO_WEBENGINE", "1");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QString mode, port, gate, logDir;
    bool fill = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--mode")
            mode = args[i + 1];
        else if (args[i] == "--port")
            port = args[i + 1];
        else if (args[i] == "--gate")
            gate = args[i + 1];
        else if (args[i] == "--logdir")
            logDir = args[i + 1];
        else if (args[i] == "--fill")
            fill = args[i + 1] == "1";
    }
    if (!port.isEmpty())
        SetStartupPort(port);

    if (mode == "boxes") {
        struct PrintedBoxes : MessageBoxService {
            int Show(const QString& text, const QString&, unsigned) override
            {
                std::printf("box: %s\n", qPrintable(QString(text).replace('\n', ' ')));
                std::fflush(stdout);
                return IDOK;
            }
        } printed;
        SetStartupDialogRunner(ClickThroughTheGuide);
        return RunProgram([] { Ready(); }, &printed);
    }
    if (mode == "stalledlog") {
        SetStartupDialogRunner(ClickThroughTheGuide);
        return RunProgram([gate, logDir, fill] {
            auto* frame = qobject_cast<CMainFrame*>(AppMainWindow());
            CTestView2* terminal = frame ? frame->TestView2() : nullptr;
            if (!terminal) {
                QCoreApplication::exit(3);
                return;
            }
            g_sysParams.savelog = 1;
            g_sysParams.logname_prefix = "stalled";
            if (!logDir.isEmpty())
                g_sysParams.logpath = logDir;
            terminal->ChooseLogFile();
            terminal->Log().WaitWritten(60000);
            std::printf("log: %s\n", qPrintable(terminal->Log().Path()));
            int line = 0;
            const auto receive = [&line](int count) {
                for (const int end = line + count; line < end; ++line)
                    WriteOutputLine(kTerminalReceived, "+CREG: 1," + QByteArray::number(line) + "\r\n");
            };
            if (fill) {
                const QByteArray fillerPath = QFile::encodeName(logDir + "/filler");
                const int filler = ::open(fillerPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const QByteArray block(4096, 'f');
                while (::write(filler, block.constData(), std::size_t(block.size())) > 0) {
                }
                while (::write(filler, "f", 1) > 0) {
                }
                ::close(filler);
                receive(250);
                terminal->Log().WaitWritten(60000);
            }
            // The disk stalls at the first write until the test opens the
            // FIFO: the open for reading waits for a writer.
            terminal->Log().SetWriteHook([gate, passed = std::make_shared<bool>(false)] {
                if (*passed)
                    return;
                const int fd = ::open(QFile::encodeName(gate).constData(), O_RDONLY);
                if (fd >= 0)
                    ::close(fd);
                *passed = true;
            });
            receive(500 - line);
            Ready();
        });
    }
    if (mode == "stalledname") {
        SetStartupDialogRunner(ClickThroughTheGuide);
        return RunProgram([gate] {
            auto* frame = qobject_cast<CMainFrame*>(AppMainWindow());
            CTestView2* terminal = frame ? frame->TestView2() : nullptr;
            const QString record = theApp.m_strParamDir + "/tempfile_log.txt";
            QFile::remove(record);
            if (!terminal || !QFile::rename(gate, record)) {
                QCoreApplication::exit(3);
                return;
            }
            g_sysParams.savelog = 1;
            terminal->ChooseLogFile();
            Ready();
        });
    }
    if (mode == "leftsave") {
        SetStartupDialogRunner(ClickThroughTheGuide);
        return RunProgram([gate] {
            // Its owner goes at once: the thread is left to the program's end.
            auto save = std::make_unique<ExitJoinedThread>();
            save->Start([gate, boxes = GetMessageBoxService()] {
                const int fd = ::open(QFile::encodeName(gate).constData(), O_RDONLY);
                if (fd >= 0)
                    ::close(fd);
                boxes->Show(QStringLiteral("Fail to save parameters!"), QStringLiteral("Ulvenscope"), MB_OK);
            });
            save.reset();
            Ready();
        });
    }
    if (mode == "start") {
        SetStartupDialogRunner([](QDialog& d) {
            QTimer::singleShot(0, [] { Ready(); });
            return d.exec();
        });
        return RunProgram();
    }

    SetStartupDialogRunner(ClickThroughTheGuide);
    return RunProgram([mode, port] {
        auto* frame = qobject_cast<CMainFrame*>(AppMainWindow());
        CTestView1* host = frame ? frame->TestView1() : nullptr;
        if (!host || host->OpenCommport(port, 115200, 8, 1, 0, 0, 2048) != 1) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(port));
            QCoreApplication::exit(3);
            return;
        }
        // A choice the exit must write to the profile.
        theApp.m_nSkinIndex = 4;
        if (mode == "ppp") {
            host->PppPage()->DialButton()->click();
            WhenReady([] { return PppLinkUp(AppModemSession()) == 1 && !AppTaskGate().Running(); });
        } else if (mode == "dial") {
            // Signalled while the dial is under way.
            host->PppPage()->DialButton()->click();
            WhenReady([] { return PppDialInProgress.load() == 1; });
        } else if (mode == "dialstopped") {
            // Stopped once negotiating (the dial's log of received frames has
            // begun): the module is in data mode, and the dial escapes from it.
            host->PppPage()->DialButton()->click();
            WhenReady([host] {
                if (PppDialInProgress.load() != 1 || QFileInfo(QString::fromStdString(PppDebugLog::Path())).size() == 0)
                    return false;
                host->PppPage()->StopButton()->click();
                return true;
            });
        } else if (mode == "script") {
            CTestItemDlg_script* script = host->ScriptPage();
            script->SetRow(0, {"1", "AT", "0", "1", "500", "OK", "", {}});
            script->SetCycleDialogRunner([](CCycleSettingDlg& dlg) {
                dlg.CycleEdit()->setText("100000");
                dlg.IntervalEdit()->setText("0");
                dlg.OnOK();
                return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
            });
            script->RunButton()->click();
            WhenReady([] { return AppTaskGate().Running(); });
        }
    });
}
