#pragma once

namespace ulv {

// The highest message index a module may name, in a listing or a new-message
// notice: far above any storage size, so a larger one is a line that lies.
inline constexpr int kMaxSmsIndex = 65535;

} // namespace ulv
