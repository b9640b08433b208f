/*
 * Each of the kRows script rows is a set of widgets (choose, command, hex, enter, delay, and a
 * hidden compare edit), and every change to them is copied under a lock into m_mirror. A run on a
 * worker thread therefore reads rows from that copy, never from the widgets. Load and save use the
 * file chooser and the script-file reader and writer for the first kScriptFileRows rows. Run
 * checks the port and the gate, validates the rows, asks for cycle settings, then starts
 * RunScriptCycles on the session's workers. The worker posts row marks, subtitles and the
 * re-enabling of the tools back to the GUI thread.
 */
#include "atlib/CTestItemDlg_script.h"

#include "atlib/CCycleSettingDlg.h"
#include "atlib/ScriptFileChooser.h"
#include "atlib/core/ScriptRun.h"
#include "core/at/ModemSession.h"
#include "ui/pages/PageHost.h"
#include "platform/Gui.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CDigitsOnlyEdit.h"
#include "ui/controls/CPageTitleStrip.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/TabOrder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace ulv {

namespace {

// Row button text colors: MarkRow switches a row's button to kRunningRowColor while the run works
// on that row, and back afterwards.
constexpr COLORREF kRowTextColor = 0x333399;
constexpr COLORREF kRunningRowColor = 0x0000FF;

// Check states are stored as "1" or "0"; SetRow reads them back with ParseLeadingInt, so any
// leading nonzero number counts as checked.
QString Flag(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

CTestItemDlg_script::CTestItemDlg_script(QWidget* parent)
    : PageDialog(QStringLiteral("CTestItemDlg_script"), parent)
    , m_checkChooseAll(new QCheckBox(QStringLiteral("Choose all commands"), this))
    , m_checkEnterAll(new QCheckBox(QStringLiteral("Enter"), this))
    , m_btnClearAll(new CSkinButton(QStringLiteral("Clear all"), this))
    , m_btnLoad(new CSkinButton(QStringLiteral("LoadScript"), this))
    , m_btnSaveAs(new CSkinButton(QStringLiteral("SaveAsScript"), this))
    , m_btnRun(new CSkinButton(QStringLiteral("Run"), this))
    , m_btnStop(new CSkinButton(QStringLiteral("Stop"), this))
    , m_runCycleDialog([](CCycleSettingDlg& dlg) { return dlg.DoModal(); })
    , m_chooseFile(ChooseScriptFile)
{
    // All row controls must exist before the tab order is built from their positions.
    OnInitDialog();
    // Along each script row, not down the columns the rows were made in.
    OrderTabsByPosition(this);
}

CTestItemDlg_script::~CTestItemDlg_script() = default;

void CTestItemDlg_script::OnInitDialog()
{
    // Row i sits at y = top + i * pitch, so the third row (i = 2) is at 36 + 52 = 88; the tool
    // buttons go 8 pixels below the last row.
    constexpr int top = 36, pitch = 26;
    // The rows and the tool buttons under them fit the middle pane's width;
    // the page host scrolls to the lower rows.
    m_checkChooseAll->setGeometry(10, 8, 160, 22);
    (new QLabel(QStringLiteral("Hex"), this))->setGeometry(302, 8, 30, 22);
    m_checkEnterAll->setGeometry(330, 8, 60, 22);
    (new QLabel(QStringLiteral("Delay(ms)"), this))->setGeometry(414, 8, 70, 22);
    // The label and the compare edits stay hidden, yet compare values still pass through GetRow,
    // SetRow and the script file.
    auto* expected = new QLabel(QStringLiteral("Expected result"), this);
    expected->hide();
    for (int i = 0; i < kRows; ++i) {
        RowControls& row = m_rows[size_t(i)];
        const int y = top + i * pitch;
        const QString number = QString::number(i + 1);
        row.choose = new QCheckBox(number, this);
        row.choose->setGeometry(10, y, 45, 22);
        row.command = new QLineEdit(this);
        row.command->setGeometry(58, y, 240, 22);
        row.hex = new QCheckBox(this);
        row.hex->setGeometry(308, y, 20, 22);
        row.enter = new QCheckBox(this);
        row.enter->setGeometry(338, y, 20, 22);
        m_btnRow[size_t(i)] = new CSkinButton(number, this);
        m_btnRow[size_t(i)]->setGeometry(366, y, 46, 22);
        // Only the delays of the script's own rows take nothing but digits.
        row.delay = i < kScriptRunRows ? new CDigitsOnlyEdit(this) : new QLineEdit(this);
        row.delay->setGeometry(420, y, 56, 22);
        row.delay->setAlignment(Qt::AlignCenter);
        row.compare = new QLineEdit(this);
        row.compare->hide();
        // Any edit or toggle in a row refreshes that row's mirror entry, so a running script sees
        // the latest values.
        for (QCheckBox* box : {row.choose, row.hex, row.enter})
            connect(box, &QCheckBox::toggled, this, [this, i] { Mirror(i); });
        for (QLineEdit* edit : {row.command, row.delay, row.compare})
            connect(edit, &QLineEdit::textChanged, this, [this, i] { Mirror(i); });
        connect(m_btnRow[size_t(i)], &QPushButton::clicked, this, [this, i] { SendRow(i); });
        // Seeds the mirror with the row's starting values before any signal has fired.
        Mirror(i);
    }
    int x = 10;
    // Buttons step 94 pixels apart, starting at x = 10, 104, 198, 292 and 386.
    for (CSkinButton* b : {m_btnClearAll, m_btnLoad, m_btnSaveAs, m_btnRun, m_btnStop}) {
        b->setGeometry(x, top + kRows * pitch + 8, 88, 26);
        x += 94;
    }
    for (CSkinButton* b : m_btnRow)
        b->BuildDialogSkin();
    for (CSkinButton* b : {m_btnClearAll, m_btnLoad, m_btnSaveAs, m_btnRun, m_btnStop}) {
        b->BuildDialogSkin();
        b->setAutoDefault(false);
    }
    connect(m_checkChooseAll, &QCheckBox::clicked, this, [this] { OnChooseAll(); });
    connect(m_checkEnterAll, &QCheckBox::clicked, this, [this] { OnEnterAll(); });
    connect(m_btnClearAll, &QPushButton::clicked, this, [this] { OnButtonClearAll(); });
    connect(m_btnLoad, &QPushButton::clicked, this, [this] { OnButtonLoadScript(); });
    connect(m_btnSaveAs, &QPushButton::clicked, this, [this] { OnButtonSaveAsScript(); });
    connect(m_btnRun, &QPushButton::clicked, this, [this] { OnButtonRun(); });
    connect(m_btnStop, &QPushButton::clicked, this, [this] { OnButtonStop(); });
}

// The widgets are read before the lock is taken, so the lock is held only for the copy that the
// worker's reads contend with.
void CTestItemDlg_script::Mirror(int row)
{
    const ScriptRow values = GetRow(row);
    std::lock_guard lock(m_mirror->lock);
    m_mirror->rows[size_t(row)] = values;
}

void CTestItemDlg_script::SetRow(int row, const ScriptRow& v)
{
    if (row < 0 || row >= kRows)
        return;
    RowControls& r = m_rows[size_t(row)];
    r.choose->setChecked(ParseLeadingInt(v.choose) != 0);
    r.command->setText(v.command);
    // Keeps the file's raw command bytes next to the text they came with.
    m_loadedCommands[size_t(row)] = {v.command, v.commandBytes};
    r.hex->setChecked(ParseLeadingInt(v.hex) != 0);
    r.enter->setChecked(ParseLeadingInt(v.enter) != 0);
    r.delay->setText(v.delay);
    r.compare->setText(v.compare);
    // Values that were set row by row no longer match the all-rows toggles, so both are cleared.
    m_checkChooseAll->setChecked(false);
    m_checkEnterAll->setChecked(false);
}

ScriptRow CTestItemDlg_script::GetRow(int row) const
{
    const RowControls& r = m_rows[size_t(row)];
    ScriptRow values{Flag(r.choose), r.command->text(), Flag(r.hex), Flag(r.enter), r.delay->text(), r.compare->text(), {}, {}};
    const LoadedCommand& loaded = m_loadedCommands[size_t(row)];
    // The loaded bytes are handed back only while the edit still shows the loaded text; once the
    // user edits the command, they are dropped.
    if (values.command == loaded.text)
        values.commandBytes = loaded.bytes;
    return values;
}

void CTestItemDlg_script::OnChooseAll()
{
    const bool on = m_checkChooseAll->isChecked();
    // Turning the toggle on checks only rows that hold a command, while turning it off unchecks
    // every row.
    for (RowControls& r : m_rows)
        if (!on || !r.command->text().isEmpty())
            r.choose->setChecked(on);
}

void CTestItemDlg_script::OnEnterAll()
{
    for (RowControls& r : m_rows)
        r.enter->setChecked(m_checkEnterAll->isChecked());
}

void CTestItemDlg_script::SendRow(int row)
{
    if (row < 0 || row >= kRows)
        return;
    const ScriptRow r = GetRow(row);
    // A command that is empty or only whitespace sends nothing and gives no message.
    const QByteArray command = ScriptCommandBytes(r).trimmed();
    if (command.isEmpty())
        return;
    // The row number in the message is one-based, to match the row's button label.
    if (const QString problem = RowCommandProblem(r, row + 1); !problem.isEmpty()) {
        ShowMessageBox(problem);
        return;
    }
    if (PageHost* host = GetPageHost())
        host->Session().Transmitter().SendScriptBytes(command, ParseLeadingInt(r.hex), ParseLeadingInt(r.enter) != 0);
}

void CTestItemDlg_script::OnButtonClearAll()
{
    // An all-empty row also drops any loaded command bytes through SetRow.
    const ScriptRow empty{{}, {}, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < kRows; ++i)
        SetRow(i, empty);
}

void CTestItemDlg_script::ReadScript(const QString& path)
{
    const ScriptFileRows rows = ReadScriptFile(path);
    // Any rows past kScriptFileRows are left as they are.
    for (int i = 0; i < kScriptFileRows; ++i)
        SetRow(i, rows[size_t(i)]);
}

void CTestItemDlg_script::LoadDefaultScript() { ReadScript(DefaultScriptPath()); }

void CTestItemDlg_script::OnButtonLoadScript()
{
    const QString path = m_chooseFile(false);
    if (path.isEmpty())
        return;
    // Remembered so that SaveSettings writes edits back to this file.
    m_strScriptPath = path;
    ReadScript(path);
}

void CTestItemDlg_script::OnButtonSaveAsScript()
{
    const QString path = m_chooseFile(true);
    if (!path.isEmpty())
        SaveScriptFile(path);
}

// Nothing is written until a script has been loaded through the chooser; the default script does
// not set the path.
void CTestItemDlg_script::SaveSettings()
{
    if (!m_strScriptPath.isEmpty())
        SaveScriptFile(m_strScriptPath);
}

bool CTestItemDlg_script::SaveScriptFile(const QString& path)
{
    ScriptFileRows rows;
    for (int i = 0; i < kScriptFileRows; ++i)
        rows[size_t(i)] = GetRow(i);
    // A file that cannot be written says so itself, naming the file and why.
    return WriteScriptFile(path, rows);
}

void CTestItemDlg_script::SetToolsEnabled(bool enabled)
{
    // Stop is left enabled so a running script can still be stopped.
    for (CSkinButton* b : {m_btnLoad, m_btnSaveAs, m_btnRun, m_btnClearAll})
        b->setEnabled(enabled);
}

void CTestItemDlg_script::MarkRow(int row, bool running)
{
    m_btnRow[size_t(row)]->SetTextColors(running ? kRunningRowColor : kRowTextColor);
}

void CTestItemDlg_script::OnButtonRun()
{
    PageHost* host = GetPageHost();
    // Does nothing, without a message, when a run is already going or no port is open.
    if (!host || host->Session().Gate().Running() || !host->PortOpen())
        return;
    ScriptFileRows rows;
    for (int i = 0; i < kScriptFileRows; ++i)
        rows[size_t(i)] = GetRow(i);
    if (const auto bad = ImproperDelayRow(rows)) {
        ShowMessageBox(ImproperDelayMessage(*bad));
        return;
    }
    if (const QString problem = ChosenRowsCommandProblem(rows); !problem.isEmpty()) {
        ShowMessageBox(problem);
        return;
    }
    CCycleSettingDlg dlg(this);
    // Any result other than IDOK cancels the run before anything starts.
    if (m_runCycleDialog(dlg) != IDOK)
        return;
    m_nCycles = dlg.m_nCycleTimes;
    m_nIntervalMs = dlg.m_nIntervalTime;

    // Posted callbacks check this pointer, so they do nothing if the page has been destroyed
    // before they run.
    QPointer<CTestItemDlg_script> self(this);
    ScriptRunSink sink;
    // The worker reads rows through the mirror's lock rather than from the widgets, which belong
    // to the GUI thread.
    sink.row = [mirror = m_mirror](int row) {
        std::lock_guard lock(mirror->lock);
        return mirror->rows[size_t(row)];
    };
    sink.mark = [self](int row, bool running) {
        Gui::Post([self, row, running] {
            if (self)
                self->MarkRow(row, running);
        });
    };
    sink.subtitle = [](const QString& text) {
        Gui::Post([text] {
            if (CPageTitleStrip* strip = g_pPageTitleStrip.load())
                strip->SetSubtitle(text);
        });
    };
    const ScriptRunSettings settings{m_nCycles, m_nIntervalMs};
    SetToolsEnabled(false);
    // The task workers are created on the first run and reused on later runs.
    if (!m_workers)
        m_workers = std::make_unique<TaskWorkers>(host->Session().Workers());
    const bool started = m_workers->Start([self, sink, settings, &session = host->Session()](TaskGate::Token& token) {
        RunScriptCycles(session, token, settings, sink);
        // The token is released before the tools are re-enabled, so a new run can pass the gate by
        // the time Run is clickable again.
        token.Release();
        Gui::Post([self] {
            if (self)
                self->SetToolsEnabled(true);
        });
    });
    // A refused start never runs the task, so its re-enabling would never come; the tools are
    // re-enabled here instead.
    if (!started)
        SetToolsEnabled(true);
}

void CTestItemDlg_script::OnButtonStop()
{
    // Only asks the gate to stop; the run ends in the worker, which then re-enables the tools.
    if (PageHost* host = GetPageHost())
        host->Session().Gate().Stop();
}

} // namespace ulv
