// The ten attribute accessors: each checks the identifier against the
// attribute table and hands its other arguments to the attribute's
// operation.
#include <kvx.h>

#include "ivic/attribute_table.h"
#include "ivic/driver_lookup.h"

using namespace kvx::ivic;

using M = CIviCAttributeManager;

namespace {

// No attribute has the session type, so the session accessors never reach a
// driver that would find a bad handle; they look at the handle first, so
// that a caller with a bad handle learns of it rather than of the type.
ViStatus RequireSession(ViSession vi) noexcept {
    void* data = nullptr;
    return SessionData(vi, &data);
}

}  // namespace

extern "C" {

ViStatus kvx_GetAttributeViInt32(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                 ViInt32* AttributeValue) noexcept {
    return M::Get<AttributeOps<ViInt32>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_GetAttributeViReal64(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                  ViReal64* AttributeValue) noexcept {
    return M::Get<AttributeOps<ViReal64>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_GetAttributeViBoolean(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                   ViBoolean* AttributeValue) noexcept {
    return M::Get<AttributeOps<ViBoolean>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_GetAttributeViSession(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                   ViSession* AttributeValue) noexcept {
    if (const ViStatus st = RequireSession(vi); st != VI_SUCCESS) return st;
    return M::Get<AttributeOps<ViSession>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_GetAttributeViString(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                  ViInt32 AttributeValueBufferSize, ViChar AttributeValue[]) noexcept {
    return M::Get<StringAttributeOps>(vi, RepCapIdentifier, AttributeID, AttributeValueBufferSize, AttributeValue);
}

ViStatus kvx_SetAttributeViInt32(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                 ViInt32 AttributeValue) noexcept {
    return M::Set<AttributeOps<ViInt32>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_SetAttributeViReal64(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                  ViReal64 AttributeValue) noexcept {
    return M::Set<AttributeOps<ViReal64>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_SetAttributeViBoolean(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                   ViBoolean AttributeValue) noexcept {
    return M::Set<AttributeOps<ViBoolean>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_SetAttributeViSession(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                   ViSession AttributeValue) noexcept {
    if (const ViStatus st = RequireSession(vi); st != VI_SUCCESS) return st;
    return M::Set<AttributeOps<ViSession>>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

ViStatus kvx_SetAttributeViString(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                  ViConstString AttributeValue) noexcept {
    return M::Set<StringAttributeOps>(vi, RepCapIdentifier, AttributeID, AttributeValue);
}

}  // extern "C"
