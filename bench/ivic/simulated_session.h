#pragma once
// A simulated C session for the benchmarks of the C layer, and the very
// driver object it holds, reached as Itf through the session's entry in the
// global interface table: the floor a C call is compared with.
#include <ivi/ivisession.h>
#include <kvx.h>
#include <kvxcom/comptr.hpp>

#include <cstdint>

#include "Kelvix.h"

namespace kvx::bench {

template <class Itf>
struct SimulatedSession {
    ViSession vi = 0;
    com::ComPtr<Itf> object;

    SimulatedSession() {
        if (kvx_InitWithOptions(const_cast<ViChar*>("BenchKelvix"), VI_FALSE, VI_FALSE, "Simulate=true", &vi) != 0)
            return;
        void* cookie = nullptr;
        com::ComPtr<IGlobalInterfaceTable> git;
        IviSession_GetDataPtr(vi, &cookie);
        CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                         reinterpret_cast<void**>(git.GetAddressOf()));
        if (git)
            git->GetInterfaceFromGlobal(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(cookie)),
                                        com::IidOf<Itf>(), reinterpret_cast<void**>(object.GetAddressOf()));
    }
    ~SimulatedSession() {
        object.Reset();
        if (vi != 0) kvx_close(vi);
    }
    SimulatedSession(const SimulatedSession&) = delete;
    SimulatedSession& operator=(const SimulatedSession&) = delete;
};

}  // namespace kvx::bench
