#pragma once
// Bytes held on the heap by the whole process (every library included), and
// the highest value since the last Restart. Counted by the allocation
// functions of heap_meter.cpp, which take the place of the C library's.

#include <cstdint>

namespace kvx::bench {

std::int64_t HeapBytesNow() noexcept;
std::int64_t HeapBytesPeak() noexcept;
// Starts a new peak from the bytes held now.
void RestartHeapPeak() noexcept;

}  // namespace kvx::bench
