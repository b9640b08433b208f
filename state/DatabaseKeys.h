#pragma once

namespace ulv {

// Keys of the shipped databases (eleven characters, given without a NUL). The
// process-wide state hands them to every open, so they sit below the library.
inline constexpr char kAtcDbKey[] = "Tavrine_KEX";
inline constexpr char kApnDbKey[] = "Tavrine_WOP";

} // namespace ulv
