// malloc and its relatives for this program and every library it loads:
// each call goes on to the C library's own allocator and adds or removes
// the usable size of the block, so a peak over a call is measured honestly,
// including memory the driver's COM runtime takes with calloc.
#include "heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::int64_t> g_now{0};
std::atomic<std::int64_t> g_peak{0};

void Added(void* p) noexcept {
    if (p == nullptr) return;
    std::int64_t now = g_now.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                       static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void Removed(void* p) noexcept {
    if (p != nullptr) g_now.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

}  // namespace

namespace kvx::bench {

std::int64_t HeapBytesNow() noexcept { return g_now.load(); }
std::int64_t HeapBytesPeak() noexcept { return g_peak.load(); }
void RestartHeapPeak() noexcept { g_peak.store(g_now.load()); }

}  // namespace kvx::bench

extern "C" {

void* malloc(std::size_t n) {
    void* p = __libc_malloc(n);
    Added(p);
    return p;
}

void* calloc(std::size_t n, std::size_t size) {
    void* p = __libc_calloc(n, size);
    Added(p);
    return p;
}

void* realloc(void* old, std::size_t n) {
    if (old != nullptr && n == 0) {
        free(old);
        return nullptr;
    }
    std::int64_t before = old != nullptr ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p == nullptr) return nullptr;  // the old block stays as it was
    g_now.fetch_sub(before);
    Added(p);
    return p;
}

void free(void* p) {
    Removed(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t n) {
    void* p = __libc_memalign(alignment, n);
    Added(p);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
