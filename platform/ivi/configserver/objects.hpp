// Factories of the server's COM objects. Each object keeps the store model
// alive through the aliasing pointer it is given.
#pragma once

#include <memory>

#include "com_object.hpp"
#include "store_model.hpp"

namespace kvx::iviconfig {

HRESULT make_component(std::shared_ptr<const DataComponent> node, IIviDataComponent** out);
HRESULT make_components(const std::shared_ptr<const void>& owner, const std::vector<DataComponent>& list,
                        IIviDataComponents** out);
HRESULT make_software_module(std::shared_ptr<const SoftwareModule> node, IIviSoftwareModule** out);
HRESULT make_driver_session(std::shared_ptr<const DriverSession> node, IIviDriverSession** out);
HRESULT make_config_store(REFIID riid, void** out);

}  // namespace kvx::iviconfig
