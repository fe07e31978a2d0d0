#pragma once
// CNode: base of every object of the driver's object tree (the driver object
// and each repeated-capability instance). It owns what the entry frame needs
// of any object: the object lock, the simulated value store and a call-context
// stack, and it answers the frame's questions about its root driver object.
//
// A call on a node runs under its root's lock and pushes its descriptor on its
// root's call-context stack; a node without a root (a detached instance) uses
// its own. The stack has a short-lived lock of its own because the error
// reporter reads it from within a call.

#include <kvxcom/kvxcom.h>

#include <mutex>
#include <vector>

#include "core/object_lock.h"
#include "framework/call_context.h"
#include "framework/error_reporter.h"
#include "framework/simulated_value_store.h"

namespace kvx {

class CTracer;  // the call tracer; none until tracing is switched on

// Polls the instrument for errors after a call (QueryInstrumentStatus).
class IInstrErrorPoller {
public:
    virtual HRESULT PollInstrumentErrors() noexcept = 0;

protected:
    ~IInstrErrorPoller() = default;
};

class CNode : public ICallContextProvider, public IInstrErrorPoller {
public:
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    virtual ~CNode() = default;

    // ICallContextProvider: the innermost call on this node's stack.
    HRESULT GetCurrentCallContext(const CMethodDescriptor** out) override;
    HRESULT PollInstrumentErrors() noexcept override { return S_OK; }

    CObjectLock& ObjectLock() noexcept { return lock_; }
    CSimulatedValueStore& SimulatedValues() noexcept { return store_; }

    // ---- what the entry frame asks ---------------------------------------
    // The root driver object with a reference held for one call, or null when
    // the node has none. Paired with ReleaseFrameRoot.
    virtual CNode* AcquireFrameRoot() noexcept = 0;
    virtual void ReleaseFrameRoot(CNode* root) noexcept = 0;
    // Whether a call that acquired `root` may proceed past the initialisation test.
    virtual bool IsInitializedUnder(const CNode* root) const noexcept = 0;
    // Answers of a root driver object; a plain node has none of these.
    virtual bool SimulateFlag() const noexcept { return false; }
    virtual bool RangeCheckFlag() const noexcept { return false; }
    virtual CTracer* Tracer() noexcept { return nullptr; }
    // A root driver object: keeps itself alive for one call on a node below it.
    // False once its last reference is gone.
    virtual bool TryRetain() noexcept { return false; }
    virtual void Unretain() noexcept {}
    // The reporter of calls whose context this node holds.
    virtual IErrorReporter& Reporter() noexcept = 0;
    // QueryInterface of the COM object this node is (of its outer object
    // when aggregated): a new reference on success.
    virtual HRESULT QueryObjectInterface(REFIID riid, void** ppv) noexcept = 0;

    // Call-context stack. A push that cannot get memory answers false and the
    // frame then skips the matching pop.
    bool PushCallContext(const CMethodDescriptor* d) noexcept;
    void PopCallContext() noexcept;
    std::size_t CallDepth() const noexcept;

    // Invalidates every simulated value of this node, then of each node below
    // it, depth first. Runs under this node's lock only: calls on an attached
    // instance hold its root's lock too, so its store is not in use meanwhile.
    void InvalidateAll() noexcept;

protected:
    CNode();

    // Calls `visit(child, context)` for each node directly below this one.
    using ChildVisitor = void (*)(CNode& child, void* context) noexcept;
    virtual void ForEachChild(ChildVisitor, void*) noexcept {}

private:
    CObjectLock lock_;
    CSimulatedValueStore store_;
    // The call-context stack. A frame pushes and pops it while holding this
    // node's object lock, and it is read only by code running in such a
    // frame (the error reporter of the call) on the thread holding the lock,
    // so the object lock is its lock.
    std::vector<const CMethodDescriptor*> contexts_;
};

}  // namespace kvx
