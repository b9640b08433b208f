// The simulated module's NMEA port: AT+JGPS=1 on the AT port starts the
// recorded log on the second pseudo-terminal, AT+JGPSEND stops it.

#include "sim/RawPort.h"
#include "sim/SimFixture.h"
#include "sim/SimNmeaPort.h"

#include "common/TestEnv.h"
#include "core/gnss/NmeaParser.h"
#include "core/gnss/NmeaSentences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// Both helpers point at the same stationary GPS log in the test data, so the bytes played back can
// be compared with the file.
class NmeaPortSim : public sim::SimFixture {
protected:
    std::string LogPath() const
    {
        return test::TestDataPath(QStringLiteral("nmea/gps-only-stationary.nmea")).toStdString();
    }
    std::string Log() const { return test::ReadAll(QString::fromStdString(LogPath())).toStdString(); }
};

// Skipped when the test data is absent.
TEST_F(NmeaPortSim, EngineSwitchPlaysTheLogFromItsStart)
{
    ULV_SKIP_WITHOUT_TESTDATA();
    StartSim(sim::Family::Umts, "RX50C01");
    sim::SimNmeaPort nmea({LogPath(), 0ms, false});
    std::string error;
    ASSERT_TRUE(nmea.Start(&error)) << error;
    sim::AttachNmeaPort(sim(), nmea);
    sim::test::RawPort at(SlavePath());
    sim::test::RawPort gps(nmea.SlavePath());

    ASSERT_TRUE(at.Write("AT+JGPS?\r"));
    // Before AT+JGPS=1 the query reports the engine off.
    EXPECT_NE(at.ReadUntil("OK\r\n").find("+JGPS: 0"), std::string::npos);
    ASSERT_TRUE(at.Write("AT+JGPS=1\r"));
    EXPECT_NE(at.ReadUntil("OK\r\n").find("OK"), std::string::npos);
    const std::string log = Log();
    // Reads until the log's last 120 bytes appear, for up to 20 seconds. An exact match means
    // nothing came before the log and nothing was lost.
    const std::string got = gps.ReadUntil(log.substr(log.size() - 120), 20s);
    EXPECT_EQ(got, log) << "the whole log, byte for byte";
    ASSERT_TRUE(nmea.WaitForPasses(1, 20s));

    // Off and on again: the log starts over.
    ASSERT_TRUE(at.Write("AT+JGPSEND\r"));
    EXPECT_NE(at.ReadUntil("OK\r\n").find("OK"), std::string::npos);
    // AT+JGPSEND must turn the engine off on the port object itself, not only answer OK.
    EXPECT_FALSE(nmea.EngineOn());
    ASSERT_TRUE(at.Write("AT+JGPS=1\r"));
    at.ReadUntil("OK\r\n");
    // After a restart, the first 80 bytes read must be the log's first 80: playback starts over
    // rather than resuming.
    EXPECT_EQ(gps.ReadUntil(log.substr(0, 80), 20s).substr(0, 80), log.substr(0, 80));
}

// Each case starts a fresh simulator. ATV1 asks for verbose result codes, so replies can be
// matched as OK or ERROR text.
TEST_F(NmeaPortSim, OnlyTheUmtsFamilyHasAGnssEngine)
{
    struct Case {
        sim::Family family;
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {sim::Family::Gsm, "AT+JGPS=1\r", "ERROR"},
        {sim::Family::Gsm, "AT+JGPSEND\r", "ERROR"},
        {sim::Family::Umts, "AT+JGPS=2\r", "ERROR"},
        {sim::Family::Umts, "AT+JGPSEND=1\r", "ERROR"},
        {sim::Family::Umts, "AT+JGPS=?\r", "+JGPS: (0,1)"},
        {sim::Family::Umts, "AT+JGPS=0\r", "OK"},
    };
    for (const Case& c : cases) {
        StartSim(c.family);
        sim::test::RawPort at(SlavePath());
        ASSERT_TRUE(at.Write("ATV1\r"));
        at.ReadUntil("OK\r\n");
        ASSERT_TRUE(at.Write(c.command));
        // The reply ends with OK or ERROR, whichever comes.
        std::string reply;
        // An empty piece after the 5-second wait ends the loop, so a silent port fails the EXPECT
        // instead of hanging the test.
        while (reply.find("OK\r\n") == std::string::npos && reply.find("ERROR\r\n") == std::string::npos) {
            const std::string piece = at.ReadUntil("\r\n", 5s);
            if (piece.empty())
                break;
            reply += piece;
        }
        EXPECT_NE(reply.find(c.reply), std::string::npos) << c.command << " got " << reply;
    }
}

TEST_F(NmeaPortSim, UnpluggedPortHangsUpItsReader)
{
    ULV_SKIP_WITHOUT_TESTDATA();
    sim::SimNmeaPort nmea({LogPath(), 1ms, true});
    ASSERT_TRUE(nmea.Start());
    sim::test::RawPort gps(nmea.SlavePath());
    nmea.SetEngineOn(true);
    EXPECT_FALSE(gps.ReadUntil("$GP", 10s).empty());
    nmea.Unplug();
    // ReadFor is given 5 seconds, but the hang-up is what should end it.
    gps.ReadFor(5s); // ends at once when the line drops
    EXPECT_TRUE(gps.HungUp());
}

// With an empty log path the port generates its own sentences. Nothing may arrive while the engine
// is off.
TEST(NmeaPortSimComputed, WithoutALogTheEngineGivesAFixThatMovesWithSatellitesInView)
{
    // No log at all (a bare clone has none): the port computes its receiver.
    sim::SimNmeaPort nmea({"", 20ms, true});
    std::string error;
    ASSERT_TRUE(nmea.Start(&error)) << error;
    sim::test::RawPort gps(nmea.SlavePath());
    EXPECT_EQ(gps.ReadFor(300ms), "") << "silent while the engine is off";
    nmea.SetEngineOn(true);
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Reads until five VTG sentences have arrived or 30 seconds have passed. Stopping the engine
    // and reading 500 ms more drains what was still in flight.
    while (count(text, "$GPVTG") < 5 && std::chrono::steady_clock::now() < deadline)
        text += gps.ReadUntil("$GPVTG", 5s);
    nmea.SetEngineOn(false);
    text += gps.ReadFor(500ms);
    text.erase(text.rfind("\r\n") + 2); // up to the last whole sentence

    // Every sentence whole, with a checksum that holds, as the page reads them.
    NmeaParser parser;
    std::vector<RmcRecord> fixes;
    // Each sentence is fed to the parser with its CR LF, as the page receives it. RMC fixes are
    // copied as each one is parsed.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        const std::string sentence = text.substr(start, end - start);
        EXPECT_EQ(sentence.front(), '$') << sentence;
        EXPECT_NE(sentence.find('*'), std::string::npos) << sentence;
        EXPECT_TRUE(NmeaChecksumHolds(sentence)) << sentence;
        parser.ParseNmea(text.substr(start, end + 2 - start));
        if (sentence.rfind("$GPRMC,", 0) == 0)
            fixes.push_back(parser.Rmc());
        start = end + 2;
    }
    EXPECT_EQ(parser.BadChecksumCount(), 0u);
    ASSERT_GE(fixes.size(), 4u) << text;
    // A 3D fix from satellites the page can draw: GPS and GLONASS in view, used.
    EXPECT_EQ(parser.Gsa().fixType, 3);
    int inView = 0, glonass = 0;
    for (std::size_t i = 0; i < parser.Table().size(); ++i) {
        inView += parser.Table()[i].inView;
        // Table index i stands for PRN i + 1 (see the used check below), so PRNs 65 and up are
        // counted as GLONASS here.
        glonass += i >= 64 && parser.Table()[i].inView;
    }
    int used = 0;
    for (const int prn : parser.Gsa().prn) {
        used += prn > 0;
        // PRN 0 or below marks an empty GSA slot.
        EXPECT_TRUE(prn <= 0 || parser.Table()[std::size_t(prn - 1)].inView) << prn << " used but not in view";
    }
    EXPECT_GE(inView, 6);
    EXPECT_GE(used, 4);
    EXPECT_GE(glonass, 1);
    EXPECT_GE(parser.Gga().satellitesInUse, 4);
    // Each epoch a valid fix a second later and a metre or two on, near the
    // middle of the walk.
    const auto seconds = [](double hhmmss) {
        const int t = int(hhmmss);
        return t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100;
    };
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_EQ(fixes[i].status, NmeaFieldToCode("A")) << i;
        EXPECT_NEAR(fixes[i].latitude, 48.1173, 0.001) << i;
        EXPECT_NEAR(fixes[i].longitude, 11.5167, 0.001) << i;
        if (i == 0)
            continue;
        // Adding 86400 before the modulo handles midnight: 235959 followed by 000000 gives (0 -
        // 86399 + 86400) % 86400 = 1.
        EXPECT_EQ((seconds(fixes[i].time) - seconds(fixes[i - 1].time) + 86400) % 86400, 1) << i;
        // About 111320 metres per degree of latitude. Longitude degrees are scaled by
        // cos(48.1173°), about 0.668, before the two are combined into a distance.
        const double north = (fixes[i].latitude - fixes[i - 1].latitude) * 111320.0;
        const double east = (fixes[i].longitude - fixes[i - 1].longitude) * 111320.0 * std::cos(48.1173 * M_PI / 180.0);
        const double moved = std::hypot(north, east);
        EXPECT_GT(moved, 0.5) << i;
        EXPECT_LT(moved, 5.0) << i;
    }
    // Every label the page shows must have left its "---" placeholder.
    for (const QString& label : {parser.Labels().latitude, parser.Labels().longitude, parser.Labels().speed,
             parser.Labels().altitude, parser.Labels().locatingType, parser.Labels().utcTime})
        EXPECT_NE(label, "---");
}

// A log path that cannot be read makes Start fail, and the error text names that path.
TEST(NmeaPortSimStart, MissingLogIsRefused)
{
    sim::SimNmeaPort nmea({"/no/such/log.nmea", 1ms, false});
    std::string error;
    EXPECT_FALSE(nmea.Start(&error));
    EXPECT_NE(error.find("/no/such/log.nmea"), std::string::npos);
}

} // namespace
