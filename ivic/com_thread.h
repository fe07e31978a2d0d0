#pragma once
// COM on the threads that call the C functions.

#include <kvxcom/kvxcom.h>

namespace kvx::ivic {

// Joins the calling thread to the multithreaded apartment unless it already
// lives in an apartment. A thread this module initialised stays initialised
// (the module cannot know when the thread's last call has been made); a
// thread that was initialised by its owner, in either model, is left exactly
// as it was.
HRESULT EnsureComOnThread() noexcept;

}  // namespace kvx::ivic
