// Driver sessions with their hardware assets and virtual names.
#include "collection.hpp"
#include "objects.hpp"

namespace kvx::iviconfig {
namespace {

// Reached through a driver session's get_HardwareAsset, which makes a new object on each call.
class HardwareAssetObject final : public Object<IIviHardwareAsset> {
public:
    explicit HardwareAssetObject(std::shared_ptr<const HardwareAsset> node) : node_(std::move(node)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_IOResourceDescriptor(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->io_resource_descriptor, val); });
    }

private:
    std::shared_ptr<const HardwareAsset> node_;
};

// Reports the numbers as the model holds them; a range is not expanded into names here.
class VirtualRangeObject final : public Object<IIviVirtualRange> {
public:
    explicit VirtualRangeObject(std::shared_ptr<const VirtualRange> node) : node_(std::move(node)) {}
    HRESULT STDMETHODCALLTYPE get_Min(LONG* val) override { return put_value<LONG>(node_->min, val); }
    HRESULT STDMETHODCALLTYPE get_Max(LONG* val) override { return put_value<LONG>(node_->max, val); }
    HRESULT STDMETHODCALLTYPE get_StartingPhysicalIndex(LONG* val) override {
        return put_value<LONG>(node_->starting_physical_index, val);
    }

private:
    // Ownership is handed down from session to virtual name to range, so one range object held by
    // a client is enough to keep its whole store in memory.
    std::shared_ptr<const VirtualRange> node_;
};

// Collection calls this once per item requested, so no range objects exist until a client asks for
// one.
HRESULT make_virtual_range(std::shared_ptr<const VirtualRange> node, IIviVirtualRange** out) {
    return create<VirtualRangeObject>(out, std::move(node));
}

using VirtualRanges = Collection<IIviVirtualRanges, IIviVirtualRange, VirtualRange, make_virtual_range>;

class VirtualNameObject final : public Object<IIviVirtualName> {
public:
    explicit VirtualNameObject(std::shared_ptr<const VirtualName> node) : node_(std::move(node)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_MapTo(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->map_to, val); });
    }
    HRESULT STDMETHODCALLTYPE get_VirtualRanges(IIviVirtualRanges** val) override {
        // Passing node_ along lets the ranges outlive this virtual name object.
        return VirtualRanges::make(node_, node_->ranges, val);
    }

private:
    std::shared_ptr<const VirtualName> node_;
};

HRESULT make_virtual_name(std::shared_ptr<const VirtualName> node, IIviVirtualName** out) {
    return create<VirtualNameObject>(out, std::move(node));
}

using VirtualNames = Collection<IIviVirtualNames, IIviVirtualName, VirtualName, make_virtual_name>;

// Serves one session from a const model, so the getters need no lock even while Deserialize
// replaces the store. Linked objects and lists are wrapped on request and not cached, so repeated
// calls return distinct objects.
class DriverSessionObject final : public Object<IIviDriverSession> {
public:
    explicit DriverSessionObject(std::shared_ptr<const DriverSession> node) : node_(std::move(node)) {}

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_HardwareAsset(IIviHardwareAsset** val) override {
        // Checked here because the path for a session without an asset returns before create could
        // test the pointer.
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        // A missing asset is not an error: the client gets S_OK with a null pointer, so it must
        // test the pointer as well as the result.
        if (node_->hardware_asset == nullptr) return S_OK;
        return guarded([&] {
            // The asset is a plain pointer in the model. Aliasing it to node_ ties its lifetime to
            // the session's store, which relies on the asset living in that same store.
            return create<HardwareAssetObject>(val, std::shared_ptr<const HardwareAsset>(node_, node_->hardware_asset));
        });
    }
    HRESULT STDMETHODCALLTYPE get_SoftwareModule(IIviSoftwareModule** val) override {
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        // Same rule as for the asset: S_OK with null means the session has no module.
        if (node_->software_module == nullptr) return S_OK;
        return guarded([&] {
            return make_software_module(std::shared_ptr<const SoftwareModule>(node_, node_->software_module), val);
        });
    }
    // This and the other flag getters skip guarded, as reading a bool cannot throw. A true flag
    // goes out as VARIANT_TRUE, which is -1, so clients should not compare it with 1.
    HRESULT STDMETHODCALLTYPE get_Cache(VARIANT_BOOL* val) override { return put_bool(node_->options.cache, val); }
    HRESULT STDMETHODCALLTYPE get_InterchangeCheck(VARIANT_BOOL* val) override {
        return put_bool(node_->options.interchange_check, val);
    }
    HRESULT STDMETHODCALLTYPE get_QueryInstrumentStatus(VARIANT_BOOL* val) override {
        return put_bool(node_->options.query_instrument_status, val);
    }
    HRESULT STDMETHODCALLTYPE get_RangeCheck(VARIANT_BOOL* val) override {
        return put_bool(node_->options.range_check, val);
    }
    HRESULT STDMETHODCALLTYPE get_RecordCoercions(VARIANT_BOOL* val) override {
        return put_bool(node_->options.record_coercions, val);
    }
    HRESULT STDMETHODCALLTYPE get_Simulate(VARIANT_BOOL* val) override {
        return put_bool(node_->options.simulate, val);
    }
    HRESULT STDMETHODCALLTYPE get_DriverSetup(BSTR* val) override {
        // Unlike the flags, a string has to be converted and allocated, hence guarded.
        return guarded([&] { return to_bstr(node_->driver_setup, val); });
    }
    HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponents** val) override {
        return make_components(node_, node_->data_components, val);
    }
    HRESULT STDMETHODCALLTYPE get_VirtualNames(IIviVirtualNames** val) override {
        // Item on the result accepts a 1-based number or a name; with three names, 3 gives the
        // last and 0 or 4 gives DISP_E_BADINDEX.
        return VirtualNames::make(node_, node_->virtual_names, val);
    }

private:
    std::shared_ptr<const DriverSession> node_;
};

}  // namespace

HRESULT make_driver_session(std::shared_ptr<const DriverSession> node, IIviDriverSession** out) {
    return create<DriverSessionObject>(out, std::move(node));
}

}  // namespace kvx::iviconfig
