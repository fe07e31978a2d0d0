// The store object: locations, deserialisation and the two look-ups.
#include <mutex>

#include "objects.hpp"
#include "store_locations.hpp"
#include "store_parser.hpp"

namespace kvx::iviconfig {
namespace {

// Deserialize publishes a whole new model, while the look-ups take a snapshot and hand out objects
// that hold on to it. The mutex guards just the store_ pointer, as the model behind it is const.
class ConfigStore final : public Object<IIviConfigStore> {
public:
    // Starting with a default Store means a look-up made before Deserialize has a model to search,
    // not a null pointer.
    ConfigStore() : store_(std::make_shared<const Store>()) {}

    HRESULT STDMETHODCALLTYPE get_ProcessDefaultLocation(BSTR* val) override {
        return guarded([&] { return to_bstr(process_default_location(), val); });
    }
    HRESULT STDMETHODCALLTYPE put_ProcessDefaultLocation(BSTR val) override {
        return guarded([&] {
            set_process_default_location(from_bstr(val));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_MasterLocation(BSTR* val) override {
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        return guarded([&] {
            std::string location;
            const HRESULT hr = master_location(&location);
            return FAILED(hr) ? hr : to_bstr(location, val);
        });
    }
    HRESULT STDMETHODCALLTYPE Deserialize(BSTR location) override {
        return guarded([&] {
            const std::string path = from_bstr(location);
            if (path.empty()) return IVICONFIG_E_DESERIALIZE_FAILED;
            ParseResult parsed = load_store_file(path);
            if (!parsed.store) return IVICONFIG_E_DESERIALIZE_FAILED;
            // Reading and parsing are done before the lock is taken, so look-ups do not wait for
            // the file. A failed load has already returned, leaving the previous store in place.
            std::lock_guard guard(mutex_);
            store_ = std::move(parsed.store);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetDriverSession(BSTR name, IIviDriverSession** val) override {
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        return guarded([&] {
            // This local copy keeps session valid if another thread runs Deserialize during the
            // search.
            StorePtr store = current();
            const DriverSession* session = store->find_session(from_bstr(name));
            if (session == nullptr) return IVICONFIG_E_NOT_FOUND;
            // Points at the session but owns a share of the whole store, so an object fetched
            // before a Deserialize goes on showing the old model.
            return make_driver_session(std::shared_ptr<const DriverSession>(store, session), val);
        });
    }
    HRESULT STDMETHODCALLTYPE GetSoftwareModule(BSTR name, IIviSoftwareModule** val) override {
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        return guarded([&] {
            StorePtr store = current();
            const SoftwareModule* module = store->find_module(from_bstr(name));
            if (module == nullptr) return IVICONFIG_E_NOT_FOUND;
            return make_software_module(std::shared_ptr<const SoftwareModule>(store, module), val);
        });
    }

private:
    StorePtr current() {
        std::lock_guard guard(mutex_);
        return store_;
    }

    std::mutex mutex_;
    StorePtr store_;  // replaced whole by Deserialize, never changed in place
};

}  // namespace

HRESULT make_config_store(REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        IIviConfigStore* store = nullptr;
        HRESULT hr = create<ConfigStore>(&store);
        if (FAILED(hr)) return hr;
        hr = store->QueryInterface(riid, out);
        // Drops the reference create started with. On success the count goes from 2 to 1, the
        // caller's; for an unsupported riid it goes from 1 to 0 and the object is deleted.
        store->Release();
        return hr;
    });
}

}  // namespace kvx::iviconfig
