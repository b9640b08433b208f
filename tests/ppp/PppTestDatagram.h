#pragma once

// A UDP datagram on the wire as a peer with an ACCM of 0 sends it: CR and LF
// travel raw inside the frame, as a datagram of text lines does on a real
// link.
#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppUdp.h"

#include <gtest/gtest.h>

#include <string>

namespace ulv::test {

inline std::string Accm0Datagram(const std::string& payload, Ipv4Address source = {10, 0, 2, 2},
    Ipv4Address dest = {10, 0, 2, 15})
{
    LcpOptionState accm0;
    accm0.accmSeen = 1;
    const PppUdpFrame built = BuildPppUdpFrame({source, dest, "6004", "5000", payload}, accm0);
    EXPECT_TRUE(built.error.empty()) << built.error;
    return std::string(built.wire.begin(), built.wire.end());
}

} // namespace ulv::test
