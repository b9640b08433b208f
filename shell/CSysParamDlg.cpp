/*
 * Edits the global system parameters. The dialog fills its controls from g_sysParams on first
 * show. Save checks the log size limit, copies the controls into g_sysParams under SysParamsLock,
 * and then writes the file on a worker thread. The worker posts its result back to SaveFinished,
 * which re-enables Save, reports the result, emits ParametersSaved and closes the dialog if Exit
 * was pressed during the save. The folder browser and a hook that runs before each disk write are
 * process-wide replaceable functions, and several hidden fields are still loaded and saved so
 * their values pass through unchanged.
 */
#include "shell/CSysParamDlg.h"

#include "platform/IniFile.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogLook.h"
#include "state/SysParams.h"
#include "ui/controls/CColorPickerButton.h"
#include "ui/controls/ColorPalettePopup.h"
#include "ui/controls/CSkinButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <optional>

#include <utility>

namespace ulv {

namespace {

QString BrowseFolder(QWidget* parent, const QString& start)
{
    // A Qt folder dialog is used instead of the native one so the look-in, OK and cancel labels
    // set below are shown. Cancelling, or an empty selection, gives an empty string.
    QFileDialog dlg(parent, QStringLiteral("Browse folder"), start);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Please select the file path:"));
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("CANCEL"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

CSysParamDlg::FolderPicker& Picker()
{
    // There is one picker for the whole process; it starts as BrowseFolder and is swapped by
    // SetFolderPicker.
    static CSysParamDlg::FolderPicker picker = BrowseFolder;
    return picker;
}

// These helpers place each control at a fixed pixel position with a height of 22.
QCheckBox* Check(QWidget* parent, const char* text, int x, int y, int w = 300)
{
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setGeometry(x, y, w, 22);
    return c;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(x, y, w, 22);
    return l;
}

QLineEdit* Edit(QWidget* parent, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 22);
    return e;
}

CColorPickerButton* ColorPicker(QWidget* parent, int x, int y)
{
    auto* b = new CColorPickerButton(parent);
    b->setGeometry(x, y, 60, 24);
    return b;
}

std::function<void()>& DiskHook()
{
    // The hook is empty until SetDiskHook sets one. Each Save runs a copy of it on the save thread
    // before writing.
    static std::function<void()> hook;
    return hook;
}

int Checked(const QCheckBox* c)
{
    return c->isChecked() ? 1 : 0;
}

} // namespace

CSysParamDlg::FolderPicker CSysParamDlg::SetFolderPicker(FolderPicker picker)
{
    FolderPicker old = Picker();
    // A null picker restores BrowseFolder, so Picker() is never empty when OnBrowse calls it. The
    // previous picker is returned so a caller can put it back.
    Picker() = picker ? std::move(picker) : FolderPicker(BrowseFolder);
    return old;
}

std::function<void()> CSysParamDlg::SetDiskHook(std::function<void()> hook)
{
    // The hook is copied when a Save starts, so a swap affects only Saves started after it; the
    // old hook is returned.
    return std::exchange(DiskHook(), std::move(hook));
}

// The target file starts as the program's own parameter file, and OnSave compares against that
// same name to decide ownFile.
CSysParamDlg::CSysParamDlg(QWidget* parent)
    : QDialog(parent)
    , m_strIniPath(SysParamIniName())
{
    setWindowTitle(QStringLiteral("System parameters set"));
    ApplyDialogLook(this);
    setFixedSize(470, 420);

    m_chkShowMaximized = Check(this, "Show maximized window when start", 20, 14);
    Label(this, "Window width:", 40, 40, 100);
    m_editWidth = Edit(this, 140, 40, 70);
    Label(this, "Window height:", 240, 40, 100);
    m_editHeight = Edit(this, 340, 40, 70);
    m_chkShowTime = Check(this, "Show the time of sent and received data", 20, 72);
    m_chkShowSendData = Check(this, "Show the send data to port", 20, 96);
    m_chkShowCrlf = Check(this, "Show <CR><LF>", 20, 120);

    m_chkSaveLog = Check(this, "Auto save log  file path:", 20, 152, 190);
    m_editLogPath = Edit(this, 40, 178, 340);
    m_btnBrowse = new CSkinButton(QStringLiteral("..."), this);
    m_btnBrowse->setGeometry(388, 177, 40, 24);
    Label(this, "File name prefix:", 40, 206, 110);
    m_editPrefix = Edit(this, 150, 206, 140);
    Label(this, "Limited file size:", 40, 234, 110);
    m_editSizeLimit = Edit(this, 150, 234, 100);
    Label(this, "bytes", 258, 234, 40);
    // An empty size reads as 0, which many type for "no limit"; Save refuses
    // a size that is no whole number of bytes.
    m_lblSizeLimitHint = Label(this, "(0: no limit)", 300, 234, 150);
    const QString limitTip = QStringLiteral("A new log file is started when the current one would pass this size. "
                                            "0 or below: no limit, the log stays in one file.");
    m_editSizeLimit->setToolTip(limitTip);
    m_lblSizeLimitHint->setToolTip(limitTip);

    Label(this, "The color of sent data:", 20, 270, 200);
    m_colorSent = ColorPicker(this, 230, 269);
    Label(this, "The color of received data:", 20, 300, 200);
    m_colorReceived = ColorPicker(this, 230, 299);
    Label(this, "The color of data background:", 20, 330, 200);
    m_colorBackground = ColorPicker(this, 230, 329);

    // These controls sit at y 0 and are hidden at once, yet OnInitDialog loads them and OnSave
    // writes them back, so their stored values survive a Save.
    m_chkShowReceiveData = Check(this, "show the received data from port", 20, 0);
    m_chkShowLeftView = Check(this, "show left control bar when start", 20, 0);
    m_chkUseOldMcu = Check(this, "use the old version of MCU", 20, 0);
    m_colorLeftBar = ColorPicker(this, 230, 0);
    m_editPortBuffer = Edit(this, 230, 0, 80);
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             m_chkShowReceiveData, m_chkShowLeftView, m_chkUseOldMcu, m_colorLeftBar, m_editPortBuffer})
        hidden->hide();

    m_btnSave = new CSkinButton(QStringLiteral("Save"), this);
    m_btnSave->setGeometry(120, 376, 90, 28);
    m_btnExit = new CSkinButton(QStringLiteral("Exit"), this);
    m_btnExit->setGeometry(260, 376, 90, 28);
    for (CSkinButton* b : {m_btnBrowse, m_btnSave, m_btnExit})
        b->setAutoDefault(false);

    // Only these two boxes change which fields are enabled.
    connect(m_chkShowMaximized, &QCheckBox::clicked, this, &CSysParamDlg::UpdateEnableStates);
    connect(m_chkSaveLog, &QCheckBox::clicked, this, &CSysParamDlg::UpdateEnableStates);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CSysParamDlg::OnBrowse);
    connect(m_btnSave, &QPushButton::clicked, this, &CSysParamDlg::OnSave);
    // Exit goes through reject, so it also waits for a running Save.
    connect(m_btnExit, &QPushButton::clicked, this, &CSysParamDlg::reject);
}

// Only a stalled disk keeps a Save this long (the dialog does not close while
// one runs, but its parent may go): the thread goes on to the program's end,
// which waits for it, and its result finds no dialog.
CSysParamDlg::~CSysParamDlg() = default;

bool CSysParamDlg::Saving() const
{
    return m_saveThread.Busy();
}

void CSysParamDlg::reject()
{
    // Exit, Escape and the close box wait for a Save under way to say how it went.
    if (Saving()) {
        // The close is deferred, and SaveFinished closes the dialog after its message.
        m_bCloseWhenSaved = true;
        return;
    }
    QDialog::reject();
}

void CSysParamDlg::showEvent(QShowEvent* event)
{
    // The controls load from g_sysParams only on the first show, so hiding and showing the same
    // dialog keeps any unsaved edits.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CSysParamDlg::OnInitDialog()
{
    const SysParams& p = g_sysParams;
    m_colorSent->SetColor(p.SentColor());
    m_colorReceived->SetColor(p.ReceivedColor());
    m_colorBackground->SetColor(p.BackgroundColor());
    m_colorLeftBar->SetColor(p.LeftBarColor());
    m_chkShowMaximized->setChecked(p.showmaximized != 0);
    m_editWidth->setText(QString::number(p.nwidth));
    m_editHeight->setText(QString::number(p.nheight));
    m_chkShowTime->setChecked(p.showtime != 0);
    m_chkShowSendData->setChecked(p.showsenddata != 0);
    m_chkShowCrlf->setChecked(p.showCRLF != 0);
    m_chkSaveLog->setChecked(p.savelog != 0);
    m_editLogPath->setText(p.logpath);
    m_editPrefix->setText(p.logname_prefix);
    m_editSizeLimit->setText(QString::number(p.logfilesize_limited));
    m_chkShowReceiveData->setChecked(p.showreceivedata != 0);
    m_chkShowLeftView->setChecked(p.showleftview != 0);
    m_chkUseOldMcu->setChecked(p.useoldmcu != 0);
    m_editPortBuffer->setText(QString::number(p.portbuffer));
    // The enabled states follow the loaded check marks before the user touches anything.
    UpdateEnableStates();

    for (CSkinButton* b : {m_btnBrowse, m_btnSave, m_btnExit}) {
        b->BuildSkin(4, 8, 20, 5, 0xFF3737);
        b->update();
    }
}

void CSysParamDlg::UpdateEnableStates()
{
    // Width and height matter only for a window that is not shown maximized.
    const bool sized = !m_chkShowMaximized->isChecked();
    m_editWidth->setEnabled(sized);
    m_editHeight->setEnabled(sized);
    const bool log = m_chkSaveLog->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_editLogPath, m_btnBrowse, m_editPrefix, m_editSizeLimit, m_lblSizeLimitHint})
        w->setEnabled(log);
}

void CSysParamDlg::OnBrowse()
{
    // The browser starts at the typed path, or at home when the path is empty. Cancelling leaves
    // the path unchanged.
    const QString start = m_editLogPath->text().isEmpty() ? QDir::homePath() : m_editLogPath->text();
    const QString folder = Picker()(this, start);
    if (!folder.isEmpty())
        m_editLogPath->setText(folder);
}

void CSysParamDlg::OnSave()
{
    // A second Save while one is running is ignored.
    if (Saving())
        return;
    // "50,000" or "10MB" read by their leading digits would be a limit of a
    // few bytes and a new log file per text: refused, nothing saved.
    const std::optional<std::int32_t> sizeLimit = ReadLogSizeLimit(m_editSizeLimit->text());
    if (!sizeLimit) {
        ShowMessageBox(QStringLiteral("Limited file size must be a whole number of bytes, digits only "
                                      "(0: no limit)! Nothing was saved."),
            MB_ICONWARNING);
        // Focus returns to the size box with its text selected, ready to be typed again.
        m_editSizeLimit->setFocus();
        m_editSizeLimit->selectAll();
        return;
    }
    // Workers read these while they run; they never see half a change.
    std::unique_lock lock(SysParamsLock());
    SysParams& p = g_sysParams;
    p.SetSentColor(m_colorSent->GetColor());
    p.SetReceivedColor(m_colorReceived->GetColor());
    p.SetBackgroundColor(m_colorBackground->GetColor());
    p.SetLeftBarColor(m_colorLeftBar->GetColor());
    p.showmaximized = Checked(m_chkShowMaximized);
    p.nwidth = ParseLeadingInt(m_editWidth->text(), 0);
    p.nheight = ParseLeadingInt(m_editHeight->text(), 0);
    p.showtime = Checked(m_chkShowTime);
    p.showsenddata = Checked(m_chkShowSendData);
    p.showCRLF = Checked(m_chkShowCrlf);
    p.savelog = Checked(m_chkSaveLog);
    p.logpath = m_editLogPath->text();
    p.logname_prefix = m_editPrefix->text();
    p.logfilesize_limited = *sizeLimit;
    p.showreceivedata = Checked(m_chkShowReceiveData);
    p.showleftview = Checked(m_chkShowLeftView);
    p.useoldmcu = Checked(m_chkUseOldMcu);
    p.portbuffer = ParseLeadingInt(m_editPortBuffer->text(), 0);
    // Any value below 1, such as 0 or a negative number, becomes 2048.
    if (p.portbuffer < 1)
        p.portbuffer = 2048;
    // saved and stored are copies taken under the lock, so the worker needs neither the lock nor
    // g_sysParams while it writes.
    const SysParams saved = p;
    const SysParams stored = StoredSysParams();
    // The lock is released before any disk work, so workers reading the parameters are never held
    // up by a slow write.
    lock.unlock();

    // What this program read at start is known for the program's own file only.
    const bool ownFile = m_strIniPath == SysParamIniName();
    // Every file-system call of a Save (making the folder, reading, the copy of
    // a damaged file, writing) can stall on a stalled disk: none runs on the
    // window's thread.
    m_btnSave->setEnabled(false);
    // Save stays disabled until SaveFinished runs. The lambda captures copies and a QPointer, so
    // nothing in it depends on the dialog still existing.
    m_saveThread.Start([self = QPointer<CSysParamDlg>(this), saved, stored, path = m_strIniPath, ownFile,
                           hook = DiskHook()] {
        if (hook)
            hook();
        // For the program's own file the values read at start are passed along; for any other path
        // the pointer is null.
        const bool ok = SaveSysParams(saved, path, ownFile ? &stored : nullptr);
        // After a successful write to the program's own file, the stored copy becomes the saved
        // values (under the lock again), so the next Save compares against what is on disk.
        if (ok && ownFile) {
            std::lock_guard again(SysParamsLock());
            StoredSysParams() = saved;
        }
        // The result goes back to the UI thread, and if the dialog is gone the QPointer check
        // turns the call into nothing.
        Gui::Post([self, ok] {
            if (self)
                self->SaveFinished(ok);
        });
    });
}

void CSysParamDlg::SaveFinished(bool ok)
{
    // The thread has already posted its last step, so Join only collects it and leaves
    // m_saveThread free for the next Save.
    m_saveThread.Join();
    m_btnSave->setEnabled(true);
    ShowMessageBox(ok ? QStringLiteral("Success to save parameters!") : QStringLiteral("Fail to save parameters!"));
    Q_EMIT ParametersSaved();
    // A close requested during the save happens only now, after the result message.
    if (m_bCloseWhenSaved)
        QDialog::reject();
}

} // namespace ulv
