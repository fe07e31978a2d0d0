#include "core/frame.h"

namespace kvx::com {

// Lock order: the root driver object before the node, so that a call on a
// repeated-capability instance is serialised against calls on its driver and
// never waits for the driver while holding the instance.
CFrame::CFrame(CNode& obj, const CMethodDescriptor& desc) noexcept
    : obj_(obj), desc_(desc), root_(obj.AcquireFrameRoot()), context_(root_ != nullptr ? root_ : &obj) {
    if (context_ != &obj_) context_->ObjectLock().lock();
    obj_.ObjectLock().lock();
    pushed_ = context_->PushCallContext(&desc_);
}

CFrame::~CFrame() {
    if (pushed_) context_->PopCallContext();
    obj_.ObjectLock().unlock();
    if (context_ != &obj_) context_->ObjectLock().unlock();
    if (root_ != nullptr) obj_.ReleaseFrameRoot(root_);
}

HRESULT CFrame::Admit(bool callableBeforeInit) noexcept {
    if (!callableBeforeInit && !obj_.IsInitializedUnder(root_)) return context_->Reporter().NotInitialized();
    SetErrorInfo(0, nullptr);
    return S_OK;
}

HRESULT CFrame::NullPointer(const char* param) noexcept {
    return context_->Reporter().NullPointer(desc_.methodName, param);
}

HRESULT CFrame::InvalidValueInt(const char* param, std::int64_t value) noexcept {
    return context_->Reporter().InvalidValueInt(desc_.methodName, param, value, "%d");
}

// A root answers a tracer only while its trace is active, so an untraced call
// never gets here.
void CFrame::OpenTrace(const CMemberInfo& member, void* const* args) noexcept {
    if (root_ == nullptr) return;
    trace_.Open(root_->Tracer(), member.desc.interfaceName, member.desc.methodName, member.params,
                member.paramCount, args);
}

HRESULT SimulatedEmptyText(BSTR* val) noexcept {
    *val = SysAllocString(u"");
    return *val != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace kvx::com
