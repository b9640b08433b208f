/*
 * The PPP dial page: a form for the access point, login, PDP context command, DNS count,
 * authentication and IP version, with three folder tabs below it (modem status log, received UDP
 * data, and a form for sending one UDP datagram). Dial checks the command and encodes it in the
 * module's character set, then hands a PppDialSettings to the session's PppLink. The link reports
 * back through the one listener that Follow sets, and OnLinkEvent turns each event into button
 * states, address labels and log lines. m_linkTaskPending records whether a dial, terminate or
 * renegotiation followed by this page is still running, and OnPortLost reads it to decide whether
 * to give the buttons back. Port bytes reach the link through PppRawChunk, and the settings live
 * in param_ppp.ini under the PPP section.
 */
#include "pages/data/CTestitemDlg_pppdial.h"

#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppLink.h"
#include "core/text/CommandFieldCheck.h"
#include "core/text/TimeStamp.h"
#include "pages/PageSession.h"
#include "ui/pages/PageHost.h"
#include "pages/data/AddressEdit.h"
#include "pages/data/RecommendedApnFill.h"
#include "platform/AnsiText.h"
#include "platform/Gui.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"
#include "ui/chrome/CFolderTabCtrl.h"
#include "ui/controls/CDigitsOnlyEdit.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CSkinButton.h"

#include <algorithm>
#include <cctype>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPalette>
#include <QPointer>
#include <utility>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ulv {

namespace {

// Shown in the three address labels while no link is known; ClearAddresses writes it back, whereas
// ShowIpcpAddresses leaves a label empty for an address the peer did not give.
const QString kNoAddress = QStringLiteral("- - -");
const QString kSection = QStringLiteral("PPP");

QString AddressText(const IpcpAddressState::Entry& e)
{
    return QStringLiteral("%1.%2.%3.%4").arg(e.address[0]).arg(e.address[1]).arg(e.address[2]).arg(e.address[3]);
}

// "a.b.c.d" to four bytes; false for anything else.
bool ParseIpv4(const QString& text, Ipv4Address& out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
        // Each byte is written as soon as its part checks out, so a false return can leave the
        // earlier bytes of out already set.
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// The page's buttons in the skin of every other page: their faces are made
// at their size, so the size is fixed before the skin is built.
CSkinButton* SkinnedButton(const QString& text, QWidget* parent)
{
    auto* b = new CSkinButton(text, parent);
    // The width is at least 80 pixels, or the caption's advance plus 20 for a longer caption; the
    // height is always 26.
    b->setFixedSize(std::max(80, b->fontMetrics().horizontalAdvance(text) + 20), 26);
    b->BuildDialogSkin();
    return b;
}

CImageButton* ClearButton(QWidget* parent)
{
    // Opaque, unlike a transparent image button, and as wide as its caption plus 20 pixels.
    auto* b = new CImageButton(QStringLiteral("Clear content"), parent);
    b->SetTransparent(false);
    b->SetTextColors(0x333399);
    b->setFixedSize(b->fontMetrics().horizontalAdvance(b->text()) + 20, 26);
    return b;
}

QLineEdit* IpEdit(QWidget* parent, const QString& id, const QString& field)
{
    // The object name is set first, then MakeAddressEdit turns the edit into an address field
    // under the given field name.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(id);
    MakeAddressEdit(edit, field);
    return edit;
}

} // namespace

// Every widget is created in the initialiser list as a child of the page, so Qt's parent ownership
// deletes them. m_btnRecommendApn, m_check1038 and m_edit1039 take m_hiddenPanel as their parent,
// and members are built in their declaration order, so m_hiddenPanel must be declared before them.
CTestitemDlg_pppdial::CTestitemDlg_pppdial(QWidget* parent)
    : PageDialog(QStringLiteral("CTestitemDlg_pppdial"), parent)
    , m_editApn(new QLineEdit(this))
    , m_editUser(new QLineEdit(this))
    , m_editPassword(new QLineEdit(this))
    , m_editMainCommand(new QLineEdit(this))
    , m_checkMainCommand(new QCheckBox(this))
    , m_comboDnsNumber(new CFlatComboBox(this))
    , m_comboAuth(new CFlatComboBox(this))
    , m_comboIpVersion(new CFlatComboBox(this))
    , m_btnDial(SkinnedButton(QStringLiteral("Dial"), this))
    , m_btnTerminate(SkinnedButton(QStringLiteral("Terminate"), this))
    , m_btnStop(SkinnedButton(QStringLiteral("Stop"), this))
    , m_staticIp(new QLabel(kNoAddress, this))
    , m_staticDns1(new QLabel(kNoAddress, this))
    , m_staticDns2(new QLabel(kNoAddress, this))
    , m_folderTabs(new CFolderTabCtrl(this))
    , m_editLog(new QTextEdit(this))
    , m_btnClear(ClearButton(this))
    , m_editUdpReceived(new QTextEdit(this))
    , m_ipSource(IpEdit(this, QStringLiteral("1440"), QStringLiteral("Source IP")))
    , m_ipDest(IpEdit(this, QStringLiteral("1445"), QStringLiteral("Dest IP")))
    , m_editSourcePort(new CDigitsOnlyEdit(this))
    , m_editDestPort(new CDigitsOnlyEdit(this))
    , m_editSendData(new QPlainTextEdit(this))
    , m_btnSend(SkinnedButton(QStringLiteral("Send"), this))
    , m_editFrameData(new QLineEdit(this))
    , m_hiddenPanel(new QWidget(this))
    , m_btnRecommendApn(new QPushButton(m_hiddenPanel))
    , m_check1038(new QCheckBox(m_hiddenPanel))
    , m_edit1039(new QLineEdit(m_hiddenPanel))
{
    m_editApn->setObjectName(QStringLiteral("1169"));
    m_editUser->setObjectName(QStringLiteral("1027"));
    m_editPassword->setObjectName(QStringLiteral("1324"));
    m_editMainCommand->setObjectName(QStringLiteral("1331"));
    m_checkMainCommand->setObjectName(QStringLiteral("1330"));
    m_comboDnsNumber->setObjectName(QStringLiteral("1332"));
    m_comboAuth->setObjectName(QStringLiteral("1030"));
    m_comboIpVersion->setObjectName(QStringLiteral("1031"));
    m_btnDial->setObjectName(QStringLiteral("1167"));
    m_btnTerminate->setObjectName(QStringLiteral("1168"));
    m_btnStop->setObjectName(QStringLiteral("1382"));
    m_staticIp->setObjectName(QStringLiteral("1340"));
    m_staticDns1->setObjectName(QStringLiteral("1341"));
    m_staticDns2->setObjectName(QStringLiteral("1342"));
    m_editLog->setObjectName(QStringLiteral("1365"));
    m_btnClear->setObjectName(QStringLiteral("1377"));
    m_editUdpReceived->setObjectName(QStringLiteral("1367"));
    m_editSourcePort->setObjectName(QStringLiteral("1040"));
    m_editDestPort->setObjectName(QStringLiteral("1042"));
    m_editSendData->setObjectName(QStringLiteral("1041"));
    m_btnSend->setObjectName(QStringLiteral("1071"));
    m_editFrameData->setObjectName(QStringLiteral("1026"));
    // The frame-data edit stays hidden: OnButtonSendUdp writes each built frame into it as hex,
    // and the hidden checksum buttons read it back.
    m_editFrameData->hide();
    // Stop is shown only while a task of the link runs: dial, terminate or renegotiation.
    m_btnStop->hide();
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editSourcePort->SetRange(QStringLiteral("Source port"), 0, 65535);
    m_editDestPort->SetRange(QStringLiteral("Dest port"), 0, 65535);

    m_comboDnsNumber->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    // Two DNS servers by default; LoadSettings may change this.
    m_comboDnsNumber->setCurrentIndex(2);
    m_comboAuth->addItems({QStringLiteral("AUTO"), QStringLiteral("CHAP"), QStringLiteral("PAP"), QStringLiteral("None")});
    m_comboIpVersion->addItems({QStringLiteral("IPv4"), QStringLiteral("IPv6")});
    m_checkMainCommand->setChecked(false);
    // Read-only until its checkbox is ticked (see the toggled connection below), so by default the
    // command follows the APN.
    m_editMainCommand->setReadOnly(true);
    m_editApn->setText(QStringLiteral("cmnet"));
    // Set by hand because the APN's textChanged connection does not exist yet when the APN text
    // above is set.
    m_editMainCommand->setText(QStringLiteral("AT+CGDCONT=1,\"IP\",\"cmnet\""));
    m_editLog->setReadOnly(true);
    m_editUdpReceived->setReadOnly(true);
    m_btnTerminate->setEnabled(false);
    // The negotiated addresses stand out from the captions: black, and bolder.
    QFont address(QStringLiteral("Arial Unicode MS"));
    address.setPixelSize(12);
    address.setWeight(QFont::DemiBold);
    for (QLabel* l : {m_staticIp, m_staticDns1, m_staticDns2}) {
        l->setFont(address);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
    }
    // The log reads as part of the page: its grey, in black 9-point text.
    {
        QPalette p = m_editLog->palette();
        p.setColor(QPalette::Base, QColor(0xCD, 0xCD, 0xCD));
        p.setColor(QPalette::Text, Qt::black);
        m_editLog->setPalette(p);
        QFont logFont(QStringLiteral("Arial Unicode MS"));
        logFont.setPointSize(9);
        m_editLog->setFont(logFont);
    }

    auto* form = new QGridLayout;
    int row = 0;
    // Label in column 0, widget in column 1, optional extra in column 2; each call takes one row.
    auto addRow = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(w, row, 1);
        if (extra)
            form->addWidget(extra, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Access Point Name:"), m_editApn);
    addRow(QStringLiteral("User name:"), m_editUser);
    addRow(QStringLiteral("User password:"), m_editPassword);
    addRow(QStringLiteral("Edit main command:"), m_editMainCommand, m_checkMainCommand);
    addRow(QStringLiteral("DNS number:"), m_comboDnsNumber);
    addRow(QStringLiteral("Authentication:"), m_comboAuth);
    addRow(QStringLiteral("IPvx:"), m_comboIpVersion);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnDial);
    buttons->addWidget(m_btnTerminate);
    buttons->addWidget(m_btnStop);
    buttons->addStretch();
    // The buttons get a row of their own in column 1; row++ keeps the following address rows below
    // them.
    form->addLayout(buttons, row++, 1);
    addRow(QStringLiteral("IP address:"), m_staticIp);
    addRow(QStringLiteral("DNS1:"), m_staticDns1);
    addRow(QStringLiteral("DNS2:"), m_staticDns2);

    // Tab 0: the modem status log; tab 1: received UDP; tab 2: the datagram to send.
    auto* logLabel = new QLabel(QStringLiteral("Modem status:"), this);
    auto* udpLabel = new QLabel(QStringLiteral("UDP data_received:"), this);
    auto* sendForm = new QWidget(this);
    auto* sendGrid = new QGridLayout(sendForm);
    sendGrid->setContentsMargins(0, 0, 0, 0);
    sendGrid->addWidget(new QLabel(QStringLiteral("Source IP:"), sendForm), 0, 0);
    sendGrid->addWidget(m_ipSource, 0, 1);
    sendGrid->addWidget(new QLabel(QStringLiteral("Dest IP:"), sendForm), 0, 2);
    sendGrid->addWidget(m_ipDest, 0, 3);
    sendGrid->addWidget(new QLabel(QStringLiteral("Source port:"), sendForm), 1, 0);
    sendGrid->addWidget(m_editSourcePort, 1, 1);
    sendGrid->addWidget(new QLabel(QStringLiteral("Dest port:"), sendForm), 1, 2);
    sendGrid->addWidget(m_editDestPort, 1, 3);
    sendGrid->addWidget(new QLabel(QStringLiteral("Send data:"), sendForm), 2, 0);
    sendGrid->addWidget(m_editSendData, 3, 0, 1, 4);
    sendGrid->addWidget(m_btnSend, 4, 3);
    // One widget list per tab index, in the order of the captions loaded next; SelectTab shows
    // only the list of the chosen index.
    m_tabWidgets = {{logLabel, m_editLog, m_btnClear}, {udpLabel, m_editUdpReceived}, {sendForm}};
    m_folderTabs->Load(QStringLiteral("Modem status\nUDP data_received\nUDP data_sent"));
    m_folderTabs->setObjectName(QStringLiteral("1437"));

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(m_folderTabs);
    // The widgets of all three tabs sit in one column under the tab control; SelectTab hides all
    // but one set, so only that set takes space.
    for (const auto& widgets : m_tabWidgets)
        for (QWidget* w : widgets)
            top->addWidget(w);
    top->addWidget(m_editFrameData);

    connect(m_folderTabs, &CFolderTabCtrl::TabNotify, this, [this](const FolderTabNotify& n) { SelectTab(n.index); });
    connect(m_btnDial, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonDial);
    connect(m_btnTerminate, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonTerminate);
    connect(m_btnStop, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonStop);
    connect(m_btnSend, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonSendUdp);
    connect(m_btnClear, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonClear);
    connect(m_checkMainCommand, &QCheckBox::toggled, this, [this](bool on) { m_editMainCommand->setReadOnly(!on); });
    // Every APN change rewrites the main command, including while the checkbox is ticked. The APN
    // is trimmed but not escaped: " cmnet " gives AT+CGDCONT=1,"IP","cmnet". OnButtonDial checks
    // the quotes.
    connect(m_editApn, &QLineEdit::textChanged, this, [this](const QString& apn) {
        m_editMainCommand->setText(QStringLiteral("AT+CGDCONT=1,\"IP\",\"%1\"").arg(apn.trimmed()));
    });

    BuildHiddenPanel();
    // Loaded after the APN connection exists, so an APN read from the file also rebuilds the main
    // command. With no parameter directory the APN stays "cmnet".
    LoadSettings();
    // Hides the UDP views and the send form, which start visible after being added to the layout.
    SelectTab(0);
    // The send tab's defaults are set after loading and are never saved by SaveSettings.
    m_editSourcePort->setText(QStringLiteral("4321"));
    m_ipDest->setText(QStringLiteral("10.0.2.2"));
    m_editDestPort->setText(QStringLiteral("6004"));
}

CTestitemDlg_pppdial::~CTestitemDlg_pppdial() = default;

void CTestitemDlg_pppdial::BuildHiddenPanel()
{
    // The dialog's older tools: kept working, never shown.
    m_hiddenPanel->hide();
    auto* grid = new QGridLayout(m_hiddenPanel);
    m_btnRecommendApn->setObjectName(QStringLiteral("1451"));
    m_btnRecommendApn->setToolTip(QStringLiteral("Select APN that are recommended!"));
    grid->addWidget(m_btnRecommendApn, 0, 0);
    auto* ipSum = new QPushButton(QStringLiteral("getchecksum_IPheader"), m_hiddenPanel);
    ipSum->setObjectName(QStringLiteral("1002"));
    auto* udpSum = new QPushButton(QStringLiteral("getchecksum_UDPheader"), m_hiddenPanel);
    udpSum->setObjectName(QStringLiteral("1003"));
    auto* dataMode = new QPushButton(QStringLiteral("Data mode"), m_hiddenPanel);
    dataMode->setObjectName(QStringLiteral("1366"));
    auto* commandMode = new QPushButton(QStringLiteral("command mode"), m_hiddenPanel);
    commandMode->setObjectName(QStringLiteral("1029"));
    grid->addWidget(ipSum, 0, 1);
    grid->addWidget(udpSum, 0, 2);
    grid->addWidget(dataMode, 0, 3);
    grid->addWidget(commandMode, 0, 4);
    connect(ipSum, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonIpChecksum);
    connect(udpSum, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonUdpChecksum);
    connect(dataMode, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonDataMode);
    connect(commandMode, &QPushButton::clicked, this, &CTestitemDlg_pppdial::OnButtonCommandMode);

    m_check1038->setObjectName(QStringLiteral("1038"));
    m_edit1039->setObjectName(QStringLiteral("1039"));
    grid->addWidget(m_check1038, 1, 0);
    grid->addWidget(m_edit1039, 1, 1);
    // Checked before the connection below exists, so this toggle does not reach m_edit1039.
    m_check1038->setChecked(true);
    connect(m_check1038, &QCheckBox::toggled, m_edit1039, &QWidget::setVisible);
    int column = 2;
    const struct {
        const char* id;
        const char* text;
    } radios[] = {{"1379", "PAP"}, {"1380", "CHAP"}, {"1381", "AUTO"}};
    // PAP at column 2, CHAP at 3, AUTO at 4. As sibling radio buttons under one parent they are
    // auto-exclusive, so at most one is checked.
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QString::fromLatin1(r.text), m_hiddenPanel);
        radio->setObjectName(QString::fromLatin1(r.id));
        grid->addWidget(radio, 1, column++);
    }
    auto* jump = new QCheckBox(QStringLiteral("Jump Autentication"), m_hiddenPanel);
    jump->setObjectName(QStringLiteral("1428"));
    grid->addWidget(jump, 2, 0);
    column = 1;
    // Three unnamed edits take columns 1 to 3 of row 2; the address edit after the loop takes
    // column 4.
    for (const char* id : {"1028", "1043", "1325"}) {
        auto* edit = new QLineEdit(m_hiddenPanel);
        edit->setObjectName(QString::fromLatin1(id));
        grid->addWidget(edit, 2, column++);
    }
    grid->addWidget(IpEdit(m_hiddenPanel, QStringLiteral("1034"), QStringLiteral("IP address")), 2, column);
}

QLineEdit* CTestitemDlg_pppdial::SourcePortEdit() const
{
    return m_editSourcePort;
}

QLineEdit* CTestitemDlg_pppdial::DestPortEdit() const
{
    return m_editDestPort;
}

void CTestitemDlg_pppdial::SelectTab(int index)
{
    // An index outside the tab list (such as 3 with three tabs) changes nothing.
    if (index < 0 || index >= m_tabWidgets.size())
        return;
    // Selects only when the control shows another tab, so a call that starts from the control's
    // own notification does not select the same tab again.
    if (m_folderTabs->GetSelectedItem() != index)
        m_folderTabs->SelectItem(index);
    for (int i = 0; i < m_tabWidgets.size(); ++i)
        for (QWidget* w : m_tabWidgets[i])
            w->setVisible(i == index);
}

QString CTestitemDlg_pppdial::SettingsPath() const
{
    // Empty when the application has no parameter directory; SaveSettings and LoadSettings then do
    // nothing.
    return theApp.m_strParamDir.isEmpty() ? QString() : theApp.m_strParamDir + QStringLiteral("/param_ppp.ini");
}

void CTestitemDlg_pppdial::SaveSettings()
{
    const QString path = SettingsPath();
    if (path.isEmpty())
        return;
    // Each write says itself when it fails; one such message is enough.
    const bool written = IniWriteString(path, kSection, QStringLiteral("APN"), m_editApn->text())
        && IniWriteString(path, kSection, QStringLiteral("username"), m_editUser->text())
        && IniWriteString(path, kSection, QStringLiteral("password"), m_editPassword->text())
        && IniWriteString(path, kSection, QStringLiteral("DNSnumber"), QString::number(m_comboDnsNumber->currentIndex()));
    // The network codes are written only when both are known and the four main keys were written.
    if (written && !m_strMcc.isEmpty() && !m_strMnc.isEmpty()) {
        IniWriteString(path, kSection, QStringLiteral("MCC"), m_strMcc)
            && IniWriteString(path, kSection, QStringLiteral("MNC"), m_strMnc);
    }
}

void CTestitemDlg_pppdial::LoadSettings()
{
    const QString path = SettingsPath();
    if (path.isEmpty())
        return;
    // A missing file or key gives APN "CMNET" and empty login fields.
    m_editApn->setText(IniGetString(path, kSection, QStringLiteral("APN"), QStringLiteral("CMNET")));
    m_editUser->setText(IniGetString(path, kSection, QStringLiteral("username")));
    m_editPassword->setText(IniGetString(path, kSection, QStringLiteral("password")));
    const int dns = ParseLeadingInt(IniGetString(path, kSection, QStringLiteral("DNSnumber"), QStringLiteral("0")));
    // The stored value is the combo index: "2" selects the third entry, and anything outside 0..2
    // selects index 0.
    m_comboDnsNumber->setCurrentIndex(dns >= 0 && dns <= 2 ? dns : 0);
    m_strMcc = IniGetString(path, kSection, QStringLiteral("MCC"));
    m_strMnc = IniGetString(path, kSection, QStringLiteral("MNC"));
}

namespace {

// Empty text adds nothing. Otherwise the cursor moves to the end, so the stamped line goes after
// the text whatever the user selected, and the view scrolls to the bottom.
void AppendStamped(QTextEdit* edit, const QString& text)
{
    if (text.isEmpty())
        return;
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(MakeTimeStamp() + QStringLiteral(": ") + text + QLatin1Char('\n'));
    edit->setTextCursor(c);
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

} // namespace

void CTestitemDlg_pppdial::AppendLogLine(const QString& text)
{
    AppendStamped(m_editLog, text);
}

void CTestitemDlg_pppdial::AppendUdpDataLine(const QString& text)
{
    AppendStamped(m_editUdpReceived, text);
}

// Called whenever the link stops being usable: before a dial, and on every down, terminate, peer
// end, address loss or port loss.
void CTestitemDlg_pppdial::ClearAddresses()
{
    for (QLabel* l : {m_staticIp, m_staticDns1, m_staticDns2})
        l->setText(kNoAddress);
    // The source of the datagrams was the link's address: gone with it.
    m_ipSource->clear();
}

void CTestitemDlg_pppdial::ShowIpcpAddresses(const IpcpAddressState& state)
{
    // 0.0.0.0 is what was asked for, not an address the peer gave: an address
    // not given leaves its label empty.
    const auto given = [](const IpcpAddressState::Entry& e) {
        return e.present && e.address != std::array<std::uint8_t, 4> {};
    };
    m_staticIp->setText(given(state.ownAddress) ? AddressText(state.ownAddress) : QString());
    // The source IP changes only when the peer gave an address; otherwise it keeps its text, which
    // is empty after a dial's ClearAddresses.
    if (given(state.ownAddress))
        m_ipSource->setText(AddressText(state.ownAddress));
    m_staticDns1->setText(given(state.ownDns1) ? AddressText(state.ownDns1) : QString());
    m_staticDns2->setText(given(state.ownDns2) ? AddressText(state.ownDns2) : QString());
}

void CTestitemDlg_pppdial::ShowMessage(const QString& text)
{
    // A set m_showMessage replaces the message box for every message this page shows.
    if (m_showMessage)
        m_showMessage(text);
    else
        ShowMessageBox(text);
}

void CTestitemDlg_pppdial::SetDialIdle(bool idle)
{
    m_btnDial->setEnabled(idle);
    // When not idle, Terminate is enabled only while PppLinkUp reports the page session's link as
    // up.
    m_btnTerminate->setEnabled(!idle && PppLinkUp(PageSession()) != 0);
}

void CTestitemDlg_pppdial::OnButtonDial()
{
    PageHost* host = GetPageHost();
    // Dial does nothing without a host or an open port, or while the session's gate runs a task.
    if (!host || !host->PortOpen() || host->Session().Gate().Running())
        return;
    // The main command stays as the user wrote it; one made from the APN
    // must not let the APN close its quotes.
    const QString problem = FirstProblem({m_checkMainCommand->isChecked()
            ? QString()
            : CheckQuotedField(QStringLiteral("Access Point Name"), m_editApn->text()),
        CheckCommandLine(QStringLiteral("Edit main command"), m_editMainCommand->text())});
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    // The command goes in the module's character set, or not at all; made
    // from the APN, only the APN can hold a letter beyond ASCII.
    const FieldText command = EncodeFieldText(m_checkMainCommand->isChecked() ? QStringLiteral("Edit main command")
                                                                              : QStringLiteral("Access Point Name"),
        m_editMainCommand->text(), host->Session().Charset());
    if (!command.refusal.isEmpty()) {
        ShowMessage(command.refusal);
        return;
    }
    // Saved only when the application knows the network codes; SaveSettings writes the page's own
    // MCC and MNC copies.
    if (!theApp.Mcc().isEmpty() && !theApp.Mnc().isEmpty())
        SaveSettings();
    PppDialSettings settings;
    settings.user = m_editUser->text().toStdString();
    settings.password = m_editPassword->text().toStdString();
    settings.pdpCommand = command.text.toStdString();
    settings.authIndex = m_comboAuth->currentIndex();
    settings.dnsNumber = m_comboDnsNumber->currentIndex();
    // The log and the addresses are reset so that the new dial's log starts empty and no old
    // address is shown.
    m_editLog->clear();
    ClearAddresses();
    // The dial writes its frames as hex of its own: hex views would show them twice.
    SwitchTerminalToText();
    // Both buttons stay off until an event of the link gives them back, or until Dial refuses to
    // start below.
    m_btnDial->setEnabled(false);
    m_btnTerminate->setEnabled(false);
    m_btnStop->show();
    PppLink& link = host->Session().Ppp();
    // The listener is set before Dial so that every event of this dial reaches the page.
    Follow(link);
    m_linkTaskPending = true;
    // When Dial returns false, the page goes back to idle itself, since none of its events is
    // handled for this attempt.
    if (!link.Dial(settings)) {
        m_linkTaskPending = false;
        m_btnStop->hide();
        SetDialIdle(true);
    }
}

void CTestitemDlg_pppdial::Follow(PppLink& link)
{
    // exchange stores the new link and returns the old one. The same link means its listener is
    // already this page's, so Dial pressed twice on one session sets it only once.
    if (std::exchange(m_followed, &link) == &link)
        return;
    // The link can outlive the page: through the QPointer, an event that comes after the page is
    // destroyed is dropped.
    QPointer<CTestitemDlg_pppdial> self(this);
    link.SetListener([self](const PppLinkEvent& e) {
        if (self)
            self->OnLinkEvent(e);
    });
}

void CTestitemDlg_pppdial::OnLinkEvent(const PppLinkEvent& e)
{
    switch (e.kind) {
    case PppLinkEvent::Kind::DialEnded:
    case PppLinkEvent::Kind::Renegotiated:
        // A renegotiation ends as a dial does: up with the addresses it
        // ended with (they may be new), or down with its message.
        m_linkTaskPending = false;
        m_btnStop->hide();
        if (e.outcome == PppDialOutcome::Up) {
            ShowIpcpAddresses(e.ipcp);
            m_btnDial->setEnabled(false);
            m_btnTerminate->setEnabled(true);
            if (e.kind == PppLinkEvent::Kind::Renegotiated)
                AppendLogLine(QStringLiteral("The PPP link is up again"));
            return;
        }
        ClearAddresses();
        SetDialIdle(true);
        // A stop shows no box: the log says where the dial ended.
        if (e.outcome == PppDialOutcome::Stopped)
            AppendLogLine(e.kind == PppLinkEvent::Kind::Renegotiated
                    ? QStringLiteral("Negotiation stopped: the link is not up")
                    : QStringLiteral("Dial stopped: the link is not up"));
        if (!e.message.empty()) {
            if (e.kind == PppLinkEvent::Kind::Renegotiated)
                AppendLogLine(QString::fromStdString(e.message));
            ShowMessage(QString::fromStdString(e.message));
        }
        return;
    case PppLinkEvent::Kind::TerminateEnded:
        m_btnStop->hide();
        m_linkTaskPending = false;
        ClearAddresses();
        SetDialIdle(true);
        // A terminate that the peer did not acknowledge still leaves the page idle, but with the
        // failure message.
        if (!e.acked)
            ShowMessage(QString::fromLatin1(kPppTerminateFailed));
        return;
    case PppLinkEvent::Kind::PeerEnded:
        // The far side ended the link: shown down, the module restored, and
        // the user free to leave the page. No task of the link's runs any
        // more (a renegotiation refused its start ends here too).
        m_linkTaskPending = false;
        m_btnStop->hide();
        ClearAddresses();
        SetDialIdle(true);
        AppendLogLine(QString::fromStdString(e.message));
        ShowMessage(QString::fromStdString(e.message));
        return;
    case PppLinkEvent::Kind::Renegotiating:
        // A task of the link's runs: Stop ends it (the module back in
        // command mode), Terminate waits for its end.
        m_linkTaskPending = true;
        m_btnTerminate->setEnabled(false);
        m_btnStop->show();
        AppendLogLine(QString::fromStdString(e.message));
        return;
    case PppLinkEvent::Kind::Step:
        AppendLogLine(QString::fromStdString(e.message));
        return;
    case PppLinkEvent::Kind::Datagram:
        // Decoded as the TCP/UDP page decodes what the far end sent: the same
        // bytes read the same on both pages.
        AppendUdpDataLine(AnsiToString(
            QByteArrayView(reinterpret_cast<const char*>(e.payload.data()), static_cast<qsizetype>(e.payload.size()))));
        return;
    case PppLinkEvent::Kind::GoesOn:
        // The words taken for the call's end were a datagram's: the link was
        // never down, and shows as up with its address.
        ShowIpcpAddresses(e.ipcp);
        m_btnDial->setEnabled(false);
        m_btnTerminate->setEnabled(true);
        AppendLogLine(QString::fromStdString(e.message));
        return;
    case PppLinkEvent::Kind::AddressGone:
        // The peer took the address back: the link's end may take seconds
        // yet, but no datagram can go from that address any more.
        ClearAddresses();
        return;
    }
}

void CTestitemDlg_pppdial::OnButtonTerminate()
{
    PageHost* host = GetPageHost();
    if (!host || !host->PortOpen() || host->Session().Gate().Running())
        return;
    PppLink& link = host->Session().Ppp();
    Follow(link);
    m_btnTerminate->setEnabled(false);
    m_btnStop->show();
    m_linkTaskPending = true;
    // A refused Terminate undoes the changes above; Terminate then stays enabled only while the
    // link is up.
    if (!link.Terminate()) {
        m_linkTaskPending = false;
        m_btnStop->hide();
        m_btnTerminate->setEnabled(link.Up());
    }
}

void CTestitemDlg_pppdial::OnPortLost()
{
    // The link is told of the lost port before the labels are cleared.
    if (PageHost* host = GetPageHost())
        host->Session().Ppp().OnPortLost();
    ClearAddresses();
    // A dial or terminate of this page gives the buttons back (and says its
    // failure) when its end is shown; another page's task (a script run) says
    // nothing to them, so they come back now, and Dial waits for that task
    // like every start.
    PageHost* host = GetPageHost();
    // The buttons come back only if no task followed by this page is pending and the link runs
    // nothing. Otherwise that task's end event restores them.
    if (!m_linkTaskPending && (!host || host->Session().Ppp().Running() == 0))
        SetDialIdle(true);
}

void CTestitemDlg_pppdial::OnButtonStop()
{
    // Stops whatever the session's gate is running; for a link task, the Stopped outcome handled
    // in OnLinkEvent then restores the page.
    if (PageHost* host = GetPageHost())
        host->Session().Gate().Stop();
}

void CTestitemDlg_pppdial::OnButtonDataMode()
{
    // Sent only with an open port; the hidden Data mode button has no other effect on the page.
    if (PageHost* host = GetPageHost(); host && host->PortOpen())
        host->Session().Transmitter().SendToModule(QStringLiteral("ATO0"), 0, true);
}

void CTestitemDlg_pppdial::OnButtonCommandMode()
{
    // The module takes "+++" for the escape only after its guard time of
    // silence: it goes out on a timer, the window going on meanwhile.
    QTimer::singleShot(PppDialClient::Timing{}.guardTime, this, [] {
        if (PageHost* host = GetPageHost(); host && host->PortOpen())
            host->Session().Transmitter().SendToModule(QStringLiteral("+++"), 0, false);
    });
}

void CTestitemDlg_pppdial::LookupRecommendedApn(const QString& mcc, const QString& mnc)
{
    // The three edits and the page's MCC and MNC copies are the fields that FillRecommendedApn
    // fills for the given network.
    FillRecommendedApn(this, {m_editApn, m_editUser, m_editPassword, &m_strMcc, &m_strMnc}, mcc, mnc);
}

void CTestitemDlg_pppdial::OnButtonClear()
{
    m_editLog->clear();
    m_editUdpReceived->clear();
}

void CTestitemDlg_pppdial::OnButtonSendUdp()
{
    // Uses the page session's link directly, with no port or gate check: SendRefusal decides.
    PppLink& link = PageSession().Ppp();
    // Outside the up state a datagram has no link to go on: say why.
    if (const char* refusal = link.SendRefusal()) {
        ShowMessage(QString::fromLatin1(refusal));
        return;
    }
    PppUdpRequest request;
    // Both addresses are parsed here but judged only after the frame is built, so a bad port or
    // frame error is reported first.
    const bool sourceOk = ParseIpv4(m_ipSource->text(), request.source);
    const bool destOk = ParseIpv4(m_ipDest->text(), request.dest);
    request.sourcePort = m_editSourcePort->text().toStdString();
    request.destPort = m_editDestPort->text().toStdString();
    // The same bytes the TCP/UDP page would send for this text.
    const QByteArray payload = m_editSendData->toPlainText().toUtf8();
    request.payload.assign(payload.constData(), static_cast<std::size_t>(payload.size()));
    const PppUdpFrame frame = BuildPppUdpFrame(request, link.Lcp());
    if (frame.error == kPppUdpBadPort) {
        // Name the one that is out of range.
        bool ok = false;
        // The source port counts as good only when it parses and is at most 65535. Source "4321"
        // with dest "70000" names Dest port; source "70000" names Source port whatever the dest
        // holds.
        const bool sourceGood = m_editSourcePort->text().toUInt(&ok) <= 65535 && ok;
        ShowMessage(CDigitsOnlyEdit::RangeMessage(
            sourceGood ? QStringLiteral("Dest port") : QStringLiteral("Source port"), 0, 65535));
        return;
    }
    if (!frame.error.empty()) {
        ShowMessage(QString::fromStdString(frame.error));
        return;
    }
    // An address that is none would go out as 0.0.0.0 or a part of one.
    if (!sourceOk || !destOk) {
        ShowMessage(sourceOk ? CheckIpv4Field(QStringLiteral("Dest IP"), m_ipDest->text())
                             : CheckIpv4Field(QStringLiteral("Source IP"), m_ipSource->text()));
        return;
    }
    // The built frame is kept as hex in the hidden edit for the checksum buttons.
    m_editFrameData->setText(QString::fromStdString(frame.frameText));
    // The terminal shows the frame before escaping, as the frame-data edit
    // does. The link may have gone down meanwhile (the peer's end arrives
    // between two events).
    if (!link.SendFrame(frame.frameText, frame.frameText))
        if (const char* refusal = link.SendRefusal())
            ShowMessage(QString::fromLatin1(refusal));
}

void CTestitemDlg_pppdial::PppRawChunk(const QByteArray& chunk)
{
    // The listener is set again on every chunk, so events from received data reach this page even
    // when no dial started here; Follow returns at once for the same link.
    if (PageHost* host = GetPageHost()) {
        Follow(host->Session().Ppp());
        host->Session().Ppp().Feed(chunk);
    }
}

namespace {

// The hex text of the frame-data edit as bytes (blanks ignored); empty for
// an odd digit count or anything but hex digits.
std::vector<std::uint8_t> FrameDataBytes(const QLineEdit* edit)
{
    // "45 00 1C" gives three bytes. "45 0G" fails the character check, and an odd digit count
    // fails HexTextToBytes; both give an empty vector, which the checksum buttons report as too
    // short.
    std::vector<std::uint8_t> bytes;
    const std::string text = edit->text().toStdString();
    for (char c : text)
        if (c != ' ' && !std::isxdigit(static_cast<unsigned char>(c)))
            return bytes;
    if (!HexTextToBytes(text, bytes))
        bytes.clear();
    return bytes;
}

QString ChecksumText(std::uint16_t sum)
{
    // Four uppercase hex digits, zero-padded: 0x1c46 gives "1C46" and 5 gives "0005".
    return QStringLiteral("%1").arg(sum, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void CTestitemDlg_pppdial::OnButtonIpChecksum()
{
    const std::vector<std::uint8_t> bytes = FrameDataBytes(m_editFrameData);
    // Only the start pointer goes to IpHeaderChecksum, so this size check is what guarantees the
    // 20 header bytes it reads.
    if (bytes.size() < 20) {
        ShowMessage(QStringLiteral("An IP header needs 20 bytes!"));
        return;
    }
    ShowMessage(ChecksumText(IpHeaderChecksum(bytes.data())));
}

void CTestitemDlg_pppdial::OnButtonUdpChecksum()
{
    const std::vector<std::uint8_t> bytes = FrameDataBytes(m_editFrameData);
    // Twelve bytes is the minimum; unlike the IP header case, the whole byte count is passed to
    // UdpChecksum.
    if (bytes.size() < 12) {
        ShowMessage(QStringLiteral("A UDP pseudo-header needs 12 bytes!"));
        return;
    }
    ShowMessage(ChecksumText(UdpChecksum(bytes.data(), bytes.size())));
}

} // namespace ulv
