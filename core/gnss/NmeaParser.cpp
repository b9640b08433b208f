#include "core/gnss/NmeaParser.h"

#include "core/gnss/NmeaSentences.h"
#include "core/text/TextCodecs.h"

#include <charconv>
#include <cstring>

namespace ulv {

namespace {

constexpr size_t npos = std::string_view::npos;

// True when "%.6f" renders a and b differently.
bool DiffersAtMicroDegrees(double a, double b)
{
    char ta[400];
    char tb[400];
    const auto ra = std::to_chars(ta, ta + sizeof ta, a, std::chars_format::fixed, 6);
    const auto rb = std::to_chars(tb, tb + sizeof tb, b, std::chars_format::fixed, 6);
    return std::string_view(ta, ra.ptr - ta) != std::string_view(tb, rb.ptr - tb);
}

} // namespace

bool NmeaChecksumHolds(std::string_view s)
{
    const size_t star = s.find('*');
    if (star == npos)
        return true;
    std::string_view given = s.substr(star + 1);
    while (!given.empty() && (given.back() == '\r' || given.back() == ' '))
        given.remove_suffix(1);
    if (given.size() != 2 || HexDigitValue(given[0]) < 0 || HexDigitValue(given[1]) < 0)
        return false;
    unsigned char sum = 0;
    for (size_t i = s.starts_with('$') ? 1 : 0; i < star; ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    return sum == HexDigitValue(given[0]) * 16 + HexDigitValue(given[1]);
}

NmeaParser::NmeaParser(Listener* listener)
    : m_listener(listener)
{
}

void NmeaParser::ParseNmea(std::string_view chunk)
{
    const size_t held = m_nmeaLineBuffer.size();
    if (std::memchr(chunk.data(), '\0', chunk.size()) == nullptr) {
        m_nmeaLineBuffer.append(chunk);
    } else {
        for (char c : chunk) {
            if (c != '\0')
                m_nmeaLineBuffer.push_back(c);
        }
    }
    // Every line is handled as soon as its end arrives: a port that hands its
    // text over in pieces never ending on a line end would otherwise hold the
    // sentences back for as long as it keeps doing so. Only the new bytes can
    // hold a new line end.
    const size_t lastLf = m_nmeaLineBuffer.rfind('\n');
    if (lastLf != npos && lastLf >= held) {
        ExtractSentences(std::string_view(m_nmeaLineBuffer).substr(0, lastLf + 1));
        m_nmeaLineBuffer.erase(0, lastLf + 1);
    }
    if (m_nmeaLineBuffer.size() > kMaxHeldLineBytes)
        DropUnendedLine();
}

void NmeaParser::Reset()
{
    m_nmeaLineBuffer.clear();
    m_gngsaHalfToggle = 0;
    m_badChecksums = 0;
    m_table = SatelliteTable {};
    ForgetGsvGroups();
    m_gga = GgaRecord {};
    m_vtg = VtgRecord {};
    m_rmc = RmcRecord {};
    m_gsa = GsaRecord {};
    m_labels = GnssValueLabels {};
    // No hemisphere known: no marker on the world map.
    m_worldLatitude = -1000.0;
    m_worldLongitude = -1000.0;
    if (!m_listener)
        return;
    m_listener->TablePublished(m_table);
    m_listener->LabelsChanged(m_labels);
    m_listener->WorldPositionChanged(m_worldLatitude, m_worldLongitude);
}

void NmeaParser::DropUnendedLine()
{
    // Keep only the latest sentence start, and only when it can still be a
    // sentence; anything before it can never end well.
    const size_t lastDollar = m_nmeaLineBuffer.rfind('$');
    if (lastDollar != npos && m_nmeaLineBuffer.size() - lastDollar <= kMaxHeldLineBytes)
        m_nmeaLineBuffer.erase(0, lastDollar);
    else
        m_nmeaLineBuffer.clear();
}

void NmeaParser::ExtractSentences(std::string_view text)
{
    ForEachSentence(text, [this](std::string_view sentence) { DispatchSentence(sentence); });
}

void NmeaParser::DispatchSentence(std::string_view s)
{
    const size_t comma = s.find(',');
    if (comma == npos)
        return;
    // A sentence damaged on its way is worse than none: its fields would move
    // the fix anywhere. It still shows in the NMEA view as it came.
    if (!NmeaChecksumHolds(s)) {
        ++m_badChecksums;
        return;
    }
    const std::string_view tag = s.substr(0, comma);
    if (tag == "$GPGSV") {
        if (IsFirstGpgsvMessage(s) == 1) {
            m_table = SatelliteTable {};
            ForgetGsvGroups();
        }
        TakeGsv(kGpsTalker, s);
    } else if (tag == "$GLGSV") {
        TakeGsv(kGlonassTalker, s);
    } else if (tag == "$GPGGA") {
        ParseGgaSentence(s, m_gga);
        m_labels.ShowGga(m_gga);
        if (m_listener)
            m_listener->LabelsChanged(m_labels);
    } else if (tag == "$GNGNS") {
        ParseGnsSentence(s);
    } else if (tag == "$GPVTG") {
        ParseVtgSentence(s, m_vtg);
        m_labels.ShowVtg(m_vtg);
        if (m_listener)
            m_listener->LabelsChanged(m_labels);
    } else if (tag == "$GPRMC") {
        ParseRmcSentence(s, m_rmc);
        AfterRmc();
    } else if (tag == "$GPGSA") {
        ParseGpgsaSentence(s, m_gsa);
        AfterGsa();
    } else if (tag == "$GNGSA") {
        m_gngsaHalfToggle = m_gngsaHalfToggle == 0 ? 1 : 0;
        ParseGngsaSentence(s, m_gsa, m_gngsaHalfToggle);
        AfterGsa();
    }
}

void NmeaParser::TakeGsv(GsvTalker talker, std::string_view sentence)
{
    GsvMessage message;
    const int last = ParseGsvSentence(sentence, m_table, &message);
    m_groupListed[talker] |= message.listed;
    if (last != 1)
        return;
    EndGsvGroup(talker, message.inView);
    PublishTable();
}

void NmeaParser::EndGsvGroup(GsvTalker talker, int inView)
{
    std::bitset<kSatelliteCount>& listed = m_groupListed[talker];
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i]) {
            m_listedBy[i] = talker;
            m_groupsUnlisted[i] = 0;
            continue;
        }
        if (m_listedBy[i] != talker)
            continue;
        // A group of none in view says at once that the talker's satellites are gone.
        if (inView <= 0 || ++m_groupsUnlisted[i] >= kGsvGroupsBeforeGone) {
            m_table[i] = SatelliteRecord {};
            m_listedBy[i] = kNoTalker;
            m_groupsUnlisted[i] = 0;
        }
    }
    listed.reset();
}

void NmeaParser::ForgetGsvGroups()
{
    m_listedBy.fill(kNoTalker);
    m_groupsUnlisted.fill(0);
    for (auto& listed : m_groupListed)
        listed.reset();
}

void NmeaParser::PublishTable()
{
    if (m_listener)
        m_listener->TablePublished(m_table);
}

void NmeaParser::AfterGsa()
{
    // Runs even when the sentence was too short to parse: the old record then
    // marks its satellites again.
    MarkUsedSatellites(m_gsa, m_table);
    PublishTable();
    m_labels.ShowGsa(m_gsa);
    if (m_listener)
        m_listener->LabelsChanged(m_labels);
}

void NmeaParser::AfterRmc()
{
    m_labels.ShowRmc(m_rmc);
    if (m_listener)
        m_listener->LabelsChanged(m_labels);

    // A latitude or longitude the labels show as "---" is no position either.
    const bool known = m_rmc.latitude >= 0 && m_rmc.longitude >= 0;
    const double lat = !known ? -1000.0
        : m_rmc.northSouth == 6 ? -m_rmc.latitude
        : m_rmc.northSouth == 5 ? m_rmc.latitude
                                : -1000.0;
    const double lon = !known ? -1000.0
        : m_rmc.eastWest == 8 ? -m_rmc.longitude
        : m_rmc.eastWest == 3 ? m_rmc.longitude
                              : -1000.0;
    m_worldLatitude = lat;
    m_worldLongitude = lon;
    if (m_listener)
        m_listener->WorldPositionChanged(lat, lon);

    const bool moved = DiffersAtMicroDegrees(m_previousLatitude, m_rmc.latitude)
        || DiffersAtMicroDegrees(m_previousLongitude, m_rmc.longitude);
    m_previousLatitude = m_rmc.latitude;
    m_previousLongitude = m_rmc.longitude;
    if (moved && lat > -1000.0 && lon > -1000.0 && m_listener && m_listener->MapTabSelected())
        m_listener->ShowPositionOnMap(lat, lon);
}

} // namespace ulv
