// Finding DllGetClassObject in modules. Every module found is kept loaded
// (its handle is never closed), so that a cached entry point can never
// dangle; COM servers are not unloaded by this runtime.
#include "class_sources.hpp"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace kvx::com {
namespace {

constexpr const char* kEntryPoint = "DllGetClassObject";

// Never destroyed: static destructors of other modules may still call in at exit.
struct Modules {
    std::mutex mutex;
    std::map<std::string, LPFNGETCLASSOBJECT> loaded;   // by dl_iterate_phdr name ("" is the program)
    std::map<std::string, LPFNGETCLASSOBJECT> servers;  // by InprocServer32 path
};
Modules& TheModules() {
    static Modules* const modules = new Modules();
    return *modules;
}

int CollectName(struct dl_phdr_info* info, size_t, void* data) {
    auto* names = static_cast<std::vector<std::string>*>(data);
    names->emplace_back(info->dlpi_name == nullptr ? "" : info->dlpi_name);
    return 0;
}

LPFNGETCLASSOBJECT EntryPointOfLoaded(const std::string& name) {
    void* handle = dlopen(name.empty() ? nullptr : name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, kEntryPoint));
}

}  // namespace

std::vector<LPFNGETCLASSOBJECT> LoadedClassObjectSources() {
    std::vector<std::string> names;
    dl_iterate_phdr(CollectName, &names);
    std::vector<LPFNGETCLASSOBJECT> sources;
    Modules& m = TheModules();
    std::lock_guard lock(m.mutex);
    for (const std::string& name : names) {
        auto it = m.loaded.find(name);
        if (it == m.loaded.end()) it = m.loaded.emplace(name, EntryPointOfLoaded(name)).first;
        // A module without the entry point of its own yields a dependency's;
        // each function is asked once.
        if (it->second != nullptr && std::find(sources.begin(), sources.end(), it->second) == sources.end())
            sources.push_back(it->second);
    }
    return sources;
}

HRESULT LoadInprocServer(const std::string& path, LPFNGETCLASSOBJECT* fn) {
    Modules& m = TheModules();
    std::lock_guard lock(m.mutex);
    if (auto it = m.servers.find(path); it != m.servers.end()) {
        *fn = it->second;
        return S_OK;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, kEntryPoint));
    if (entry == nullptr) return CO_E_ERRORINDLL;
    m.servers.emplace(path, entry);
    *fn = entry;
    return S_OK;
}

}  // namespace kvx::com
