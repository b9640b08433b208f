/*
 * Drives the AT command manager's export and import through its buttons and checks both the
 * message boxes raised and the rows that reach the workbook or the encrypted library. The file
 * dialog is replaced by a runner that answers with a path or cancels. Each WorkbookTransfer test
 * starts from a fresh library made by UseLibrary and a shown, unlocked dialog; tests that need
 * another library reset theApp's path and key themselves before making a new dialog. The .xls
 * tests point the reader at helper scripts through ULVENSCOPE_XLS_READER, which ReaderProgram
 * restores afterwards. One of them uses a named pipe to show that the window's thread keeps
 * running while the helper reads.
 */
#include "atlib/CAtcManageDlg.h"
#include "atlib/CTransferFileDlg.h"
#include "atlib/DbTestSupport.h"
#include "atlib/core/AtcWorkbook.h"
#include "atlib/core/XlsWorkbook.h"
#include "atlib/core/DatabaseFiles.h"
#include "ManagerTestSupport.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CSortableListCtrl.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulv;
using namespace ulv::test;

namespace {

// Column indexes of the manager's list: the id column comes first, so the AT command is column 2.
enum { kId, kClass, kAtc, kRefer, kFunc };

// The first row every export writes and every import skips; tests compare it field by field.
const AtcWorkbookRow kHeader{"Classification", "AT command", "Parameter reference", "Function"};

// Compares all four fields, so EXPECT_TRUE can compare whole workbook rows.
bool operator==(const AtcWorkbookRow& a, const AtcWorkbookRow& b)
{
    return a.classification == b.classification && a.atc == b.atc && a.refer == b.refer && a.func == b.func;
}

class WorkbookTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library comes first, so the dialog is created while theApp's path and key already
        // point at this test's file.
        db = UseLibrary();
        dlg = std::make_unique<CAtcManageDlg>();
        dlg->show();
        Unlock(*dlg);
    }

    // The transfer dialog answers with `path` (IDOK) or is cancelled when
    // `path` is empty; the modes it was run in are kept.
    void AnswerTransfer(const QString& path)
    {
        // Captures path by value, so the runner still works after the caller's string is gone.
        // Each run appends m_bImport to modes, which the tests below expect to be 0 for export and
        // 1 for import.
        dlg->SetTransferRunner([this, path](CTransferFileDlg& t) {
            modes << t.m_bImport;
            if (path.isEmpty())
                return int(IDCANCEL);
            t.m_strPath = path;
            return int(IDOK);
        });
    }

    QString Book(const QString& name) const { return dir.filePath(name); }

    // Declared first, so it is destroyed after the dialog and the recorder and the workbooks stay
    // on disk while they are in use.
    QTemporaryDir dir;
    DbFile db;
    std::unique_ptr<CAtcManageDlg> dlg;
    // Records every box the dialog raises during the test instead of showing it; tests Clear it
    // between steps.
    MessageBoxRecorder boxes;
    QList<int> modes;
};

} // namespace

TEST_F(WorkbookTransfer, ExportWritesTheListAsItIsShown)
{
    // Gives AT+CMGF a reference with a CRLF line break and a function with an apostrophe (doubled
    // inside the SQL literal), so the export can be shown to keep both unchanged.
    AlterLibrary(db, "UPDATE ATC SET refer='AT+CMGF=<mode>' || char(13,10) || '1 text', func='It''s the format' "
                     "WHERE atc='AT+CMGF';");
    // Reloads so the list shows the altered texts before the export.
    dlg->LoadAtCommands();
    // The expected rows run in descending order of AT command (ATI, ATD, AT+CSQ, AT+CMGF, since
    // '+' sorts before letters), so after two clicks the export follows the list's current sort,
    // not the table's.
    ClickHeading(dlg->List(), kAtc);
    ClickHeading(dlg->List(), kAtc);
    AnswerTransfer(Book("Exportfile.xlsx"));
    dlg->ExportButton()->click();
    // One transfer dialog, run in export mode (m_bImport 0).
    EXPECT_EQ(modes, QList<int>({0}));
    ASSERT_EQ(boxes.Texts(), QStringList({"Finished"}));
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned(MB_ICONINFORMATION));

    const AtcWorkbookRead book = ReadAtcWorkbook(Book("Exportfile.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // AT+ORPHAN is absent because its type 42 has no classification, so it is neither listed nor
    // exported.
    const std::vector<AtcWorkbookRow> expected = {
        kHeader,
        {"General", "ATI", "ATI", "Identification"},
        {"Call", "ATD", "ATD<n>;", "Dial"},
        {"General", "AT+CSQ", "AT+CSQ", "Signal quality"},
        {"SMS commands", "AT+CMGF", "AT+CMGF=<mode>\r\n1 text", "It's the format"},
    };
    ASSERT_EQ(book.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(book.rows[i] == expected[i]) << i << " " << book.rows[i].atc.toStdString();
}

TEST_F(WorkbookTransfer, ExportOfAnEmptyListHasTheHeaderOnly)
{
    // A path with no file behind it: the new dialog still exports, and the workbook holds only the
    // header.
    theApp.m_strAtcDbPath = db.path + ".missing";
    CAtcManageDlg empty;
    Unlock(empty);
    empty.SetTransferRunner([&](CTransferFileDlg& t) {
        t.m_strPath = Book("empty.xlsx");
        return int(IDOK);
    });
    empty.ExportButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Finished"}));
    const AtcWorkbookRead book = ReadAtcWorkbook(Book("empty.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.rows.size(), 1u);
    EXPECT_TRUE(book.rows[0] == kHeader);
}

TEST_F(WorkbookTransfer, ExportCancelledOrUnwritableLeavesNoFinished)
{
    // An empty path makes the runner cancel, which gives no box at all and no file in the
    // temporary folder.
    AnswerTransfer(QString());
    dlg->ExportButton()->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A folder that does not exist cannot be written to: the expected result is one error box with
    // some text, never Finished.
    AnswerTransfer(Book("no such folder/book.xlsx"));
    dlg->ExportButton()->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_NE(boxes.Texts()[0], "Finished");
    EXPECT_FALSE(boxes.Texts()[0].isEmpty());
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned(MB_ICONERROR));
}

TEST_F(WorkbookTransfer, ImportSkipsTheHeaderAndSumsUpTheFailedRowsInOneBox)
{
    // Sheet rows: 1 the header, 2.. the commands; row 4 repeats a command.
    const std::vector<AtcWorkbookRow> rows = {
        {"SMS", "AT+CNMI", "AT+CNMI=<mode>,'1'", "New message's indication"},
        {"general", "AT+GMR", "it's \"kept\"", "Revision"},
        {"General", "ATI", "again", "again"},
        {"Nothing", "AT+NONE", "r", "f"},
    };
    // An empty result means the write worked. The header takes sheet row 1, so the duplicate ATI,
    // the third data row, is sheet row 4, the row the warning names.
    ASSERT_EQ(WriteAtcWorkbook(Book("Importfile.xlsx"), rows), "");
    // A row is chosen first, so the test can show that the import clears the choice.
    ClickRow(dlg->List(), 0);
    ASSERT_NE(dlg->ChosenRow(), -1);
    AnswerTransfer(Book("Importfile.xlsx"));
    dlg->ImportButton()->click();
    EXPECT_EQ(modes, QList<int>({1}));
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to import 1 of the 4 rows !\r\n"
                                          "Row 4: the AT command is already in the library (error code 19)"}));
    EXPECT_EQ(boxes.Boxes().back().flags, unsigned(MB_ICONWARNING));

    const QList<QStringList> stored = StoredCommands(db);
    // Texts are stored as the workbook holds them; a row whose name matches
    // no classification comes in under none. The header row is no command.
    for (const QStringList& row : {QStringList{"AT+CNMI", "3", "AT+CNMI=<mode>,'1'", "New message's indication"},
                                   QStringList{"AT+GMR", "1", "it's \"kept\"", "Revision"},
                                   QStringList{"ATI", "1", "ATI", "Identification"},
                                   QStringList{"AT+NONE", "", "r", "f"}})
        EXPECT_TRUE(stored.contains(row)) << row.join('|').toStdString();
    for (const QStringList& row : stored)
        EXPECT_NE(row.value(0), "AT command");
    // Five commands were stored before and three came in (AT+CNMI, AT+GMR, AT+NONE); the duplicate
    // ATI kept its old reference and function.
    EXPECT_EQ(stored.size(), 8);

    // The list was reloaded: the new commands show, the unfiled ones do not,
    // and nothing is chosen any more.
    EXPECT_EQ(dlg->List()->GetItemText(RowWith(dlg->List(), kAtc, "AT+CNMI"), kClass), "Other SMS");
    EXPECT_EQ(dlg->List()->GetItemText(RowWith(dlg->List(), kAtc, "AT+GMR"), kClass), "General");
    EXPECT_EQ(RowWith(dlg->List(), kAtc, "AT+NONE"), -1);
    // Four rows were listed before (AT+ORPHAN never shows), plus AT+CNMI and AT+GMR; AT+NONE has
    // no class and stays out.
    EXPECT_EQ(dlg->List()->GetItemCount(), 6);
    EXPECT_EQ(dlg->ChosenRow(), -1);
}

// A workbook LibreOffice wrote, in the old binary format and in the new one:
// the import takes the same rows from either.
TEST_F(WorkbookTransfer, ImportReadsExcel97AndExcelWorkbooksAlike)
{
    // Each pass starts from a new library and a new dialog, so the second workbook's rows are not
    // refused as duplicates of the first's.
    for (const char* name : {"commands.xls", "commands.xlsx"}) {
        SCOPED_TRACE(name);
        db = UseLibrary();
        dlg = std::make_unique<CAtcManageDlg>();
        Unlock(*dlg);
        boxes.Clear();
        // ULV_SOURCE_DIR is joined at compile time with the fixture folder's path.
        AnswerTransfer(QStringLiteral(ULV_SOURCE_DIR "/tests/workbook/fixtures/") + name);
        dlg->ImportButton()->click();
        EXPECT_EQ(boxes.Texts(), QStringList({"Finished"}));
        const QList<QStringList> stored = StoredCommands(db);
        // Numbers come in as their text ('12', '1.5', '1E+20'). Line breaks, quotes and non-ASCII
        // text survive, and a classification that matches none leaves the type empty.
        for (const QStringList& row : {QStringList{"AT+CMGF=1", "3", "12", "1.5"},
                                       QStringList{"ATD10086;", "6", "line 1\nline 2", "Wählen “quoted” 拨号"},
                                       QStringList{"AT's \"x\"", "", "<&>", "1E+20"}})
            EXPECT_TRUE(stored.contains(row)) << row.join('|').toStdString();
    }
}

// Excel 97-2003 workbooks are read, not written: a name asking for one gets
// an Excel Workbook under the same stem, and the user is told where it went.
TEST_F(WorkbookTransfer, ExportToAnXlsNameWritesAnXlsxBesideItAndSaysSo)
{
    AnswerTransfer(Book("Exportfile.xls"));
    dlg->ExportButton()->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Finished\r\n")) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains(Book("Exportfile.xlsx"))) << boxes.Texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Book("Exportfile.xls")));
    const AtcWorkbookRead book = ReadAtcWorkbook(Book("Exportfile.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_TRUE(book.rows.front() == kHeader);
    // One workbook row per list row, plus the header.
    EXPECT_EQ(book.rows.size(), size_t(dlg->List()->GetItemCount()) + 1);

    // That file is there now: replacing it is asked first, and No keeps it.
    QFile existing(Book("Exportfile.xlsx"));
    // Size of the first export, kept to show that the refused second export leaves the file
    // untouched.
    const qint64 size = existing.size();
    boxes.Clear();
    // The recorder answers the next box with No.
    boxes.Answer(IDNO);
    dlg->ExportButton()->click();
    ASSERT_EQ(boxes.Count(), 1);
    // Masking with 0xF keeps only the button-type bits of the flags, so the icon bits do not
    // affect the check.
    EXPECT_EQ(boxes.Boxes()[0].flags & 0xF, unsigned(MB_YESNO));
    EXPECT_EQ(QFileInfo(Book("Exportfile.xlsx")).size(), size);
}

TEST_F(WorkbookTransfer, ImportThatCannotStartWritesNothing)
{
    QFile garbage(Book("garbage.xlsx"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // A file with the .xlsx name whose content the reader cannot parse.
    garbage.write("PK\x03\x04 this is no workbook");
    garbage.close();
    // Snapshot of the library, so each failing path below can be shown to leave it unchanged.
    const QList<QStringList> before = StoredCommands(db);

    // Cancelled.
    AnswerTransfer(QString());
    dlg->ImportButton()->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // A file the reader cannot read: its error, no rows, no "Finished".
    AnswerTransfer(Book("garbage.xlsx"));
    dlg->ImportButton()->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_NE(boxes.Texts()[0], "Finished");
    EXPECT_FALSE(boxes.Texts()[0].isEmpty());
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned(MB_ICONERROR));
    EXPECT_EQ(StoredCommands(db), before);

    // No database: the file is never asked for.
    boxes.Clear();
    modes.clear();
    // The path now names no file. The import stops before the transfer runner is called, raises no
    // box and does not create the database.
    theApp.m_strAtcDbPath = db.path + ".missing";
    dlg->ImportButton()->click();
    EXPECT_TRUE(modes.isEmpty());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(theApp.m_strAtcDbPath));
}

TEST_F(WorkbookTransfer, ShippedLibrariesComeBackAsTheyWentOut)
{
    ResetParamFolder(false);
    InstallShippedDatabases();
    // Each shipped library goes out to a workbook, back into itself once emptied, and then again
    // into the full library.
    for (const char* file : {"ATC.db", "ATC_RX70.db"}) {
        SCOPED_TRACE(file);
        // The shipped files are opened with the same key as the test libraries.
        const DbFile shipped{DataFolder() + "/param/" + file, "Tavrine_KEX"};
        ASSERT_TRUE(QFileInfo::exists(shipped.path));
        theApp.m_strAtcDbPath = shipped.path;
        theApp.m_strAtcDbKey = QString::fromUtf8(shipped.key);
        const QList<QStringList> before = StoredCommands(shipped);
        ASSERT_FALSE(before.isEmpty());
        CAtcManageDlg manager;
        Unlock(manager);
        boxes.Clear();
        manager.SetTransferRunner([&](CTransferFileDlg& t) {
            t.m_strPath = Book(QString::fromLatin1(file) + ".xlsx");
            return int(IDOK);
        });
        manager.ExportButton()->click();
        ASSERT_EQ(boxes.Texts(), QStringList({"Finished"}));

        // Into the emptied library: every command comes back as it was.
        AlterLibrary(shipped, "DELETE FROM ATC;");
        boxes.Clear();
        manager.ImportButton()->click();
        EXPECT_EQ(boxes.Texts(), QStringList({"Finished"}));
        EXPECT_EQ(StoredCommands(shipped), before);

        // Into the full library: every row fails, and one box says so.
        boxes.Clear();
        manager.ImportButton()->click();
        ASSERT_EQ(boxes.Count(), 1);
        // QString::arg fills both %1 markers with the same count N. Row 2 is the first data row
        // after the header, so the message starts with the first failure.
        EXPECT_TRUE(boxes.Texts()[0].startsWith(
            QStringLiteral("Fail to import %1 of the %1 rows !\r\nRow 2: the AT command is already in the library")
                .arg(before.size())))
            << boxes.Texts()[0].left(200).toStdString();
        // Rows that fail to import change nothing in the library.
        EXPECT_EQ(StoredCommands(shipped), before);
    }
}

namespace {

// Points the .xls reader at another program while it lives.
class ReaderProgram {
public:
    // Keeps the variable's previous value so the destructor can put it back.
    explicit ReaderProgram(const QString& program)
        : m_old(qgetenv("ULVENSCOPE_XLS_READER"))
    {
        qputenv("ULVENSCOPE_XLS_READER", program.toLocal8Bit());
    }
    ~ReaderProgram()
    {
        // A previous value that was empty or unset is not put back as an empty variable; the
        // variable is removed instead.
        if (m_old.isEmpty())
            qunsetenv("ULVENSCOPE_XLS_READER");
        else
            qputenv("ULVENSCOPE_XLS_READER", m_old);
    }

private:
    QByteArray m_old;
};

// Prepends a shebang line and makes the file executable by its owner. It returns an empty string
// when the file cannot be opened or written, which callers check with isEmpty.
QString WriteScript(const QString& path, const QByteArray& body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body) < 0)
        return {};
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The .xls file is read by the helper program, started for it, while the
// window's thread goes on: here the helper waits until that thread has let
// it go on, which it could not do if it were waiting for the helper itself.
TEST_F(WorkbookTransfer, AnExcel97WorkbookIsReadByTheHelperWhileTheWindowGoesOn)
{
    const QString gate = Book("gate");
    // A named pipe: the helper's cat blocks on it until a writer opens it, and only the window's
    // timer does that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const QString ran = Book("ran");
    // The script first touches ran to show it started, then blocks reading the pipe, then replaces
    // itself with the real reader on the workbook passed as $1.
    const QString helper = WriteScript(Book("reader.sh"),
        "touch '" + QFile::encodeName(ran) + "'\ncat '" + QFile::encodeName(gate) + "' > /dev/null\nexec '"
            + QFile::encodeName(XlsReaderProgram()) + "' \"$1\"\n");
    ASSERT_FALSE(helper.isEmpty());
    // Applies only to this test; the destructor restores the previous reader.
    ReaderProgram reader(helper);
    bool windowWentOn = false;
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        // Open only once the helper reads: a writer alone would wait for it.
        const int fd = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With O_NONBLOCK, opening a FIFO for writing fails while no reader has it open, so the
        // timer retries every 10 ms. It can succeed only if the event loop runs while the import
        // waits on the helper.
        if (fd < 0)
            return;
        windowWentOn = true;
        ::close(fd);
        opener.stop();
    });
    opener.start(10);
    AnswerTransfer(QStringLiteral(ULV_SOURCE_DIR "/tests/workbook/fixtures/commands.xls"));
    dlg->ImportButton()->click();
    EXPECT_TRUE(QFileInfo::exists(ran)) << "the helper program did not run";
    EXPECT_TRUE(windowWentOn);
    // The import still finishes normally after the helper was held up.
    EXPECT_EQ(boxes.Texts(), QStringList({"Finished"}));
    EXPECT_TRUE(StoredCommands(db).contains(QStringList{"AT+CMGF=1", "3", "12", "1.5"}));
}

TEST(XlsHelper, AHelperThatCannotRunOrBreaksOffIsReportedWithTheFile)
{
    QTemporaryDir dir;
    const QString book = QStringLiteral(ULV_SOURCE_DIR "/tests/workbook/fixtures/commands.xls");
    // Each case gives the reader program to use and a text the error must contain.
    const struct {
        const char* name;
        QByteArray script; // empty: no such program
        const char* says;
    } cases[] = {
        {"missing", {}, "Cannot start the .xls reader"},
        {"cut short", "printf 'N\\003\\000\\000\\000t\\050\\000\\000\\000AT'\n", "it is damaged"},
        {"killed", "kill -KILL $$\n", "it is damaged"},
        {"garbage", "head -c 70000 /dev/zero | tr '\\000' 'Q'\n", "it is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty script stands for a path in the temporary folder where no program exists.
        const QString program = c.script.isEmpty() ? dir.filePath("no-such-reader")
                                                   : WriteScript(dir.filePath(c.name), c.script);
        ReaderProgram reader(program);
        const AtcWorkbookRead read = ReadAtcWorkbook(book);
        EXPECT_FALSE(read.ok);
        // A failed read gives no partial rows.
        EXPECT_TRUE(read.rows.empty());
        EXPECT_TRUE(read.error.contains(c.says)) << read.error.toStdString();
    }
}
