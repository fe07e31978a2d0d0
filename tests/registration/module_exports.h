#pragma once
// Test helpers around libkvx as a module: its own exports (other modules of
// a test process, such as the configuration server, export the same COM
// entry names, so they are looked up in libkvx's handle), its file path, and
// a private registry file per test.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kvx.h>
#include <kvxcom/kvxcom.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvx::test {

inline std::string KvxModuleFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&kvx_error_message), &info) == 0 || info.dli_fname == nullptr) return {};
    char* full = realpath(info.dli_fname, nullptr);
    std::string path = full != nullptr ? full : "";
    free(full);
    return path;
}

template <class Fn>
Fn* KvxExport(const char* name) {
    void* module = dlopen(KvxModuleFile().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return nullptr;
    void* f = dlsym(module, name);
    dlclose(module);  // the test program keeps its own reference
    return reinterpret_cast<Fn*>(f);
}

inline HRESULT CanUnloadNow() {
    auto* f = KvxExport<HRESULT()>("DllCanUnloadNow");
    return f != nullptr ? f() : E_FAIL;
}

// Points the registry of this process at a new file in a temporary directory.
class PrivateRegistry {
public:
    PrivateRegistry() {
        char tmpl[] = "/tmp/kvx-module-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        dir_ = made != nullptr ? made : "";
        file_ = dir_ + "/registry";
        KvxSetRegistryFile(file_.c_str());
    }
    ~PrivateRegistry() {
        KvxSetRegistryFile(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

    const std::string& file() const { return file_; }
    std::string Contents() const {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string dir_, file_;
};

}  // namespace kvx::test
