#pragma once

#include "core/gnss/GnssValueLabels.h"
#include "core/gnss/NmeaRecords.h"
#include "core/gnss/SatelliteRecord.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>

namespace ulv {

// Turns the chunks received on the NMEA port into sentences, keeps the last fix
// of each kind and the satellite table, and tells its listener what each
// sentence changed. Runs on one thread (the page's); not thread-safe.
class NmeaParser {
public:
    // What the GNSS page does with the results. Every call happens inside
    // ParseNmea, in the order the sentences arrive.
    class Listener {
    public:
        virtual ~Listener() = default;
        // A GSV group completed or a GSA sentence arrived: the charts take a copy.
        virtual void TablePublished(const SatelliteTable& /*table*/) {}
        // One or more value labels were rewritten.
        virtual void LabelsChanged(const GnssValueLabels& /*labels*/) {}
        // The world map's position after an RMC sentence: signed degrees, north
        // and east positive, -1000.0 where the hemisphere is unknown.
        virtual void WorldPositionChanged(double /*latitude*/, double /*longitude*/) {}
        // Whether the page shows its "Map" tab now.
        virtual bool MapTabSelected() const { return false; }
        // The position moved while the Map tab is shown.
        virtual void ShowPositionOnMap(double /*latitude*/, double /*longitude*/) {}
    };

    // The place the map starts from before the first fix.
    static constexpr double kDefaultLatitude = 59.913900;
    static constexpr double kDefaultLongitude = 10.752200;

    // A line without its end longer than this is noise; the parser then waits
    // for the next "$". Only an unended line is ever held, so the held text
    // never grows beyond this (plus the chunk being taken).
    static constexpr size_t kMaxHeldLineBytes = 4 * 1024;

    // A satellite that this many groups of the talker that listed it have
    // left out is no longer in view: a receiver lists every satellite it
    // sees in each group, but one lost message must not make it flicker.
    static constexpr int kGsvGroupsBeforeGone = 3;

    explicit NmeaParser(Listener* listener = nullptr);

    void SetListener(Listener* listener) { m_listener = listener; }

    // Takes one received chunk. Each sentence is handled as soon as its line
    // feed has arrived; NUL bytes are dropped.
    void ParseNmea(std::string_view chunk);

    // Forgets every value and the satellite table, and tells the listener: a
    // new connection shows only what its own sentences give.
    void Reset();

    // Handles one sentence ("$" to the end of its line, line end removed).
    void DispatchSentence(std::string_view sentence);

    const SatelliteTable& Table() const { return m_table; }
    const GgaRecord& Gga() const { return m_gga; }
    const VtgRecord& Vtg() const { return m_vtg; }
    const RmcRecord& Rmc() const { return m_rmc; }
    const GsaRecord& Gsa() const { return m_gsa; }
    const GnssValueLabels& Labels() const { return m_labels; }
    // The signed position last given to the world map.
    double WorldLatitude() const { return m_worldLatitude; }
    double WorldLongitude() const { return m_worldLongitude; }
    // Flipped by every "$GNGSA": 1 while its PRNs went to the first half.
    int GngsaHalfToggle() const { return m_gngsaHalfToggle; }
    size_t BufferedBytes() const { return m_nmeaLineBuffer.size(); }
    // Sentences dropped since the last Reset because their "*hh" did not
    // match their bytes (a sentence without one is used as it is).
    size_t BadChecksumCount() const { return m_badChecksums; }

private:
    // Which GSV talker a table entry came from: entries of a talker's group
    // age together.
    enum GsvTalker : unsigned char { kNoTalker, kGpsTalker, kGlonassTalker, kTalkerCount };

    void ExtractSentences(std::string_view text);
    void TakeGsv(GsvTalker talker, std::string_view sentence);
    void EndGsvGroup(GsvTalker talker, int inView);
    void ForgetGsvGroups();
    void DropUnendedLine();
    void PublishTable();
    void AfterGsa();
    void AfterRmc();

    Listener* m_listener = nullptr;
    std::string m_nmeaLineBuffer;
    int m_gngsaHalfToggle = 0;
    SatelliteTable m_table {};
    GgaRecord m_gga {};
    VtgRecord m_vtg {};
    RmcRecord m_rmc {};
    GsaRecord m_gsa {};
    GnssValueLabels m_labels;
    double m_worldLatitude = kDefaultLatitude;
    double m_worldLongitude = kDefaultLongitude;
    double m_previousLatitude = kDefaultLatitude;
    double m_previousLongitude = kDefaultLongitude;
    size_t m_badChecksums = 0;
    // Per entry: the talker that last listed it and how many of that talker's
    // groups have ended since without listing it.
    std::array<GsvTalker, kSatelliteCount> m_listedBy {};
    std::array<int, kSatelliteCount> m_groupsUnlisted {};
    // The entries each talker's current group has listed so far.
    std::array<std::bitset<kSatelliteCount>, kTalkerCount> m_groupListed {};
};

// Whether a sentence ("$" to its line end) may be used: true without a "*",
// else only when the two hexadecimal digits after it are the XOR of the
// bytes between "$" and "*".
bool NmeaChecksumHolds(std::string_view sentence);

} // namespace ulv
