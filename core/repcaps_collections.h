#pragma once
// The repeated-capability collections of a driver object and the generic
// collection members built on them.
//
// CRepCapCollections holds, per kind, the ordered list of that kind's
// instances (one reference each) while a session is open: Build during
// Initialize, Release during Close, after a failed Initialize and when the
// driver object goes away. Release detaches every instance, so one that a
// client still holds refuses its calls instead of reaching a driver that is
// gone. Everything here runs under the driver object's lock.
//
// Area code uses the helpers at the bottom: RepCapItem for an Item member
// (name resolution with virtual and qualified names), RepCapName and
// RepCapCount, and RepCapInstances for the instance objects themselves
// (CRepCap::Index() is the 0-based position, the library channel index of
// a channel).

#include <kvxcom/comptr.hpp>
#include <kvxcom/kvxcom.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/repcaps_kinds.h"

namespace kvx {

class CNode;
class CRepCap;
class CDriver;

// Makes a detached instance of a repeated-capability class and asks it for
// `riid`; CLASS_E_CLASSNOTAVAILABLE for a class it does not make.
using RepCapFactory = HRESULT (*)(const CLSID& clsid, REFIID riid, void** ppv) noexcept;

struct CRepCapEntry {
    com::ComPtr<IUnknown> object;
    CRepCap* node;  // the instance object behind `object`
};

class CRepCapCollections {
public:
    CRepCapCollections() = default;
    CRepCapCollections(const CRepCapCollections&) = delete;
    CRepCapCollections& operator=(const CRepCapCollections&) = delete;
    ~CRepCapCollections() { Release(); }

    // Creates every kind's instances in registration order with `factory`
    // and attaches them to `parent` below `root`. A failure leaves nothing built.
    HRESULT Build(CNode& parent, CNode& root, RepCapFactory factory) noexcept;
    // Detaches and drops every instance; the map is empty afterwards.
    void Release() noexcept;

    // The instances of a kind in collection order; null while not built.
    const std::vector<CRepCapEntry>* Find(RepCapKind kind) const noexcept;
    const std::vector<CRepCapEntry>* Find(std::string_view className) const noexcept;

private:
    std::array<std::optional<std::vector<CRepCapEntry>>, kRepCapKindCount> lists_;
};

// ---- generic collection members (callers run in the driver's entry frame) ----

// Number of instances; E_POINTER for a null pointer, E_UNEXPECTED while not built.
HRESULT RepCapCount(CDriver& driver, RepCapKind kind, LONG* val) noexcept;
// Index is 1-based. The qualified name when the software module publishes it,
// else the instance name; another Index is an invalid value of "Index".
HRESULT RepCapName(CDriver& driver, RepCapKind kind, LONG index, BSTR* val) noexcept;
// The named instance, asked for `riid`. Unknown names give message 36
// "Unknown physical repeated capability selector.".
HRESULT RepCapItem(CDriver& driver, RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept;
// The instance a client text names, or null with the failure in `*hr`
// (reported as RepCapItem does).
CRepCap* ResolveRepCap(CDriver& driver, RepCapKind kind, BSTR name, HRESULT* hr) noexcept;
// The instances of a kind; null while not built.
const std::vector<CRepCapEntry>* RepCapInstances(const CDriver& driver, RepCapKind kind) noexcept;

}  // namespace kvx
