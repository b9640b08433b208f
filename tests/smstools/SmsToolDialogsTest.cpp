/*
 * Tests the SMS tool dialogs by driving their widgets. A MessageBoxRecorder catches every message
 * box, and a live CTestItemDlg_sms page stands in for the SMS page the dialogs write into through
 * g_pSmsPage. The PduDialog fixture sets the numbers before show(). Trans then picks a coding
 * radio, fills the source box and clicks Trans, and Pdu reads the result back from the PDU edit.
 * Tests outside the fixtures check what the dialogs do while no SMS page exists, so they assert
 * g_pSmsPage is null first.
 */
#include "pages/module/CCharTransDlg.h"
#include "pages/module/CPduGenerateDlg.h"
#include "pages/module/CTestItemDlg_sms.h"
#include "pages/module/CTextToHexDlg.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "ui/controls/CFlatComboBox.h"
#include "ui/controls/CHexRichEdit.h"
#include "ui/controls/CSkinButton.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ulv;

namespace {

// Members are built in declaration order (recorder, page, dialog) and destroyed in reverse, so the
// dialog always goes before the page it may write into.
class PduDialog : public ::testing::Test {
protected:
    // Opens the dialog the way the SMS page does (numbers handed in first).
    void Open(const QString& smsc, const QString& recipient)
    {
        // Each Open builds a fresh dialog, and replacing the pointer destroys the previous one, so
        // a loop can reopen it once per case.
        dlg = std::make_unique<CPduGenerateDlg>();
        // The edits are filled from these fields when the dialog is shown, so they must be set
        // before show(): the first test expects m_editSmsc to read 861234567 after 1234567 is
        // handed in here.
        dlg->m_strSmsc = smsc;
        dlg->m_strRecipient = recipient;
        dlg->show();
    }
    // A null coding means 7-bit. The radio is clicked before the text is set and Trans is pressed,
    // so the chosen coding is in effect for the encoding.
    void Trans(const QString& text, QRadioButton* coding = nullptr)
    {
        (coding ? coding : dlg->m_radio7Bit)->click();
        dlg->m_editSource->setPlainText(text);
        dlg->m_btnTrans->click();
    }
    QString Pdu() const { return dlg->m_editPdu->toPlainText(); }

    // Declared first so it is in place before the page and the dialog exist, and it outlives both.
    MessageBoxRecorder boxes;
    // Constructing the page makes it the target that Import and Append write into.
    CTestItemDlg_sms page;
    std::unique_ptr<CPduGenerateDlg> dlg;
};

} // namespace

TEST_F(PduDialog, ShowsItsCaptionControlsAndThePrefixedNumbers)
{
    Open("1234567", "+86555");
    EXPECT_EQ(dlg->objectName(), "CPduGenerateDlg");
    EXPECT_EQ(dlg->windowTitle(), "Generate PDU code");
    // The SMSC gets the 86 prefix because it neither starts with + nor already begins with 86. The
    // recipient +86555 is shown unchanged.
    EXPECT_EQ(dlg->m_editSmsc->text(), "861234567");
    EXPECT_EQ(dlg->m_editRecipient->text(), "+86555");
    EXPECT_TRUE(dlg->m_radio7Bit->isChecked());
    EXPECT_EQ(dlg->m_btnTrans->text(), QString::fromUtf8("Trans\u2193"));
    EXPECT_EQ(dlg->m_btnImport->text(), "Import");
    EXPECT_EQ(dlg->m_btnGetSmsc->text(), "Get SMSC number");
    EXPECT_TRUE(dlg->m_btnImport->isVisible());
    EXPECT_TRUE(dlg->m_btnGetSmsc->isVisible());
    EXPECT_TRUE(dlg->m_editPdu->IsHexOnly());
    // The labels have no members of their own, so each one is searched for by its text among all
    // child QLabels.
    for (const char* label : {"Recipient number:", "SMSC number:", "PDU mode:", "Source string:", "PDU string:"}) {
        bool found = false;
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            found = found || l->text() == label;
        EXPECT_TRUE(found) << label;
    }
}

TEST_F(PduDialog, OpenedFromTheMenuLeavesTheNumbersEmpty)
{
    // Empty numbers stay empty: no prefix is added to an empty string.
    Open("", "");
    EXPECT_EQ(dlg->m_editSmsc->text(), "");
    EXPECT_EQ(dlg->m_editRecipient->text(), "");
}

TEST_F(PduDialog, TransEncodesWithThePlusSignsRemoved)
{
    Open("1234567", "+86555");
    Trans("hello");
    // This is the same PDU that BuildPdu gives for 861234567 and 86555 in the core test, so the
    // recipient's + is stripped before encoding.
    EXPECT_EQ(Pdu(), "069168214365F71100059168" "55F5000000" "05E8329BFD06");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PduDialog, AnInternationalNumberKeepsItsOwnCountryCode)
{
    Open("+4917012345", "+4915112345678");
    // A number starting with + is left as typed. Here 49 is its own country code, so no 86 is put
    // in front.
    EXPECT_EQ(dlg->m_editSmsc->text(), "+4917012345");
    EXPECT_EQ(dlg->m_editRecipient->text(), "+4915112345678");
    Trans("hello");
    // SMSC 4917012345 and destination 4915112345678, both international (91).
    EXPECT_EQ(Pdu(), "06919471103254" "1100" "0D91945111325476F8" "000000" "05E8329BFD06");
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PduDialog, TransRefusesWhatItCannotEncodeAndLeavesNoPduBehind)
{
    // Each case holds the raw numbers, the coding radio index, the text and the single message box
    // expected. An empty box means the text must encode.
    struct Case {
        const char* smsc;
        const char* recipient;
        int coding; // 0 7Bit, 1 8Bit, 2 UCS2
        QString text;
        QString box; // empty: encoded
    } cases[] = {
        {"", "86555", 0, "hello", "Please input the right number of SMSC!"},
        {"+", "86555", 0, "hello", "Please input the right number of SMSC!"},
        {"861234567", "", 0, "hello", "Please input the right number of receiver!"},
        {"", "", 0, "hello", "Please input the right number of SMSC!"},
        {"861234567", "86555", 2, QString(71, 'a'), "Input data can't be more than 70"},
        {"861234567", "86555", 2, QString(71, QChar(0x4F60)), "Input data can't be more than 70"},
        {"861234567", "86555", 2, QString(70, QChar(0x4F60)), ""},
        {"861234567", "86555", 0, QString(71, 'a'), ""},
        {"861234567", "86555", 0, QString(160, 'a'), ""},
        {"861234567", "86555", 0, QString(161, 'a'),
            "Fail to generate PDU code: the text is longer than one SMS (at most 160 characters in 7Bit)!"},
        {"861234567", "86555", 1, QString(140, 'a'), ""},
        {"861234567", "86555", 1, QString(47, QChar(0x4F60)),
            "Fail to generate PDU code: the text is longer than one SMS (at most 140 bytes in 8Bit)!"},
        {"861234567", "86555", 0, QString::fromUtf8("caf\u00e9"),
            "Fail to generate PDU code: a 7-bit text may hold only characters below 0x80!"},
        {"861234567", "86 555", 0, "hello",
            "Fail to generate PDU code: a number may hold only the digits 0-9, * and # (at most 20)!"},
    };
    for (const Case& c : cases) {
        Open(c.smsc, c.recipient);
        // The edits are overwritten with the case's exact strings, so any prefixing done by Open
        // cannot change the number under test.
        dlg->m_editSmsc->setText(c.smsc);
        dlg->m_editRecipient->setText(c.recipient);
        // A stale PDU is seeded so the test can tell whether Trans replaced it, cleared it or left
        // it.
        dlg->m_editPdu->setPlainText("0011");
        // Only boxes raised by this Trans are counted.
        boxes.Clear();
        QRadioButton* radios[] = {dlg->m_radio7Bit, dlg->m_radio8Bit, dlg->m_radioUcs2};
        Trans(c.text, radios[c.coding]);
        if (c.box.isEmpty()) {
            EXPECT_EQ(boxes.Count(), 0) << c.text.size() << " " << boxes.Texts().join('|').toStdString();
            EXPECT_NE(Pdu(), "0011");
        } else {
            EXPECT_EQ(boxes.Texts(), QStringList{c.box}) << c.text.size();
            // An earlier PDU is no PDU of this text: Import must not find it.
            EXPECT_EQ(Pdu(), "") << c.box.toStdString();
        }
    }
}

TEST_F(PduDialog, EveryWayOfClosingHandsTheSmscNumberBack)
{
    // Each entry pairs a name, printed on failure, with one way of closing the dialog.
    const std::pair<const char*, std::function<void(CPduGenerateDlg&)>> ways[] = {
        {"close box", [](CPduGenerateDlg& d) { d.close(); }},
        {"Escape", [](CPduGenerateDlg& d) { QTest::keyClick(d.m_editSmsc, Qt::Key_Escape); }},
        {"Import", [](CPduGenerateDlg& d) { d.m_btnImport->click(); }},
    };
    for (const auto& [name, close] : ways) {
        Open("1234567", "86555");
        // The edit is changed after show(), so the hand-back must read the edit rather than the
        // field set by Open.
        dlg->m_editSmsc->setText("8613800100500");
        close(*dlg);
        EXPECT_FALSE(dlg->isVisible()) << name;
        // Even Import ends as Rejected, so a caller cannot tell the ways of closing apart by the
        // result.
        EXPECT_EQ(dlg->result(), QDialog::Rejected) << name;
        EXPECT_EQ(dlg->m_strSmsc, "8613800100500") << name;
    }
}

TEST_F(PduDialog, EnterDoesNotCloseIt)
{
    Open("1234567", "86555");
    // Return is tried in both number edits and on the Trans button.
    for (QWidget* w : std::initializer_list<QWidget*>{dlg->m_editSmsc, dlg->m_editRecipient, dlg->m_btnTrans}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible()) << w->metaObject()->className();
    }
    // What a default button would do on Enter.
    dlg->accept();
    EXPECT_TRUE(dlg->isVisible());
    // None of the key presses raised a message box.
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PduDialog, ImportReplacesTheSmsPageMessageBoxAndMakesItAPdu)
{
    // The page on GSM text, as after start-up: Send would send the hex as text.
    ASSERT_EQ(page.m_nType, 0);
    page.m_editMessage->setPlainText("old text");
    Open("1234567", "86555");
    Trans("hello");
    // Boxes from Trans are dropped so only those raised by Import are counted.
    boxes.Clear();
    dlg->m_btnImport->click();
    // The old text is replaced, not appended to, and the PDU arrives as one unspaced hex string.
    EXPECT_EQ(page.m_editMessage->toPlainText(), "069168214365F7110005916855F500000005E8329BFD06");
    EXPECT_FALSE(dlg->isVisible());
    // Import switches the page to type 3, with its combo at index 3 and input mode 1, so Send
    // treats the text as a PDU.
    EXPECT_EQ(page.m_nType, 3);
    EXPECT_EQ(page.m_cmbType->currentIndex(), 3);
    EXPECT_EQ(page.m_nInputMode, 1);
    // No sample PDU of "hello" was tried on the way (the page has no SMSC).
    EXPECT_EQ(boxes.Count(), 0) << boxes.Texts().join('|').toStdString();
}

TEST(PduDialogAlone, ImportWithoutTheSmsPageJustCloses)
{
    // Guards against a page left alive by an earlier test, which would give Import a target.
    ASSERT_EQ(g_pSmsPage, nullptr);
    CPduGenerateDlg dlg;
    dlg.show();
    dlg.m_editPdu->setPlainText("0011");
    dlg.m_btnImport->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(PduDialogAlone, GetSmscDoesNothingWithoutAnOpenPort)
{
    MessageBoxRecorder boxes;
    CPduGenerateDlg dlg;
    dlg.show();
    dlg.m_btnGetSmsc->click();
    // Without an open port the button starts no task on the application's task gate and shows no
    // box.
    EXPECT_FALSE(AppTaskGate().Running());
    EXPECT_EQ(boxes.Count(), 0);
}

// The text-to-hex and character dialogs share one caption, so the object name is what tells them
// apart.
TEST(SmsToolDialogs, AreGreyWithTheirCaptions)
{
    CPduGenerateDlg pdu;
    CTextToHexDlg textToHex;
    CCharTransDlg charTrans;
    const struct {
        QDialog* dialog;
        const char* name;
        const char* caption;
    } cases[] = {
        {&pdu, "CPduGenerateDlg", "Generate PDU code"},
        {&textToHex, "CTextToHexDlg", "Characters transformation"},
        {&charTrans, "CCharTransDlg", "Characters transformation"},
    };
    for (const auto& c : cases) {
        c.dialog->show();
        EXPECT_EQ(c.dialog->objectName(), c.name);
        EXPECT_EQ(c.dialog->windowTitle(), c.caption);
        // The background is sampled 3 pixels in from the top-left and bottom-right corners of the
        // grabbed dialog, where no control covers it.
        const QImage face = c.dialog->grab().toImage();
        EXPECT_EQ(face.pixel(3, 3), QColor(0xCD, 0xCD, 0xCD).rgb()) << c.name;
        EXPECT_EQ(face.pixel(face.width() - 3, face.height() - 3), QColor(0xCD, 0xCD, 0xCD).rgb()) << c.name;
    }
}

TEST(SmsPage, IsReachableWhileItLives)
{
    {
        // The page sets g_pSmsPage to itself while constructed and resets it to null when
        // destroyed.
        CTestItemDlg_sms page;
        EXPECT_EQ(g_pSmsPage, &page);
    }
    EXPECT_EQ(g_pSmsPage, nullptr);
}

namespace {

class TextToHexDialog : public ::testing::Test {
protected:
    // The menu flag and mode are set before show(), which decides whether the radios are locked
    // and Append is shown.
    std::unique_ptr<CTextToHexDlg> Open(int fromMenu, int mode)
    {
        auto d = std::make_unique<CTextToHexDlg>();
        d->m_bFromMenu = fromMenu;
        d->m_nMode = mode;
        d->show();
        return d;
    }
    // Returns the hex edit's text after Trans, for comparison.
    static QString Trans(CTextToHexDlg& d, const QString& text)
    {
        d.m_editText->setPlainText(text);
        d.m_btnTrans->click();
        return d.m_editHex->toPlainText();
    }

    // Present so Append has an SMS page to write into.
    CTestItemDlg_sms page;
};

} // namespace

TEST_F(TextToHexDialog, TransGivesPlainOrUcs2Hex)
{
    // Text is UTF-8 here: a CJK character is three bytes in HEX data mode.
    const struct {
        int mode;
        QString text;
        const char* hex;
    } cases[] = {
        {0, "hello", "68 65 6c 6c 6f "},
        {1, "hello", "00680065006C006C006F"},
        {0, QString::fromUtf8("\u4F60\u597D"), "e4 bd a0 e5 a5 bd "},
        {1, QString::fromUtf8("\u4F60\u597D"), "4F60597D"},
        {0, "a\nb", "61 0d 0a 62 "},
        {1, QString::fromUtf8("\U0001F600"), "D83DDE00"},
    };
    for (const auto& c : cases) {
        auto d = Open(0, c.mode);
        EXPECT_EQ(Trans(*d, c.text), c.hex) << c.mode << " " << c.text.toStdString();
    }
}

TEST_F(TextToHexDialog, FromTheSmsPageTheModeIsLockedAndAppendShown)
{
    // From the SMS page the mode handed in is shown and locked, and the label names the UCS2 mode.
    auto d = Open(0, 1);
    EXPECT_EQ(d->objectName(), "CTextToHexDlg");
    EXPECT_EQ(d->windowTitle(), "Characters transformation");
    EXPECT_TRUE(d->m_radioUcs2->isChecked());
    EXPECT_FALSE(d->m_radioHex->isEnabled());
    EXPECT_FALSE(d->m_radioUcs2->isEnabled());
    EXPECT_TRUE(d->m_btnAppend->isVisible());
    EXPECT_EQ(d->m_labelResult->text(), "HEX data (UCS2):");
    EXPECT_TRUE(d->m_editHex->IsHexOnly());
    EXPECT_EQ(d->m_radioHex->text(), "HEX data");
    EXPECT_EQ(d->m_radioUcs2->text(), "HEX data (UCS2)");
}

TEST_F(TextToHexDialog, FromTheMenuTheRadiosChooseWhileTheLabelKeepsItsFirstText)
{
    auto d = Open(1, 0);
    EXPECT_TRUE(d->m_radioHex->isChecked());
    EXPECT_TRUE(d->m_radioHex->isEnabled());
    EXPECT_TRUE(d->m_radioUcs2->isEnabled());
    EXPECT_FALSE(d->m_btnAppend->isVisible());
    EXPECT_EQ(d->m_labelResult->text(), "HEX data:");

    // A real mouse click is used so the radio's handler updates m_nMode.
    QTest::mouseClick(d->m_radioUcs2, Qt::LeftButton);
    EXPECT_EQ(d->m_nMode, 1);
    EXPECT_EQ(Trans(*d, "hello"), "00680065006C006C006F");
    QTest::mouseClick(d->m_radioHex, Qt::LeftButton);
    EXPECT_EQ(Trans(*d, "hello"), "68 65 6c 6c 6f ");
    // The label still shows the text set at opening after the mode changed twice.
    EXPECT_EQ(d->m_labelResult->text(), "HEX data:");
}

TEST_F(TextToHexDialog, TransWithAnEmptyTextLeavesTheLastResult)
{
    auto d = Open(0, 0);
    Trans(*d, "hello");
    // An empty source leaves the previous hex rather than clearing it.
    EXPECT_EQ(Trans(*d, ""), "68 65 6c 6c 6f ");
}

TEST_F(TextToHexDialog, AppendAddsAtTheEndOfTheSmsPageBoxEachTime)
{
    page.m_editMessage->setPlainText("41 ");
    // The caret at the start must not decide where the text goes.
    page.m_editMessage->moveCursor(QTextCursor::Start);
    auto d = Open(0, 0);
    Trans(*d, "hi");
    d->m_btnAppend->click();
    d->m_btnAppend->click();
    // Both clicks appended at the end of the existing 41 even though the caret was at the start,
    // and the dialog stays open.
    EXPECT_EQ(page.m_editMessage->toPlainText(), "41 68 69 68 69 ");
    EXPECT_TRUE(d->isVisible());
}

TEST_F(TextToHexDialog, EnterDoesNotCloseItButEscapeDoes)
{
    auto d = Open(0, 0);
    // Neither Return nor accept() closes it, so only Escape does.
    QTest::keyClick(d->m_btnTrans, Qt::Key_Return);
    d->accept();
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d->m_btnTrans, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

TEST(CharTransDialog, TransAndAppendToTheSmsPage)
{
    CTestItemDlg_sms page;
    page.m_editMessage->setPlainText("00 ");
    CCharTransDlg d;
    // Append is disabled until show(), when a page is alive to receive the text.
    EXPECT_FALSE(d.m_btnAppend->isEnabled());
    d.show();
    EXPECT_EQ(d.objectName(), "CCharTransDlg");
    EXPECT_EQ(d.windowTitle(), "Characters transformation");
    EXPECT_TRUE(d.m_btnAppend->isEnabled());

    d.m_editText->setPlainText("hello");
    d.m_btnTrans->click();
    EXPECT_EQ(d.m_editHex->toPlainText(), "68 65 6c 6c 6f ");
    // As with the text-to-hex dialog, an empty source keeps the last result.
    d.m_editText->clear();
    d.m_btnTrans->click();
    EXPECT_EQ(d.m_editHex->toPlainText(), "68 65 6c 6c 6f ");

    d.m_btnAppend->click();
    d.m_btnAppend->click();
    EXPECT_EQ(page.m_editMessage->toPlainText(), "00 68 65 6c 6c 6f 68 65 6c 6c 6f ");
    EXPECT_TRUE(d.isVisible());
}

TEST(CharTransDialog, AppendWithoutTheSmsPageDoesNothing)
{
    ASSERT_EQ(g_pSmsPage, nullptr);
    CCharTransDlg d;
    d.show();
    d.m_editText->setPlainText("hi");
    d.m_btnTrans->click();
    // With no page, Append changes nothing in the dialog and does not fail.
    d.m_btnAppend->click();
    EXPECT_EQ(d.m_editHex->toPlainText(), "68 69 ");
}
