/*
 * The module connection page opens the serial port named by the global port settings, records
 * facts about the port on the application object, and can start the automatic initialisation
 * worker. It also runs three query workers whose results fill value labels kept by id in m_values.
 * Workers report through a ModuleScriptSink built by MakeSink; its callbacks post to the UI thread
 * and drop a value once the page is gone or the port is closed. Disconnect, port loss and a family
 * mismatch all end in ShowDisconnected, which closes the port and puts the placeholder back in
 * every value. The page paints a tiled bitmap background, composed once per size and handed to the
 * buttons so they draw on the same picture.
 */
#include "pages/module/CTestItemDlg_home.h"

#include "core/at/ModemSession.h"
#include "ui/pages/PageHost.h"
#include "pages/module/CEnvCheckDlg.h"
#include "pages/module/core/ModuleScripts.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "serial/CommPortSettings.h"
#include "serial/PortEnumerator.h"
#include "core/at/TerminalOutput.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "ui/controls/CImageButton.h"
#include "ui/controls/ControlResources.h"
#include <QPaintEvent>
#include <QPainter>
#include "ui/controls/CPageTitleStrip.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace ulv {

namespace {

// The caption colour, set into colour indexes 1, 3 and 5 of every button.
constexpr COLORREF kCaptionColour = 0x484792;
// What a value shows before the module has told it.
constexpr char kNoValue[] = "... ...";

// Maps the settings' parity number to a text suffix; any other value adds nothing.
QString ParitySuffix(int parity)
{
    switch (parity) {
    case 0: return QStringLiteral(",None");
    case 1: return QStringLiteral(",Odd");
    case 2: return QStringLiteral(",Even");
    case 3: return QStringLiteral(",CRC");
    }
    return {};
}

// Maps the settings' flow-control number to a suffix; any other value adds nothing.
QString FlowSuffix(int flow)
{
    switch (flow) {
    case 0: return QStringLiteral(",None");
    case 1: return QStringLiteral(",HW");
    case 2: return QStringLiteral(",SW");
    }
    return {};
}

} // namespace

CTestItemDlg_home::CTestItemDlg_home(QWidget* parent)
    : PageDialog(QStringLiteral("CTestItemDlg_home"), parent)
    , m_connect(new CImageButton(QStringLiteral("  Connect to module"), this))
    , m_disconnect(new CImageButton(QStringLiteral("  Disconnect to module"), this))
    , m_moduleInfo(new CImageButton(QStringLiteral("  Module information"), this))
    , m_regInfo(new CImageButton(QStringLiteral("  Registration information"), this))
    , m_simInfo(new CImageButton(QStringLiteral("  SIM card information"), this))
    , m_autoInit(new QCheckBox(QStringLiteral("   Automatic initialization"), this))
{
    QFont buttonFont(QStringLiteral("Arial Unicode MS"));
    buttonFont.setPixelSize(15);
    buttonFont.setWeight(QFont::Weight(850));
    QFont valueFont(QStringLiteral("Arial Unicode MS"));
    valueFont.setPixelSize(12);
    valueFont.setWeight(QFont::DemiBold);

    // Connect and Disconnect share one place, and only one of them shows at a time: Disconnect is
    // hidden below, and OnButtonConnect and ShowDisconnected swap the two.
    m_connect->setGeometry(20, 20, 220, 36);
    m_disconnect->setGeometry(20, 20, 220, 36);
    m_autoInit->setGeometry(260, 28, 220, 20);
    // Automatic initialisation is on unless the user unticks it.
    m_autoInit->setChecked(true);
    m_moduleInfo->setGeometry(20, 80, 260, 36);
    m_regInfo->setGeometry(20, 230, 260, 36);
    m_simInfo->setGeometry(20, 380, 260, 36);
    for (CImageButton* b : {m_connect, m_disconnect, m_moduleInfo, m_regInfo, m_simInfo}) {
        b->setFont(buttonFont);
        for (int index : {1, 3, 5})
            b->SetColor(index, kCaptionColour, false);
        b->SetTextLeftAligned(true);
        b->SetTransparent(false);
    }
    m_disconnect->hide();
    // If this image is null, paintEvent leaves the painting to the base class.
    m_backgroundBitmap = LoadBitmapResource(330);

    // Each entry makes one row, a caption and a value label at the same y, grouped under the
    // button whose query fills it.
    const struct {
        int id;
        const char* caption;
        int y;
    } values[] = {
        {kValueManufacturer, "Manufacturer ID:", 125},
        {kValueDeviceModule, "Device module:", 150},
        {kValueFirmware, "Firmware version:", 175},
        {kValueNetworkReg, "Network registration:", 275},
        {kValueGprsReg, "GPRS network status:", 300},
        {kValueOperator, "Preferred operator:", 325},
        {kValueImsi, "SIM card IMSI:", 425},
        {kValueIccid, "SIM card ICCID:", 450},
    };
    for (const auto& v : values) {
        auto* caption = new QLabel(QString::fromLatin1(v.caption), this);
        caption->setGeometry(40, v.y, 170, 20);
        auto* value = new QLabel(QString::fromLatin1(kNoValue), this);
        // The value label's object name is its id as a decimal string.
        value->setObjectName(QString::number(v.id));
        value->setFont(valueFont);
        value->setGeometry(215, v.y, 250, 20);
        // The user can select the value with the mouse to copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values[v.id] = value;
    }

    connect(m_connect, &QPushButton::clicked, this, &CTestItemDlg_home::OnButtonConnect);
    connect(m_disconnect, &QPushButton::clicked, this, &CTestItemDlg_home::OnButtonDisconnect);
    connect(m_moduleInfo, &QPushButton::clicked, this, &CTestItemDlg_home::OnButtonModuleInfo);
    connect(m_regInfo, &QPushButton::clicked, this, &CTestItemDlg_home::OnButtonRegInfo);
    connect(m_simInfo, &QPushButton::clicked, this, &CTestItemDlg_home::OnButtonSimInfo);
    // The tooltip reflects the settings as they are now; later changes appear only after
    // UpdatePortTip is called again.
    UpdatePortTip();

}

CTestItemDlg_home::~CTestItemDlg_home() = default;

QPushButton* CTestItemDlg_home::ConnectButton() const { return m_connect; }
QPushButton* CTestItemDlg_home::DisconnectButton() const { return m_disconnect; }
QPushButton* CTestItemDlg_home::ModuleInfoButton() const { return m_moduleInfo; }
QPushButton* CTestItemDlg_home::RegInfoButton() const { return m_regInfo; }
QPushButton* CTestItemDlg_home::SimInfoButton() const { return m_simInfo; }

QString CTestItemDlg_home::ValueText(int id) const
{
    const auto it = m_values.find(id);
    // An unknown id gives an empty string, not the placeholder.
    return it == m_values.end() ? QString() : it->second->text();
}

void CTestItemDlg_home::SetValue(int id, const QString& text)
{
    const auto it = m_values.find(id);
    // Unknown ids are ignored.
    if (it != m_values.end())
        it->second->setText(text);
}

QString CTestItemDlg_home::PortSettingsText()
{
    const CommPortSettings& s = g_commPortSettings;
    // With no port, baud 9600, 8 data bits and 1 stop bit, the text begins "COM[?],9600,8,1"; with
    // parity 5 and flow 0 the suffixes add only ",None", which is the flow.
    QString text = s.HasPort() ? QStringLiteral("%1,%2,%3,%4").arg(s.port).arg(s.baud).arg(s.dataBits).arg(s.stopBits)
                               : QStringLiteral("COM[?],%1,%2,%3").arg(s.baud).arg(s.dataBits).arg(s.stopBits);
    return text + ParitySuffix(s.parity) + FlowSuffix(s.flowCtrl);
}

void CTestItemDlg_home::paintEvent(QPaintEvent* event)
{
    // Without a bitmap m_background is never built, and ComposedBackground returns whatever image
    // it last held.
    if (m_backgroundBitmap.isNull()) {
        PageDialog::paintEvent(event);
        return;
    }
    // The background is composed once per size; the buttons take their part
    // of it, so their captions sit on the same picture as the page's.
    if (m_background.size() != size()) {
        m_background = QImage(size(), QImage::Format_RGB32);
        m_background.fill(QColor(0xCD, 0xCD, 0xCD));
        QPainter composer(&m_background);
        composer.drawTiledPixmap(m_background.rect(), QPixmap::fromImage(m_backgroundBitmap));
        composer.end();
        // Every button, the hidden one included, captures the new background, so the button
        // swapped in later already matches.
        for (CImageButton* b : {m_connect, m_disconnect, m_moduleInfo, m_regInfo, m_simInfo}) {
            b->CaptureBackground(&m_background);
            b->update();
        }
    }
    QPainter p(this);
    // Only the damaged rectangle is copied, taken from the same place in the composed image.
    p.drawImage(event->rect(), m_background, event->rect());
}

void CTestItemDlg_home::UpdatePortTip()
{
    m_connect->SetTooltipText(PortSettingsText(), true);
}

void CTestItemDlg_home::WriteStepComment(int kind, const QString& text)
{
    // Delegates to WriteOutputLine; kind picks the kind of terminal line.
    WriteOutputLine(kind, text);
}

ModuleScriptSink CTestItemDlg_home::MakeSink()
{
    ModuleScriptSink sink;
    QPointer<CTestItemDlg_home> self(this);
    // Runs on the worker; the post re-checks both the page and the port on the UI thread before
    // writing.
    sink.setValue = [self](int id, const QString& text) {
        Gui::Post([self, id, text] {
            // A value that arrives after the module went away is no longer true.
            PageHost* host = GetPageHost();
            if (self && host && host->PortOpen())
                self->SetValue(id, text);
        });
    };
    sink.setSignalLevel = [](int type, int quality) {
        // Needs no page: the title strip is read through its atomic pointer on the UI thread and
        // skipped when absent.
        Gui::Post([type, quality] {
            if (CPageTitleStrip* strip = g_pPageTitleStrip.load())
                strip->SetSignalLevel(type, quality);
        });
    };
    sink.moduleIdentified = [] {
        // Goes through Gui::Call, whereas the other callbacks use Gui::Post.
        Gui::Call([] {
            if (PageHost* host = GetPageHost())
                host->ModuleIdentified();
        });
    };
    sink.familyMismatch = [self] {
        // A module of the wrong family ends the connection the same way Disconnect does.
        Gui::Post([self] {
            if (self)
                self->ShowDisconnected();
        });
    };
    sink.lookupApn = [](const QString& mcc, const QString& mnc) {
        // The pages read the database on this worker; their fields change on the UI thread.
        if (PageHost* host = GetPageHost())
            host->LookupRecommendedApn(mcc, mnc);
    };
    return sink;
}

void CTestItemDlg_home::OnButtonConnect()
{
    PageHost* host = GetPageHost();
    // A missing port gets a message, while a running task, a missing host or an already open port
    // return silently.
    if (!g_commPortSettings.HasPort()) {
        ShowMessageBox(QStringLiteral("Please select a serial port!"));
        return;
    }
    if (!host || AppTaskGate().Running() || host->PortOpen())
        return;
    // A copy, so the checks, the open and the worker options all use one set of values.
    const CommPortSettings s = g_commPortSettings;
    // A value no port takes is the settings file's fault, and said so.
    if (const QString problem = CommPortSettingProblem(s); !problem.isEmpty()) {
        ShowMessageBox(QStringLiteral("The serial port setting %1 in %2 is not valid! Please set the serial port again.")
                           .arg(problem, CommPortIniPath()));
        return;
    }
    // If the open fails, the page keeps showing Connect and nothing below runs.
    if (!host->OpenCommport(s.port, s.baud, s.dataBits, s.stopBits, s.parity, s.flowCtrl, g_sysParams.portbuffer))
        return;
    theApp.m_strPortName = s.port;
    theApp.m_bUsbPort = IsModuleUsbPort(s.port);
    // The USB kind is classified only for USB ports; a plain serial port leaves m_nUsbPortKind as
    // it was.
    if (theApp.m_bUsbPort)
        theApp.m_nUsbPortKind = ClassifyUsbPort(theApp.m_deviceNames, s.port);
    m_connect->hide();
    m_disconnect->show();
    // The connection text is the same text as the tooltip, after a leading space.
    host->ShowConnectionText(QLatin1Char(' ') + PortSettingsText());
    theApp.m_bModuleConnected = 1;
    // With automatic initialisation unticked, the page is connected but starts no worker.
    if (!m_autoInit->isChecked())
        return;
    AutoInitOptions options;
    options.baud = s.baud;
    options.usbPort = theApp.m_bUsbPort;
    options.usbPortKind = theApp.m_nUsbPortKind;
    // The sink is built here on the UI thread; the options and the sink are copied into the
    // worker.
    m_workers.Start([sink = MakeSink(), options, &session = host->Session()](const TaskGate::Token& t) {
        AutoInitThread(session, t, sink, options);
    });
}

void CTestItemDlg_home::OnButtonDisconnect()
{
    // Refused while any task runs, whereas OnPortLost disconnects whatever runs.
    if (AppTaskGate().Running()) {
        ShowMessageBox(QStringLiteral("The task is underway!"));
        return;
    }
    ShowDisconnected();
}

void CTestItemDlg_home::OnPortLost()
{
    ShowDisconnected();
}

void CTestItemDlg_home::ShowDisconnected()
{
    // ClosePort acts only on an open port, so a second ShowDisconnected does not close anything
    // again.
    ClosePort();
    // A closed port has nothing to check before a page is shown.
    theApp.m_bModuleConnected = 0;
    m_connect->show();
    m_disconnect->hide();
    // What the module said of itself, its SIM and its network held only while
    // it was there.
    for (const auto& [id, value] : m_values)
        value->setText(QString::fromLatin1(kNoValue));
    // The title strip's signal bars drop to zero with the connection.
    if (CPageTitleStrip* strip = g_pPageTitleStrip.load())
        strip->SetSignalBars(0);
    // An empty text clears the host's connection display.
    if (PageHost* host = GetPageHost())
        host->ShowConnectionText(QString());
}

void CTestItemDlg_home::ClosePort()
{
    if (PageHost* host = GetPageHost(); host && host->PortOpen())
        host->CloseCommport();
}

void CTestItemDlg_home::OnButtonModuleInfo()
{
    PageHost* host = GetPageHost();
    // Like the other two queries, it does nothing while a task runs or without an open port;
    // results come back through the sink.
    if (AppTaskGate().Running() || !host || !host->PortOpen())
        return;
    m_workers.Start([sink = MakeSink(), &session = host->Session()](const TaskGate::Token& t) { ModuleInfoThread(session, t, sink); });
}

void CTestItemDlg_home::OnButtonRegInfo()
{
    PageHost* host = GetPageHost();
    if (AppTaskGate().Running() || !host || !host->PortOpen())
        return;
    m_workers.Start([sink = MakeSink(), &session = host->Session()](const TaskGate::Token& t) { RegInfoThread(session, t, sink); });
}

void CTestItemDlg_home::OnButtonSimInfo()
{
    PageHost* host = GetPageHost();
    if (AppTaskGate().Running() || !host || !host->PortOpen())
        return;
    m_workers.Start([sink = MakeSink(), &session = host->Session()](const TaskGate::Token& t) { SimInfoThread(session, t, sink); });
}

int CTestItemDlg_home::RunEnvCheck(int kind, int option)
{
    // Modal: returns only when the check dialog closes, passing on its m_bReady; option becomes
    // its SMS-check flag.
    CEnvCheckDlg dlg(this);
    dlg.m_nPageKind = kind;
    dlg.m_bSmsCheck = option;
    dlg.DoModal();
    return dlg.m_bReady;
}

} // namespace ulv
