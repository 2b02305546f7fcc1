/*
 * Pins down the object model that the interfaces rest on: GUID comparison and values, reference
 * counting, CComPtr, the throwing result holder, the result codes and the layout of an interface's
 * function table. CThing starts with no references and adds one to the test's counter when
 * destroyed, so a test can tell a mere release from the end of the object.
 */
#include <gtest/gtest.h>

#include "OBGuids.h"
#include "OBUnknown.h"

namespace {

OB_DEFINE_GUID(IID_ITestThing, 0x11111111, 0x2222, 0x3333, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB);

struct ITestThing : IUnknown {
    virtual int Value() = 0;
};

class CThing : public ITestThing {
public:
    explicit CThing(int* destroyed) : m_destroyed(destroyed) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITestThing || iid == IID_IUnknown) return OBAnswerInterface<ITestThing>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    int Value() override { return 7; }
    LONG Count() const { return m_nRef; }

private:
    // Private, so outside code can destroy the object only through Release. The counter must
    // outlive the thing, so tests declare it before their pointers.
    virtual ~CThing() { ++*m_destroyed; }
    LONG m_nRef = 0;
    int* m_destroyed;
};

TEST(Guid, DiffersInLastByte) {
    GUID a = IID_ITestThing;
    GUID b = IID_ITestThing;
    EXPECT_TRUE(a == b);
    b.Data4[7] ^= 1;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(Guid, FixedTableValues) {
    EXPECT_EQ(OBRoleID_IO.Data1, 0xC874C31Fu);
    EXPECT_EQ(OBRoleID_IO.Data4[0], 0x9B);
    EXPECT_EQ(OBRoleID_IO.Data4[7], 0xA0);
    EXPECT_EQ(IID_IUnknown.Data4[0], 0xC0);
    EXPECT_EQ(IID_IUnknown.Data4[7], 0x46);
    EXPECT_NE(Domain_Navigator, Domain_MainPathDecoder);
}

TEST(ObjectModel, QueryInterfaceLeavesOutUntouchedOnMiss) {
    int destroyed = 0;
    CComPtr<CThing> thing(new CThing(&destroyed));
    // A recognisable non-null value, so that a write of null on a miss would show.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(thing->QueryInterface(IID_IOBAppEnvironment, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(thing->QueryInterface(IID_ITestThing, &out), S_OK);
    EXPECT_EQ(thing->Count(), 2);
    static_cast<ITestThing*>(out)->Release();
    EXPECT_EQ(thing->Count(), 1);
}

TEST(ObjectModel, ReleaseToZeroDestroys) {
    int destroyed = 0;
    CThing* t = new CThing(&destroyed);
    EXPECT_EQ(t->AddRef(), 1u);
    EXPECT_EQ(t->AddRef(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, AssignmentAttachDetach) {
    int destroyed = 0;
    CThing* t = new CThing(&destroyed);
    CComPtr<CThing> p(t);
    EXPECT_EQ(t->Count(), 1);
    p = t;  // same pointer: no extra reference
    EXPECT_EQ(t->Count(), 1);
    {
        CComPtr<CThing> q;
        q = p;
        EXPECT_EQ(t->Count(), 2);
    }
    EXPECT_EQ(t->Count(), 1);
    p.Attach(nullptr);  // keeps the held pointer
    EXPECT_EQ(p.p, t);
    p = nullptr;
    EXPECT_EQ(p.p, nullptr);
    EXPECT_EQ(destroyed, 1);

    CComPtr<CThing> empty;
    EXPECT_EQ(empty.Detach(), nullptr);

    CThing* u = new CThing(&destroyed);
    // The reference is taken by hand because Attach adds none. Detach hands it back without
    // releasing, so the Release on back is the one that destroys.
    u->AddRef();
    CComPtr<CThing> owner;
    owner.Attach(u);  // takes over the reference
    EXPECT_EQ(u->Count(), 1);
    CThing* back = owner.Detach();
    EXPECT_EQ(owner.p, nullptr);
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

TEST(ResultHolder, ThrowsOnlyFailures) {
    HRESULTX hr;
    EXPECT_NO_THROW(hr = S_FALSE);
    EXPECT_NO_THROW(hr = S_NOT_CONSUMED);
    EXPECT_EQ((LONG)hr, S_NOT_CONSUMED);
    try {
        // A failure code is thrown as a plain LONG; the FAIL line is reached only if the
        // assignment returns.
        hr = E_FAIL;
        FAIL() << "no throw";
    } catch (LONG code) {
        EXPECT_EQ(code, E_FAIL);
    }
}

TEST(ResultCodes, Values) {
    // Win32 itself defines E_FAIL as 0x80004005, so raw codes cannot be compared across the two.
    // The cast is needed because result codes are signed.
    EXPECT_EQ((uint32_t)E_FAIL, 0x80000008u);
    EXPECT_EQ((uint32_t)E_INVALIDARG, 0x80000003u);
    EXPECT_EQ((uint32_t)E_NOINTERFACE, 0x80000004u);
    EXPECT_EQ((uint32_t)E_NOTIMPL, 0x80000001u);
    EXPECT_TRUE(SUCCEEDED(S_NOT_CONSUMED));
    EXPECT_TRUE(FAILED(E_NOT_SET));
    EXPECT_EQ(sizeof(DWORD), 4u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(ULONG_PTR), sizeof(void*));
}

// Outside code calls interface operations by slot position: the table of an
// interface must hold exactly IUnknown's three slots and then its own.
struct ITestSlots : IUnknown {
    virtual int Three() = 0;
    virtual int Four() = 0;
};

class CSlots final : public ITestSlots {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    OB_IMPLEMENT_REFCOUNT()
    int Three() override { return 3; }
    int Four() override { return 4; }

private:
    // Virtual only in the class, so its table entries follow the interface's. A virtual destructor
    // declared in ITestSlots before Three would push Three out of slot 3.
    virtual ~CSlots() = default;
    LONG m_nRef = 0;
};

TEST(ObjectModel, InterfaceSlotsStartAtThree) {
    CComPtr<ITestSlots> obj(new CSlots);
    typedef int (*Slot)(ITestSlots*);
    // The object's first word points to its function table; slots 0 to 2 are QueryInterface,
    // AddRef and Release. The object is passed by hand as the hidden first argument.
    Slot* table = *reinterpret_cast<Slot**>(obj.p);
    EXPECT_EQ(table[3](obj), 3);
    EXPECT_EQ(table[4](obj), 4);
}

}  // namespace
