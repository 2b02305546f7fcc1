// A graphic object of the Windows universe for the tests, demos and
// benchmarks: its depth and rectangle, the universe it joined, and nothing
// drawn or clocked until a subclass says so.
#pragma once

#include "OBGraphic.h"

class CGraphicObjectBase : public IOBGraphicObject {
public:
    CGraphicObjectBase(float depth, SOBRect rect) : m_depth(depth), m_rect(rect) {}
    virtual ~CGraphicObjectBase() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override {
        m_universe = universe;
        return S_OK;
    }
    HRESULT LeaveUniverse() override {
        m_universe = nullptr;
        return S_OK;
    }
    float GetDepth() override { return m_depth; }
    HRESULT Clock() override { return S_OK; }
    HRESULT Draw(IOBGraphicSurface*, const SOBRect*) override { return S_OK; }
    HRESULT GetRect(SOBRect* out) override {
        *out = m_rect;
        return S_OK;
    }
    LONG References() const { return m_nRef; }

protected:
    IOBGraphicUniverse* m_universe = nullptr;
    float m_depth;
    SOBRect m_rect;

private:
    LONG m_nRef = 0;
};
