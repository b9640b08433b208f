#pragma once

// A GNSS receiver's NMEA output computed on the spot, for a simulated module
// with no recorded log at hand: a 3D fix that walks a small circle around a
// fixed place at walking pace, and a few GPS and GLONASS satellites drifting
// slowly across the sky. One epoch is one second of the receiver's time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulv::sim {

struct NmeaFix {
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    double altitude = 0;  // metres
    double speedKmh = 0;
    double course = 0; // degrees from true north
};

// Where the fix is `second` seconds after the walk started.
NmeaFix SynthFix(std::int64_t second);

// The sentences of one epoch (GGA, GSA, GSV, GLGSV, RMC, VTG), each with its
// checksum and CR LF: the fix `second` seconds into the walk, stamped with
// the UTC time `utcSeconds` (seconds since 1970).
std::vector<std::string> SynthEpoch(std::int64_t utcSeconds, std::int64_t second);

// "$" body "*" two hex digits of the XOR of the body's bytes, CR LF.
std::string NmeaSentence(std::string_view body);

} // namespace ulv::sim
