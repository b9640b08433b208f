#include "ui/dialogs/CPortParamDlg.h"

#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TempLog.h"
#include "serial/PortEnumerator.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/DialogLook.h"
#include "ui/controls/DropDownComboBox.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/ElidedPortEntry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

namespace ulv {

namespace {

constexpr int kDialogWidth = 382;
constexpr int kPortBoxWidth = 260;

// The port's name without the kernel name that ends its friendly name.
QString LabelOf(const SerialPortInfo& p)
{
    QString label = p.friendlyName;
    const QString tail = QStringLiteral(" (") + p.portName + QLatin1Char(')');
    if (!p.portName.isEmpty() && label.endsWith(tail))
        label.chop(tail.size());
    return label;
}

std::vector<CPortParamDlg::PortChoice> FoundPorts()
{
    // The GNSS page lists its NMEA ports by this filter; they carry no AT commands.
    const QString nmea = theApp.m_strNmeaFilter.isEmpty() ? QStringLiteral("NMEA") : theApp.m_strNmeaFilter;
    std::vector<CPortParamDlg::PortChoice> ports;
    for (const SerialPortInfo& p : EnumerateTtyPorts())
        if (!p.friendlyName.contains(nmea, Qt::CaseSensitive))
            ports.push_back({p.devicePath, LabelOf(p)});
    return ports;
}

QString Canonical(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

CPortParamDlg::PortLister& Lister()
{
    static CPortParamDlg::PortLister lister = FoundPorts;
    return lister;
}

void SelectText(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

// The selected entry's number; the stored value when nothing is selected (a
// stored rate missing from the list must not turn into 0).
int SelectedNumber(const QComboBox* combo, int stored)
{
    if (combo->currentIndex() < 0)
        return stored;
    return ParseLeadingInt(combo->currentText(), stored);
}

int SelectedIndex(const QComboBox* combo, int stored)
{
    return combo->currentIndex() < 0 ? stored : combo->currentIndex();
}

} // namespace

CPortParamDlg::PortLister CPortParamDlg::SetPortLister(PortLister lister)
{
    PortLister old = Lister();
    Lister() = lister ? std::move(lister) : PortLister(FoundPorts);
    return old;
}

const QStringList& CPortParamDlg::BaudRates()
{
    static const QStringList rates = {"4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
        "921600", "2900000", "3200000", "3686400", "4000000"};
    return rates;
}

CPortParamDlg::CPortParamDlg(QWidget* parent)
    : QDialog(parent)
    , m_strIniPath(CommPortIniPath())
    , m_comboPort(new DropDownComboBox(this))
    , m_comboBaud(new CFlatComboBox(this))
    , m_comboDataBits(new CFlatComboBox(this))
    , m_comboStopBits(new CFlatComboBox(this))
    , m_comboParity(new CFlatComboBox(this))
    , m_comboFlow(new CFlatComboBox(this))
    , m_btnOk(new CSkinButton(QStringLiteral("OK"), this))
    , m_btnCancel(new CSkinButton(QStringLiteral("Cancel"), this))
    , m_labelNoPort(new QLabel(QString::fromLatin1(kNoPortText), this))
{
    m_settings.baud = m_settings.dataBits = m_settings.stopBits = 0;
    m_settings.parity = m_settings.flowCtrl = 0;

    setWindowTitle(QStringLiteral("Serial port parameter set"));
    ApplyDialogLook(this);
    setFixedSize(kDialogWidth, 270);

    auto* group = new QGroupBox(QStringLiteral("Serial port settings"), this);
    group->setGeometry(10, 6, kDialogWidth - 20, 212);
    // Made after the combos, the frame would lie over them and take their clicks.
    group->lower();
    const char* captions[] = {"Port:", "Baudrate:", "DataBits:", "StopBits:", "Parity:", "FlowCtrl:"};
    QComboBox* combos[] = {m_comboPort, m_comboBaud, m_comboDataBits, m_comboStopBits, m_comboParity, m_comboFlow};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
        label->setGeometry(24, 32 + i * 30, 72, 22);
        // The port's box is wider: a port's label and path take more room than a number.
        combos[i]->setGeometry(100, 32 + i * 30, i == 0 ? kPortBoxWidth : 140, 22);
        combos[i]->setMaxVisibleItems(12);
    }
    m_comboPort->setObjectName(QStringLiteral("port"));
    m_comboPort->setEditable(true);
    // A long entry shows whole, the middle of its path elided, until typed in.
    m_comboPort->setLineEdit(new ElidedPortLineEdit(m_comboPort));
    m_comboPort->setInsertPolicy(QComboBox::NoInsert);
    m_comboPort->SetDropDownHook([this] {
        if (m_bPortSelectable)
            FillPortList();
    });

    m_comboPort->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    connect(m_comboPort, &QComboBox::currentIndexChanged, this, [this] { ShowChosenPortStart(); });
    // Picked from the list again, the entry is written into the box anew.
    connect(m_comboPort, &QComboBox::activated, this, [this] { ShowChosenPortStart(); });
    connect(m_comboPort, &QComboBox::editTextChanged, this, [this](const QString& text) { m_comboPort->setToolTip(text); });
    m_labelNoPort->setObjectName(QStringLiteral("noPortNote"));
    m_labelNoPort->setWordWrap(true);
    m_labelNoPort->setGeometry(12, 224, kDialogWidth - 24, 50);
    m_labelNoPort->hide();
    m_btnOk->setGeometry(kDialogWidth / 2 - 91, 230, 75, 26);
    m_btnCancel->setGeometry(kDialogWidth / 2 + 16, 230, 75, 26);
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &CPortParamDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CPortParamDlg::reject);
}

CPortParamDlg::~CPortParamDlg() = default;

void CPortParamDlg::showEvent(QShowEvent* event)
{
    // The caller fills m_settings after construction.
    if (!m_bInitDone) {
        OnInitDialog();
        m_bInitDone = true;
    }
    QDialog::showEvent(event);
}

void CPortParamDlg::OnInitDialog()
{
    for (CSkinButton* b : {m_btnOk, m_btnCancel})
        b->BuildDialogSkin();

    if (m_bPortSelectable) {
        FillPortList();
    } else {
        m_comboPort->setCurrentIndex(-1);
        m_comboPort->setEnabled(false);
        // The example path would read as the port these settings are for.
        m_comboPort->lineEdit()->setPlaceholderText(QString());
        m_comboPort->setEditText(m_settings.port);
    }

    m_comboBaud->addItems(BaudRates());
    SelectText(m_comboBaud, QString::number(m_settings.baud));
    m_comboDataBits->addItems({"8", "7", "6", "5", "4"});
    SelectText(m_comboDataBits, QString::number(m_settings.dataBits));
    m_comboStopBits->addItems({"1", "2"});
    m_comboStopBits->setCurrentIndex(m_settings.stopBits == 2 ? 1 : 0);
    m_comboParity->addItems({"None", "Odd", "Even", "CRC"});
    m_comboParity->setCurrentIndex(m_settings.parity >= 0 && m_settings.parity < 4 ? m_settings.parity : -1);
    m_comboFlow->addItems({"None", "HW Ctrl", "SW Ctrl"});
    m_comboFlow->setCurrentIndex(m_settings.flowCtrl >= 0 && m_settings.flowCtrl < 3 ? m_settings.flowCtrl : -1);
}

QString CPortParamDlg::EntryText(const PortChoice& port)
{
    return port.label.isEmpty() ? port.path : port.label + QStringLiteral(" (") + port.path + QLatin1Char(')');
}

QString CPortParamDlg::ChosenPort() const
{
    const QString text = m_comboPort->currentText().trimmed();
    const int entry = m_comboPort->findText(text, Qt::MatchExactly);
    return entry >= 0 ? m_comboPort->itemData(entry).toString() : text;
}

void CPortParamDlg::FillPortList()
{
    // Before the dialog shows, the stored port is the choice; afterwards what
    // the user has picked or typed is, and a typed path stays on the list.
    const QString current = m_bInitDone ? ChosenPort() : m_settings.port;
    // Text that is not one of the entries was typed; an entry that has gone
    // (a device unplugged) just drops out.
    if (m_bInitDone && !current.isEmpty() && m_comboPort->findData(current) < 0 && !m_typedPorts.contains(current))
        m_typedPorts << current;
    std::vector<PortChoice> ports = Lister()();
    const auto listed = [&ports](const QString& path) {
        return std::any_of(ports.begin(), ports.end(), [&path](const PortChoice& p) { return p.path == path; });
    };
    // The stored port (a pseudo-terminal given with --port, a path typed
    // earlier) may be no device the system lists, but it is the one in use.
    if (!m_bInitDone && !current.isEmpty() && !listed(current) && QFileInfo::exists(current)
        && !m_typedPorts.contains(current))
        m_typedPorts << current;
    for (const QString& typed : m_typedPorts) {
        if (listed(typed))
            continue;
        // A link to a listed port (a by-id name) stands in for it, with its label.
        const QString target = Canonical(typed);
        const auto same = std::find_if(ports.begin(), ports.end(),
            [&target](const PortChoice& p) { return Canonical(p.path) == target; });
        if (same != ports.end() && QFileInfo(typed).isSymLink())
            same->path = typed;
        else
            ports.push_back({typed, QString()});
    }
    std::stable_sort(ports.begin(), ports.end(),
        [](const PortChoice& a, const PortChoice& b) { return PortNameLess(a.path, b.path); });

    m_comboPort->clear();
    int chosen = -1;
    for (const PortChoice& p : ports) {
        if (m_comboPort->findData(p.path) >= 0)
            continue;
        if (p.path == current)
            chosen = m_comboPort->count();
        m_comboPort->addItem(EntryText(p), p.path);
    }
    m_comboPort->setCurrentIndex(chosen);
    FitPortList();
    ShowNoPortNote(ports.empty());
    if (ports.empty())
        m_comboPort->setFocus();
}

void CPortParamDlg::FitPortList()
{
    QAbstractItemView* list = m_comboPort->view();
    // Room for the list's frame and scroll bar beside the widest entry.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth()
        + m_comboPort->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    ShowChosenPortStart();
}

void CPortParamDlg::ShowChosenPortStart()
{
    m_comboPort->setToolTip(m_comboPort->currentText());
    // A long entry would show its end, the label cut away.
    m_comboPort->lineEdit()->setCursorPosition(0);
}

void CPortParamDlg::ShowNoPortNote(bool show)
{
    constexpr int kNoteHeight = 56;
    m_labelNoPort->setVisible(show);
    const int buttonsTop = show ? 230 + kNoteHeight : 230;
    m_btnOk->move(m_btnOk->x(), buttonsTop);
    m_btnCancel->move(m_btnCancel->x(), buttonsTop);
    setFixedSize(kDialogWidth, show ? 270 + kNoteHeight : 270);
}

void CPortParamDlg::ReadSelections()
{
    if (m_bPortSelectable)
        m_settings.port = ChosenPort();
    m_settings.baud = SelectedNumber(m_comboBaud, m_settings.baud);
    m_settings.dataBits = SelectedNumber(m_comboDataBits, m_settings.dataBits);
    m_settings.stopBits = SelectedNumber(m_comboStopBits, m_settings.stopBits);
    m_settings.parity = SelectedIndex(m_comboParity, m_settings.parity);
    m_settings.flowCtrl = SelectedIndex(m_comboFlow, m_settings.flowCtrl);
}

bool CPortParamDlg::SaveCommportIni() const
{
    // What this program read at start is known for the program's own file only.
    const bool ownFile = m_strIniPath == CommPortIniPath();
    if (!SaveCommPortSettings(m_settings, m_strIniPath, ownFile ? &StoredCommPortSettings() : nullptr))
        return false;
    if (ownFile)
        StoredCommPortSettings() = m_settings;
    return true;
}

void CPortParamDlg::accept()
{
    if (m_bPortSelectable && m_comboPort->currentText().trimmed().isEmpty()) {
        m_settings.port.clear();
        ShowMessageBox(QStringLiteral("Invalid port number,system will not save it!"));
        QDialog::accept();
        return;
    }
    ReadSelections();
    if (m_bPortSelectable && !SaveCommportIni())
        TempLog::Append(QStringLiteral("Can't write %1\n").arg(m_strIniPath));
    QDialog::accept();
}

} // namespace ulv
