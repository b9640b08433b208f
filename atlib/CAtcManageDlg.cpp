/*
 * Manages the AT command library: a list of every command with its classification, parameter
 * reference and function, edits to change one, and buttons to add, delete, modify, manage
 * classifications, and import from or export to a workbook. The editing buttons stay disabled
 * until the text in the password edit matches. Every successful change sets m_bLibraryChanged and
 * reloads the list from the database; a click copies a row into the edits and remembers it for
 * Delete and Modify. Import reads the workbook on a separate thread and writes all rows through
 * one AtcImport transaction.
 */
#include "atlib/CAtcManageDlg.h"

#include "atlib/CAtcClassManageDlg.h"
#include "atlib/CTransferFileDlg.h"
#include "atlib/core/AtcDatabase.h"
#include "atlib/core/AtcImport.h"
#include "atlib/core/AtcWorkbook.h"
#include "platform/MessageBox.h"
#include "ui/controls/DialogLook.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CSortableListCtrl.h"
#include "ui/controls/ListKeyboardChoice.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include <thread>

namespace ulv {

namespace {

// Column order used by InsertColumn, AddRow and the GetItemText reads; kColumnCount sizes the
// list.
enum Column { kColId, kColClass, kColAtc, kColRefer, kColFunc, kColumnCount };

DbFile AtcLibrary()
{
    return {theApp.m_strAtcDbPath, theApp.m_strAtcDbKey.toUtf8()};
}

// The library keeps multi-line texts with CR LF line ends; the edits work
// with LF alone.
QString ToEditText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString FromEditText(const QTextEdit* edit)
{
    // CR LF is first reduced to LF so existing pairs are not doubled: "a\r\nb\nc" becomes
    // "a\r\nb\r\nc".
    return ToEditText(edit->toPlainText()).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The message of a failed write, by how it failed. A database that could not
// be opened (the temporary log has why) gets the button's general failure.
struct WriteMessages {
    QString lookupFailed;
    QString noClass;
    QString failed;
};

bool Written(DbWrite result, const WriteMessages& m)
{
    // Ok returns true; each failure shows its own message and returns false, with OpenFailed and
    // Failed sharing one.
    switch (result) {
    case DbWrite::Ok:
        return true;
    case DbWrite::LookupFailed:
        ShowMessageBox(m.lookupFailed);
        break;
    case DbWrite::NoClass:
        ShowMessageBox(m.noClass);
        break;
    case DbWrite::OpenFailed:
    case DbWrite::Failed:
        ShowMessageBox(m.failed);
        break;
    }
    return false;
}

// The wait cursor while a workbook is read or written; message boxes get the
// normal one.
class WaitCursor {
public:
    WaitCursor() { Show(); }
    ~WaitCursor() { Restore(); }
    // m_shown keeps Show and Restore paired, so the override cursor is set and restored once
    // however often either runs, and the destructor covers early returns.
    void Show()
    {
        if (!m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
    void Restore()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
        m_shown = false;
    }

private:
    bool m_shown = false;
};

} // namespace

CAtcManageDlg::CAtcManageDlg(QWidget* parent)
    : QDialog(parent)
    , m_btnManage(new CSkinButton(QStringLiteral("Manage"), this))
    , m_btnAdd(new CSkinButton(QStringLiteral("Add"), this))
    , m_btnDelete(new CSkinButton(QStringLiteral("Delete"), this))
    , m_btnModify(new CSkinButton(QStringLiteral("Modify"), this))
    , m_btnImport(new CSkinButton(QStringLiteral("Import"), this))
    , m_btnExport(new CSkinButton(QStringLiteral("Export"), this))
    , m_btnVerify(new CSkinButton(QStringLiteral("Verify"), this))
    , m_btnExit(new CSkinButton(QStringLiteral("Exit"), this))
    , m_comboClass(new CFlatComboBox(this))
    , m_listAtc(new CSortableListCtrl(this))
    , m_editAtc(new QLineEdit(this))
    , m_editRefer(new QTextEdit(this))
    , m_editFunc(new QTextEdit(this))
    , m_editPassword(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CAtcManageDlg"));
    setWindowTitle(QStringLiteral("AT commands manager"));
    ApplyDialogLook(this);
    setFixedSize(710, 474);

    m_listAtc->SetDlgCtrlID(1302);
    m_listAtc->setGeometry(10, 10, 690, 212);
    m_listAtc->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* labelClass = new QLabel(QStringLiteral("Classification:"), this);
    labelClass->setGeometry(10, 234, 120, 20);
    m_comboClass->setGeometry(132, 232, 190, 22);
    m_comboClass->setEditable(true);
    m_comboClass->setInsertPolicy(QComboBox::NoInsert);
    m_btnManage->setGeometry(330, 231, 72, 25);

    auto* labelAtc = new QLabel(QStringLiteral("AT command:"), this);
    labelAtc->setGeometry(10, 266, 120, 20);
    m_editAtc->setGeometry(132, 264, 270, 22);

    auto* labelRefer = new QLabel(QStringLiteral("Parameter reference:"), this);
    labelRefer->setGeometry(10, 296, 118, 36);
    labelRefer->setWordWrap(true);
    m_editRefer->setGeometry(132, 296, 270, 126);
    auto* labelFunc = new QLabel(QStringLiteral("Function:"), this);
    labelFunc->setGeometry(414, 234, 100, 20);
    m_editFunc->setGeometry(414, 256, 286, 166);
    for (QTextEdit* e : {m_editRefer, m_editFunc}) {
        e->setAcceptRichText(false);
        e->setTabChangesFocus(true);
    }

    m_btnAdd->setGeometry(10, 436, 75, 26);
    m_btnDelete->setGeometry(95, 436, 75, 26);
    m_btnModify->setGeometry(180, 436, 75, 26);
    m_btnImport->setGeometry(265, 436, 75, 26);
    m_btnExport->setGeometry(350, 436, 75, 26);
    m_editPassword->setGeometry(470, 437, 140, 24);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setAlignment(Qt::AlignCenter);
    m_btnVerify->setGeometry(625, 436, 75, 26);
    m_btnExit->setGeometry(625, 436, 75, 26);
    m_btnExit->hide();
    // None of the buttons becomes the default button on focus, so Enter typed in an edit does not
    // press one.
    for (CSkinButton* b : {m_btnManage, m_btnAdd, m_btnDelete, m_btnModify, m_btnImport, m_btnExport, m_btnVerify,
                           m_btnExit})
        b->setAutoDefault(false);

    // The child dialogs are run through these callables, which by default just call DoModal;
    // Manage, Export and Import go through them.
    m_runClassManager = [](CAtcClassManageDlg& dlg) { return dlg.DoModal(); };
    m_runTransfer = [](CTransferFileDlg& dlg) { return dlg.DoModal(); };

    connect(m_listAtc, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OnClickAtcList(index.row()); });
    ChooseRowOnKeyboardMove(m_listAtc, [this](int row) { OnClickAtcList(row); });
    connect(m_btnManage, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonManage);
    connect(m_btnAdd, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonAdd);
    connect(m_btnDelete, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonDelete);
    connect(m_btnModify, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonModify);
    connect(m_btnImport, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonImport);
    connect(m_btnExport, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonExport);
    connect(m_btnVerify, &QPushButton::clicked, this, &CAtcManageDlg::OnButtonVerify);
    connect(m_btnExit, &QPushButton::clicked, this, &CAtcManageDlg::reject);

    // Set up and loaded in the constructor, before DoModal shows the dialog.
    OnInitDialog();
}

CAtcManageDlg::~CAtcManageDlg() = default;

int CAtcManageDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAtcManageDlg::OnInitDialog()
{
    m_listAtc->SetExtendedStyle(m_listAtc->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_listAtc->SetColumnCount(kColumnCount);
    m_listAtc->InsertColumn(kColId, QStringLiteral("ID"), LVCFMT_CENTER, 50);
    m_listAtc->InsertColumn(kColClass, QStringLiteral("Classification"), LVCFMT_LEFT, 100);
    m_listAtc->InsertColumn(kColAtc, QStringLiteral("AT command"), LVCFMT_LEFT, 170);
    m_listAtc->InsertColumn(kColRefer, QStringLiteral("Parameter reference"), LVCFMT_LEFT, 200);
    m_listAtc->InsertColumn(kColFunc, QStringLiteral("Function"), LVCFMT_LEFT, 150);

    for (CSkinButton* b : {m_btnManage, m_btnAdd, m_btnDelete, m_btnModify, m_btnImport, m_btnExport, m_btnVerify,
                           m_btnExit})
        b->BuildDialogSkin();

    // Editing stays locked until the manager password is verified.
    for (CSkinButton* b : {m_btnModify, m_btnDelete, m_btnManage, m_btnAdd, m_btnImport, m_btnExport})
        b->setEnabled(false);
    // Verify stays enabled, and the password edit starts empty.
    m_editPassword->clear();

    LoadClassifications();
    LoadAtCommands();
}

void CAtcManageDlg::LoadClassifications()
{
    m_comboClass->clear();
    for (const AtcClass& c : LoadAtcClasses(AtcLibrary()))
        m_comboClass->addItem(c.name);
    // Nothing is chosen until the user picks a name or clicks a command.
    m_comboClass->setCurrentIndex(-1);
}

void CAtcManageDlg::LoadAtCommands()
{
    m_listAtc->DeleteAllRows();
    int id = 0;
    // The ID cell is a 0-based running count in load order, not a stored key: the first command
    // shows 0.
    for (const AtCommand& c : ulv::LoadAtCommands(AtcLibrary()))
        m_listAtc->AddRow({QString::number(id++), c.className, c.atc, c.refer, c.func});
    m_listAtc->FitColumnsToTexts();
}

int CAtcManageDlg::ChosenRow() const
{
    return m_chosen.isValid() ? m_chosen.row() : -1;
}

QString CAtcManageDlg::SelectedClassName() const
{
    // The combo's edit field may hold typed text: only a name on the list
    // counts as chosen.
    const QString name = m_comboClass->currentText();
    return m_comboClass->findText(name) >= 0 ? name : QString();
}

void CAtcManageDlg::OnClickAtcList(int row)
{
    if (row < 0 || row >= m_listAtc->GetItemCount())
        return;
    // A class name missing from the combo gives -1 and leaves no classification chosen.
    m_comboClass->setCurrentIndex(m_comboClass->findText(m_listAtc->GetItemText(row, kColClass)));
    m_editAtc->setText(m_listAtc->GetItemText(row, kColAtc));
    m_editRefer->setPlainText(ToEditText(m_listAtc->GetItemText(row, kColRefer)));
    m_editFunc->setPlainText(ToEditText(m_listAtc->GetItemText(row, kColFunc)));
    // Kept for Delete and Modify, which read the command text from this row.
    m_chosen = m_listAtc->Model()->index(row, 0);
}

void CAtcManageDlg::OnButtonAdd()
{
    // The class must be one of the combo's names and the command non-empty before anything is
    // written.
    const QString className = SelectedClassName();
    if (className.isEmpty()) {
        ShowMessageBox(QStringLiteral("Please select classification!"));
        return;
    }
    const AtCommand command{m_editAtc->text(), className, FromEditText(m_editRefer), FromEditText(m_editFunc)};
    if (command.atc.isEmpty()) {
        ShowMessageBox(QStringLiteral("AT command should not be empty!"));
        return;
    }
    // The three messages map in order to LookupFailed, NoClass and the general failure.
    if (Written(AddAtCommand(AtcLibrary(), command),
                {QStringLiteral("Fail to add a record_1!"), QStringLiteral("Fail to add a record_2!"),
                 QStringLiteral("Fail to add a record_3!")})) {
        m_bLibraryChanged = true;
        ShowMessageBox(QStringLiteral("Success to add a record!"));
        LoadAtCommands();
    }
}

void CAtcManageDlg::OnButtonDelete()
{
    const int row = ChosenRow();
    if (row < 0)
        return;
    const QString failed = QStringLiteral("Fail to delete a record_1!");
    // The command is removed by its text in the chosen row; every failure gets the same message,
    // and with no row Delete does nothing.
    if (Written(DeleteAtCommand(AtcLibrary(), m_listAtc->GetItemText(row, kColAtc)), {failed, failed, failed})) {
        m_bLibraryChanged = true;
        ShowMessageBox(QStringLiteral("Success to delete a record!"));
        LoadAtCommands();
    }
}

void CAtcManageDlg::OnButtonModify()
{
    const int row = ChosenRow();
    if (row < 0) {
        ShowMessageBox(QStringLiteral("Please select a row!"));
        return;
    }
    const QString atc = m_listAtc->GetItemText(row, kColAtc);
    // The command text is the key and cannot change; only the class, reference and function are
    // rewritten.
    if (m_editAtc->text() != atc) {
        ShowMessageBox(QStringLiteral("The name of AT command should not be modified!"
                                      "You can add a new AT command by using \"Add\" button!"));
        return;
    }
    // The class comes from SelectedClassName, so typed text that is not on the list goes in as an
    // empty name.
    const AtCommand command{atc, SelectedClassName(), FromEditText(m_editRefer), FromEditText(m_editFunc)};
    if (Written(ModifyAtCommand(AtcLibrary(), command),
                {QStringLiteral("Fail to modify a record,query the ID of this classification is failed!"),
                 QStringLiteral("Fail to modify a record, the classification is not exist in the database!"),
                 QStringLiteral("Fail to modify a record!")})) {
        m_bLibraryChanged = true;
        LoadAtCommands();
    }
}

void CAtcManageDlg::OnButtonManage()
{
    CAtcClassManageDlg dlg(this);
    // The result is not read: the library counts as changed and the combo is reloaded, which
    // clears its choice.
    m_runClassManager(dlg);
    // Classifications may have been added, renamed or deleted there.
    m_bLibraryChanged = true;
    LoadClassifications();
}

void CAtcManageDlg::OnButtonVerify()
{
    // The entry is cleared whether or not it matched; a match enables the six editing buttons, and
    // nothing here disables them again.
    const bool right = m_editPassword->text() == QLatin1String(kPassword);
    m_editPassword->clear();
    if (!right) {
        ShowMessageBox(QStringLiteral("Password is wrong!"));
        return;
    }
    for (CSkinButton* b : {m_btnModify, m_btnDelete, m_btnManage, m_btnAdd, m_btnImport, m_btnExport})
        b->setEnabled(true);
    ShowMessageBox(QStringLiteral("OK!"));
}

void CAtcManageDlg::OnButtonExport()
{
    CTransferFileDlg dlg(this);
    // Nothing is written unless the transfer dialog returns IDOK.
    if (m_runTransfer(dlg) != IDOK)
        return;
    // What the list shows, in the order it shows it.
    std::vector<AtcWorkbookRow> rows;
    // Rows come from the list as shown, so the workbook follows its current order.
    for (int row = 0; row < m_listAtc->GetItemCount(); ++row)
        rows.push_back({m_listAtc->GetItemText(row, kColClass), m_listAtc->GetItemText(row, kColAtc),
                        m_listAtc->GetItemText(row, kColRefer), m_listAtc->GetItemText(row, kColFunc)});
    // An .xls name gets an .xlsx beside it: the file the user did not name
    // is not replaced without asking.
    const QString path = AtcExportPath(dlg.m_strPath);
    const bool renamed = path != dlg.m_strPath;
    // The question is asked only for a renamed path that already exists, as for lib.xls when
    // lib.xlsx is there; a No leaves everything untouched.
    if (renamed && QFileInfo::exists(path)
        && ShowMessageBox(QStringLiteral("Excel 97-2003 workbooks (.xls) are not written; the library goes to "
                                         "\"%1\" instead, which already exists.\r\nDo you want to replace it?")
                              .arg(path),
               MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return;
    WaitCursor wait;
    const QString error = WriteAtcWorkbook(path, rows);
    wait.Restore();
    // An empty error string means the workbook was written.
    if (!error.isEmpty()) {
        ShowMessageBox(error, MB_ICONERROR);
        return;
    }
    if (renamed)
        ShowMessageBox(QStringLiteral("Finished\r\nExcel 97-2003 workbooks (.xls) are not written: the library was "
                                      "saved as an Excel Workbook (.xlsx), \"%1\".")
                           .arg(path),
            MB_ICONINFORMATION);
    else
        ShowMessageBox(QStringLiteral("Finished"), MB_ICONINFORMATION);
}

namespace {

// A large or slow workbook (the .xls helper may take up to a minute) must not
// freeze the window: it is read on a thread of its own while this one goes on
// painting. The user's input waits, as it would for a modal box.
AtcWorkbookRead ReadWorkbookOffThisThread(const QString& path)
{
    AtcWorkbookRead book;
    QEventLoop loop;
    // path is copied into the thread, while book and loop are referenced; this function waits for
    // the thread before it returns.
    std::thread reader([&book, &loop, path] {
        book = ReadAtcWorkbook(path);
        // The quit is queued to this thread's event loop, so it takes effect even when the read
        // ends before exec starts.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop quits only after the read finished, so join returns promptly and book is complete.
    reader.join();
    return book;
}

} // namespace

void CAtcManageDlg::OnButtonImport()
{
    // The connection and its transaction span the whole import; a database
    // that cannot be opened ends it before a file is asked for.
    AtcImport import(AtcLibrary());
    if (!import.isOpen())
        return;
    CTransferFileDlg dlg(this);
    dlg.m_bImport = 1;
    if (m_runTransfer(dlg) != IDOK)
        return;
    WaitCursor wait;
    const AtcWorkbookRead book = ReadWorkbookOffThisThread(dlg.m_strPath);
    // A failed read shows its error once the wait cursor is gone, and nothing is added.
    if (!book.ok) {
        wait.Restore();
        ShowMessageBox(book.error, MB_ICONERROR);
        return;
    }
    // A workbook written by Export starts with its header row: no command.
    const size_t first = !book.rows.empty() && IsAtcWorkbookHeader(book.rows.front()) ? 1 : 0;
    // Each failure pairs a row number with the non-zero code addRow returned; the summary counts
    // the rows without the header.
    std::vector<AtcImportFailure> failures;
    for (size_t i = first; i < book.rows.size(); ++i) {
        const AtcWorkbookRow& r = book.rows[i];
        // Failures record a 1-based workbook row: with a header, the first command row has i = 1
        // and is reported as row 2.
        if (const int code = import.addRow(r.classification, r.atc, r.refer, r.func); code != 0)
            failures.push_back({int(i) + 1, code});
    }
    import.commit();
    // The rows that went in were committed just above, even when others failed; the library counts
    // as changed either way.
    m_bLibraryChanged = true;
    LoadAtCommands();
    wait.Restore();
    // Rows beyond kMaxImportRows were not read; how many were left out is reported before the
    // result.
    if (book.rowsLeftOut > 0)
        ShowMessageBox(QStringLiteral("Only the first %1 rows are imported: %2 more rows of the workbook were left out!")
                           .arg(kMaxImportRows)
                           .arg(book.rowsLeftOut),
            MB_ICONWARNING);
    // One box for the whole import, however many rows failed.
    if (failures.empty())
        ShowMessageBox(QStringLiteral("Finished"), MB_ICONINFORMATION);
    else
        ShowMessageBox(AtcImportSummary(int(book.rows.size() - first), failures), MB_ICONWARNING);
}

} // namespace ulv
