#pragma once
// The module's exported COM server entry points and its version block. The
// exports have C linkage; several modules of a process may export the same
// names, so a caller that must reach this module's copy looks it up in this
// module (dlsym on its handle) rather than by global symbol resolution.

#include <kvxcom/kvxcom.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVX_MODULE_EXPORT __attribute__((visibility("default")))

KVX_MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
KVX_MODULE_EXPORT HRESULT DllCanUnloadNow(void);
KVX_MODULE_EXPORT HRESULT DllRegisterServer(void);
KVX_MODULE_EXPORT HRESULT DllUnregisterServer(void);
KVX_MODULE_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine);

/* The module's version block, the counterpart of a Windows version resource.
 * Versions are four 16-bit parts, most significant first. */
typedef struct tagKVXVERSIONINFO {
    WORD fileVersion[4];
    WORD productVersion[4];
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* fileVersionText;
    const char* productVersionText;
} KVXVERSIONINFO;

KVX_MODULE_EXPORT const KVXVERSIONINFO* KvxModuleVersionInfo(void);

/* One string of the version block by its resource name ("CompanyName",
 * "FileDescription", "FileVersion", "InternalName", "OriginalFilename",
 * "ProductName", "ProductVersion"; ASCII case-insensitive), or null. */
KVX_MODULE_EXPORT const char* KvxModuleVersionString(const char* name);

/* The module's type library, loaded by LoadTypeLib from the module path. */
KVX_MODULE_EXPORT const KVXTYPELIBDESC* KvxTypeLibDescriptor(void);

#ifdef __cplusplus
}
#endif
