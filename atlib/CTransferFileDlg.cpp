/*
 * A small modal dialog that asks for the workbook path of an import or export. The caller sets
 * m_bImport before showing it, and the first show retitles the dialog for that mode. Browse fills
 * the path edit through the replaceable m_chooseFile, and OK accepts only a path that is not
 * blank, storing it in m_strPath for the caller.
 */
#include "atlib/CTransferFileDlg.h"

#include "atlib/TransferFileChooser.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogLook.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CSkinButton.h"

#include <QLabel>
#include <QLineEdit>

namespace ulv {

CTransferFileDlg::CTransferFileDlg(QWidget* parent)
    : QDialog(parent)
    , m_btnBrowse(new CSkinButton(QStringLiteral("..."), this))
    , m_btnOk(new CSkinButton(QStringLiteral("Export"), this))
    , m_editPath(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CTransferFileDlg"));
    setWindowTitle(QStringLiteral("Export file select"));
    ApplyDialogLook(this);
    setFixedSize(400, 92);

    auto* label = new QLabel(QStringLiteral("Excel file path:"), this);
    label->setGeometry(10, 14, 94, 20);
    m_editPath->setObjectName(QStringLiteral("path"));
    m_editPath->setGeometry(106, 12, 244, 22);
    m_btnBrowse->setGeometry(356, 11, 34, 24);
    m_btnBrowse->setAutoDefault(false);
    m_btnOk->setGeometry(160, 52, 80, 26);
    m_btnOk->setDefault(true);

    // The lambda reads m_bImport when Browse is clicked, not now, so a mode set after construction
    // still opens the right kind of file dialog.
    m_chooseFile = [this](const QString& proposed) { return ChooseTransferFile(this, proposed, m_bImport != 0); };
    connect(m_btnBrowse, &QPushButton::clicked, this, &CTransferFileDlg::OnButtonBrowse);
    connect(m_btnOk, &QPushButton::clicked, this, &CTransferFileDlg::OnOK);
}

CTransferFileDlg::~CTransferFileDlg() = default;

int CTransferFileDlg::DoModal()
{
    // Any result other than Accepted, such as a window closed without OK, gives IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTransferFileDlg::showEvent(QShowEvent* event)
{
    // The mode is set by the caller after construction.
    if (!m_bInitDone) {
        // Set before OnInitDialog so that a later show neither retitles the dialog nor rebuilds
        // the skins again.
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CTransferFileDlg::OnInitDialog()
{
    if (m_bImport) {
        setWindowTitle(QStringLiteral("Import file select"));
        m_btnOk->setText(QStringLiteral("Import"));
    }
    for (CSkinButton* b : {m_btnBrowse, m_btnOk})
        b->BuildDialogSkin();
}

QString CTransferFileDlg::ProposedFileName() const
{
    // m_strAppDir is appended to without a separator, so it must already end in one; only
    // DataFolder() gets a slash added. For example, with an empty app dir in export mode the
    // result is DataFolder() + "/Exportfile.xlsx".
    const QString folder = theApp.m_strAppDir.isEmpty() ? DataFolder() + QLatin1Char('/') : theApp.m_strAppDir;
    // The writer makes .xlsx workbooks, so that is the name to propose.
    return folder + (m_bImport ? QStringLiteral("Importfile.xlsx") : QStringLiteral("Exportfile.xlsx"));
}

void CTransferFileDlg::OnButtonBrowse()
{
    const QString chosen = m_chooseFile(ProposedFileName());
    // A cancelled chooser returns an empty text, which leaves the path already in the edit as it
    // was.
    if (!chosen.isEmpty())
        m_editPath->setText(chosen);
}

void CTransferFileDlg::OnOK()
{
    const QString path = m_editPath->text();
    // A path of only blanks is refused, but a path that is not blank is stored untrimmed, exactly
    // as typed.
    if (path.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("File path is empty!"));
        return;
    }
    m_strPath = path;
    QDialog::accept();
}

} // namespace ulv
