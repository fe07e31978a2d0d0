#pragma once
// A simulated C session for the benchmarks of the C layer, and the very
// driver object it holds, reached as Itf through the session's entry in the
// global interface table: the floor a C call is compared with. Also used by
// the fetch benchmark.
#include <ivi/ivisession.h>
#include <kvx.h>
#include <kvxcom/comptr.hpp>

#include "Kelvix.h"
#include "ivic/driver_lookup.h"

namespace kvx::bench {

// The link a C session's data pointer holds (null without a session).
inline ivic::SessionLink* LinkOf(ViSession vi) {
    void* data = nullptr;
    return IviSession_GetDataPtr(vi, &data) == VI_SUCCESS ? ivic::DataToLink(data) : nullptr;
}

// The driver object of a C session as Itf, from the global interface table.
template <class Itf>
com::ComPtr<Itf> ObjectOf(ViSession vi) {
    com::ComPtr<Itf> object;
    com::ComPtr<IGlobalInterfaceTable> git;
    const ivic::SessionLink* link = LinkOf(vi);
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     reinterpret_cast<void**>(git.GetAddressOf()));
    if (git && link != nullptr)
        git->GetInterfaceFromGlobal(link->Cookie(), com::IidOf<Itf>(), reinterpret_cast<void**>(object.GetAddressOf()));
    return object;
}

template <class Itf>
struct SimulatedSession {
    ViSession vi = 0;
    com::ComPtr<Itf> object;

    SimulatedSession() {
        if (kvx_InitWithOptions(const_cast<ViChar*>("BenchKelvix"), VI_FALSE, VI_FALSE, "Simulate=true", &vi) != 0)
            return;
        object = ObjectOf<Itf>(vi);
    }
    ~SimulatedSession() {
        object.Reset();
        if (vi != 0) kvx_close(vi);
    }
    SimulatedSession(const SimulatedSession&) = delete;
    SimulatedSession& operator=(const SimulatedSession&) = delete;
};

}  // namespace kvx::bench
