// Where class objects come from, in the order CoGetClassObject asks:
// objects registered in the process, the runtime's own classes, modules
// already loaded that export DllGetClassObject, and the InprocServer32
// module named by the registry.
#pragma once

#include <kvxcom/kvxcom.h>

#include <string>
#include <vector>

namespace kvx::com {

// Runtime classes (global interface table, component categories manager);
// CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT GetBuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT CreateGlobalInterfaceTable(REFIID riid, void** ppv);
HRESULT CreateComponentCategoriesManager(REFIID riid, void** ppv);

// DllGetClassObject of every module now loaded, each function once, in
// load order (the program first). The modules are kept loaded.
std::vector<LPFNGETCLASSOBJECT> LoadedClassObjectSources();

// Loads (once) the module at path and finds its DllGetClassObject.
HRESULT LoadInprocServer(const std::string& path, LPFNGETCLASSOBJECT* fn);

}  // namespace kvx::com
