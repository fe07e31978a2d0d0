#pragma once
// Which COM member is executing now. The entry frame of every COM member
// publishes its descriptor; the error reporter reads it to fill the error
// information (interface GUID) with the member that failed.

#include <kvxcom/kvxcom.h>

namespace kvx {

// One constant record per COM member, built once, kept for the life of the module.
struct CMethodDescriptor {
    IID interfaceId;            // IID of the interface that declares the member
    const char* interfaceName;  // "IIviComponentIdentity"
    const char* methodName;     // "get_Description", "Fetch"
    const char* displayName;    // "IIviComponentIdentity.Description"
};

class ICallContextProvider {
public:
    // The descriptor of the COM member now executing; E_FAIL when no call is in progress.
    virtual HRESULT GetCurrentCallContext(const CMethodDescriptor** out) = 0;

protected:
    ~ICallContextProvider() = default;
};

}  // namespace kvx
