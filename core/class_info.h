#pragma once
// ISupportErrorInfo and IProvideClassInfo2 answers shared by the driver
// class and the repeated-capability classes.

#include <kvxcom/kvxcom.h>

namespace kvx::com {

// The coclass type information of the driver's type library.
HRESULT GetCoclassTypeInfo(const CLSID& clsid, ITypeInfo** ppTI) noexcept;
// IProvideClassInfo2::GetGUID: no default source interface.
HRESULT GetClassGuid(DWORD kind, GUID* pGUID) noexcept;

}  // namespace kvx::com
