/*
 * Keeps the module's count of live objects and server locks in one relaxed atomic, which orders no
 * other data.
 */
#include "core/object.h"

namespace kvx::com {
namespace {

std::atomic<long> g_lockCount{0};

}  // namespace

void ModuleLock() noexcept { g_lockCount.fetch_add(1, std::memory_order_relaxed); }
void ModuleUnlock() noexcept { g_lockCount.fetch_sub(1, std::memory_order_relaxed); }
long ModuleLockCount() noexcept { return g_lockCount.load(std::memory_order_relaxed); }

}  // namespace kvx::com
