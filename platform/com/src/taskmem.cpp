// Task memory: the allocator whose blocks callers free with CoTaskMemFree
// (strings handed out by StringFromCLSID, ProgIDFromCLSID and friends).
#include <kvxcom/kvxcom.h>

#include <cstdlib>

extern "C" {

KVXCOM_API LPVOID CoTaskMemAlloc(size_t cb) { return std::malloc(cb == 0 ? 1 : cb); }

KVXCOM_API LPVOID CoTaskMemRealloc(LPVOID pv, size_t cb) {
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    return std::realloc(pv, cb);
}

KVXCOM_API void CoTaskMemFree(LPVOID pv) { std::free(pv); }

}  // extern "C"
