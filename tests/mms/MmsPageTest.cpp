/*
 * Drives the MMS page of the main view against a simulated module. It checks what the boxes and
 * character-set lists show at start, how the settings go to the ini file and come back, which
 * inputs make Send refuse with a message box, and what a full send puts on the modem. Tests that
 * need the module call Begin, which starts a simulated UMTS module, opens its port through the
 * host view and switches to the page; boxes records every message box and answers it with a chosen
 * button. SetUp gives each test a fresh parameter folder, and TearDown stops any running task
 * before the views go and restores the globals. Boxes are found by their numeric object names.
 */
#include "sim/SimFixture.h"

#include "atlib/core/DatabaseFiles.h"
#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "common/WireFence.h"
#include "core/at/CommandQueue.h"
#include "core/at/ModemSession.h"
#include "pages/data/CTestitemDlg_MMS.h"
#include "pages/data/MmsDefaultFiles.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/TaskGate.h"
#include "shell/CTerminalRichEdit.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/CUlvenscopeApp.h"
#include "state/SysParams.h"
#include "sim/MmsState.h"
#include "ui/controls/CSkinButton.h"
#include "ui/controls/CTextProgressCtrl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <thread>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

class MmsPage : public sim::SimFixture {
protected:
    void SetUp() override
    {
        sim::SimFixture::SetUp();
        savedParams = g_sysParams;
        // Log saving is turned off for the test; the saved copy puts every parameter back in
        // TearDown.
        g_sysParams.savelog = 0;
        savedDir = theApp.m_strParamDir;
        theApp.m_strParamDir = test::TempHome() + "/param-mms";
        // Removed and made again before each test, so no settings file or attachment left by an
        // earlier test is read.
        QDir(theApp.m_strParamDir).removeRecursively();
        QDir().mkpath(theApp.m_strParamDir);
    }
    void TearDown() override
    {
        AppTaskGate().Stop();
        // The views are destroyed only once no task runs, so a send that is still under way cannot
        // outlive them.
        Until([] { return !AppTaskGate().Running(); });
        // host goes before terminal, the reverse of the order in which Begin makes them.
        host.reset();
        terminal.reset();
        g_sysParams = savedParams;
        // Begin sets this to 1, so it is put back here.
        g_nModuleType = 0;
        theApp.m_strParamDir = savedDir;
        sim::SimFixture::TearDown();
    }
    // The MMS page on show, the module's port open.
    void Begin()
    {
        StartSim(sim::Family::Umts);
        g_nModuleType = 1;
        terminal = std::make_unique<CTestView2>();
        StartCommandQueue();
        host = std::make_unique<CTestView1>();
        host->resize(450, 700);
        // The port is the simulated module's end; OpenCommport gives 1 when it opened.
        ASSERT_EQ(host->OpenCommport(QString::fromStdString(SlavePath()), 115200, 8, 1, 0, 0, 2048), 1);
        // Page 2 is the one MmsPage returns, as the check that it is not hidden confirms.
        host->SwitchPage(2);
        ASSERT_FALSE(page()->isHidden());
    }
    template <class Pred>
    static bool Until(Pred done, int ms = 30000)
    {
        return test::RunEventsUntil(done, ms);
    }
    CTestitemDlg_MMS* page() { return host->MmsPage(); }
    template <class W>
    W* Child(const char* id)
    {
        // A missing name is reported with its id, and the caller still gets the null pointer back.
        W* w = page()->findChild<W*>(QString::fromLatin1(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    QString Text(const char* id) { return Child<QLineEdit>(id)->text(); }
    void SetText(const char* id, const QString& text) { Child<QLineEdit>(id)->setText(text); }
    QString Path(const char* name) const { return theApp.m_strParamDir + "/" + name; }
    void WriteFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f closes when it goes out of scope, so the data is on disk once this returns.
        f.write(data);
    }
    // Fields for a send with one phone number and no files.
    void FillForSend()
    {
        // The APN box is left as it is, so it keeps the page's own value, which is UNIWAP in a
        // fresh folder. Clearing 1036 and 1037 leaves the send without attachments.
        SetText("1032", "http://mmsc.test/mms");
        SetText("1033", "10.0.0.172");
        SetText("1034", "80");
        SetText("1029", "5550100");
        SetText("1035", "4D4D53");
        SetText("1036", "");
        SetText("1037", "");
    }
    bool WaitForSendEnd()
    {
        // A send has ended only when no task runs and the Send button is enabled again; the button
        // stays disabled while a send runs.
        return Until([&] { return !AppTaskGate().Running() && page()->SendButton()->isEnabled(); }, 60000);
    }

    MessageBoxRecorder boxes;
    SysParams savedParams;
    QString savedDir;
    std::unique_ptr<CTestView2> terminal;
    std::unique_ptr<CTestView1> host;
};

} // namespace

TEST_F(MmsPage, WithoutASettingsFileTheBoxesStartEmptyAndTheCharacterSetsAsAscii)
{
    Begin();
    // Only the APN and the two attachment paths start with values: UNIWAP, and textfile.txt and
    // jpgfile.jpg in the param folder.
    const struct {
        const char* id;
        QString text;
    } boxesAtStart[] = {
        {"1468", "UNIWAP"},
        {"1027", ""},
        {"1469", ""},
        {"1032", ""},
        {"1033", ""},
        {"1034", ""},
        {"1029", ""},
        {"1030", ""},
        {"1031", ""},
        {"1035", ""},
        {"1036", Path("textfile.txt")},
        {"1037", Path("jpgfile.jpg")},
    };
    for (const auto& b : boxesAtStart)
        EXPECT_EQ(Text(b.id), b.text) << b.id;
    // 1463 and 1464 are the two character-set lists. Both offer the same four sets in this order,
    // and their indexes 0 to 3 are what the settings file stores.
    for (const char* id : {"1463", "1464"}) {
        QComboBox* combo = Child<QComboBox>(id);
        EXPECT_EQ(combo->currentText(), "ASCII") << id;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, QStringList({"ASCII", "UTF8", "UCS2", "GBK"}));
    }
    EXPECT_TRUE(Child<QLineEdit>("1036")->isReadOnly());
    EXPECT_TRUE(Child<QPushButton>("1467")->isEnabled());
    // The bar stays hidden until a send starts, and its range ends at 100.
    EXPECT_TRUE(page()->ProgressBar()->isHidden());
    EXPECT_EQ(page()->ProgressBar()->GetUpper(), 100);

    // The hidden button shows file 2's length.
    WriteFile(Text("1037"), "12345");
    page()->OnButtonShowFileLength();
    EXPECT_EQ(boxes.Texts(), QStringList({"5"}));
}

TEST_F(MmsPage, SaveSettingsWritesElevenKeysAndAReopenedPageReadsThemBack)
{
    Begin();
    SetText("1468", "cmwap");
    SetText("1027", "user");
    SetText("1032", "http://mmsc.test/mms");
    SetText("1033", "10.0.0.172");
    SetText("1034", "8080");
    SetText("1029", "5550100");
    SetText("1030", "cc@test.example");
    SetText("1031", "bcc@test.example");
    SetText("1035", "Title, with \"quotes\"");
    // Indexes 2 and 3 select UCS2 and GBK, from the order checked in the first test.
    Child<QComboBox>("1463")->setCurrentIndex(2);
    Child<QComboBox>("1464")->setCurrentIndex(3);
    // 1036 is read-only for the user, but setText still changes it.
    SetText("1036", "/elsewhere/a.txt");
    page()->SaveSettings();

    IniFile ini(page()->SettingsPath());
    ini.Load();
    // Eleven keys in this order. The file paths are stored too, even though a reopened page
    // ignores them, as shown below.
    const QStringList keys = {"MMSC_URL", "MMSC_ADDR", "MMSC_PORT", "PHONENUMBER", "EMAIL_CC", "EMAIL_BCC",
        "TITLETYPE", "TITLE", "TEXTFILETYPE", "TEXTPATH", "PICTUREPATH"};
    EXPECT_EQ(ini.Keys("MMS"), keys);
    // The APN, user name and password are not written: the file holds the MMS section only, and
    // the reopened page shows UNIWAP and an empty user name.
    EXPECT_EQ(ini.Sections(), QStringList({"MMS"})) << "no access-point data";
    // TITLETYPE holds the list index, 2 for UCS2, not the set's name.
    EXPECT_EQ(ini.GetString("MMS", "TITLETYPE"), "2");
    EXPECT_EQ(ini.GetString("MMS", "TEXTPATH"), "/elsewhere/a.txt");

    // A page that is only constructed, with no Begin or show, already shows the stored settings.
    CTestitemDlg_MMS reopened;
    const auto text = [&](const char* id) { return reopened.findChild<QLineEdit*>(id)->text(); };
    EXPECT_EQ(text("1032"), "http://mmsc.test/mms");
    EXPECT_EQ(text("1034"), "8080");
    EXPECT_EQ(text("1031"), "bcc@test.example");
    EXPECT_EQ(text("1035"), "Title, with \"quotes\"");
    EXPECT_EQ(reopened.findChild<QComboBox*>("1463")->currentText(), "UCS2");
    EXPECT_EQ(reopened.findChild<QComboBox*>("1464")->currentText(), "GBK");
    EXPECT_EQ(text("1468"), "UNIWAP");
    EXPECT_EQ(text("1027"), "");
    EXPECT_EQ(text("1036"), Path("textfile.txt")) << "the file paths always start in the param folder";
}

TEST_F(MmsPage, AStoredCharacterSetIndexIsReadAsANumberAndOutOfRangeFallsBackToAscii)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"1", "UTF8"}, {"3", "GBK"}, {" 2x", "UCS2"}, {"9", "ASCII"}, {"-1", "ASCII"}, {"junk", "ASCII"}};
    for (const auto& c : cases) {
        // Each case overwrites TITLETYPE in the same file before a new page is built, and no
        // module is started.
        IniFile ini(theApp.m_strParamDir + "/mms_config.ini");
        ini.SetString("MMS", "TITLETYPE", c.stored);
        ASSERT_TRUE(ini.Save());
        CTestitemDlg_MMS page;
        EXPECT_EQ(page.findChild<QComboBox*>("1463")->currentText(), c.shown) << c.stored;
    }
}

TEST_F(MmsPage, SendRefusesMissingFieldsAndAsksWithoutAPhoneNumber)
{
    Begin();
    const QString question = "The Phone number is not set, are you going to continue?";
    struct Case {
        const char* apn;
        const char* phone;
        const char* cc;
        const char* bcc;
        int answer;
        QStringList shown;
        bool started;
    };
    // An empty APN is refused first. A phone number with no email is refused outright. An email
    // without a phone number asks first, where IDNO stops and IDYES sends. A phone number alone
    // sends without any box.
    const Case cases[] = {
        {"", "5550100", "", "", IDOK, {"Please set the correct APN!"}, false},
        {"uniwap", "", "", "", IDOK, {"Please set the Phone number or Email Address!"}, false},
        {"uniwap", "", "cc@test.example", "", IDNO, {question}, false},
        {"uniwap", "", "", "bcc@test.example", IDYES, {question}, true},
        {"uniwap", "5550100", "", "", IDOK, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.apn) + "|" + c.phone + "|" + c.cc + "|" + c.bcc);
        // The settings file is removed before each click, so finding it afterwards shows that Send
        // saved it, even in the cases that were then refused.
        QFile::remove(page()->SettingsPath());
        FillForSend();
        SetText("1468", c.apn);
        SetText("1029", c.phone);
        SetText("1030", c.cc);
        SetText("1031", c.bcc);
        boxes.Clear();
        boxes.Answer(c.answer);
        // The command count and task count are taken before the click, so only this case's send is
        // looked at.
        const std::size_t before = sim().Commands().size();
        const auto tasksBefore = AppTaskGate().Started();
        Child<QPushButton>("1467")->click();
        EXPECT_EQ(boxes.Texts(), c.shown);
        EXPECT_TRUE(QFile::exists(page()->SettingsPath())) << "Send saves the settings first";
        // A worker starts (or not) within the click.
        EXPECT_EQ(AppTaskGate().Started() != tasksBefore, c.started);
        EXPECT_EQ(page()->SendButton()->isEnabled(), !c.started);
        EXPECT_EQ(page()->ProgressBar()->isHidden(), !c.started);
        if (c.started) {
            ASSERT_TRUE(WaitForSendEnd());
            // The first command this case sent is ATE1, the first of the network checks.
            EXPECT_EQ(sim().Commands().at(before), "ATE1");
            EXPECT_TRUE(page()->ProgressBar()->isHidden());
        }
    }
}

TEST_F(MmsPage, SendIsRefusedWhileAnotherTaskRunsOrNoPortIsOpen)
{
    Begin();
    FillForSend();
    {
        // The token lives only inside these braces. While it is held Send is refused; after the
        // braces the gate is free again, as the later check that nothing runs shows.
        const std::optional<TaskGate::Token> other = AppTaskGate().TryStart();
        ASSERT_TRUE(other.has_value());
        Child<QPushButton>("1467")->click();
        EXPECT_TRUE(page()->SendButton()->isEnabled());
        EXPECT_TRUE(page()->ProgressBar()->isHidden());
        EXPECT_TRUE(other->Active()) << "the running task goes on";
    }
    // With the port closed Send does nothing at all: no task, no box, no saved settings and no
    // command. This differs from the refusals in the previous test, which save first.
    host->CloseCommport();
    Child<QPushButton>("1467")->click();
    EXPECT_FALSE(AppTaskGate().Running());
    EXPECT_TRUE(page()->ProgressBar()->isHidden());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(QFile::exists(page()->SettingsPath())) << "a refused Send does nothing at all";
    EXPECT_TRUE(sim().Commands().empty());
}

TEST_F(MmsPage, SendUploadsBothFilesAndShowsTheStepsInTheTerminal)
{
    Begin();
    FillForSend();
    const QByteArray text = "line one\r\nline two\r\n";
    // The length argument keeps the seven bytes whole, including the NUL that a plain char-pointer
    // constructor would stop at; 2500 more bytes follow.
    QByteArray picture("\xff\xd8\x1a\x7e\r\n\x00", 7);
    picture += QByteArray(2500, '\x7e');
    WriteFile(Path("note.txt"), text);
    WriteFile(Path("pic.jpg"), picture);
    SetText("1036", Path("note.txt"));
    SetText("1037", Path("pic.jpg"));
    // Index 1 is UTF8, which the module's stored config must show as its character set.
    Child<QComboBox>("1464")->setCurrentIndex(1);

    const auto tasksBefore = AppTaskGate().Started();
    Child<QPushButton>("1467")->click();
    ASSERT_NE(AppTaskGate().Started(), tasksBefore);
    EXPECT_FALSE(page()->SendButton()->isEnabled());
    EXPECT_FALSE(page()->ProgressBar()->isHidden());
    // Read straight after the click, so this is the first step's caption.
    EXPECT_EQ(page()->ProgressBar()->Caption(), "Step 1: Checking the network...");
    ASSERT_TRUE(WaitForSendEnd());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(page()->ProgressBar()->isHidden());
    // The bar is hidden again but still holds its final position of 100.
    EXPECT_EQ(page()->ProgressBar()->GetPos(), 100);

    sim::MmsState mms;
    // The module's MMS state is copied out inside With, and only the copy is read afterwards.
    sim().With([&](sim::ModemEngine& e) { mms = e.Mms(); });
    ASSERT_EQ(mms.sent.size(), 1u);
    EXPECT_EQ(mms.sent[0].files.at("note.txt"), text.toStdString());
    EXPECT_EQ(mms.sent[0].files.at("pic.jpg"), picture.toStdString());
    EXPECT_EQ(mms.sent[0].config.at("character"), "UTF8");
    // No file is left in the module's RAM after the send.
    EXPECT_TRUE(mms.ram.empty());

    // The terminal shows what it was given a moment later.
    const auto shown = [&] {
        // Each poll flushes first, so text the terminal still holds counts when it is read.
        terminal->FlushPending();
        return terminal->Terminal()->toPlainText();
    };
    for (const char* note : {"/* Use ATE1 to enable echo mode */", "/* Upload a file to RAM */", "/* Send MMS message */",
             "/* Deact the context */"})
        EXPECT_TRUE(Until([&] { return shown().contains(note); }, 10000)) << note;
}

TEST_F(MmsPage, AFreshParamFolderGetsTheDefaultAttachmentsAndTheFirstSendTakesThem)
{
    // Both paths come back because the folder is new and neither file exists yet.
    const QStringList written = InstallMmsDefaultFiles(theApp.m_strParamDir);
    EXPECT_EQ(written, QStringList({Path("textfile.txt"), Path("jpgfile.jpg")}));
    const QByteArray text = test::ReadAll(Path("textfile.txt"));
    const QByteArray picture = test::ReadAll(Path("jpgfile.jpg"));
    EXPECT_FALSE(text.isEmpty());
    // The picture must load as a JPEG through QImage, so it is a real image and not just bytes
    // under that name.
    const QImage image(Path("jpgfile.jpg"), "JPG");
    EXPECT_FALSE(image.isNull()) << "the default picture is no JPEG";

    Begin();
    // The page's own attachment paths, as a new user finds them.
    ASSERT_EQ(Text("1036"), Path("textfile.txt"));
    ASSERT_EQ(Text("1037"), Path("jpgfile.jpg"));
    SetText("1032", "http://mmsc.test/mms");
    SetText("1033", "10.0.0.172");
    SetText("1034", "80");
    SetText("1029", "5550100");
    SetText("1035", "4D4D53");
    // With both paths left at their defaults, the module stores the two files under their base
    // names, textfile.txt and jpgfile.jpg.
    Child<QPushButton>("1467")->click();
    ASSERT_TRUE(WaitForSendEnd());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    sim::MmsState mms;
    sim().With([&](sim::ModemEngine& e) { mms = e.Mms(); });
    ASSERT_EQ(mms.sent.size(), 1u);
    EXPECT_EQ(mms.sent[0].files.at("textfile.txt"), text.toStdString());
    EXPECT_EQ(mms.sent[0].files.at("jpgfile.jpg"), picture.toStdString());
}

TEST_F(MmsPage, TheDefaultAttachmentsNeverReplaceAUsersFiles)
{
    const QByteArray mine = "my own text\r\n";
    WriteFile(Path("textfile.txt"), mine);
    // A link that leads nowhere is the user's as well.
    ASSERT_TRUE(QFile::link(Path("nowhere.jpg"), Path("jpgfile.jpg")));
    // With both names taken, nothing is written and the list of written paths is empty.
    EXPECT_TRUE(InstallMmsDefaultFiles(theApp.m_strParamDir).isEmpty());
    EXPECT_EQ(test::ReadAll(Path("textfile.txt")), mine);
    // The link is still a link and its target was not created, so the install did not write
    // through it.
    EXPECT_TRUE(QFileInfo(Path("jpgfile.jpg")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere.jpg")));
}

TEST_F(MmsPage, TheRecommendedApnIsTheNetworksMmsAccessPoint)
{
    // Gives the lookup the network data it reads.
    InstallShippedDatabases();
    Begin();
    // The lookup is called on a worker's thread, as the SIM worker would.
    std::thread([&] { page()->LookupRecommendedApn("001", "01"); }).join();
    ASSERT_TRUE(Until([&] { return Text("1468") == "mms.test"; }, 10000)) << Text("1468").toStdString();
    EXPECT_EQ(Text("1027"), "");
    EXPECT_EQ(Text("1469"), "");

    // The same network again leaves what the user has typed since.
    SetText("1468", "typed");
    page()->LookupRecommendedApn("001", "01");
    // Any update the repeat lookup posted has run by now, so the unchanged box shows that it wrote
    // nothing over the typed text.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Text("1468"), "typed");

    // A network with no MMS access point empties the boxes.
    page()->LookupRecommendedApn("999", "99");
    // Network 999/99 has no MMS access point, so the box that showed "typed" ends empty.
    ASSERT_TRUE(Until([&] { return Text("1468").isEmpty(); }, 10000));
}

TEST_F(MmsPage, HostileFieldsAreRefusedAndTheModuleHearsNothing)
{
    Begin();
    const QString quote = " must not contain a double quote (\")!";
    // Each value holds a character with a meaning on an AT command line (a double quote, a line
    // break, Ctrl-Z, Esc or a semicolon), or else a port outside 1..65535. Each expected box names
    // the field by its label.
    const struct {
        const char* id;
        const char* value;
        QString box;
    } cases[] = {
        {"1468", "UNIWAP\",1,1,1;+CFUN=0;+JICSGP=1,1,\"UNIWAP", "\"Access Point Name\"" + quote},
        {"1027", "u\r\nAT+CFUN=0", "\"User name\" must not contain a line break!"},
        {"1469", "p\x1A", "\"Password\" must not contain Ctrl-Z!"},
        {"1032", "http://mmsc.test/\";+CFUN=0;\"", "\"URL of MMSC\"" + quote},
        {"1033", "10.0.0.172\x1B", "\"Proxy address\" must not contain Esc!"},
        {"1034", "70000", "\"Port\" should be a number from 1 to 65535!"},
        {"1034", "80;+CFUN=0", "\"Port\" should be a number from 1 to 65535!"},
        {"1029", "5550100;+CFUN=0", "\"Phone number\" may hold only digits, +, * and #, not a semicolon (;)!"},
        {"1029", "555\"0100", "\"Phone number\" may hold only digits, +, * and #, not a double quote (\")!"},
        {"1030", "cc@test.example\"", "\"Email address of CC\"" + quote},
        {"1031", "bcc@test.example\r", "\"Email address of BCC\" must not contain a line break!"},
        {"1035", "4D4D53\";+CFUN=0", "\"The content of title\"" + quote},
        // Nothing has told the module's character set yet.
        {"1027", "jürgen", "\"User name\" cannot carry the character \"ü\": the module's character set is not known "
                           "(AT+CSCS)!"},
        {"1031", "bcc@tëst.example", "\"Email address of BCC\" cannot carry the character \"ë\": the module's "
                                     "character set is not known (AT+CSCS)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " = " + c.value);
        FillForSend();
        // The box's value before the case is put back afterwards, so each case changes only its
        // own box.
        const QString kept = Text(c.id);
        SetText(c.id, QString::fromUtf8(c.value));
        // The click runs inside RefusedQuietly, which is given the expected box text and both the
        // simulator and the session to check.
        EXPECT_TRUE(test::RefusedQuietly(
            boxes, sim(), AppModemSession(), c.box, [&] { Child<QPushButton>("1467")->click(); }));
        EXPECT_TRUE(page()->SendButton()->isEnabled());
        SetText(c.id, kept);
    }
}

TEST_F(MmsPage, QuotedBoxesGoInTheModulesCharacterSet)
{
    Begin();
    // Sets the module to the GSM set through the session's transmitter, then waits until the
    // session records that set.
    AppModemSession().Transmitter().SendToModule(QStringLiteral("AT+CSCS=\"GSM\""), 0, true);
    ASSERT_TRUE(Until([&] { return AppModemSession().Charset() == ModuleCharset::Gsm; }));
    FillForSend();
    // Both non-ASCII values were refused while the set was unknown; with GSM known they are sent.
    SetText("1027", QStringLiteral("jürgen"));
    SetText("1032", QStringLiteral("http://mmsc.test/ñ"));
    Child<QPushButton>("1467")->click();
    ASSERT_TRUE(WaitForSendEnd());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    const std::vector<std::string> sent = sim().Commands();
    const auto heard = [&](const std::string& part) {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; });
    };
    // The expected command text has ~ in place of ü and } in place of ñ, so the quoted boxes are
    // converted to the GSM set before they are sent.
    EXPECT_TRUE(heard(",\"j~rgen\","));
    EXPECT_TRUE(heard("AT+JMMSCFG=\"mmsc\",\"http://mmsc.test/}\""));
}

TEST_F(MmsPage, AnEmptyFieldEverySendNeedsIsNamedAndTheModuleHearsNothing)
{
    Begin();
    // A URL of only spaces counts as empty, the same as a blank one.
    const struct {
        const char* id;
        const char* value;
        const char* box;
    } cases[] = {
        {"1032", "", "Please set the URL of MMSC!"},
        {"1032", "  ", "Please set the URL of MMSC!"},
        {"1033", "", "Please set the Proxy address!"},
        {"1034", "", "Please set the Port!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        FillForSend();
        SetText(c.id, c.value);
        EXPECT_TRUE(test::RefusedQuietly(
            boxes, sim(), AppModemSession(), c.box, [&] { Child<QPushButton>("1467")->click(); }));
        EXPECT_TRUE(page()->SendButton()->isEnabled());
    }
}
