/*
 * Tests for NmeaParser fed in chunks the way a byte stream arrives. They cover line buffering, CR
 * and LF split across chunks, NUL removal, the cap on held bytes, satellite-table clearing, aging
 * and publishing, GSA used marks, RMC positions, and checksum rejection. A test builds a parser,
 * optionally with a RecordingListener that counts label updates and publishes and keeps the
 * published table and world and map positions; its mapTab flag changes whether map moves are
 * reported. A sentence is handled only once its line end arrives, and BufferedBytes reports what
 * is still held.
 */
#include "RecordingListener.h"

#include "core/gnss/NmeaParser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace ulv;
using ulv::test::RecordingListener;

namespace {

// Complete CR LF ended sentences. kRmc carries time 123519 and position 4807.038 N 01131.000 E,
// and kVtg's speed 010.2 is shown as "10.20".
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const std::string kVtg = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A*25\r\n";

TEST(NmeaParser, ASentenceSplitAfterItsStarIsHandledOnceWhenTheLineEnds)
{
    RecordingListener l;
    NmeaParser p(&l);
    // The cut falls just after '*', so the first chunk has the whole body but neither checksum nor
    // line end. Nothing may be dispatched or labelled until the rest arrives.
    const size_t star = kRmc.find('*');
    p.ParseNmea(kRmc.substr(0, star + 1));
    EXPECT_EQ(l.labelUpdates, 0);
    EXPECT_EQ(p.Labels().utcTime, "---");
    p.ParseNmea(kRmc.substr(star + 1));
    EXPECT_EQ(l.labelUpdates, 1);
    EXPECT_EQ(p.Labels().utcTime, "123519.0");
    EXPECT_EQ(p.BufferedBytes(), 0u);
}

TEST(NmeaParser, EachSentenceIsHandledWhenItsLineEndsWhereverTheChunkEnds)
{
    RecordingListener l;
    NmeaParser p(&l);
    // The VTG line is complete and is handled at once. The first 20 RMC bytes stay held until the
    // second chunk ends their line.
    p.ParseNmea(kVtg + kRmc.substr(0, 20));
    EXPECT_EQ(p.Labels().speed, "10.20");
    EXPECT_EQ(p.Labels().utcTime, "---");
    EXPECT_EQ(p.BufferedBytes(), 20u);
    p.ParseNmea(kRmc.substr(20));
    EXPECT_EQ(p.Labels().speed, "10.20");
    EXPECT_EQ(p.Labels().utcTime, "123519.0");
}

TEST(NmeaParser, ACrAtTheEndOfOneChunkAndItsLfInTheNextMakeOneLineEnd)
{
    NmeaParser p;
    // Only the final LF is cut off, so the held bytes end in CR. The sentence parses only if that
    // held CR and the lone LF of the next call count as one line end.
    p.ParseNmea(kVtg.substr(0, kVtg.size() - 1));
    p.ParseNmea("\n");
    EXPECT_EQ(p.Vtg().mode, 1);
    EXPECT_EQ(p.Labels().speed, "10.20");
}

TEST(NmeaParser, NulBytesAreDropped)
{
    NmeaParser p;
    std::string withNuls = kVtg;
    // One NUL goes into the body at index 10 and two go before the '$'. The speed label still
    // appears, so the parser drops the NULs before the text is read.
    withNuls.insert(10, 1, '\0');
    withNuls.insert(0, 2, '\0');
    withNuls.push_back('\0'); // a NUL after the line end does not hold it back either
    p.ParseNmea(withNuls);
    EXPECT_EQ(p.Labels().speed, "10.20");
}

TEST(NmeaParser, BareLfEndedSentencesKeepTheirLastField)
{
    // Without a checksum the last character is a delimiter: losing it would
    // leave GSA one delimiter short and drop it.
    NmeaParser p;
    // This sentence has no checksum and ends in a bare LF, and the trailing comma ends the VDOP
    // field. The empty third PRN slot still takes index 2, so 09 lands in prn[3] and 12 in prn[4].
    p.ParseNmea("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,\n");
    EXPECT_EQ(p.Gsa().fixType, 3);
    EXPECT_EQ(p.Gsa().prn[3], 9);
    EXPECT_EQ(p.Gsa().prn[4], 12);
    EXPECT_DOUBLE_EQ(p.Gsa().vdop, 2.1);
}

TEST(NmeaParser, FirstGpgsvMessageClearsTheWholeTableButGlgsvClearsNothing)
{
    RecordingListener l;
    NmeaParser p(&l);
    // GLGSV comes first, so the GPS message 1 after it clears the whole table, GLONASS entry 70
    // (index 69) included. Each single-message group publishes, giving two publishes.
    p.ParseNmea("$GLGSV,1,1,01,70,10,040,20*54\r\n$GPGSV,1,1,01,05,20,023,39*44\r\n");
    EXPECT_EQ(l.publishCount, 2);
    EXPECT_EQ(p.Table()[69].tracked, 0); // GLONASS cleared by GPS message 1
    EXPECT_EQ(p.Table()[4].tracked, 1);

    // This is message 1 of 2. It fills entry 70 in the parser's table but does not publish,
    // because it is not the last message of its group.
    p.ParseNmea("$GLGSV,2,1,01,70,10,040,20*57\r\n");
    EXPECT_EQ(l.publishCount, 2); // not the last message of its group
    EXPECT_EQ(p.Table()[4].tracked, 1);
    EXPECT_EQ(p.Table()[69].tracked, 1);
    EXPECT_EQ(l.published[69].tracked, 0); // the charts still have the older copy

    p.ParseNmea("$GPGSV,1,1,00*79\r\n"); // none in view: clears and publishes
    EXPECT_EQ(l.publishCount, 3);
    EXPECT_EQ(p.Table()[4].tracked, 0);
    EXPECT_EQ(l.published[69].tracked, 0);
}

// The table entries that hold anything, by satellite id.
std::vector<int> ShownIds(const SatelliteTable& table)
{
    std::vector<int> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        const SatelliteRecord& e = table[i];
        // An entry counts as shown when any flag or measurement is non-zero. Ids are index + 1, so
        // index 4 is satellite 5.
        if (e.inView || e.tracked || e.used || e.elevation != 0.0 || e.azimuth != 0.0 || e.snr != 0.0)
            ids.push_back(int(i) + 1);
    }
    return ids;
}

TEST(NmeaParser, SatellitesNoLongerReportedGoFromTheCharts)
{
    // A satellite left out of its system's messages stays for two more groups and is dropped on
    // the third. GPS message 1 instead clears everything at once, and a 0-in-view sentence clears
    // and publishes.
    const struct Step {
        const char* what;
        std::string text;
        std::vector<int> shown; // what the charts have after the step
    } steps[] = {
        {"GPS and GLONASS in view, two used",
            "$GPGSV,1,1,02,05,20,023,39,09,36,327,41*78\r\n$GLGSV,1,1,02,70,10,040,20,71,30,200,25*67\r\n"
            "$GPGSA,A,3,05,09,,,,,,,,,,,2.3,1.0,2.0*3C\r\n",
            {5, 9, 70, 71}},
        {"none in view", "$GPGSV,1,1,00*79\r\n", {}},
        {"GLONASS only", "$GLGSV,1,1,02,70,10,040,20,71,30,200,25*67\r\n", {70, 71}},
        {"71 left out once", "$GLGSV,1,1,01,70,10,040,21*55\r\n", {70, 71}},
        {"71 left out twice", "$GLGSV,1,1,01,70,10,040,21*55\r\n", {70, 71}},
        {"71 left out three times: gone", "$GLGSV,1,1,01,70,10,040,21*55\r\n", {70}},
        {"GLONASS none in view", "$GLGSV,1,1,00*65\r\n", {}},
        {"GPS group", "$GPGSV,2,1,02,05,20,023,39*44\r\n$GPGSV,2,2,02,09,36,327,41*44\r\n", {5, 9}},
        // Message 1 lost: nothing clears the table, so 5 ages out as 71 did.
        {"first message lost once", "$GPGSV,2,2,02,09,36,327,41*44\r\n", {5, 9}},
        {"first message lost twice", "$GPGSV,2,2,02,09,36,327,41*44\r\n", {5, 9}},
        {"first message lost three times", "$GPGSV,2,2,02,09,36,327,41*44\r\n", {9}},
    };
    RecordingListener l;
    NmeaParser p(&l);
    for (const Step& step : steps) {
        // Every step must publish at least once, and both the published copy and the parser's own
        // table must hold exactly the listed ids.
        const int published = l.publishCount;
        p.ParseNmea(step.text);
        EXPECT_GT(l.publishCount, published) << step.what;
        EXPECT_EQ(ShownIds(l.published), step.shown) << step.what;
        EXPECT_EQ(ShownIds(p.Table()), step.shown) << step.what;
    }
    // The satellites still listed keep what their last message said.
    EXPECT_DOUBLE_EQ(l.published[8].snr, 41.0);
    EXPECT_EQ(l.published[8].inView, 1);
}

TEST(NmeaParser, GsaMarksUsedAndTheNextGsvGroupUnmarks)
{
    RecordingListener l;
    NmeaParser p(&l);
    // The GSV publishes once; then the GSA marks 5 and 9 used and publishes again, giving two.
    p.ParseNmea("$GPGSV,1,1,02,05,20,023,39,09,36,327,41*78\r\n");
    p.ParseNmea("$GPGSA,A,3,05,09,,,,,,,,,,,2.3,1.0,2.0*3C\r\n");
    EXPECT_EQ(l.publishCount, 2);
    EXPECT_EQ(l.published[4].used, 1);
    EXPECT_EQ(l.published[8].used, 1);
    // A new GSV group, even a one-message one, removes the used marks until the next GSA.
    p.ParseNmea("$GPGSV,1,1,02,05,20,023,39,09,36,327,41*78\r\n");
    EXPECT_EQ(l.published[4].used, 0);
    EXPECT_EQ(l.published[8].used, 0);
}

TEST(NmeaParser, AnUnparsableGsaStillMarksFromTheOldRecordAndPublishes)
{
    RecordingListener l;
    NmeaParser p(&l);
    // A valid GSA comes before a GSV that resets the marks, so entry 5 starts unmarked.
    p.ParseNmea("$GPGSA,A,3,05,09,,,,,,,,,,,2.3,1.0,2.0*3C\r\n$GPGSV,1,1,01,05,20,023,39*44\r\n");
    EXPECT_EQ(p.Table()[4].used, 0);
    const int published = l.publishCount;
    // This GSA has too few fields and no checksum, so the GSA record keeps fix 3 and PRN 5 from
    // before. Marking still runs from that old record, and the listener still gets a publish.
    p.ParseNmea("$GPGSA,A,2,12,13\r\n");
    EXPECT_EQ(p.Gsa().fixType, 3);
    EXPECT_EQ(p.Gsa().prn[0], 5);
    EXPECT_EQ(p.Table()[4].used, 1);
    EXPECT_EQ(p.Table()[11].used, 0);
    EXPECT_EQ(l.publishCount, published + 1);
    EXPECT_EQ(p.Labels().locatingType, "3D");
}

// One RMC sentence and the signed world position expected from it.
struct PositionCase {
    const char* name;
    const char* sentence;
    double latitude;
    double longitude;
};

TEST(NmeaParser, RmcGivesTheWorldMapASignedPosition)
{
    // S and W negate the degrees. An empty or lower-case hemisphere makes both coordinates
    // -1000.0.
    const PositionCase cases[] = {
        {"north east", "$GPRMC,1,A,4916.45,N,12311.12,E,0,0,0,,,A*79", 49 + 16.45 / 60, 123 + 11.12 / 60},
        {"south west", "$GPRMC,1,A,4916.45,S,12311.12,W,0,0,0,,,A*76", -(49 + 16.45 / 60), -(123 + 11.12 / 60)},
        {"no hemispheres", "$GPRMC,1,A,4916.45,,12311.12,,0,0,0,,,A*72", -1000.0, -1000.0},
        {"lower-case hemisphere", "$GPRMC,1,A,4916.45,n,12311.12,e,0,0,0,,,A*79", -1000.0, -1000.0},
    };
    for (const auto& c : cases) {
        RecordingListener l;
        NmeaParser p(&l);
        p.ParseNmea(std::string(c.sentence) + "\r\n");
        // Each RMC reports exactly one world position.
        ASSERT_EQ(l.worldPositions.size(), 1u) << c.name;
        EXPECT_NEAR(l.worldPositions[0].first, c.latitude, 1e-12) << c.name;
        EXPECT_NEAR(l.worldPositions[0].second, c.longitude, 1e-12) << c.name;
        EXPECT_EQ(p.WorldLatitude(), l.worldPositions[0].first) << c.name;
    }
}

TEST(NmeaParser, TheMapPageMovesOnlyOnAChangeSeenWithTheMapTabShown)
{
    RecordingListener l;
    NmeaParser p(&l);
    // here and there differ by 0.01 minute of latitude. nearly differs from there by 1e-7 minute,
    // far below one millionth of a degree.
    const std::string here = "$GPRMC,1,A,4916.45,S,12311.12,W,0,0,0,,,A*76\r\n";
    const std::string there = "$GPRMC,1,A,4916.46,S,12311.12,W,0,0,0,,,A*75\r\n";
    const std::string nearly = "$GPRMC,1,A,4916.4600001,S,12311.12,W,0,0,0,,,A*44\r\n";

    // mapTab is still false, so this move is not reported.
    p.ParseNmea(here); // moved, but another tab is shown
    EXPECT_TRUE(l.mapPositions.empty());
    l.mapTab = true;
    // Now the tab is shown, but the position equals the last fix, so there is no report. The
    // change is judged against the last fix whether or not the tab was shown.
    p.ParseNmea(here); // shown now, but no change since the last fix
    EXPECT_TRUE(l.mapPositions.empty());
    p.ParseNmea(there);
    ASSERT_EQ(l.mapPositions.size(), 1u);
    EXPECT_NEAR(l.mapPositions[0].first, -(49 + 16.46 / 60), 1e-12);
    EXPECT_NEAR(l.mapPositions[0].second, -(123 + 11.12 / 60), 1e-12);
    p.ParseNmea(nearly); // the same to six decimals
    EXPECT_EQ(l.mapPositions.size(), 1u);
}

TEST(NmeaParser, TheFirstFixAtTheDefaultPlaceDoesNotMoveTheMap)
{
    RecordingListener l;
    l.mapTab = true;
    NmeaParser p(&l);
    // 59.913900 N, 10.752200 E in NMEA form.
    p.ParseNmea("$GPRMC,1,A,5954.834,N,01045.132,E,0,0,0,,,A*73\r\n");
    // A first fix equal to the default place counts as no change, so the map does not move even
    // with the tab shown.
    EXPECT_TRUE(l.mapPositions.empty());
    EXPECT_EQ(p.Labels().latitude, "59.913900N");
}

TEST(NmeaParser, ALineThatNeverEndsIsCappedAndTheNextSentenceStillParses)
{
    NmeaParser p;
    // A thousand chunks of 1000 'x' have no '$' and no line end. The held bytes must stay within
    // kMaxHeldLineBytes plus one chunk.
    const std::string noise(1000, 'x');
    for (int i = 0; i < 1000; ++i) {
        p.ParseNmea(noise);
        ASSERT_LE(p.BufferedBytes(), NmeaParser::kMaxHeldLineBytes + noise.size());
    }
    // The CR LF ends the noise line. The VTG after it then parses, and nothing is left held.
    p.ParseNmea("\r\n" + kVtg);
    EXPECT_EQ(p.Labels().speed, "10.20");
    EXPECT_EQ(p.BufferedBytes(), 0u);
}

TEST(NmeaParser, AtTheCapCompleteSentencesAreKeptAndTheLatestStartSurvives)
{
    NmeaParser p;
    std::string text;
    // Just over 64 KiB of complete VTG lines, then an unended RMC start, all in one call.
    while (text.size() <= 64 * 1024)
        text += kVtg;
    text += "$GPRMC,123519,A,4807.038,N,01131"; // unended: would hold back all the rest
    p.ParseNmea(text);
    EXPECT_EQ(p.Labels().speed, "10.20");
    EXPECT_EQ(p.Labels().utcTime, "---");
    // The remainder completes the RMC and its longitude shows, so its start survived the cap.
    p.ParseNmea(".000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    EXPECT_EQ(p.Labels().longitude, "11.516667E");
}

TEST(NmeaParser, AtTheCapALongUnendedLineResynchronisesAtTheNextDollar)
{
    NmeaParser p;
    // This is 64 KiB + 10 bytes of 'x' with a lone '$' at index 100. At the cap the stale line is
    // dropped and nothing stays held, and the next '$' after 50 junk bytes starts a fresh
    // sentence.
    std::string text(64 * 1024 + 10, 'x');
    text[100] = '$'; // a start long ago, never ended
    p.ParseNmea(text);
    EXPECT_EQ(p.BufferedBytes(), 0u);
    p.ParseNmea(std::string(50, 'y') + kVtg);
    EXPECT_EQ(p.Labels().speed, "10.20");
}

} // namespace

TEST(NmeaParser, ACoordinateTheLabelsCannotShowPlacesNoMarker)
{
    // One RMC sentence, the latitude and longitude labels it should give, and whether it should
    // place a map marker.
    struct Case {
        const char* rmc;
        const char* latitude;
        const char* longitude;
        bool placed;
    } cases[] = {
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", "48.117300N", "11.516667E", true},
        {"$GPRMC,123519,A,-4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*47\r\n", "---", "11.516667E", false},
        {"$GPRMC,123519,A,4807.038,N,-01131.000,E,022.4,084.4,230394,003.1,W*47\r\n", "48.117300N", "---", false},
        {"$GPRMC,123519,A,+4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*4E\r\n", "---", "11.516667W", false},
        {"$GPRMC,123519,A,48O7.038,N,01131.000,E,022.4,084.4,230394,003.1,W*15\r\n", "---", "11.516667E", false},
    };
    // A coordinate with a sign, or with the letter O among its digits, shows "---" for that label
    // only. The other coordinate still shows, but no marker is placed.
    for (const Case& c : cases) {
        RecordingListener l;
        l.mapTab = true;
        NmeaParser p(&l);
        p.ParseNmea(c.rmc);
        EXPECT_EQ(p.Labels().latitude, c.latitude) << c.rmc;
        EXPECT_EQ(p.Labels().longitude, c.longitude) << c.rmc;
        EXPECT_EQ(!l.mapPositions.empty(), c.placed) << c.rmc;
        // A world position is still reported, with at least one coordinate at or below -1000.
        ASSERT_FALSE(l.worldPositions.empty()) << c.rmc;
        if (!c.placed) {
            EXPECT_TRUE(l.worldPositions.back().first <= -1000.0 || l.worldPositions.back().second <= -1000.0) << c.rmc;
        }
    }
}

TEST(NmeaParser, AGsaListingMoreThanTwelveSatellitesNeverShowsSatelliteNumbersAsDops)
{
    // Builds a GNGSA with 39 PRNs, far more than the 12 slots of a GSA, followed by DOPs and a
    // fixed "00" checksum.
    std::string many = "$GNGSA,A,3";
    for (int prn = 1; prn <= 39; ++prn)
        many += "," + std::to_string(prn);
    many += ",1.5,0.9,1.2*00\r\n";
    struct Case {
        std::string gsa;
        const char* dop; // empty: the sentence changes nothing
    } cases[] = {
        {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n", "PDOP:2.5    HDOP:1.3    VDOP:2.1"},
        // NMEA 4.10 adds the system id after the DOPs.
        {"$GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,1*3A\r\n", "PDOP:2.5    HDOP:1.3    VDOP:2.1"},
        {many, ""},
    };
    for (const Case& c : cases) {
        NmeaParser p;
        // A copy of the default record, to compare byte for byte after parsing.
        const GsaRecord gsa = p.Gsa();
        p.ParseNmea(c.gsa);
        if (*c.dop) {
            EXPECT_EQ(p.Labels().dop, c.dop) << c.gsa;
        } else {
            // The record must match the copy taken before parsing. The DOP label must not show a
            // PRN such as 13 read as a DOP.
            EXPECT_EQ(std::memcmp(&gsa, &p.Gsa(), sizeof gsa), 0) << c.gsa;
            EXPECT_FALSE(p.Labels().dop.contains("13.0")) << p.Labels().dop.toStdString();
        }
    }
}

namespace {

// The sentence body ("$" to "*") with its right checksum and line end.
std::string WithChecksum(const std::string& body, bool lowerCase = false)
{
    // XOR of each character after the leading '$' up to, but not including, the final '*'.
    unsigned char x = 0;
    for (size_t i = 1; i + 1 < body.size(); ++i)
        x ^= static_cast<unsigned char>(body[i]);
    char hex[3];
    // Two hex digits, in lower case when asked, to check that a lower-case sum also matches.
    std::snprintf(hex, sizeof hex, lowerCase ? "%02x" : "%02X", x);
    return body + hex + "\r\n";
}

} // namespace

TEST(NmeaParser, ASentenceWhoseChecksumDoesNotMatchIsCountedAndChangesNothing)
{
    // A fix at 52N 4E, then sentences that would move it to 10S 70W.
    const std::string fix = WithChecksum("$GPGGA,120000,5200.000,N,00400.000,E,1,08,0.9,12.5,M,47.0,M,,*")
        + WithChecksum("$GPRMC,120000,A,5200.000,N,00400.000,E,0.0,0.0,121226,,,A*");
    // This sentence ends at '*', so each case adds its own checksum text and line end.
    const std::string elsewhere = "$GPRMC,120001,A,1000.000,S,07000.000,W,0.0,0.0,121226,,,A*";
    const struct {
        const char* name;
        std::string text;
        bool used;
    } cases[] = {
        {"GGA with a wrong sum", "$GPGGA,120001,1000.000,S,07000.000,W,1,05,0.9,999.9,M,47.0,M,,*4A\r\n", false},
        {"RMC with a wrong sum", elsewhere + "00\r\n", false},
        {"sum of one digit", elsewhere + "7\r\n", false},
        {"sum that is no hex", elsewhere + "ZZ\r\n", false},
        {"empty sum", elsewhere + "\r\n", false},
        {"lower-case sum that matches", WithChecksum(elsewhere, true), true},
        // Without a sum the last character ends the last field, as for the GSA above.
        {"no sum at all", elsewhere.substr(0, elsewhere.size() - 1) + ",\n", true},
    };
    for (const auto& c : cases) {
        RecordingListener l;
        NmeaParser p(&l);
        p.ParseNmea(fix);
        // Before each case: no bad sums counted yet, and the baseline latitude is in place.
        ASSERT_EQ(p.BadChecksumCount(), 0u) << c.name;
        ASSERT_NEAR(p.WorldLatitude(), 52.0, 1e-9) << c.name;
        const double longitude = p.WorldLongitude();
        const GgaRecord before = p.Gga();
        const QString shownAltitude = p.Labels().altitude;
        p.ParseNmea(c.text);
        // An accepted sentence moves the latitude to -10 and counts nothing.
        if (c.used) {
            EXPECT_EQ(p.BadChecksumCount(), 0u) << c.name;
            EXPECT_NEAR(p.WorldLatitude(), -10.0, 1e-9) << c.name;
            continue;
        }
        // A rejected sentence adds one to the counter and leaves position, GGA fields and the
        // altitude label as they were.
        EXPECT_EQ(p.BadChecksumCount(), 1u) << c.name;
        EXPECT_NEAR(p.WorldLatitude(), 52.0, 1e-9) << c.name;
        EXPECT_EQ(p.WorldLongitude(), longitude) << c.name;
        EXPECT_EQ(p.Gga().altitude, before.altitude) << c.name;
        EXPECT_EQ(p.Gga().satellitesInUse, before.satellitesInUse) << c.name;
        EXPECT_EQ(p.Labels().altitude, shownAltitude) << c.name;
    }
}
