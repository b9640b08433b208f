/*
 * Builds an SMS PDU from a recipient number, an SMSC number, a coding picked by three radio
 * buttons and a source text, and shows it in a hex-only box from which Import hands it to the SMS
 * page. The caller fills m_strRecipient and m_strSmsc before the dialog is shown, OnInitDialog
 * puts them in the boxes, and every close path goes through reject(), which writes the SMSC box
 * back to m_strSmsc for the caller to read. Get SMSC number runs a worker that queries the module
 * and posts the number back through a QPointer, so a dialog closed in the meantime receives
 * nothing.
 */
#include "pages/module/CPduGenerateDlg.h"

#include "pages/module/CTestItemDlg_sms.h"
#include "pages/module/SmsToolWidgets.h"
#include "core/at/ScriptedExchange.h"
#include "pages/module/core/SmsToolText.h"
#include "pages/module/core/SmscQuery.h"
#include "platform/Gui.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "core/text/TextCodecs.h"
#include "core/at/ModemSession.h"
#include "ui/pages/PageHost.h"
#include "ui/controls/CHexRichEdit.h"
#include "ui/controls/CSkinButton.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>

namespace ulv {

using SmsToolWidgets::AddButton;
using SmsToolWidgets::AddLabel;
using SmsToolWidgets::AddRadio;
using SmsToolWidgets::Dlu;
using SmsToolWidgets::PlaceTextBox;

namespace {

// Creates a line edit owned by the dialog, gives it an object name and converts its dialog-unit
// rectangle to pixels through Dlu.
QLineEdit* AddLineEdit(QDialog* dialog, const QString& name, int x, int y, int w, int h)
{
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(name);
    edit->setGeometry(Dlu(x, y, w, h));
    return edit;
}

// Runs on its own thread with the task flag held; reaches the dialog only
// through queued calls that check it is still there.
void GetSmscThread(ModemSession& session, QPointer<CPduGenerateDlg> dlg, const TaskGate::Token& token)
{
    const ScriptRunner runner(session, token);
    QString number;
    // If the query fails, nothing is posted, so the SMSC box keeps whatever the user typed.
    if (!FetchSmscNumber(runner, number))
        return;
    // The number is captured by value because the lambda runs later on the UI thread; dlg is
    // checked there because the dialog may have closed while the worker ran.
    Gui::Post([dlg, number] {
        if (dlg)
            dlg->m_editSmsc->setText(number);
    });
}

} // namespace

CPduGenerateDlg::CPduGenerateDlg(QWidget* parent)
    : SmsToolDialog(parent)
{
    SmsToolWidgets::SetUpDialog(this, QStringLiteral("CPduGenerateDlg"), QStringLiteral("Generate PDU code"), 303, 190);

    AddLabel(this, QStringLiteral("Recipient number:"), 16, 14, 59, 8);
    m_editRecipient = AddLineEdit(this, QStringLiteral("recipient"), 78, 12, 120, 12);
    AddLabel(this, QStringLiteral("SMSC number:"), 16, 30, 50, 8);
    m_editSmsc = AddLineEdit(this, QStringLiteral("smsc"), 78, 29, 120, 12);
    m_btnGetSmsc = AddButton(this, QStringLiteral("Get SMSC number"), 212, 29, 66, 14);
    AddLabel(this, QStringLiteral("PDU mode:"), 16, 46, 38, 8);
    m_radio7Bit = AddRadio(this, QStringLiteral("7Bit"), 78, 46, 28, 10);
    m_radio8Bit = AddRadio(this, QStringLiteral("8Bit"), 119, 46, 28, 10);
    m_radioUcs2 = AddRadio(this, QStringLiteral("UCS2"), 160, 46, 35, 10);
    AddLabel(this, QStringLiteral("Source string:"), 16, 59, 46, 8);
    m_editSource = PlaceTextBox(new QTextEdit(this), QStringLiteral("source"), 78, 60, 200, 43);
    m_btnTrans = AddButton(this, QStringLiteral("Trans\u2193"), 126, 107, 50, 14);
    AddLabel(this, QStringLiteral("PDU string:"), 16, 124, 38, 8);
    m_editPdu = PlaceTextBox(new CHexRichEdit(this), QStringLiteral("pdu"), 78, 124, 200, 43);
    m_btnImport = AddButton(this, QStringLiteral("Import"), 126, 171, 50, 14);

    connect(m_btnTrans, &QPushButton::clicked, this, &CPduGenerateDlg::OnButtonTrans);
    connect(m_btnImport, &QPushButton::clicked, this, &CPduGenerateDlg::OnButtonImport);
    connect(m_btnGetSmsc, &QPushButton::clicked, this, &CPduGenerateDlg::OnButtonGetSmsc);
}

CPduGenerateDlg::~CPduGenerateDlg() = default;

void CPduGenerateDlg::OnInitDialog()
{
    // 7-bit is the coding selected until the user picks another.
    m_radio7Bit->setChecked(true);
    // The normalised numbers replace the members as well as filling the boxes.
    m_strRecipient = WithCountryPrefix86(m_strRecipient);
    m_strSmsc = WithCountryPrefix86(m_strSmsc);
    m_editRecipient->setText(m_strRecipient);
    m_editSmsc->setText(m_strSmsc);
    for (CSkinButton* b : {m_btnTrans, m_btnImport, m_btnGetSmsc})
        b->BuildDialogSkin();
    // The PDU box accepts only hex input.
    m_editPdu->SetHexOnly(true);
    m_btnImport->show();
    m_btnGetSmsc->show();
}

void CPduGenerateDlg::OnButtonTrans()
{
    QString smsc = m_editSmsc->text();
    QString recipient = m_editRecipient->text();
    const QByteArray text = EditTextBytes(m_editSource->toPlainText());
    // The '+' is dropped before the checks, so "+8613800100500" goes to BuildPdu as
    // "8613800100500", and a box holding only "+" counts as empty and is refused.
    smsc.remove(QLatin1Char('+'));
    recipient.remove(QLatin1Char('+'));
    // A refused Trans leaves no PDU behind that Import could take for this text.
    const auto refuse = [this](const QString& message) {
        m_editPdu->clear();
        ShowMessageBox(message);
    };
    if (smsc.isEmpty()) {
        refuse(QStringLiteral("Please input the right number of SMSC!"));
        return;
    }
    if (recipient.isEmpty()) {
        refuse(QStringLiteral("Please input the right number of receiver!"));
        return;
    }
    // The radios are tested in order; when neither 7Bit nor 8Bit is checked, UCS2 is used.
    const int coding = m_radio7Bit->isChecked() ? kPduCoding7Bit
        : m_radio8Bit->isChecked()              ? kPduCoding8Bit
                                                : kPduCodingUcs2;
    // The hex length divided by four gives the UCS2 unit count: 280 hex characters give 70, and
    // 284 give 71, which is over the limit the message names.
    if (coding == kPduCodingUcs2 && TextToUcs2Hex(text).size() / 4 > kPduUcs2UnitsMax) {
        refuse(QStringLiteral("Input data can't be more than 70"));
        return;
    }
    // A text that does not fit one SMS (or a number the PDU cannot carry) is
    // refused as a whole rather than cut.
    QByteArray pdu;
    SmsPduError error = SmsPduError::None;
    // A failure leaves pdu empty, and error says why; PduRefusalText turns the error and the
    // coding into the message.
    BuildPdu(smsc.toUtf8(), recipient.toUtf8(), text, coding, pdu, &error);
    if (pdu.isEmpty()) {
        refuse(PduRefusalText(error, coding));
        return;
    }
    // A successful Trans replaces any earlier PDU in the box.
    m_editPdu->setPlainText(QString::fromLatin1(pdu));
}

void CPduGenerateDlg::OnButtonImport()
{
    // g_pSmsPage is null when no SMS page exists; the PDU is then dropped, but the dialog still
    // closes through reject().
    if (g_pSmsPage)
        g_pSmsPage->ImportPdu(m_editPdu->toPlainText());
    reject();
}

// Every close, whether Import, Escape or the window's close button, saves the SMSC box here, and
// OnButtonConversionTool copies it back after exec returns.
void CPduGenerateDlg::reject()
{
    m_strSmsc = m_editSmsc->text();
    QDialog::reject();
}

void CPduGenerateDlg::OnButtonGetSmsc()
{
    PageHost* host = GetPageHost();
    // Returns silently while another task holds the application gate, or when no host or no open
    // port exists.
    if (AppTaskGate().Running() || !host || !host->PortOpen())
        return;
    // The flag is cleared only after the box the worker may have shown.
    m_workers.Start([dlg = QPointer<CPduGenerateDlg>(this), &session = host->Session()](const TaskGate::Token& t) {
        GetSmscThread(session, dlg, t);
    });
}

} // namespace ulv
