/*
 * Tests the serial-port settings dialog by swapping its port lister for one built from the
 * fixture's ports and labels, filling the dialog's settings and ini path by hand, and then driving
 * its combo boxes, buttons and accept(). Each test checks the result in m_settings and in the ini
 * file. The fixture's lister lambda reads ports and labels at each call, so a test can change them
 * after the dialog is open and see the change at the next refill, which a popup opening or
 * FillPortList triggers. SetUp deletes the ini file so a test can tell whether accept saved
 * anything, and TearDown puts back the lister it replaced. The recorder's texts show which message
 * boxes the dialog raised.
 */
#include "ui/dialogs/CPortParamDlg.h"
#include "ScreenshotSupport.h"
#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "platform/MessageBox.h"
#include "serial/CommPortSettings.h"
#include "serial/PortEnumerator.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/DropDownComboBox.h"
#include "ui/controls/CSkinButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMap>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/ControlTestUtil.h"
#include "ui/controls/ElidedPortEntry.h"

using namespace ulv;

namespace {

// Collects each entry's text in index order so a whole list can be compared in one expectation; an
// empty combo gives an empty list.
QStringList Items(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

class PortParamDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Given out of name order, so the first test shows that the dialog sorts. There ttyUSB2
        // comes before ttyUSB10, although plain string comparison would put ttyUSB10 first because
        // '1' sorts before '2'.
        ports = {"/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyACM0"};
        // SetPortLister returns the lister it replaces, which is kept in previous for TearDown.
        // The lambda captures this rather than a copy, so later edits to ports and labels reach
        // the next listing. A port with no label gets an empty label from QMap::value.
        previous = CPortParamDlg::SetPortLister([this] {
            std::vector<CPortParamDlg::PortChoice> found;
            for (const QString& p : ports)
                found.push_back({p, labels.value(p)});
            return found;
        });
        // Removed at the start so QFile::exists can later tell whether the dialog wrote the file.
        iniPath = test::TempHome() + "/commport-test.ini";
        QFile::remove(iniPath);
    }
    void TearDown() override { CPortParamDlg::SetPortLister(previous); }

    // Settings and ini path must be set before show(): tests read the selections right after Open
    // without running an event loop, so the lists are already filled from m_settings when show()
    // returns.
    void Open(CPortParamDlg& d, const CommPortSettings& s)
    {
        d.m_settings = s;
        d.m_strIniPath = iniPath;
        d.show();
    }

    QStringList ports;
    QMap<QString, QString> labels;
    CPortParamDlg::PortLister previous;
    QString iniPath;
    MessageBoxRecorder boxes;
};

// Only port and baud are set; every other field keeps its CommPortSettings default.
CommPortSettings Stored(const QString& port, int baud = 115200)
{
    CommPortSettings s;
    s.port = port;
    s.baud = baud;
    return s;
}

} // namespace

TEST_F(PortParamDlgTest, ListsThePortsInNameOrderAndSelectsTheStoredOne)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyUSB2"));
    EXPECT_EQ(d.windowTitle(), "Serial port parameter set");
    EXPECT_EQ(Items(d.m_comboPort), QStringList({"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    EXPECT_EQ(d.m_comboPort->currentText(), "/dev/ttyUSB2");
    EXPECT_TRUE(d.m_comboPort->isEnabled());
    EXPECT_EQ(Items(d.m_comboParity), QStringList({"None", "Odd", "Even", "CRC"}));
    EXPECT_EQ(Items(d.m_comboFlow), QStringList({"None", "HW Ctrl", "SW Ctrl"}));
    EXPECT_EQ(Items(d.m_comboDataBits), QStringList({"8", "7", "6", "5", "4"}));
    // Only the number of baud entries is checked here; specific rates are checked by the cases
    // further down.
    EXPECT_EQ(Items(d.m_comboBaud).size(), 13);
}

TEST_F(PortParamDlgTest, AStoredPortThatIsGoneSelectsNothing)
{
    CPortParamDlg d;
    // /dev/ttyUSB7 is not among the lister's four ports, so nothing is selected and the stored
    // path is not added as an entry.
    Open(d, Stored("/dev/ttyUSB7"));
    EXPECT_EQ(d.m_comboPort->currentIndex(), -1);
    EXPECT_EQ(d.m_comboPort->currentText(), "");
}

TEST_F(PortParamDlgTest, AStoredPortTheSystemDoesNotListShowsAsTheChoice)
{
    // A pseudo-terminal (what --port is given for the simulated module) has
    // no entry under /sys/class/tty/*/device.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // grantpt and unlockpt must succeed before the slave side named by ptsname can be opened; the
    // result is a real device path, unlike the fixture's made-up ports.
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString pty = QString::fromLocal8Bit(ptsname(master));
    {
        // The dialog lives in an inner scope so it is destroyed before the master fd is closed.
        CPortParamDlg d;
        Open(d, Stored(pty));
        EXPECT_EQ(d.m_comboPort->currentText(), pty);
        EXPECT_TRUE(Items(d.m_comboPort).contains("/dev/ttyUSB2"));
        // It stays on the list when the list is filled again on a drop-down.
        d.FillPortList();
        EXPECT_EQ(d.m_comboPort->currentText(), pty);
        d.accept();
        EXPECT_EQ(d.m_settings.port, pty);
        // accept() both updates m_settings and writes the ini file at iniPath.
        EXPECT_EQ(ReadCommPortSettings(iniPath).port, pty);
    }
    ::close(master);
}

TEST_F(PortParamDlgTest, StoredValuesSelectTheirEntries)
{
    struct Case {
        int baud, dataBits, stopBits, parity, flow;
        const char *baudText, *dataText, *stopText, *parityText, *flowText;
    };
    // Each row holds stored values, then the texts the combos should show. In the last row the
    // baud and data-bit values have no entry, so those combos show empty text, while stop bits 3
    // shows "1". Parity 3 selects the fourth entry, CRC.
    const Case cases[] = {
        {2900000, 7, 2, 2, 1, "2900000", "7", "2", "Even", "HW Ctrl"},
        {921600, 8, 1, 0, 2, "921600", "8", "1", "None", "SW Ctrl"},
        {123456, 9, 3, 3, 0, "", "", "1", "CRC", "None"},
    };
    for (const Case& c : cases) {
        CPortParamDlg d;
        CommPortSettings s = Stored("/dev/ttyS0", c.baud);
        s.dataBits = c.dataBits;
        s.stopBits = c.stopBits;
        s.parity = c.parity;
        s.flowCtrl = c.flow;
        Open(d, s);
        // Streaming c.baud names the failing row in the output.
        EXPECT_EQ(d.m_comboBaud->currentText(), c.baudText) << c.baud;
        EXPECT_EQ(d.m_comboDataBits->currentText(), c.dataText) << c.baud;
        EXPECT_EQ(d.m_comboStopBits->currentText(), c.stopText) << c.baud;
        EXPECT_EQ(d.m_comboParity->currentText(), c.parityText) << c.baud;
        EXPECT_EQ(d.m_comboFlow->currentText(), c.flowText) << c.baud;
    }
}

TEST_F(PortParamDlgTest, OkSavesTheSixValuesToCommportIni)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyS0"));
    d.m_comboPort->setCurrentText("/dev/ttyUSB10");
    d.m_comboBaud->setCurrentText("460800");
    d.m_comboDataBits->setCurrentText("7");
    d.m_comboStopBits->setCurrentText("2");
    // Parity and flow are picked by index; index 1 is Odd and HW Ctrl, and both are saved as 1.
    d.m_comboParity->setCurrentIndex(1);
    d.m_comboFlow->setCurrentIndex(1);
    // A real click, so the OK button's own path to accepting is exercised, not just accept().
    QTest::mouseClick(d.m_btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    CommPortSettings expected;
    expected.port = "/dev/ttyUSB10";
    expected.baud = 460800;
    expected.dataBits = 7;
    expected.stopBits = 2;
    expected.parity = 1;
    expected.flowCtrl = 1;
    // The six fields are compared at once with operator==, both in memory and as read back from
    // the file.
    EXPECT_EQ(d.m_settings, expected);
    EXPECT_EQ(ReadCommPortSettings(iniPath), expected);
}

TEST_F(PortParamDlgTest, ABaudRateMissingFromTheListIsKeptOnOk)
{
    CPortParamDlg d;
    CommPortSettings s = Stored("/dev/ttyS0", 250000);
    s.dataBits = 9;
    Open(d, s);
    // Neither 250000 nor 9 data bits has an entry, yet accept keeps the stored values rather than
    // taking the empty selections.
    d.accept();
    EXPECT_EQ(d.m_settings.baud, 250000);
    EXPECT_EQ(d.m_settings.dataBits, 9);
    EXPECT_EQ(ReadCommPortSettings(iniPath).baud, 250000);
}

TEST_F(PortParamDlgTest, OkWithoutAPortSavesNothing)
{
    CPortParamDlg d;
    // With an empty port, accept shows the warning and still ends Accepted. It leaves m_settings
    // untouched, so baud stays 9600 despite the 4800 picked, and it writes no file.
    Open(d, Stored("", 9600));
    d.m_comboBaud->setCurrentText("4800");
    d.accept();
    EXPECT_EQ(boxes.Texts(), QStringList({"Invalid port number,system will not save it!"}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.m_settings.HasPort());
    EXPECT_EQ(d.m_settings.baud, 9600) << "the other lists are not read";
    EXPECT_FALSE(QFile::exists(iniPath));
}

TEST_F(PortParamDlgTest, CancelSavesNothing)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyS0"));
    // Cancel ends with Rejected and leaves no ini file behind.
    QTest::mouseClick(d.m_btnCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(iniPath));
}

TEST_F(PortParamDlgTest, EveryDropDownRefreshesTheListAndKeepsTheChoice)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyS0"));
    // Added after the dialog is open; the lister reads ports at each call, so the next popup picks
    // it up.
    ports << "/dev/ttyUSB3";
    d.m_comboPort->setCurrentText("/dev/ttyUSB2");
    // Opening the popup refills the list, and hiding it at once lets the checks run with the list
    // shut.
    d.m_comboPort->showPopup();
    d.m_comboPort->hidePopup();
    EXPECT_EQ(Items(d.m_comboPort),
        QStringList({"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB10"}));
    EXPECT_EQ(d.m_comboPort->currentText(), "/dev/ttyUSB2");

    // Once the chosen port disappears, the refill cannot keep it and the selection becomes empty.
    ports.removeAll("/dev/ttyUSB2");
    d.m_comboPort->showPopup();
    d.m_comboPort->hidePopup();
    EXPECT_FALSE(Items(d.m_comboPort).contains("/dev/ttyUSB2")) << "an unplugged port drops out";
    EXPECT_EQ(d.m_comboPort->currentText(), "");
}

TEST_F(PortParamDlgTest, ATypedPathStaysListedAndIsSaved)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyS0"));
    d.m_comboPort->lineEdit()->clear();
    // Typed key by key into the line edit, as a user would, so the edit's text is what the dialog
    // reads back.
    QTest::keyClicks(d.m_comboPort->lineEdit(), "/dev/pts/7");
    // Unlike an unplugged listed port, a typed path that the lister never returned survives the
    // refill.
    d.m_comboPort->showPopup();
    d.m_comboPort->hidePopup();
    EXPECT_TRUE(Items(d.m_comboPort).contains("/dev/pts/7"));
    EXPECT_EQ(d.m_comboPort->currentText(), "/dev/pts/7");
    d.accept();
    EXPECT_EQ(ReadCommPortSettings(iniPath).port, "/dev/pts/7");
}

TEST_F(PortParamDlgTest, NmeaPortUseDisablesThePortChoiceAndNeverWrites)
{
    CPortParamDlg d;
    // Set before Open, so the dialog already finds the port choice off when it is shown.
    d.m_bPortSelectable = 0;
    Open(d, Stored("/dev/ttyUSB1", 9600));
    EXPECT_FALSE(d.m_comboPort->isEnabled());
    EXPECT_EQ(d.m_comboPort->currentIndex(), -1);
    // It shows the port the settings are for, and no example that would pass for one.
    EXPECT_EQ(d.m_comboPort->currentText(), "/dev/ttyUSB1");
    EXPECT_TRUE(d.m_comboPort->lineEdit()->placeholderText().isEmpty());
    d.m_comboBaud->setCurrentText("4800");
    // In this mode accept raises no warning, keeps the port from m_settings, still reads the other
    // lists (baud becomes 4800) and writes no ini file.
    d.accept();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(d.m_settings.port, "/dev/ttyUSB1");
    EXPECT_EQ(d.m_settings.baud, 4800);
    EXPECT_FALSE(QFile::exists(iniPath));
}

TEST_F(PortParamDlgTest, Screenshot)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyUSB2"));
    // A non-empty result from SaveScreenshot is taken to mean an image was saved.
    EXPECT_FALSE(SaveScreenshot(&d, "port-dialog").isEmpty());
}

TEST_F(PortParamDlgTest, WithNoPortFoundTheDialogSaysSoAndTakesATypedPath)
{
    struct Case {
        QStringList found;
        bool note;
    };
    // Two rows: with no port found the note shows, and with one port it stays hidden. Only the
    // first row goes on to check the note's layout and a typed path.
    for (const Case& c : {Case{{}, true}, Case{{"/dev/ttyUSB0"}, false}}) {
        ports = c.found;
        CPortParamDlg d;
        Open(d, Stored(QString()));
        // processEvents lets layout and visibility settle before isVisible and the geometry are
        // read.
        QApplication::processEvents();
        EXPECT_EQ(d.m_labelNoPort->isVisible(), c.note) << c.found.size();
        if (!c.note)
            continue;
        SaveScreenshot(&d, "port-dialog-no-port");
        EXPECT_EQ(d.m_labelNoPort->text(), QString::fromLatin1(CPortParamDlg::kNoPortText));
        // The note shows whole and the buttons stay below it, inside the dialog.
        EXPECT_LE(d.m_labelNoPort->heightForWidth(d.m_labelNoPort->width()), d.m_labelNoPort->height());
        EXPECT_GT(d.m_btnOk->y(), d.m_labelNoPort->geometry().bottom());
        EXPECT_TRUE(d.rect().contains(d.m_btnOk->geometry()));
        EXPECT_TRUE(d.m_comboPort->isEditable());
        QTest::keyClicks(d.m_comboPort->lineEdit(), "/dev/ttyACM3");
        QTest::mouseClick(d.m_btnOk, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(ReadCommPortSettings(iniPath).port, "/dev/ttyACM3");
    }
}

TEST_F(PortParamDlgTest, AMouseClickOnEachComboOpensItsList)
{
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyUSB2"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QComboBox* combo : std::initializer_list<QComboBox*>{d.m_comboPort, d.m_comboBaud, d.m_comboDataBits,
             d.m_comboStopBits, d.m_comboParity, d.m_comboFlow}) {
        SCOPED_TRACE(combo->objectName().toStdString() + " at " + std::to_string(combo->y()));
        // The drop button: the editable port box opens only there. The click
        // goes to the window, which hands it to whatever lies on top there.
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        // The arrow rectangle is in the combo's coordinates; mapTo converts its centre to the
        // dialog's coordinates, where the window-level click lands.
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, combo);
        const QPoint at = combo->mapTo(&d, arrow.center());
        // childAt confirms that no other widget lies over the arrow and would take the click.
        EXPECT_EQ(d.childAt(at), combo);
        QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, at);
        // Popups open asynchronously, so the test waits up to 5000 ms for the view to show, and
        // then the same for it to hide.
        EXPECT_TRUE(test::RunEventsUntil([&] { return combo->view()->isVisible(); }, 5000));
        combo->hidePopup();
        EXPECT_TRUE(test::RunEventsUntil([&] { return !combo->view()->isVisible(); }, 5000));
    }
}

TEST_F(PortParamDlgTest, EntriesShowTheLabelFirstAndThePathBesideItInAListAsWideAsTheLongest)
{
    // Two ports share a label, so only the bracketed path tells them apart; the third has a long
    // path that makes its entry wide.
    ports = {"/dev/ttyUSB2", "/dev/ttyUSB3", "/tmp/a-rather-long-folder-name/for-a-link/ulvenscope-sim-umts"};
    labels = {{"/dev/ttyUSB2", "Modem AT Port"}, {"/dev/ttyUSB3", "Modem AT Port"},
        {ports[2], "Simulated AT Port"}};
    CPortParamDlg d;
    Open(d, Stored("/dev/ttyUSB3"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QStringList entries = {"Modem AT Port (/dev/ttyUSB2)", "Modem AT Port (/dev/ttyUSB3)",
        "Simulated AT Port (" + ports[2] + ")"};
    EXPECT_EQ(Items(d.m_comboPort), entries);
    EXPECT_EQ(d.m_comboPort->currentText(), entries[1]);
    EXPECT_EQ(d.m_comboPort->toolTip(), entries[1]);

    // Open, the list shows every entry whole: nothing cut, so no two look alike.
    d.m_comboPort->showPopup();
    QAbstractItemView* list = d.m_comboPort->view();
    ASSERT_TRUE(test::RunEventsUntil([&] { return list->isVisible(); }, 5000));
    for (int row = 0; row < entries.size(); ++row) {
        const QString text = entries[row];
        // Each row's text advance fits within its visual rect, so no entry is elided in the open
        // list.
        EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->visualRect(list->model()->index(row, 0)).width())
            << text.toStdString();
    }
    // The popup grows wider than the combo itself to fit the longest entry.
    EXPECT_GT(list->width(), d.m_comboPort->width());
    // Picked with the mouse, the entry shows from its start, the label first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_TRUE(test::RunEventsUntil([&] { return !list->isVisible(); }, 5000));
    EXPECT_EQ(d.m_comboPort->currentText(), entries[1]);
    // Cursor position 0 keeps the entry's start, the label, in view instead of scrolling to its
    // end.
    EXPECT_EQ(d.m_comboPort->lineEdit()->cursorPosition(), 0);

    // A chosen entry shows from its start, the label first; the path is what is kept.
    d.m_comboPort->setCurrentIndex(2);
    EXPECT_EQ(d.m_comboPort->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(d.m_comboPort->toolTip(), entries[2]);
    d.accept();
    // What is stored is the bare path, without the label.
    EXPECT_EQ(d.m_settings.port, ports[2]);
    EXPECT_EQ(ReadCommPortSettings(iniPath).port, ports[2]);
}

TEST_F(PortParamDlgTest, AChosenLongEntryShowsWholeWithTheMiddleOfItsPathElidedUntilTypedIn)
{
    ports = {"/tmp/a-rather-long-folder-name/for-a-link/ulvenscope-sim-umts"};
    labels = {{ports[0], "Simulated AT Port"}};
    const QString entry = "Simulated AT Port (" + ports[0] + ")";
    CPortParamDlg d;
    Open(d, Stored(ports[0]));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The port combo's editor is an ElidedPortLineEdit, whose ShownText is what it draws and can
    // differ from text().
    auto* box = qobject_cast<ElidedPortLineEdit*>(d.m_comboPort->lineEdit());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), entry);
    EXPECT_EQ(d.m_comboPort->toolTip(), entry);
    // Shown, with the focus on it or not: the label, the path's start and its
    // end, the middle elided.
    for (bool focused : {true, false}) {
        if (focused)
            box->setFocus();
        else
            d.m_btnOk->setFocus();
        QCoreApplication::processEvents();
        const QString shown = box->ShownText();
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown.startsWith("Simulated AT Port (/t"));
        EXPECT_TRUE(shown.endsWith("sim-umts)"));
        // U+2026 is the horizontal ellipsis character.
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        // Drawn whole: the text ends where the fitted entry ends, inside the box.
        const QImage img = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Finds the rightmost dark pixel column, skipping 3 px at the top and bottom to leave out
        // the frame. It must lie within 5 px of the text advance plus a 4 px margin, and left of
        // the box's right edge.
        const int end = test::RightmostDarkColumn(img, img.rect().adjusted(0, 3, -1, -3));
        EXPECT_NEAR(end, box->fontMetrics().horizontalAdvance(shown) + 4, 5);
        EXPECT_LT(end, box->width() - 1);
    }
    // Typed in, the whole path is there to edit; what is kept is the path.
    box->setFocus();
    // Key_End while focused switches to editing, where the full entry shows; moving the focus away
    // brings the elided form back.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(box->ShownText(), entry);
    d.m_btnOk->setFocus();
    QCoreApplication::processEvents();
    EXPECT_NE(box->ShownText(), entry);
    d.accept();
    EXPECT_EQ(d.m_settings.port, ports[0]);
}

TEST_F(PortParamDlgTest, AStoredLinkToAListedPortStandsInForItWithItsLabel)
{
    // What /dev/serial/by-id holds: a stable name linked to the tty.
    QTemporaryDir dir;
    // An empty regular file plays the tty, and QFile::link makes a symlink to it under a by-id
    // style name.
    const QString tty = dir.filePath("ttyUSB2");
    const QString byId = dir.filePath("usb-Maker_HSPA_Module-if02-port0");
    QFile f(tty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(tty, byId));
    ports = {tty, "/dev/ttyS0"};
    labels = {{tty, "Modem AT Port"}};
    CPortParamDlg d;
    Open(d, Stored(byId));
    // The entry for the listed tty is replaced by the stored link, which takes the tty's label;
    // the unlabelled /dev/ttyS0 shows as its bare path.
    EXPECT_EQ(Items(d.m_comboPort), QStringList({"/dev/ttyS0", "Modem AT Port (" + byId + ")"}));
    // ChosenPort gives the path part of the current entry, which here is the link rather than its
    // target.
    EXPECT_EQ(d.ChosenPort(), byId);
    d.accept();
    EXPECT_EQ(d.m_settings.port, byId);
}

TEST_F(PortParamDlgTest, TheProgramsOwnListNamesExtraPortsAndLeavesOutTheNmeaPort)
{
    // With no lister set the dialog enumerates ports itself. The enumerator is pointed at an empty
    // class/tty tree under a temporary root, so only ports from the environment variable can
    // appear.
    CPortParamDlg::SetPortLister(nullptr);
    QTemporaryDir sys;
    QDir().mkpath(sys.filePath("class/tty"));
    PortEnumeratorOptions o;
    o.sysRoot = sys.path();
    SetPortEnumeratorOptions(o);
    const QByteArray savedExtra = qgetenv("ULVENSCOPE_EXTRA_PORTS");
    // Entries are path=label pairs separated by ';'.
    qputenv("ULVENSCOPE_EXTRA_PORTS", "/tmp/sim-link=Simulated AT Port;/tmp/sim-link-nmea=Simulated NMEA Port");
    const QString savedFilter = theApp.m_strNmeaFilter;
    struct Case {
        QString filter;
        QStringList entries;
    };
    // An empty filter drops the NMEA-labelled port. "Simulated", found in both labels, drops both.
    // "GPS", found in neither, keeps both.
    for (const Case& c : {Case{"", {"Simulated AT Port (/tmp/sim-link)"}},
             Case{"Simulated", {}}, Case{"GPS", {"Simulated AT Port (/tmp/sim-link)",
                 "Simulated NMEA Port (/tmp/sim-link-nmea)"}}}) {
        theApp.m_strNmeaFilter = c.filter;
        CPortParamDlg d;
        Open(d, Stored(""));
        EXPECT_EQ(Items(d.m_comboPort), c.entries) << c.filter.toStdString();
    }
    // The loop uses EXPECT only, so these restores always run.
    theApp.m_strNmeaFilter = savedFilter;
    // A null saved value means the variable was unset before, so it is unset again rather than set
    // to empty.
    if (savedExtra.isNull())
        qunsetenv("ULVENSCOPE_EXTRA_PORTS");
    else
        qputenv("ULVENSCOPE_EXTRA_PORTS", savedExtra);
    SetPortEnumeratorOptions({});
}
