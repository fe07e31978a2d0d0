// The module's version block and AppID. The company name is the driver's
// vendor: the call trace files its style sheets under that name.
#include "com/registration_resources.h"

#include <strings.h>

#include <cstring>

#include "KelvixMeta.h"

namespace kvx::com {

const GUID APPID_Kelvix = {0xEFE23E8E, 0x90DA, 0x4DE4, {0x92, 0x2F, 0x2F, 0xBD, 0xB7, 0x6D, 0x63, 0xDD}};

namespace {

// The texts and the number groups are separate members and nothing derives one from the other, so
// a new version has to be entered in both forms. The object has static storage, which keeps the
// pointers returned by the exported functions valid while the module is loaded.
constexpr KVXVERSIONINFO kVersion = {
    {2, 0, 3, 0}, {2, 0, 3, 0}, "Orvane Instruments Corporation", "Kelvix Module", "Kelvix", "kvx.dll", "Kelvix Module",
    "2.0.3.0",    "2.0.3.0",
};

struct Field {
    const char* name;
    // A pointer to member: it names which text of a version block belongs to the field, so the
    // table copies no text.
    const char* KVXVERSIONINFO::*text;
};

constexpr Field kFields[] = {
    {"CompanyName", &KVXVERSIONINFO::companyName},           {"FileDescription", &KVXVERSIONINFO::fileDescription},
    {"FileVersion", &KVXVERSIONINFO::fileVersionText},       {"InternalName", &KVXVERSIONINFO::internalName},
    {"OriginalFilename", &KVXVERSIONINFO::originalFilename}, {"ProductName", &KVXVERSIONINFO::productName},
    {"ProductVersion", &KVXVERSIONINFO::productVersionText},
};

}  // namespace

const KVXVERSIONINFO& ModuleVersionInfo() noexcept { return kVersion; }

}  // namespace kvx::com

extern "C" const KVXVERSIONINFO* KvxModuleVersionInfo(void) { return &kvx::com::ModuleVersionInfo(); }

extern "C" const char* KvxModuleVersionString(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& f : kvx::com::kFields)
        if (strcasecmp(f.name, name) == 0) return kvx::com::ModuleVersionInfo().*(f.text);
    return nullptr;
}

extern "C" const KVXTYPELIBDESC* KvxTypeLibDescriptor(void) { return &kvx::gen::TypeLibDescriptor(); }
