/*
 * Tests reading and saving the system parameters INI file, along with the writers of its single
 * keys. Reading fills a SysParams record plus two values that live only in the file, the NMEA
 * filter and the middle view width, and gives defaults for anything missing or unreadable. Saving
 * merges the dialog's keys into the file as it stands and keeps other keys, sections and comment
 * lines. A damaged file is instead written anew and whole, with one copy kept. A last test runs
 * sysparam.ini, commport.ini and the Qt profile through the same steps of two programs saving in
 * turn.
 */
#include "state/SysParams.h"
#include "common/TestEnv.h"
#include "platform/FileTrouble.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "serial/CommPortSettings.h"

#include <QSettings>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ulv;

namespace {

// This creates the folders first, then writes content over the file. It returns the path so a test
// can write and take the path in one step.
QString WriteAt(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return path;
}

// The file goes directly under the test home.
QString WriteFile(const QString& name, const QByteArray& content)
{
    return WriteAt(test::TempHome() + "/" + name, content);
}

using test::ReadAll;

} // namespace

// With no file, every field takes its default. Colours hold red in the low byte, then green and
// blue, so the sent default 0x0000FF is red 255.
TEST(SysParams, MissingFileGivesEveryDefault)
{
    const SysParamFile f = ReadSysParams(test::TempHome() + "/no-such-sysparam.ini");
    const SysParams& p = f.params;
    EXPECT_EQ(p.SentColor(), 0x0000FFu);
    EXPECT_EQ(p.ReceivedColor(), 0xFF0000u);
    EXPECT_EQ(p.BackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(p.LeftBarColor(), 66u | (92u << 8) | (132u << 16));
    EXPECT_EQ(p.portbuffer, 2048);
    EXPECT_EQ(p.showmaximized, 0);
    EXPECT_EQ(p.nwidth, 950);
    EXPECT_EQ(p.nheight, 800);
    // All eight flags default to 0, while WithEnter alone defaults to 1.
    EXPECT_EQ(p.showsenddata + p.showreceivedata + p.showleftview + p.showtime + p.useoldmcu + p.showCRLF
            + p.UseGoogleMap + p.savelog,
        0);
    EXPECT_EQ(p.WithEnter, 1);
    EXPECT_EQ(p.logpath, "");
    EXPECT_EQ(p.logname_prefix, "moduletest");
    EXPECT_EQ(p.logfilesize_limited, 50000);
    EXPECT_EQ(f.nmeaFilter, "NMEA");
    EXPECT_EQ(f.widthMidView, 0) << "nothing stored: the pages choose";
}

TEST(SysParams, EveryKeyIsReadFromItsSection)
{
    // Every key is set with CRLF line ends, and each colour byte goes to its own key: r lowest,
    // then g, then b.
    const QString path = WriteFile("full.ini",
        "[commSRdata]\r\nSdataColor_r=1\r\nSdataColor_g=2\r\nSdataColor_b=3\r\n"
        "RdataColor_r=4\r\nRdataColor_g=5\r\nRdataColor_b=6\r\nsrbkColor_r=7\r\nsrbkColor_g=8\r\n"
        "srbkColor_b=9\r\nportbuffer=4096\r\nshowsenddata=1\r\nshowreceivedata=1\r\nshowtime=1\r\n"
        "[leftcontrolbar]\r\nleftbarColor_r=10\r\nleftbarColor_g=11\r\nleftbarColor_b=12\r\n"
        "[sysparam]\r\nshowmaximized=1\r\nnwidth=1280\r\nnheight=900\r\nsavelog=1\r\n"
        "logpath=/tmp/logs\r\nlogname_prefix=bench\r\nlogfilesize_limited=123456\r\nwidth_midview=520\r\n"
        "[startset]\r\nshowleftview=1\r\n"
        "[function]\r\nuseoldmcu=1\r\nshowCRLF=1\r\nGoogleMap=1\r\nWithEnter=0\r\nnmea_filter=GPS Port\r\n");
    const SysParamFile f = ReadSysParams(path);
    const SysParams& p = f.params;
    EXPECT_EQ(p.SentColor(), 1u | (2u << 8) | (3u << 16));
    EXPECT_EQ(p.ReceivedColor(), 4u | (5u << 8) | (6u << 16));
    EXPECT_EQ(p.BackgroundColor(), 7u | (8u << 8) | (9u << 16));
    EXPECT_EQ(p.LeftBarColor(), 10u | (11u << 8) | (12u << 16));
    EXPECT_EQ(p.portbuffer, 4096);
    EXPECT_EQ(p.showsenddata, 1);
    EXPECT_EQ(p.showreceivedata, 1);
    EXPECT_EQ(p.showtime, 1);
    EXPECT_EQ(p.showmaximized, 1);
    EXPECT_EQ(p.nwidth, 1280);
    EXPECT_EQ(p.nheight, 900);
    EXPECT_EQ(p.savelog, 1);
    EXPECT_EQ(p.logpath, "/tmp/logs");
    EXPECT_EQ(p.logname_prefix, "bench");
    EXPECT_EQ(p.logfilesize_limited, 123456);
    EXPECT_EQ(p.showleftview, 1);
    EXPECT_EQ(p.useoldmcu, 1);
    EXPECT_EQ(p.showCRLF, 1);
    EXPECT_EQ(p.UseGoogleMap, 1);
    EXPECT_EQ(p.WithEnter, 0);
    EXPECT_EQ(f.nmeaFilter, "GPS Port");
    EXPECT_EQ(f.widthMidView, 520);
}

// The log size limit alone is never read by its leading digits: "10MB" as a
// limit of 10 bytes would start a new log file for every text. What is no
// number of bytes means no limit.
TEST(SysParams, BadNumbersReadAsTheCLibraryWould)
{
    struct Case {
        const char* text;
        int portbuffer;
        int nwidth;
        int logLimit;
    };
    // Port buffer and width take the leading digits, with 99999999999 clamped to 2147483647. A
    // port buffer of 0 or below, or with no digits, reads as 2048. The log limit keeps only whole
    // numbers such as -5 or " 1024 ", and anything else gives 0.
    const Case cases[] = {
        {"0", 2048, 0, 0},
        {"-5", 2048, -5, -5},
        {"abc", 2048, 0, 0},
        {"", 2048, 0, 0},
        {" 1024 ", 1024, 1024, 1024},
        {"512k", 512, 512, 0},
        {"50,000", 50, 50, 0},
        {"10MB", 10, 10, 0},
        {"1e6", 1, 1, 0},
        {"99999999999", 2147483647, 2147483647, 0},
    };
    for (const Case& c : cases) {
        // One file carries the same text in all three keys, across two sections.
        const QString path = WriteFile("bad.ini", QByteArray("[commSRdata]\nportbuffer=") + c.text
                + "\n[sysparam]\nnwidth=" + c.text + "\nlogfilesize_limited=" + c.text + "\n");
        const SysParams p = ReadSysParams(path).params;
        EXPECT_EQ(p.portbuffer, c.portbuffer) << c.text;
        EXPECT_EQ(p.nwidth, c.nwidth) << c.text;
        EXPECT_EQ(p.logfilesize_limited, c.logLimit) << c.text;
    }
}

TEST(SysParams, EmptyNmeaFilterReadsAsNmea)
{
    // An empty value counts as missing and takes the default.
    const QString path = WriteFile("nmea.ini", "[function]\nnmea_filter=\n");
    EXPECT_EQ(ReadSysParams(path).nmeaFilter, "NMEA");
}

// Without a file, the save writes only the dialog's keys, in a fixed order with CRLF ends.
// GoogleMap, WithEnter, nmea_filter and width_midview are left out.
TEST(SysParams, SaveOfAFreshFileWritesTheDialogKeysInTheirOrder)
{
    const QString path = test::TempHome() + "/fresh-sysparam.ini";
    QFile::remove(path);
    SysParams p;
    p.SetSentColor(0x030201);
    p.logpath = "/home/u/logs";
    p.logfilesize_limited = 70000;
    ASSERT_TRUE(SaveSysParams(p, path));
    EXPECT_EQ(ReadAll(path),
        "[commSRdata]\r\nSdataColor_r=1\r\nSdataColor_g=2\r\nSdataColor_b=3\r\n"
        "RdataColor_r=0\r\nRdataColor_g=0\r\nRdataColor_b=255\r\nportbuffer=2048\r\n"
        "srbkColor_r=255\r\nsrbkColor_g=255\r\nsrbkColor_b=255\r\n"
        "showsenddata=0\r\nshowreceivedata=0\r\nshowtime=0\r\n"
        "[leftcontrolbar]\r\nleftbarColor_r=66\r\nleftbarColor_g=92\r\nleftbarColor_b=132\r\n"
        "[startset]\r\nshowleftview=0\r\n"
        "[function]\r\nuseoldmcu=0\r\nshowCRLF=0\r\n"
        "[sysparam]\r\nshowmaximized=0\r\nnwidth=950\r\nnheight=800\r\nsavelog=0\r\n"
        "logpath=/home/u/logs\r\nlogname_prefix=moduletest\r\nlogfilesize_limited=70000\r\n");
    // The keys left out read back as their defaults, which match p, so the whole record survives
    // the round trip.
    EXPECT_EQ(ReadSysParams(path).params, p);
}

TEST(SysParams, SaveLeavesTheOtherWritersKeysAndUnknownLinesAlone)
{
    // A comment line, foreign keys and another section are all present before the save.
    const QString path = WriteFile("kept.ini",
        "; bench PC settings\n[function]\nGoogleMap=1\nWithEnter=0\nnmea_filter=GPS\nextra=keep me\n"
        "[sysparam]\nwidth_midview=612\nnwidth=1000\n[other]\nx=1\n");
    SysParams p = ReadSysParams(path).params;
    p.nwidth = 1200;
    p.UseGoogleMap = 0; // not the dialog's key: must not be written
    // WithEnter is not the dialog's key either, so the file keeps its 0.
    p.WithEnter = 1;
    ASSERT_TRUE(SaveSysParams(p, path));
    const IniFile ini(path);
    EXPECT_EQ(ini.GetString("function", "GoogleMap"), "1");
    EXPECT_EQ(ini.GetString("function", "WithEnter"), "0");
    EXPECT_EQ(ini.GetString("function", "nmea_filter"), "GPS");
    EXPECT_EQ(ini.GetString("function", "extra"), "keep me");
    EXPECT_EQ(ini.GetString("sysparam", "width_midview"), "612");
    EXPECT_EQ(ini.GetString("sysparam", "nwidth"), "1200");
    EXPECT_EQ(ini.GetString("other", "x"), "1");
    // The leading comment and the first lines stay in place, now with CRLF line ends.
    EXPECT_TRUE(ReadAll(path).startsWith("; bench PC settings\r\n[function]\r\nGoogleMap=1\r\n"));
}

TEST(SysParams, SaveReportsAFileThatCannotBeWritten)
{
    const QString blocker = WriteFile("not-a-folder", "x");
    // A plain file in place of the folder makes the save return false.
    EXPECT_FALSE(SaveSysParams(SysParams{}, blocker + "/sysparam.ini"));
}

TEST(SysParams, SaveWritesADamagedFileAnewWholeAndKeepsOneCopyOfIt)
{
    const QString folder = test::TempHome() + "/damaged-sysparam";
    QDir(folder).removeRecursively();
    // What can be read around the NULs is kept; the rest takes its default.
    const QByteArray damaged = QByteArray("[function]\r\nnmea_filter=GPS\r\n[sysparam]\r\nwidth_midview=612\r\nnwidth=1200\r\n")
        + QByteArray(40, '\0') + "showtime=1\r\n" + QByteArray(300, '\0');
    const QString path = WriteAt(folder + "/sysparam.ini", damaged);
    // The copy the start made of it.
    const QString earlier = KeepDamagedCopy(path);
    ASSERT_FALSE(earlier.isEmpty());

    // read keeps the record as loaded, so the save can compare what changed against it.
    SysParams p = ReadSysParams(path).params;
    const SysParams read = p;
    p.nheight = 700;
    p.UseGoogleMap = 1; // in use, whatever the damaged file says
    // For a damaged file, the whole file is written from p, including keys the dialog leaves alone
    // in a sound file, such as GoogleMap.
    ASSERT_TRUE(SaveSysParams(p, path, &read));

    // CheckSettingsText must find nothing wrong with the written file, and its cause is printed if
    // it does.
    EXPECT_FALSE(CheckSettingsText(path)) << CheckSettingsText(path).cause.toStdString();
    const QByteArray written = ReadAll(path);
    EXPECT_FALSE(written.contains('\0'));
    const IniFile ini(path);
    // After the whole rewrite, every key of every section must be present, not only the dialog's.
    for (const auto& [section, keys] : std::initializer_list<std::pair<const char*, QStringList>>{
             {"commSRdata", {"SdataColor_r", "SdataColor_g", "SdataColor_b", "RdataColor_r", "RdataColor_g",
                                "RdataColor_b", "portbuffer", "srbkColor_r", "srbkColor_g", "srbkColor_b",
                                "showsenddata", "showreceivedata", "showtime"}},
             {"leftcontrolbar", {"leftbarColor_r", "leftbarColor_g", "leftbarColor_b"}},
             {"startset", {"showleftview"}},
             {"function", {"useoldmcu", "showCRLF", "GoogleMap", "WithEnter", "nmea_filter"}},
             {"sysparam", {"showmaximized", "nwidth", "nheight", "savelog", "logfilesize_limited", "width_midview",
                              "logpath", "logname_prefix"}}}) {
        for (const QString& key : keys)
            EXPECT_TRUE(ini.HasKey(section, key)) << section << " " << key.toStdString();
    }
    const SysParamFile f = ReadSysParams(path);
    EXPECT_EQ(f.params.nwidth, 1200);
    EXPECT_EQ(f.params.nheight, 700);
    EXPECT_EQ(f.params.UseGoogleMap, 1);
    EXPECT_EQ(f.widthMidView, 612);
    EXPECT_EQ(f.nmeaFilter, "GPS");
    // A key line the NULs run into is no key: its default.
    EXPECT_EQ(f.params.showtime, 0);

    // The damaged version stays kept, once.
    const QStringList copies = QDir(folder).entryList({"sysparam.ini.damaged-*"});
    ASSERT_EQ(copies.size(), 1);
    // The kept copy holds the damaged bytes unchanged, so the save made no second copy over it.
    EXPECT_EQ(ReadAll(folder + "/" + copies[0]), damaged);

    // A clean file is merged into as before.
    const SysParams clean = ReadSysParams(path).params;
    p = clean;
    p.nwidth = 1300;
    ASSERT_TRUE(SaveSysParams(p, path, &clean));
    EXPECT_EQ(ReadSysParams(path).params.nwidth, 1300);
    // A save of a sound file keeps no copy, so there is still only one.
    EXPECT_EQ(QDir(folder).entryList({"sysparam.ini.damaged-*"}).size(), 1);
}

TEST(SysParams, SingleKeyWritersTouchOnlyTheirKey)
{
    // The single-key writers take no path and write to SysParamIniPath, and each one changes only
    // its key, so nwidth from before survives.
    const QString path = SysParamIniPath();
    WriteAt(SysParamIniPath(), "[sysparam]\nnwidth=1111\n");
    ASSERT_TRUE(SaveWidthMidView(333));
    ASSERT_TRUE(SaveUseGoogleMap(1));
    ASSERT_TRUE(SaveWithEnter(0));
    const SysParamFile f = ReadSysParams(path);
    EXPECT_EQ(f.widthMidView, 333);
    EXPECT_EQ(f.params.UseGoogleMap, 1);
    EXPECT_EQ(f.params.WithEnter, 0);
    EXPECT_EQ(f.params.nwidth, 1111);
}

TEST(SysParams, LoadFillsTheProgramsRecord)
{
    // The quotes around the value are taken off when it is read.
    WriteAt(SysParamIniPath(), "[commSRdata]\nshowtime=1\n[sysparam]\nlogname_prefix=\"quoted name\"\n");
    g_sysParams = SysParams{};
    // LoadSysParams reads the program's file into g_sysParams and also returns what it read.
    const SysParamFile f = LoadSysParams();
    EXPECT_EQ(g_sysParams.showtime, 1);
    EXPECT_EQ(g_sysParams.logname_prefix, "quoted name");
    EXPECT_EQ(f.params, g_sysParams);
}

// Two programs on one data folder: each Save reads the file again and writes
// only what its own program changed, so neither undoes the other's save made
// since it started. Each store: the first program reads; the second saves its
// own change to one key; the first changes another key and saves.
TEST(SysParams, TwoProgramsOnOneFolderKeepEachOthersSaves)
{
    // Each store is one settings file, run by the loop below through the same four steps in order.
    struct Store {
        const char* name;
        std::function<void()> firstReads;
        std::function<void()> secondSaves;
        std::function<void()> firstSaves;
        std::function<void()> check;
    };
    // first and port play the first program's working copy, and the Stored pair keep what it read
    // at the start.
    SysParams first;
    SysParams firstStored;
    CommPortSettings port;
    CommPortSettings portStored;
    const QString sysPath = WriteFile("shared-sysparam.ini", "[commSRdata]\nshowtime=0\n[sysparam]\nnwidth=950\nsavelog=0\n");
    const QString portPath = WriteFile("shared-commport.ini", "[commport]\nport=/dev/ttyUSB2\nbautrate=115200\n");
    // This is where QSettings keeps this organisation's profile, read and rewritten directly as
    // the other program's copy.
    const QString profile = QSettings("Ulvenscope", "Ulvenscope").fileName();
    const Store stores[] = {
        {"sysparam.ini",
         [&] { first = firstStored = ReadSysParams(sysPath).params; },
         [&] {
             SysParams second = ReadSysParams(sysPath).params;
             const SysParams read = second;
             second.showtime = 1;
             second.savelog = 1;
             // The second program saves showtime and savelog against a fresh read of its own.
             ASSERT_TRUE(SaveSysParams(second, sysPath, &read));
         },
         [&] {
             first.nwidth = 1200;
             // Passing what the first program read means only its own change, nwidth, is written,
             // so the second program's showtime and savelog stay.
             ASSERT_TRUE(SaveSysParams(first, sysPath, &firstStored));
         },
         [&] {
             const SysParams now = ReadSysParams(sysPath).params;
             EXPECT_EQ(now.showtime, 1);
             EXPECT_EQ(now.savelog, 1);
             EXPECT_EQ(now.nwidth, 1200);
         }},
        {"commport.ini",
         [&] { port = portStored = ReadCommPortSettings(portPath); },
         [&] { ASSERT_TRUE(IniWriteString(portPath, "commport", "port", "/dev/ttyACM0")); },
         [&] {
             port.baud = 921600;
             // Only baud differs from what was read, so the port written meanwhile stays
             // /dev/ttyACM0.
             ASSERT_TRUE(SaveCommPortSettings(port, portPath, &portStored));
         },
         [&] {
             const CommPortSettings now = ReadCommPortSettings(portPath);
             EXPECT_EQ(now.port, "/dev/ttyACM0");
             EXPECT_EQ(now.baud, 921600);
         }},
        {"profile",
         [&] {
             // This is the first program's profile state: skin 1 and the bar hidden.
             ASSERT_TRUE(ProfileStore::WriteInt("skinset", "skinindex", 1));
             ASSERT_TRUE(ProfileStore::WriteInt("leftbar", "showhide", 0));
             EXPECT_EQ(ProfileStore::GetInt("skinset", "skinindex", -1), 1);
         },
         [&] {
             // The other program's QSettings, as another process writes it.
             QByteArray text = ReadAll(profile);
             ASSERT_TRUE(text.contains("skinindex=1"));
             text.replace("skinindex=1", "skinindex=5");
             WriteAt(profile, text);
             // Qt tells a changed profile by its size and time; the file's
             // clock ticks coarsely, so a same-size write right after ours
             // would look unchanged. Another program writes it later.
             QFile f(profile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QFileInfo(profile).lastModified().addSecs(2), QFileDevice::FileModificationTime));
         },
         [&] {
             // What the exit writes: its own unchanged skin and a changed bar.
             ASSERT_TRUE(ProfileStore::WriteInt("skinset", "skinindex", 1));
             ASSERT_TRUE(ProfileStore::WriteInt("leftbar", "showhide", 1));
             // Sync writes the profile out, and the unchanged skinindex of 1 must not cover the
             // other program's 5.
             ProfileStore::Sync();
         },
         [&] {
             const QByteArray text = ReadAll(profile);
             EXPECT_TRUE(text.contains("skinindex=5")) << text.toStdString();
             EXPECT_TRUE(text.contains("showhide=1")) << text.toStdString();
             // The other tests of this process start from a fresh profile.
             QSettings settings("Ulvenscope", "Ulvenscope");
             settings.remove("skinset");
             settings.remove("leftbar");
             settings.sync();
         }},
    };
    for (const Store& store : stores) {
        // SCOPED_TRACE names the store in any failure raised by its steps.
        SCOPED_TRACE(store.name);
        store.firstReads();
        store.secondSaves();
        store.firstSaves();
        store.check();
    }
}
