#pragma once

namespace ulv {

// Buffers of a quarter MiB and more (a flood's chunks, the log's batches, the
// reply text) are given back to the system when they are freed. The allocator
// otherwise raises that bound to the largest block freed so far and keeps the
// peak of one burst in the heap for good. Call once, before any thread starts.
void ReturnLargeBuffersWhenFreed();

} // namespace ulv
