/*
 * Builds each second's NMEA output from two pure functions of the elapsed second. SynthFix places
 * the fix on a circle around a fixed centre, and SynthEpoch formats that fix and the drifting
 * satellite sky into GGA, GSA, GPGSV, GLGSV, RMC and VTG sentences. Every sentence goes through
 * NmeaSentence, which adds the checksum and the CR LF, while Format and Angle shape the fields.
 * Nothing is kept between calls, so the same second and UTC time give the same sentences.
 */
#include "sim/NmeaSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ulv::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The middle of the walk, its radius and one round's time.
constexpr double kCentreLatitude = 48.1173;
constexpr double kCentreLongitude = 11.5167;
constexpr double kCentreAltitude = 545.4;
constexpr double kRadiusMetres = 30.0;
constexpr double kRoundSeconds = 120.0;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kKnotsPerKmh = 1.0 / 1.852;

struct Satellite {
    int id; // NMEA id: 1..32 GPS, 65..96 GLONASS
    double elevation;
    double azimuth;
};

// The sky at the start; each satellite climbs or sinks a little and moves
// round at a tenth of a degree a second.
constexpr Satellite kSky[] = {
    {3, 62, 48}, {8, 41, 121}, {14, 27, 203}, {22, 55, 287}, {27, 18, 331}, {31, 34, 162},
    {67, 46, 84}, {76, 23, 249},
};

// Elevation swings up to 4 degrees either side of its starting value, with the phase set by the id
// so the satellites do not move in step. Azimuth wraps with fmod, e.g. 331 + 0.1·300 = 361 gives
// 1.
Satellite At(const Satellite& s, std::int64_t second)
{
    const double t = double(second);
    Satellite now = s;
    now.elevation = s.elevation + 4.0 * std::sin(t / 300.0 + s.id);
    now.azimuth = std::fmod(s.azimuth + 0.1 * t, 360.0);
    return now;
}

// Higher satellites get stronger signals: elevation 62 gives 28 + 15 = 43.
int Snr(const Satellite& s)
{
    return 28 + int(s.elevation / 4.0);
}

template <class... Values>
std::string Format(const char* format, Values... values)
{
    char buf[160];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    // snprintf returns the length it wanted, which can exceed the buffer, so the copy is held to
    // the 159 bytes actually written. A negative (failed) result gives an empty string.
    return std::string(buf, n < 0 ? 0 : std::size_t(std::min<int>(n, int(sizeof buf) - 1)));
}

// ddmm.mmmm or dddmm.mmmm of an unsigned angle.
std::string Angle(double degrees, int degreeDigits)
{
    const double a = std::fabs(degrees);
    // Example: 48.1173 gives 48 whole degrees and 0.1173·60 = 7.038 minutes, printed as
    // "4807.0380".
    int whole = int(a);
    double minutes = (a - whole) * 60.0;
    // 59.99996 would print as 60.0000.
    if (minutes >= 59.99995) {
        ++whole;
        minutes = 0;
    }
    return Format(degreeDigits == 2 ? "%02d%07.4f" : "%03d%07.4f", whole, minutes);
}

// The satellites in view of one system as its GSV messages (four a message).
void AddGsv(std::vector<std::string>& out, const char* talker, const std::vector<Satellite>& sats)
{
    const int count = int(sats.size());
    // This rounds count/4 up: six GPS satellites need two messages, two GLONASS satellites need
    // one.
    const int messages = (count + 3) / 4;
    for (int m = 0; m < messages; ++m) {
        std::string body = Format("%sGSV,%d,%d,%02d", talker, messages, m + 1, count);
        for (int i = m * 4; i < count && i < m * 4 + 4; ++i) {
            const Satellite& s = sats[std::size_t(i)];
            // An azimuth below 360 can still round to 360, so the modulo keeps the printed value
            // in 0..359.
            body += Format(",%02d,%02d,%03d,%02d", s.id, int(std::lround(s.elevation)),
                int(std::lround(s.azimuth)) % 360, Snr(s));
        }
        out.push_back(NmeaSentence(body));
    }
}

} // namespace

std::string NmeaSentence(std::string_view body)
{
    unsigned char sum = 0;
    // The XOR covers only the body, not the '$' before it or the '*' after it.
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + std::string(body) + Format("*%02X\r\n", unsigned(sum));
}

NmeaFix SynthFix(std::int64_t second)
{
    const double angle = 2.0 * kPi * double(second) / kRoundSeconds;
    const double north = kRadiusMetres * std::cos(angle);
    const double east = kRadiusMetres * std::sin(angle);
    NmeaFix fix;
    fix.latitude = kCentreLatitude + north / kMetresPerDegree;
    // A degree of longitude is shorter by the cosine of the latitude, so the east offset is scaled
    // up by that factor.
    fix.longitude = kCentreLongitude + east / (kMetresPerDegree * std::cos(kCentreLatitude * kPi / 180.0));
    fix.altitude = kCentreAltitude + 1.5 * std::sin(double(second) / 20.0);
    // Round the circle clockwise (seen from above): heading a quarter turn on
    // from the bearing of the fix from the middle.
    fix.speedKmh = 2.0 * kPi * kRadiusMetres / kRoundSeconds * 3.6;
    // At second 30 the angle is a quarter turn, the fix lies east of the centre and the course is
    // 180, due south. The speed above is one circle's length per round: 2π·30/120 m/s, about 5.65
    // km/h.
    fix.course = std::fmod(angle * 180.0 / kPi + 90.0, 360.0);
    return fix;
}

std::vector<std::string> SynthEpoch(std::int64_t utcSeconds, std::int64_t second)
{
    const NmeaFix fix = SynthFix(second);
    const std::time_t when = std::time_t(utcSeconds);
    std::tm utc {};
    // tm_mon counts from 0, hence the +1 in the date. tm_year % 100 gives the two-digit year.
    gmtime_r(&when, &utc);
    const std::string time = Format("%02d%02d%02d.00", utc.tm_hour, utc.tm_min, utc.tm_sec);
    const std::string date = Format("%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    const std::string position = Angle(fix.latitude, 2) + (fix.latitude < 0 ? ",S," : ",N,")
        + Angle(fix.longitude, 3) + (fix.longitude < 0 ? ",W" : ",E");

    // Ids up to 32 go to GPS and the rest to GLONASS, each moved on to this second.
    std::vector<Satellite> gps, glonass;
    for (const Satellite& s : kSky)
        (s.id <= 32 ? gps : glonass).push_back(At(s, second));

    std::vector<std::string> out;
    out.push_back(NmeaSentence(Format("GPGGA,%s,%s,1,%02d,0.9,%.1f,M,47.0,M,,", time.c_str(), position.c_str(),
        int(gps.size()), fix.altitude)));
    std::string used;
    // GSA has twelve satellite fields. Unused fields stay empty, so six GPS ids are followed by
    // six bare commas.
    for (int i = 0; i < 12; ++i)
        used += i < int(gps.size()) ? Format(",%02d", gps[std::size_t(i)].id) : std::string(",");
    out.push_back(NmeaSentence("GPGSA,A,3" + used + ",1.7,0.9,1.4"));
    AddGsv(out, "GP", gps);
    AddGsv(out, "GL", glonass);
    // 5.65 km/h divided by 1.852 is about 3.05 knots.
    const double knots = fix.speedKmh * kKnotsPerKmh;
    out.push_back(NmeaSentence(Format("GPRMC,%s,A,%s,%.1f,%.1f,%s,,,A", time.c_str(), position.c_str(), knots,
        fix.course, date.c_str())));
    out.push_back(NmeaSentence(Format("GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A", fix.course, knots, fix.speedKmh)));
    return out;
}

} // namespace ulv::sim
