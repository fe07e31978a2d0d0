// A type library's contents, copied from its static descriptor and shared
// by the library object and its type infos.
#pragma once

#include <kvxcom/kvxcom.h>

#include <memory>
#include <string>
#include <vector>

namespace kvx::com {

struct TypeData {
    GUID guid{};
    TYPEKIND kind = TKIND_INTERFACE;
    std::string name;
    std::string help;
    bool automation = false;           // interfaces
    bool creatable = false;            // coclasses
    std::vector<std::string> members;  // interfaces
    // Interfaces: the base (at most one); coclasses: the implemented
    // interfaces. Each is a reference (see HrefOf) and a default flag.
    std::vector<std::pair<HREFTYPE, bool>> impls;
};

struct LibData {
    GUID libid{};
    std::string name;
    std::string help;
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    std::vector<TypeData> types;  // interfaces first, then coclasses
};

// References to types of the standard library (IUnknown, IDispatch) have
// this bit set; others are indexes into the library's own types.
inline constexpr HREFTYPE kStdOleRef = 0x80000000u;

HRESULT BuildLibData(const KVXTYPELIBDESC& desc, std::shared_ptr<const LibData>* out);

// The library holding IUnknown and IDispatch, which bases may name.
const std::shared_ptr<const LibData>& StdOleLibrary();

HRESULT CreateTypeLibObject(std::shared_ptr<const LibData> data, ITypeLib** out);

}  // namespace kvx::com
