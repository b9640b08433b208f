/*
 * Edits the classifications of the AT command library: a two-column list of index and name, two
 * edits, and Add, Delete and Modify buttons. The list is set up and loaded in the constructor; a
 * click or keyboard move copies a row into the edits and remembers it. Each button writes through
 * the library functions, shows a message on failure through Written, and reloads the list after a
 * success.
 */
#include "atlib/CAtcClassManageDlg.h"

#include "atlib/core/AtcDatabase.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogLook.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CColumnSortListCtrl.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/ListKeyboardChoice.h"
#include "ui/controls/TabOrder.h"

#include <QLabel>
#include <QLineEdit>

namespace ulv {

namespace {

DbFile AtcLibrary()
{
    // Built anew on each call from the application's current path and key, the key as UTF-8 bytes.
    return {theApp.m_strAtcDbPath, theApp.m_strAtcDbKey.toUtf8()};
}

const QString kEmptyEdit = QStringLiteral("Edit content should not be empty!");

// Every failure gets the button's message; a database that cannot be opened
// has also left its reason in the temporary log.
bool Written(DbWrite result, const QString& failure)
{
    if (result != DbWrite::Ok)
        ShowMessageBox(failure);
    // True only for DbWrite::Ok, so callers reload just after a write that went through.
    return result == DbWrite::Ok;
}

} // namespace

CAtcClassManageDlg::CAtcClassManageDlg(QWidget* parent)
    : QDialog(parent)
    , m_btnModify(new CSkinButton(QStringLiteral("Modify"), this))
    , m_btnDelete(new CSkinButton(QStringLiteral("Delete"), this))
    , m_btnAdd(new CSkinButton(QStringLiteral("Add"), this))
    , m_listClasses(new CColumnSortListCtrl(this))
    , m_editIndex(new QLineEdit(this))
    , m_editName(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CAtcClassManageDlg"));
    setWindowTitle(QStringLiteral("AT classification manage"));
    ApplyDialogLook(this);
    setFixedSize(290, 326);

    m_listClasses->SetDlgCtrlID(1306);
    m_listClasses->setGeometry(10, 10, 270, 200);
    m_listClasses->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* labelIndex = new QLabel(QStringLiteral("Index:"), this);
    labelIndex->setGeometry(10, 222, 82, 20);
    m_editIndex->setGeometry(95, 220, 185, 22);
    auto* labelName = new QLabel(QStringLiteral("Classification:"), this);
    labelName->setGeometry(10, 252, 82, 20);
    m_editName->setGeometry(95, 250, 185, 22);

    m_btnAdd->setGeometry(10, 288, 80, 26);
    m_btnDelete->setGeometry(105, 288, 80, 26);
    m_btnModify->setGeometry(200, 288, 80, 26);
    // None of the buttons becomes the default button on focus, so Enter typed in an edit does not
    // press one.
    for (CSkinButton* b : {m_btnAdd, m_btnDelete, m_btnModify})
        b->setAutoDefault(false);

    connect(m_listClasses, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OnClickClassList(index.row()); });
    ChooseRowOnKeyboardMove(m_listClasses, [this](int row) { OnClickClassList(row); });
    connect(m_btnAdd, &QPushButton::clicked, this, &CAtcClassManageDlg::OnButtonAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CAtcClassManageDlg::OnButtonDelete);
    connect(m_btnModify, &QPushButton::clicked, this, &CAtcClassManageDlg::OnButtonModify);

    // The list is filled here, before DoModal runs, rather than at first show.
    OnInitDialog();
    OrderTabsByPosition(this);
}

CAtcClassManageDlg::~CAtcClassManageDlg() = default;

int CAtcClassManageDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAtcClassManageDlg::OnInitDialog()
{
    m_listClasses->SetExtendedStyle(m_listClasses->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Two columns, Index and Classification, each with its starting width after the comma.
    m_listClasses->SetHeadings(QStringLiteral("Index,50;Classification,200"));
    m_listClasses->LoadColumnLayout();
    for (CSkinButton* b : {m_btnAdd, m_btnDelete, m_btnModify})
        b->BuildDialogSkin();
    LoadClasses();
}

void CAtcClassManageDlg::LoadClasses()
{
    m_listClasses->DeleteAllRows();
    for (const AtcClass& c : LoadAtcClasses(AtcLibrary()))
        m_listClasses->AddRow({c.index, c.name});
}

int CAtcClassManageDlg::ChosenRow() const
{
    // -1 while no row has been picked.
    return m_chosen.isValid() ? m_chosen.row() : -1;
}

void CAtcClassManageDlg::OnClickClassList(int row)
{
    if (row < 0 || row >= m_listClasses->GetItemCount())
        return;
    m_editIndex->setText(m_listClasses->GetItemText(row, 0));
    m_editName->setText(m_listClasses->GetItemText(row, 1));
    // Remembers the model index of the row's first column for Delete and Modify.
    m_chosen = m_listClasses->Model()->index(row, 0);
}

void CAtcClassManageDlg::OnButtonAdd()
{
    const QString index = m_editIndex->text();
    const QString name = m_editName->text();
    if (index.isEmpty() || name.isEmpty()) {
        ShowMessageBox(kEmptyEdit);
        return;
    }
    // The index must be new: it is compared as exact text against every listed row, so "1" and
    // "01" count as different.
    for (int row = 0; row < m_listClasses->GetItemCount(); ++row) {
        if (m_listClasses->GetItemText(row, 0) == index) {
            ShowMessageBox(QStringLiteral("The number of index has exist!"));
            return;
        }
    }
    if (Written(AddAtcClass(AtcLibrary(), index, name), QStringLiteral("Fail to add a record!"))) {
        ShowMessageBox(QStringLiteral("Success to add a record!"));
        LoadClasses();
    }
}

void CAtcClassManageDlg::OnButtonDelete()
{
    const int row = ChosenRow();
    // With no row picked Delete does nothing; a success reloads without a message.
    if (row < 0)
        return;
    // The class is removed by the index text shown in the chosen row.
    if (Written(DeleteAtcClass(AtcLibrary(), m_listClasses->GetItemText(row, 0)),
                QStringLiteral("Fail to delete a record!")))
        LoadClasses();
}

void CAtcClassManageDlg::OnButtonModify()
{
    const int row = ChosenRow();
    if (row < 0) {
        ShowMessageBox(QStringLiteral("Please select a row!"));
        return;
    }
    const QString index = m_editIndex->text();
    const QString name = m_editName->text();
    if (index.isEmpty() || name.isEmpty()) {
        ShowMessageBox(kEmptyEdit);
        return;
    }
    // Only the name can change: the index edit must still match the chosen row, and the rename is
    // looked up by that index.
    if (index != m_listClasses->GetItemText(row, 0)) {
        ShowMessageBox(QStringLiteral("The name of index should not be changed!\r\n"
                                      "You can click \"Add\" button to add a new index record!"));
        return;
    }
    if (Written(RenameAtcClass(AtcLibrary(), index, name), QStringLiteral("Fail to modify a record!")))
        LoadClasses();
}

} // namespace ulv
