/*
 * Drives the classification manager dialog against a test library and checks its list, its Add,
 * Delete and Modify buttons, the message boxes it raises and the ATCCLASS rows left behind. SetUp
 * gives each test a fresh library and a shown dialog. Type fills the index and name edits, Choose
 * clicks the row whose first column holds an index, and MessageBoxRecorder collects box texts so a
 * test can compare them after each click. Failures are forced by triggers that abort a delete or
 * update, or by pointing theApp's library path at a missing file once the list has loaded.
 */
#include "atlib/CAtcClassManageDlg.h"
#include "atlib/CAtcManageDlg.h"
#include "atlib/DbTestSupport.h"
#include "ManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/CColumnSortListCtrl.h"
#include "ui/controls/CSortableListCtrl.h"
#include "ui/controls/CSkinButton.h"
#include "ui/core/ListHeadings.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace ulv;
using namespace ulv::test;

namespace {

class ClassManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library is set up before the dialog is made so that the dialog reads this test's six
        // classifications, indexes 1 to 6.
        db = UseLibrary();
        dlg = std::make_unique<CAtcClassManageDlg>();
        dlg->show();
    }

    void Type(const QString& index, const QString& name)
    {
        dlg->IndexEdit()->setText(index);
        dlg->NameEdit()->setText(name);
    }

    void Choose(const QString& index)
    {
        // RowWith gives a negative row when no cell in column 0 matches. ASSERT_GE returns only
        // from this helper, so the calling test carries on but is already marked failed.
        const int row = RowWith(dlg->List(), 0, index);
        ASSERT_GE(row, 0) << index.toStdString();
        ClickRow(dlg->List(), row);
    }

    // Reads ATCCLASS straight from the file rather than from the dialog, so checks see what was
    // actually stored.
    QList<QStringList> StoredClasses() const { return Rows(db, "SELECT MyIndex,typename FROM ATCCLASS;"); }

    DbFile db;
    std::unique_ptr<CAtcClassManageDlg> dlg;
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(ClassManager, ListsTheClassificationsInTableOrder)
{
    EXPECT_EQ(dlg->objectName(), "CAtcClassManageDlg");
    EXPECT_EQ(dlg->windowTitle(), "AT classification manage");
    CColumnSortListCtrl* list = dlg->List();
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->Model()->Heading(0), "Index");
    EXPECT_EQ(list->Model()->Heading(1), "Classification");
    EXPECT_EQ(list->GetColumnWidth(0), 50);
    EXPECT_EQ(list->GetColumnWidth(1), 200);
    // Rows come in table order, and the repeated name Twin at indexes 4 and 5 is listed twice.
    EXPECT_EQ(ColumnTexts(list, 0), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(ColumnTexts(list, 1), QStringList({"General", "SMS commands", "Other SMS", "Twin", "Twin", "Call"}));

    // Clicking a row copies its index and name into the two edits without raising any box.
    Choose("3");
    EXPECT_EQ(dlg->IndexEdit()->text(), "3");
    EXPECT_EQ(dlg->NameEdit()->text(), "Other SMS");
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(ClassManager, ColumnWidthsComeFromTheStoredLayout)
{
    // The layout stored under this key is read when the dialog is built. It is cleared afterwards
    // so later dialogs get the default widths of 50 and 200 again.
    ProfileStore::WriteBinary("ListCtrls", "1306", EncodeColumnLayout({80, 150}));
    CAtcClassManageDlg stored;
    EXPECT_EQ(stored.List()->GetColumnWidth(0), 80);
    EXPECT_EQ(stored.List()->GetColumnWidth(1), 150);
    ProfileStore::WriteBinary("ListCtrls", "1306", QByteArray());
}

TEST_F(ClassManager, AddChecksTheEditsAndTheListedIndexes)
{
    struct Case {
        QString index, name, box;
    };
    // Empty edits are refused first. An index already in the list is refused by the dialog itself.
    // Every case must leave the table at six rows.
    const Case cases[] = {
        {"", "Data", "Edit content should not be empty!"},
        {"8", "", "Edit content should not be empty!"},
        {"3", "Data", "The number of index has exist!"},
        // Typed with a blank it passes the list check; the table still holds 3.
        {"3 ", "Data", "Fail to add a record!"},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        Type(c.index, c.name);
        dlg->AddButton()->click();
        EXPECT_EQ(boxes.Texts(), QStringList({c.box})) << c.index.toStdString();
        EXPECT_EQ(StoredClasses().size(), 6) << c.index.toStdString();
    }

    boxes.Clear();
    Type("8", "Data's own");
    dlg->AddButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Success to add a record!"}));
    EXPECT_TRUE(StoredClasses().contains(QStringList({"8", "Data's own"})));
    // The new classification is appended as row 6, after the six loaded ones, and the index edit
    // keeps what was typed.
    EXPECT_EQ(dlg->List()->GetItemText(6, 1), "Data's own");
    EXPECT_EQ(dlg->IndexEdit()->text(), "8");
}

TEST_F(ClassManager, DeleteKeepsTheCommandsOfTheIndex)
{
    // With no row chosen, Delete does nothing: no box and no row removed.
    dlg->DeleteButton()->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(StoredClasses().size(), 6);

    Choose("1");
    // A successful delete shows no box, unlike Add. Only the ATCCLASS row goes, and all five ATC
    // rows stay.
    dlg->DeleteButton()->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(ColumnTexts(dlg->List(), 0), QStringList({"2", "3", "4", "5", "6"}));
    EXPECT_EQ(StoredCommands(db).size(), 5);

    // The commands reappear in the manager once the index is added again.
    auto countListed = [] { return CAtcManageDlg().List()->GetItemCount(); };
    // After index 1 is gone, the command manager lists 2 where it listed 4, so two commands are
    // filed under index 1. Adding the index again brings them back.
    EXPECT_EQ(countListed(), 2);
    Type("1", "General again");
    dlg->AddButton()->click();
    EXPECT_EQ(countListed(), 4);

    // The trigger aborts any delete on ATCCLASS. The count stays 6: the five left after the first
    // delete plus the re-added index 1.
    AlterLibrary(db, "CREATE TRIGGER no BEFORE DELETE ON ATCCLASS BEGIN SELECT RAISE(ABORT, 'no'); END;");
    boxes.Clear();
    Choose("2");
    dlg->DeleteButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to delete a record!"}));
    EXPECT_EQ(StoredClasses().size(), 6);
}

TEST_F(ClassManager, ModifyRenamesButNeverChangesTheIndex)
{
    // Modify with no row chosen is refused before the edits are looked at.
    dlg->ModifyButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Please select a row!"}));

    Choose("1");
    struct Case {
        QString index, name, box;
    };
    // The edit is compared with the chosen row's index, so typing 9 is refused rather than filing
    // the name under a new index. In every case row 1 stays General.
    const Case refused[] = {
        {"", "Basic", "Edit content should not be empty!"},
        {"1", "", "Edit content should not be empty!"},
        {"9", "Basic", "The name of index should not be changed!\r\n"
                       "You can click \"Add\" button to add a new index record!"},
    };
    for (const Case& c : refused) {
        boxes.Clear();
        Type(c.index, c.name);
        dlg->ModifyButton()->click();
        EXPECT_EQ(boxes.Texts(), QStringList({c.box})) << c.index.toStdString();
        EXPECT_EQ(StoredClasses().value(0), QStringList({"1", "General"}));
    }

    boxes.Clear();
    // A successful rename shows no box.
    Type("1", "It's basic");
    dlg->ModifyButton()->click();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(StoredClasses().value(0), QStringList({"1", "It's basic"}));
    EXPECT_EQ(dlg->List()->GetItemText(0, 1), "It's basic");
    // The commands follow the new name.
    CAtcManageDlg manager;
    // The command manager shows each command's classification by its index, so ATI, filed under
    // index 1, now carries the new name.
    EXPECT_EQ(manager.List()->GetItemText(RowWith(manager.List(), 2, "ATI"), 1), "It's basic");
    // Reloaded: nothing is chosen any more.
    EXPECT_EQ(dlg->ChosenRow(), -1);

    // With updates blocked by the trigger, the rename fails and reports it.
    AlterLibrary(db, "CREATE TRIGGER no BEFORE UPDATE ON ATCCLASS BEGIN SELECT RAISE(ABORT, 'no'); END;");
    Choose("2");
    Type("2", "SMS");
    boxes.Clear();
    dlg->ModifyButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to modify a record!"}));
}

TEST_F(ClassManager, TheChosenClassificationFollowsItsRowThroughASort)
{
    // Sorting by name moves General from row 0 to row 1. The choice follows the item, so Delete
    // removes index 1 and not Call, which now sits in row 0.
    Choose("1");
    ClickHeading(dlg->List(), 1);
    ASSERT_EQ(ColumnTexts(dlg->List(), 1),
              QStringList({"Call", "General", "Other SMS", "SMS commands", "Twin", "Twin"}));
    EXPECT_EQ(dlg->ChosenRow(), 1);
    dlg->DeleteButton()->click();
    EXPECT_EQ(ColumnTexts(dlg->List(), 0), QStringList({"2", "3", "4", "5", "6"}));
}

TEST_F(ClassManager, EnterKeepsBothListDialogsOpenAndEscapeClosesThem)
{
    CAtcManageDlg manager;
    manager.show();
    // Return must not close either dialog, while Escape hides each one.
    for (QDialog* d : {static_cast<QDialog*>(dlg.get()), static_cast<QDialog*>(&manager)}) {
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << d->objectName().toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
    }
}

TEST_F(ClassManager, ALibraryGoneAfterTheLoadMakesEachButtonSayItFailed)
{
    const struct {
        const char* choose;
        QString index, name;
        // Accessor of the button to press, called on the dialog through a member pointer.
        CSkinButton* (CAtcClassManageDlg::*button)() const;
        const char* message;
    } cases[] = {
        {nullptr, "9", "New", &CAtcClassManageDlg::AddButton, "Fail to add a record!"},
        {"2", "", "", &CAtcClassManageDlg::DeleteButton, "Fail to delete a record!"},
        {"1", "1", "Basic", &CAtcClassManageDlg::ModifyButton, "Fail to modify a record!"},
    };
    for (const auto& c : cases) {
        // Each case loads and chooses with the real path, then switches to a missing file, so only
        // the button's own database access fails. The list keeps six rows, and the file keeps six
        // classifications.
        theApp.m_strAtcDbPath = db.path;
        if (c.choose)
            Choose(c.choose);
        Type(c.index, c.name);
        theApp.m_strAtcDbPath = db.path + ".missing";
        boxes.Clear();
        (dlg.get()->*c.button)()->click();
        EXPECT_EQ(boxes.Texts(), QStringList{c.message});
        EXPECT_EQ(dlg->List()->GetItemCount(), 6) << c.message;
    }
    theApp.m_strAtcDbPath = db.path;
    EXPECT_EQ(StoredClasses().size(), 6);
}
