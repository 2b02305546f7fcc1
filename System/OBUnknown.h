// IUnknown, atomic reference counting and the CComPtr smart pointer.
#pragma once

#include "OBGuid.h"
#include "OBResult.h"
#include "OBTypes.h"

#ifdef _WIN32
// IUnknown, IID_IUnknown and the Interlocked calls are the system's.
#else
OB_DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Not virtual: the interface table holds exactly the slots listed, so
    // outside code that calls by slot position meets the same layout.
    // Classes declare their own virtual destructor after their interfaces.
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// Atomic read-modify-write with full ordering; returns the value after the change.
inline LONG InterlockedIncrement(LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
#endif

// AddRef/Release over a member `LONG m_nRef` (0 after construction). Placed in
// the most-derived class, it serves every interface part of the object.
#define OB_IMPLEMENT_REFCOUNT() OB_IMPLEMENT_REFCOUNT_BY(InterlockedDecrement)
// The same with `decrement(&m_nRef)` answering the count a release leaves.
#define OB_IMPLEMENT_REFCOUNT_BY(decrement)                                                    \
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); } \
    ULONG STDMETHODCALLTYPE Release() override {                                               \
        LONG n = decrement(&m_nRef);                                                           \
        if (n == 0) delete this;                                                               \
        return (ULONG)n;                                                                       \
    }

// Answers a QueryInterface match: stores the part, adds a reference.
template <class I>
inline HRESULT OBAnswerInterface(I* part, void** out) {
    *out = static_cast<void*>(part);
    part->AddRef();
    return S_OK;
}

template <class T>
class CComPtr {
public:
    CComPtr() : p(nullptr) {}
    CComPtr(T* q) : p(q) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) : p(other.p) {
        if (p) p->AddRef();
    }
    ~CComPtr() {
        if (p) p->Release();
    }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    // Out-parameter use: the held pointer is neither released nor tested.
    T** operator&() { return &p; }
    T* operator=(T* q) {
        if (q != p) {
            T* old = p;
            p = q;
            if (p) p->AddRef();
            if (old) old->Release();
        }
        return p;
    }
    T* operator=(const CComPtr& other) { return *this = other.p; }
    void Attach(T* q) {
        if (q) {
            if (p) p->Release();
            p = q;
        }
    }
    T* Detach() {
        T* q = p;
        p = nullptr;
        return q;
    }
    // Queries the held object for another interface.
    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q** out) const {
        return p ? p->QueryInterface(iid, reinterpret_cast<void**>(out)) : E_FAIL;
    }

    T* p;
};
