// The IVI configuration store server: the store object (class
// CLSID_IviConfigStore) and the interfaces through which a driver reads
// driver sessions, logical names, hardware assets, software modules, data
// components, virtual names and published physical names. C++ only.
//
// Conventions of every interface below:
// - Texts come and go as BSTRs; the caller frees what it receives.
// - Collections are 1-based. get_Item takes a VARIANT: an integer (VT_I2,
//   VT_I4) is a position, a VT_BSTR a name (ASCII case ignored). A position
//   outside 1..Count gives DISP_E_BADINDEX, an unknown name
//   IVICONFIG_E_NOT_FOUND, any other VARIANT type DISP_E_TYPEMISMATCH.
// - Out parameters are set to null/0 on failure; a null out pointer gives
//   E_POINTER.
// - Objects stay valid after the store object is released or deserialises
//   another file; what they show never changes.
#ifndef KVX_IVI_IVICONFIG_H
#define KVX_IVI_IVICONFIG_H

#include <kvxcom/comptr.hpp>
#include <kvxcom/kvxcom.h>

#define IVICONFIG_API __attribute__((visibility("default")))

// Status codes of our own (interface facility).
#define IVICONFIG_E_NOT_FOUND KVX_HR(0x80045001)           // no entry of that name
#define IVICONFIG_E_DESERIALIZE_FAILED KVX_HR(0x80045002)  // store file missing, unreadable or malformed
#define IVICONFIG_E_NO_MASTER_LOCATION KVX_HR(0x80045003)  // IVI root directory not in the registry

extern "C" {
extern IVICONFIG_API const CLSID CLSID_IviConfigStore;
extern IVICONFIG_API const IID IID_IIviConfigStore;
extern IVICONFIG_API const IID IID_IIviDriverSession;
extern IVICONFIG_API const IID IID_IIviHardwareAsset;
extern IVICONFIG_API const IID IID_IIviSoftwareModule;
extern IVICONFIG_API const IID IID_IIviDataComponents;
extern IVICONFIG_API const IID IID_IIviDataComponent;
extern IVICONFIG_API const IID IID_IIviStructure;
extern IVICONFIG_API const IID IID_IIviString;
extern IVICONFIG_API const IID IID_IIviInteger;
extern IVICONFIG_API const IID IID_IIviReal;
extern IVICONFIG_API const IID IID_IIviBoolean;
extern IVICONFIG_API const IID IID_IIviVirtualNames;
extern IVICONFIG_API const IID IID_IIviVirtualName;
extern IVICONFIG_API const IID IID_IIviVirtualRanges;
extern IVICONFIG_API const IID IID_IIviVirtualRange;
extern IVICONFIG_API const IID IID_IIviPhysicalNames;
extern IVICONFIG_API const IID IID_IIviPhysicalName;
}

struct IIviDataComponents;
struct IIviVirtualNames;
struct IIviVirtualRanges;
struct IIviPhysicalNames;
struct IIviHardwareAsset;
struct IIviSoftwareModule;
struct IIviDriverSession;

// One named, typed value. Type is "String", "Integer", "Real", "Boolean",
// "Structure" or "APIReference"; the first five also answer the interface of
// that name, which adds the value.
struct IIviDataComponent : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_Type)(BSTR* val) PURE;
};

struct IIviDataComponents : public IUnknown {
    STDMETHOD(get_Count)(LONG* val) PURE;
    STDMETHOD(get_Item)(VARIANT index, IIviDataComponent** val) PURE;
};

struct IIviStructure : public IIviDataComponent {
    STDMETHOD(get_DataComponents)(IIviDataComponents** val) PURE;
};

struct IIviString : public IIviDataComponent {
    STDMETHOD(get_Value)(BSTR* val) PURE;
};

struct IIviInteger : public IIviDataComponent {
    STDMETHOD(get_Value)(LONG* val) PURE;
};

struct IIviReal : public IIviDataComponent {
    STDMETHOD(get_Value)(DOUBLE* val) PURE;
};

struct IIviBoolean : public IIviDataComponent {
    STDMETHOD(get_Value)(VARIANT_BOOL* val) PURE;
};

// Indexes Min..Max of the virtual name map to the physical indexes
// StartingPhysicalIndex + (index - Min).
struct IIviVirtualRange : public IUnknown {
    STDMETHOD(get_Min)(LONG* val) PURE;
    STDMETHOD(get_Max)(LONG* val) PURE;
    STDMETHOD(get_StartingPhysicalIndex)(LONG* val) PURE;
};

// Positions only: ranges have no names.
struct IIviVirtualRanges : public IUnknown {
    STDMETHOD(get_Count)(LONG* val) PURE;
    STDMETHOD(get_Item)(VARIANT index, IIviVirtualRange** val) PURE;
};

struct IIviVirtualName : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_MapTo)(BSTR* val) PURE;
    STDMETHOD(get_VirtualRanges)(IIviVirtualRanges** val) PURE;
};

struct IIviVirtualNames : public IUnknown {
    STDMETHOD(get_Count)(LONG* val) PURE;
    STDMETHOD(get_Item)(VARIANT index, IIviVirtualName** val) PURE;
};

// A physical name a software module publishes, with the name of the
// repeated capability it belongs to.
struct IIviPhysicalName : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_RCName)(BSTR* val) PURE;
};

struct IIviPhysicalNames : public IUnknown {
    STDMETHOD(get_Count)(LONG* val) PURE;
    STDMETHOD(get_Item)(VARIANT index, IIviPhysicalName** val) PURE;
};

struct IIviHardwareAsset : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_IOResourceDescriptor)(BSTR* val) PURE;
};

struct IIviSoftwareModule : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_DataComponents)(IIviDataComponents** val) PURE;
    STDMETHOD(get_PhysicalNames)(IIviPhysicalNames** val) PURE;
};

// get_HardwareAsset and get_SoftwareModule answer S_OK with a null result
// when the session names none.
struct IIviDriverSession : public IUnknown {
    STDMETHOD(get_Name)(BSTR* val) PURE;
    STDMETHOD(get_HardwareAsset)(IIviHardwareAsset** val) PURE;
    STDMETHOD(get_SoftwareModule)(IIviSoftwareModule** val) PURE;
    STDMETHOD(get_Cache)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_InterchangeCheck)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_QueryInstrumentStatus)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_RangeCheck)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_RecordCoercions)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_Simulate)(VARIANT_BOOL* val) PURE;
    STDMETHOD(get_DriverSetup)(BSTR* val) PURE;
    STDMETHOD(get_DataComponents)(IIviDataComponents** val) PURE;
    STDMETHOD(get_VirtualNames)(IIviVirtualNames** val) PURE;
};

// The store object. ProcessDefaultLocation is shared by every store object
// of the process and starts empty. MasterLocation is
// <IviStandardRootDir>/Data/IviConfigurationStore.xml, the root directory
// being the value IviStandardRootDir of HKEY_LOCAL_MACHINE\SOFTWARE\IVI.
// Deserialize replaces the store's contents only when the whole file reads;
// before a successful Deserialize the store is empty. The lookups answer
// IVICONFIG_E_NOT_FOUND with a null result for an unknown name.
struct IIviConfigStore : public IUnknown {
    STDMETHOD(get_ProcessDefaultLocation)(BSTR* val) PURE;
    STDMETHOD(put_ProcessDefaultLocation)(BSTR val) PURE;
    STDMETHOD(get_MasterLocation)(BSTR* val) PURE;
    STDMETHOD(Deserialize)(BSTR location) PURE;
    // A logical name first, then a driver session name.
    STDMETHOD(GetDriverSession)(BSTR name, IIviDriverSession** val) PURE;
    STDMETHOD(GetSoftwareModule)(BSTR name, IIviSoftwareModule** val) PURE;
};

KVX_DECLARE_INTERFACE_IID(IIviConfigStore, IID_IIviConfigStore);
KVX_DECLARE_INTERFACE_IID(IIviDriverSession, IID_IIviDriverSession);
KVX_DECLARE_INTERFACE_IID(IIviHardwareAsset, IID_IIviHardwareAsset);
KVX_DECLARE_INTERFACE_IID(IIviSoftwareModule, IID_IIviSoftwareModule);
KVX_DECLARE_INTERFACE_IID(IIviDataComponents, IID_IIviDataComponents);
KVX_DECLARE_INTERFACE_IID(IIviDataComponent, IID_IIviDataComponent);
KVX_DECLARE_INTERFACE_IID(IIviStructure, IID_IIviStructure);
KVX_DECLARE_INTERFACE_IID(IIviString, IID_IIviString);
KVX_DECLARE_INTERFACE_IID(IIviInteger, IID_IIviInteger);
KVX_DECLARE_INTERFACE_IID(IIviReal, IID_IIviReal);
KVX_DECLARE_INTERFACE_IID(IIviBoolean, IID_IIviBoolean);
KVX_DECLARE_INTERFACE_IID(IIviVirtualNames, IID_IIviVirtualNames);
KVX_DECLARE_INTERFACE_IID(IIviVirtualName, IID_IIviVirtualName);
KVX_DECLARE_INTERFACE_IID(IIviVirtualRanges, IID_IIviVirtualRanges);
KVX_DECLARE_INTERFACE_IID(IIviVirtualRange, IID_IIviVirtualRange);
KVX_DECLARE_INTERFACE_IID(IIviPhysicalNames, IID_IIviPhysicalNames);
KVX_DECLARE_INTERFACE_IID(IIviPhysicalName, IID_IIviPhysicalName);

#endif
