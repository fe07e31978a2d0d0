// Per-thread COM initialisation state, consulted by the services that
// need an initialised thread.
#pragma once

namespace kvx::com {

// True when the calling thread may use COM services: it called
// CoInitialize(Ex) itself, or another thread keeps the multithreaded
// apartment alive, which the caller then joins implicitly.
bool ThreadCanUseCom() noexcept;

// Drops the calling thread's error information (on its last CoUninitialize).
void ClearThreadErrorInfo() noexcept;

}  // namespace kvx::com
