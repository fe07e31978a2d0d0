// Data components: one object class per component type, each answering
// IIviDataComponent and the typed interface of its type.
#include "collection.hpp"
#include "objects.hpp"

namespace kvx::iviconfig {
namespace {

// Itf is the interface the object is served as and Bases the ones it derives from, which lets
// QueryInterface in Object answer for the whole chain. Name and type are handled once here, and a
// subclass adds just what its own type needs.
template <class Itf, class... Bases>
class Component : public Object<Itf, Bases...> {
public:
    explicit Component(std::shared_ptr<const DataComponent> node) : node_(std::move(node)) {}

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->name, val); });
    }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR* val) override {
        return guarded([&] { return to_bstr(type_name(node_->kind), val); });
    }

protected:
    // Stays valid after a later Deserialize, since it shares ownership of the model it points
    // into.
    std::shared_ptr<const DataComponent> node_;
};

// Has no value to offer, so asking it for IIviString or another typed interface gives
// E_NOINTERFACE.
class ApiReferenceComponent final : public Component<IIviDataComponent> {
public:
    using Component::Component;
};

class StringComponent final : public Component<IIviString, IIviDataComponent> {
public:
    using Component::Component;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* val) override {
        return guarded([&] { return to_bstr(node_->text, val); });
    }
};

class IntegerComponent final : public Component<IIviInteger, IIviDataComponent> {
public:
    using Component::Component;
    // Copying a number cannot throw, so no guarded is needed; put_value handles a null val.
    HRESULT STDMETHODCALLTYPE get_Value(LONG* val) override { return put_value<LONG>(node_->integer, val); }
};

class RealComponent final : public Component<IIviReal, IIviDataComponent> {
public:
    using Component::Component;
    HRESULT STDMETHODCALLTYPE get_Value(DOUBLE* val) override { return put_value<DOUBLE>(node_->real, val); }
};

class BooleanComponent final : public Component<IIviBoolean, IIviDataComponent> {
public:
    using Component::Component;
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT_BOOL* val) override { return put_bool(node_->boolean, val); }
};

class StructureComponent final : public Component<IIviStructure, IIviDataComponent> {
public:
    using Component::Component;
    HRESULT STDMETHODCALLTYPE get_DataComponents(IIviDataComponents** val) override {
        // With node_ as owner, the collection may outlive this object. A nested structure comes
        // back through the same path, one level per call.
        return make_components(node_, node_->children, val);
    }
};

using Components = Collection<IIviDataComponents, IIviDataComponent, DataComponent, make_component>;

}  // namespace

// The kind picks the class and so the typed interface a client can query. Collection calls this
// for each get_Item, so fetching one item twice gives two objects over the same node.
HRESULT make_component(std::shared_ptr<const DataComponent> node, IIviDataComponent** out) {
    switch (node->kind) {
        case DataComponent::Kind::String: return create<StringComponent>(out, std::move(node));
        case DataComponent::Kind::Integer: return create<IntegerComponent>(out, std::move(node));
        case DataComponent::Kind::Real: return create<RealComponent>(out, std::move(node));
        case DataComponent::Kind::Boolean: return create<BooleanComponent>(out, std::move(node));
        case DataComponent::Kind::Structure: return create<StructureComponent>(out, std::move(node));
        case DataComponent::Kind::ApiReference: return create<ApiReferenceComponent>(out, std::move(node));
    }
    // Reached only when kind holds a value outside the enumerators above.
    return E_UNEXPECTED;
}

// The owner is void because lists hang from structures, software modules and driver sessions
// alike; it lends its ownership, and its type plays no part.
HRESULT make_components(const std::shared_ptr<const void>& owner, const std::vector<DataComponent>& list,
                        IIviDataComponents** out) {
    return Components::make(owner, list, out);
}

}  // namespace kvx::iviconfig
