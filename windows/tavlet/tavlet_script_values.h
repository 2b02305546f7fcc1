// The script value objects behind ITSList, ITSInteger and ITSString. Each
// starts with no reference: the creator takes the first one.
#pragma once

#include <string>
#include <vector>

#include "TavletScript.h"

class CTSList : public ITSList {
public:
    CTSList() = default;
    CTSList(const CTSList&) = delete;
    CTSList& operator=(const CTSList&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetCount(ULONG* count) override;
    HRESULT GetItem(ULONG index, REFIID iid, void** out) override;
    HRESULT AddItem(IUnknown* item) override;

private:
    virtual ~CTSList();

    LONG m_nRef = 0;
    std::vector<IUnknown*> m_items;  // one reference held on each
};

class CTSInteger : public ITSInteger {
public:
    explicit CTSInteger(LONG value) : m_value(value) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetValue(LONG* value) override;
    HRESULT SetValue(LONG value) override;

private:
    virtual ~CTSInteger() = default;

    LONG m_nRef = 0;
    LONG m_value;
};

class CTSString : public ITSString {
public:
    explicit CTSString(const char* text) : m_text(text ? text : "") {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetValue(const char** text) override;
    HRESULT GetLength(ULONG* length) override;
    HRESULT SetValue(const char* text) override;

private:
    virtual ~CTSString() = default;

    LONG m_nRef = 0;
    std::string m_text;
};

// What the factory hands out: a new object with one reference in *out.
HRESULT OBCreateScriptString(ITSString** out, const char* value);
HRESULT OBCreateScriptInteger(ITSInteger** out, LONG value);
HRESULT OBCreateScriptList(ITSList** out);
