#pragma once

namespace ulv {

// Gives the heap's free pages back to the system. After a burst (a flood of
// the port) the allocator keeps the burst's peak otherwise, spread over the
// arenas of the threads that handled it. Costs a few milliseconds: call it
// when nothing is going on.
void ReleaseFreeMemory();

} // namespace ulv
