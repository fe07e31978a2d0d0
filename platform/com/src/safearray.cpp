// SAFEARRAY descriptors and data. Bounds are stored in reverse dimension
// order (rgsabound[0] is the last dimension) and rgIndices follow that
// order, as on Windows. The element type lives in a 16-byte prefix in front
// of the descriptor: a VARTYPE (FADF_HAVEVARTYPE) or an IID (FADF_HAVEIID).
#include "variant_types.hpp"

#include <kvxcom/kvxcom.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using kvx::com::ValueSize;

// Creates, indexes, copies, resizes and frees arrays whose descriptor and element data are
// separate heap blocks. The feature flags set at creation decide how cells are handled: strings
// are duplicated, interface pointers are reference counted, variants go through the variant
// functions and the rest is copied as bytes. Clearing and copying of cells sit in two helpers that
// the exported functions share. Both rely on new data being zeroed, since a zero cell owns
// nothing. A lock count in the descriptor blocks destroying, resizing and overwriting the whole
// array while data pointers are in use.
constexpr size_t kPrefix = 16;
// Flags that mark memory which did not come from this file's allocation: such data is not freed
// here, cannot be resized, and a copy drops the flags because its own memory is on the heap.
constexpr USHORT kForeignData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
constexpr ULONG kMaxLocks = 0xFFFF;

// SAFEARRAY already contains one bound, so only dims - 1 are added: 3 dimensions need room for 2
// more. dims must be at least 1, or the subtraction wraps; the allocating caller rejects 0 first.
size_t DescriptorSize(UINT dims) { return sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND); }

// Interface elements carry an IID and the others a VARTYPE. The choice made here fixes how the
// prefix is written and later read.
USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
        case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEIID;
        case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEIID;
        case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
        default: return FADF_HAVEVARTYPE;
    }
}

// The result is also the start of the allocated block, so it is the pointer to free. It is valid
// only for descriptors allocated with the prefix.
unsigned char* PrefixOf(SAFEARRAY* psa) { return reinterpret_cast<unsigned char*>(psa) - kPrefix; }

// fFeatures must be set before this call, since it selects the form of the prefix.
void StoreType(SAFEARRAY* psa, VARTYPE vt) {
    if (psa->fFeatures & FADF_HAVEIID) {
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        std::memcpy(PrefixOf(psa), &iid, sizeof(IID));
    } else {
        const DWORD v = vt;
        // The type fills only the last 4 bytes of the prefix, directly before the descriptor
        // (offset 12 of 16), whereas an IID takes all 16.
        std::memcpy(PrefixOf(psa) + kPrefix - sizeof(v), &v, sizeof(v));
    }
}

// Number of elements, or false when it or its byte size does not fit.
bool CellCount(const SAFEARRAY* psa, size_t* cells) {
    uint64_t n = 1;
    for (UINT i = 0; i < psa->cDims; ++i) {
        n *= psa->rgsabound[i].cElements;
        // Checking after each factor keeps the product within 64 bits: n is below 2^32 before the
        // next 32-bit count multiplies it. A zero count makes the total 0, which is a valid empty
        // array.
        if (n > std::numeric_limits<uint32_t>::max()) return false;
    }
    // Dividing instead of multiplying avoids overflow in the check itself, and the zero test
    // guards the division.
    if (psa->cbElements != 0 && n > (std::numeric_limits<size_t>::max() / 4) / psa->cbElements) return false;
    *cells = static_cast<size_t>(n);
    return true;
}

bool BoundsFit(const SAFEARRAYBOUND& b) {
    // The highest index must fit in a LONG. With 2147483647 elements a lower bound of 1 just fits,
    // while 2 would end at 2147483648 and is refused. The sum is made in 64 bits so that it cannot
    // wrap.
    return static_cast<int64_t>(b.lLbound) + static_cast<int64_t>(b.cElements) - 1 <= std::numeric_limits<LONG>::max();
}

// Releases what elements [first, first + count) own and zeroes them.
void ClearCells(SAFEARRAY* psa, size_t first, size_t count) {
    if (psa->pvData == nullptr || count == 0) return;
    // first counts cells, so it is scaled by the element size to get a byte offset.
    unsigned char* base = static_cast<unsigned char*>(psa->pvData) + first * psa->cbElements;
    if (psa->fFeatures & FADF_BSTR) {
        auto* p = reinterpret_cast<BSTR*>(base);
        for (size_t i = 0; i < count; ++i) SysFreeString(p[i]);
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* p = reinterpret_cast<IUnknown**>(base);
        for (size_t i = 0; i < count; ++i)
            if (p[i] != nullptr) p[i]->Release();
    } else if (psa->fFeatures & FADF_VARIANT) {
        auto* p = reinterpret_cast<VARIANT*>(base);
        for (size_t i = 0; i < count; ++i) VariantClear(&p[i]);
    }
    // Without zeroing, released pointers would remain in the cells and a second clearing would
    // release them again.
    std::memset(base, 0, count * psa->cbElements);
}

// Copies count elements, duplicating what they own. dst cells must be
// empty. On failure the cells copied so far stay in dst for the caller to clear.
HRESULT CopyCells(const SAFEARRAY* src, void* dstData, size_t count) {
    const unsigned char* from = static_cast<const unsigned char*>(src->pvData);
    auto* to = static_cast<unsigned char*>(dstData);
    if (count == 0) return S_OK;
    if (src->fFeatures & FADF_BSTR) {
        auto* s = reinterpret_cast<const BSTR*>(from);
        auto* d = reinterpret_cast<BSTR*>(to);
        for (size_t i = 0; i < count; ++i) {
            // A null string stays null; the destination cell is already empty, so nothing has to
            // be written.
            if (s[i] == nullptr) continue;
            // Copying by byte length keeps embedded NULs and odd lengths, which a copy up to the
            // terminator would lose.
            d[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s[i]), SysStringByteLen(s[i]));
            if (d[i] == nullptr) return E_OUTOFMEMORY;
        }
    } else if (src->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* s = reinterpret_cast<IUnknown* const*>(from);
        auto* d = reinterpret_cast<IUnknown**>(to);
        for (size_t i = 0; i < count; ++i) {
            d[i] = s[i];
            // The copy shares the object, so it takes a reference of its own, which clearing the
            // cell later gives back.
            if (d[i] != nullptr) d[i]->AddRef();
        }
    } else if (src->fFeatures & FADF_VARIANT) {
        auto* s = reinterpret_cast<const VARIANT*>(from);
        auto* d = reinterpret_cast<VARIANT*>(to);
        for (size_t i = 0; i < count; ++i) {
            const HRESULT hr = VariantCopy(&d[i], &s[i]);
            if (FAILED(hr)) return hr;
        }
    } else {
        std::memcpy(to, from, count * src->cbElements);
    }
    return S_OK;
}

// Turns one index per stored bound into a cell number, with the first index varying fastest. With
// stored counts 3 and 2 and lower bounds 0, indices {2, 1} give 2 + 1 * 3 = cell 5. Any index
// outside its bound fails and leaves *cell untouched.
bool IndexToCell(const SAFEARRAY* psa, const LONG* rgIndices, size_t* cell) {
    size_t c = 0;
    size_t stride = 1;
    for (UINT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[d];
        // Widened to 64 bits because the distance from a negative lower bound may not fit in a
        // LONG: 2147483647 - (-1) is 2147483648.
        const int64_t off = static_cast<int64_t>(rgIndices[d]) - b.lLbound;
        if (off < 0 || off >= static_cast<int64_t>(b.cElements)) return false;
        c += static_cast<size_t>(off) * stride;
        // The next dimension advances by the number of cells in all the dimensions before it.
        stride *= b.cElements;
    }
    *cell = c;
    return true;
}

// Shared by both creating functions. Every failure returns null, with no error code to tell bad
// arguments from lack of memory.
SAFEARRAY* CreateWithBounds(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* boundsInOrder, bool reverse) {
    if (cDims == 0 || boundsInOrder == nullptr || ValueSize(vt) == 0) return nullptr;
    for (UINT i = 0; i < cDims; ++i)
        if (!BoundsFit(boundsInOrder[i])) return nullptr;
    SAFEARRAY* psa = nullptr;
    if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
    // Callers list the first dimension first while storage is last dimension first: bounds {2, 3}
    // are stored as {3, 2}. SafeArrayGetLBound and SafeArrayGetUBound undo this mapping.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[reverse ? cDims - 1 - i : i] = boundsInOrder[i];
    if (FAILED(SafeArrayAllocData(psa))) {
        // The data block was never attached, so only the descriptor has to go.
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

}  // namespace

extern "C" {

KVXCOM_API HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr) return E_POINTER;
    *ppsaOut = nullptr;
    // cDims is stored in a 16-bit field, so a larger count would be cut off.
    if (cDims == 0 || cDims > 0xFFFF) return E_INVALIDARG;
    // Zeroed memory gives the new array no data, no locks, no features and empty bounds; the
    // element size is also 0 until someone sets it.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + DescriptorSize(cDims)));
    if (block == nullptr) return E_OUTOFMEMORY;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    psa->cDims = static_cast<USHORT>(cDims);
    *ppsaOut = psa;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut) {
    const ULONG size = ValueSize(vt);
    if (size == 0) {
        // The descriptor function that normally clears the output is not reached on this path.
        if (ppsaOut != nullptr) *ppsaOut = nullptr;
        return E_INVALIDARG;
    }
    const HRESULT hr = SafeArrayAllocDescriptor(cDims, ppsaOut);
    if (FAILED(hr)) return hr;
    (*ppsaOut)->cbElements = size;
    (*ppsaOut)->fFeatures = FeaturesOf(vt);
    StoreType(*ppsaOut, vt);
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayAllocData(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    size_t cells = 0;
    if (!CellCount(psa, &cells)) return E_OUTOFMEMORY;
    // At least one byte is requested, so an empty array still gets a non-null pointer and a null
    // result can only mean failure. The zero fill makes each owning cell start out empty.
    void* data = std::calloc(cells == 0 ? 1 : cells, psa->cbElements == 0 ? 1 : psa->cbElements);
    if (data == nullptr) return E_OUTOFMEMORY;
    psa->pvData = data;
    return S_OK;
}

KVXCOM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    return CreateWithBounds(vt, cDims, rgsabound, true);
}

KVXCOM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const SAFEARRAYBOUND bound{cElements, lLbound};
    return CreateWithBounds(vt, 1, &bound, false);
}

KVXCOM_API HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    size_t cells = 0;
    // Elements are released even when the block itself is not ours to free. Clearing needs a valid
    // cell count, so it is skipped when the count does not fit.
    if (psa->pvData != nullptr && CellCount(psa, &cells)) ClearCells(psa, 0, cells);
    // Foreign data keeps its block and pvData; its cells have just been zeroed.
    if (!(psa->fFeatures & kForeignData)) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
    if (psa == nullptr) return S_OK;
    if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    // Only the descriptor is freed. Data still attached to it is not touched, so it must be
    // destroyed first or be owned elsewhere.
    std::free(PrefixOf(psa));
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (psa == nullptr) return S_OK;
    if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    // Data goes first because releasing it needs the bounds, element size and flags in the
    // descriptor.
    const HRESULT hr = SafeArrayDestroyData(psa);
    if (FAILED(hr)) return hr;
    return SafeArrayDestroyDescriptor(psa);
}

KVXCOM_API UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

KVXCOM_API UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

KVXCOM_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
    // Dimensions count from 1 here. In a 2-dimensional array, dimension 1 is rgsabound[1] and
    // dimension 2 is rgsabound[0].
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and lower bound 0 with
    // no elements gives -1.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
    // The explicit type markers are tested before the plain element flags, which serve only
    // descriptors that carry neither marker. The order matters because arrays made here set both
    // kinds.
    if (psa->fFeatures & FADF_RECORD) {
        *pvt = VT_RECORD;
    } else if (psa->fFeatures & FADF_HAVEIID) {
        *pvt = (psa->fFeatures & FADF_DISPATCH) ? VT_DISPATCH : VT_UNKNOWN;
    } else if (psa->fFeatures & FADF_HAVEVARTYPE) {
        DWORD v = 0;
        std::memcpy(&v, PrefixOf(psa) + kPrefix - sizeof(v), sizeof(v));
        *pvt = static_cast<VARTYPE>(v);
    } else if (psa->fFeatures & FADF_BSTR) {
        *pvt = VT_BSTR;
    } else if (psa->fFeatures & FADF_UNKNOWN) {
        *pvt = VT_UNKNOWN;
    } else if (psa->fFeatures & FADF_DISPATCH) {
        *pvt = VT_DISPATCH;
    } else if (psa->fFeatures & FADF_VARIANT) {
        *pvt = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    // Refused at the limit rather than wrapping to 0, which would make a locked array look
    // unlocked.
    if (psa->cLocks >= kMaxLocks) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (psa == nullptr) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
    // The lock is taken before the pointer is handed out and stays held on success, so each
    // successful call needs a matching SafeArrayUnaccessData. On failure the output is null.
    const HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

KVXCOM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

KVXCOM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
    if (psa == nullptr || rgIndices == nullptr || ppvData == nullptr) return E_INVALIDARG;
    size_t cell = 0;
    // No lock is taken here: the caller must hold one for as long as the returned pointer is used,
    // or a resize could free the block under it.
    if (!IndexToCell(psa, rgIndices, &cell)) return DISP_E_BADINDEX;
    *ppvData = static_cast<unsigned char*>(psa->pvData) + cell * psa->cbElements;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr || pv == nullptr) return E_INVALIDARG;
    size_t cell = 0;
    if (!IndexToCell(psa, rgIndices, &cell)) return DISP_E_BADINDEX;
    if (psa->pvData == nullptr) return E_UNEXPECTED;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    const void* src = static_cast<unsigned char*>(psa->pvData) + cell * psa->cbElements;
    // CopyCells expects an empty destination, but the caller's buffer may hold anything. Clearing
    // it first also means a failed copy leaves an empty value there.
    if (psa->fFeatures & FADF_VARIANT)
        VariantInit(static_cast<VARIANT*>(pv));
    else if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH))
        std::memset(pv, 0, sizeof(void*));
    // A temporary descriptor whose data starts at the wanted cell lets CopyCells copy one element
    // by the array's own flags. It is never destroyed, so it owns nothing.
    SAFEARRAY view = *psa;
    view.pvData = const_cast<void*>(src);
    hr = CopyCells(&view, pv, 1);
    SafeArrayUnlock(psa);
    return hr;
}

KVXCOM_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
    size_t cell = 0;
    if (!IndexToCell(psa, rgIndices, &cell)) return DISP_E_BADINDEX;
    if (psa->pvData == nullptr) return E_UNEXPECTED;
    // For these types pv is the value, not its address, so null is a legal element that empties
    // the cell.
    const bool byPointerValue = (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) != 0;
    if (pv == nullptr && !byPointerValue) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    unsigned char* dst = static_cast<unsigned char*>(psa->pvData) + cell * psa->cbElements;
    if (psa->fFeatures & FADF_BSTR) {
        // pv is the BSTR itself.
        auto src = static_cast<BSTR>(pv);
        // The copy is made before the old string is freed, so a failed allocation leaves the cell
        // as it was, and putting a cell's own string back into it works.
        BSTR copy =
            src == nullptr ? nullptr : SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src));
        if (src != nullptr && copy == nullptr) {
            hr = E_OUTOFMEMORY;
        } else {
            SysFreeString(*reinterpret_cast<BSTR*>(dst));
            *reinterpret_cast<BSTR*>(dst) = copy;
        }
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        // pv is the interface pointer itself.
        auto* src = static_cast<IUnknown*>(pv);
        // The new reference is taken before the old one is dropped: if both are the same object,
        // releasing first could destroy it.
        if (src != nullptr) src->AddRef();
        IUnknown*& slot = *reinterpret_cast<IUnknown**>(dst);
        if (slot != nullptr) slot->Release();
        slot = src;
    } else if (psa->fFeatures & FADF_VARIANT) {
        // VariantCopy clears the old content of the cell itself.
        hr = VariantCopy(reinterpret_cast<VARIANT*>(dst), static_cast<VARIANT*>(pv));
    } else {
        std::memcpy(dst, pv, psa->cbElements);
    }
    SafeArrayUnlock(psa);
    return hr;
}

KVXCOM_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (ppsaOut == nullptr) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (psa == nullptr) return S_OK;
    SAFEARRAY* copy = nullptr;
    HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
    if (FAILED(hr)) return hr;
    // The whole prefix is copied, so either form of type marker survives without being
    // interpreted.
    std::memcpy(PrefixOf(copy), PrefixOf(psa), kPrefix);
    copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~kForeignData);
    copy->cbElements = psa->cbElements;
    // Both descriptors use stored order, so the bounds are copied without reversing.
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    // A source without data gives a copy that has only a descriptor.
    if (psa->pvData != nullptr) {
        size_t cells = 0;
        hr = CellCount(psa, &cells) ? SafeArrayAllocData(copy) : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) hr = CopyCells(psa, copy->pvData, cells);
        if (FAILED(hr)) {
            // The new cells started zeroed, so destroying a half-filled copy releases just the
            // elements already copied.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

KVXCOM_API HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
    if (psaSource == nullptr || psaTarget == nullptr) return E_INVALIDARG;
    // Shape and element kind must match exactly. The foreign-memory flags are left out, so a heap
    // array and a static one can still be copied to each other.
    if (psaSource->cDims != psaTarget->cDims || psaSource->cbElements != psaTarget->cbElements ||
        (psaSource->fFeatures & ~kForeignData) != (psaTarget->fFeatures & ~kForeignData))
        return E_INVALIDARG;
    for (UINT d = 0; d < psaSource->cDims; ++d)
        if (psaSource->rgsabound[d].cElements != psaTarget->rgsabound[d].cElements ||
            psaSource->rgsabound[d].lLbound != psaTarget->rgsabound[d].lLbound)
            return E_INVALIDARG;
    // Must come before the clearing below, which would wipe the source when both are the same
    // array.
    if (psaSource == psaTarget) return S_OK;
    if (psaTarget->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    size_t cells = 0;
    if (!CellCount(psaSource, &cells)) return E_INVALIDARG;
    if (psaSource->pvData == nullptr || psaTarget->pvData == nullptr) return E_INVALIDARG;
    // CopyCells needs empty cells. The old contents are gone from here on, so a later failure
    // leaves the target partly filled rather than restored.
    ClearCells(psaTarget, 0, cells);
    return CopyCells(psaSource, psaTarget->pvData, cells);
}

KVXCOM_API HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (psa == nullptr || psaboundNew == nullptr) return E_INVALIDARG;
    if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    if ((psa->fFeatures & (FADF_FIXEDSIZE | kForeignData)) || psa->cbElements == 0 || !BoundsFit(*psaboundNew))
        return E_INVALIDARG;
    // The redimensioned bound is the last dimension, rgsabound[0], whose
    // index varies fastest: every row of it is cut or padded.
    size_t cells = 0;
    if (!CellCount(psa, &cells)) return E_INVALIDARG;
    uint64_t rows = 1;
    // Each combination of the other dimensions is one row; a 1-dimensional array has a single row.
    for (UINT d = 1; d < psa->cDims; ++d) rows *= psa->rgsabound[d].cElements;
    const ULONG oldLen = psa->rgsabound[0].cElements;
    const ULONG newLen = psaboundNew->cElements;
    const uint64_t newCells = rows * newLen;
    if (newCells > std::numeric_limits<uint32_t>::max() ||
        newCells > (std::numeric_limits<size_t>::max() / 4) / psa->cbElements)
        return E_OUTOFMEMORY;
    // The new block is allocated before anything changes, so running out of memory leaves the
    // array intact. Zeroed cells serve as the padding of longer rows.
    auto* data = static_cast<unsigned char*>(std::calloc(newCells == 0 ? 1 : newCells, psa->cbElements));
    if (data == nullptr) return E_OUTOFMEMORY;
    // Bytes kept per row, from the shorter of the two lengths.
    const size_t keep = (oldLen < newLen ? oldLen : newLen) * size_t{psa->cbElements};
    auto* old = static_cast<unsigned char*>(psa->pvData);
    if (old != nullptr) {
        // Stored counts {3, 2} shrunk to a last dimension of 2 make 2 rows: old cells 0, 1 and 3,
        // 4 move to new cells 0 to 3, while cells 2 and 5 stay behind to be released. Ownership
        // moves with the bytes, so no strings or references are duplicated.
        for (uint64_t r = 0; r < rows && oldLen != 0; ++r) {
            unsigned char* from = old + r * oldLen * psa->cbElements;
            std::memcpy(data + r * newLen * psa->cbElements, from, keep);
            // Moved out: zeroed so that clearing the old block releases only the cut elements.
            std::memset(from, 0, keep);
        }
        // This has to run while pvData still points to the old block, because ClearCells reads it
        // from the descriptor.
        ClearCells(psa, 0, cells);
        std::free(old);
    }
    psa->pvData = data;
    // The lower bound is replaced along with the count, so the same cells may answer to different
    // indices afterwards.
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}

}  // extern "C"
