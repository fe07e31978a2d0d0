// Software modules and the physical names they publish.
#include "collection.hpp"
#include "objects.hpp"

namespace kvx::iviconfig {
namespace {

class PhysicalNameObject final : public Object<IIviPhysicalName> {
public:
    explicit PhysicalNameObject(std::shared_ptr<const PhysicalName> node) : node_(std::move(node)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_RCName(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->rc_name, val); });
    }

private:
    std::shared_ptr<const PhysicalName> node_;
};

// Passed to Collection as its Make argument, so the signature must match that template parameter
// exactly.
HRESULT make_physical_name(std::shared_ptr<const PhysicalName> node, IIviPhysicalName** out) {
    return create<PhysicalNameObject>(out, std::move(node));
}

using PhysicalNames = Collection<IIviPhysicalNames, IIviPhysicalName, PhysicalName, make_physical_name>;

// Both collection getters build a new collection on each call, and each takes its own share of
// node_, so a client may release the module first.
class SoftwareModuleObject final : public Object<IIviSoftwareModule> {
public:
    explicit SoftwareModuleObject(std::shared_ptr<const SoftwareModule> node) : node_(std::move(node)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponents** val) override {
        return make_components(node_, node_->data_components, val);
    }
    HRESULT STDMETHODCALLTYPE get_PhysicalNames(IIviPhysicalNames** val) override {
        // The collection keeps a pointer to the list, not a copy, which works because the list is
        // a member of what node_ keeps alive. An empty list still yields a collection, with Count
        // 0.
        return PhysicalNames::make(node_, node_->physical_names, val);
    }

private:
    std::shared_ptr<const SoftwareModule> node_;
};

}  // namespace

// Also called by driver sessions, so several objects may stand for the same module.
HRESULT make_software_module(std::shared_ptr<const SoftwareModule> node, IIviSoftwareModule** out) {
    return create<SoftwareModuleObject>(out, std::move(node));
}

}  // namespace kvx::iviconfig
