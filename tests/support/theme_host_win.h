// What the Windows theme and widgets ask of their GUI manager, for the
// theme and widget tests and theme_gallery: the universe the test gives, a
// resource manager whose font table is a list of (identifier, height)
// pairs made by the universe, the XML parser service, when the test gives
// one a widget factory, and what the test registers (the theme).
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "OBGuids.h"
#include "OBResourceManager.h"
#include "ob_xml_parser_impl.h"
#include "stub_interfaces_win.h"

namespace test_support {

class CThemeFonts final : public IOBXmbResourceManager {
public:
    CThemeFonts(IOBGraphicUniverse* universe, std::vector<std::pair<std::string, int>> table)
        : m_universe(universe), m_table(std::move(table)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBXmbResourceManager || iid == IID_IUnknown)
            return OBAnswerInterface<IOBXmbResourceManager>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT LoadImage(const char*, OBSurface**) override { return E_NOTIMPL; }
    HRESULT LoadFont(const char* id, OBFont** out) override {
        asked.push_back(id);
        for (const auto& entry : m_table) {
            if (entry.first != id) continue;
            SOBFontDescription desc = {EOBFontDescription_Height, entry.second};
            return m_universe->CreateFont(nullptr, &desc, out);
        }
        return E_FAIL;
    }
    HRESULT LoadString(const char*, const char**) override { return E_NOTIMPL; }

    std::vector<std::string> asked;  // identifiers in the order asked

private:
    ~CThemeFonts() = default;
    LONG m_nRef = 0;
    IOBGraphicUniverse* m_universe;
    std::vector<std::pair<std::string, int>> m_table;
};

class CThemeHost : public CStubGuiManager {
public:
    // The host keeps a reference to each of the three.
    CThemeHost(IOBGraphicUniverse* universe, CThemeFonts* fonts, ITavletCore* factory = nullptr)
        : m_universe(universe), m_fonts(fonts), m_factory(factory) {
        m_universe->AddRef();
        m_fonts->AddRef();
        if (m_factory) m_factory->AddRef();
        m_parser = new CXmlParserImpl();
        m_parser->AddRef();
    }
    ~CThemeHost() override {
        for (auto& entry : m_registered) entry.second->Release();
        m_parser->Release();
        if (m_factory) m_factory->Release();
        m_fonts->Release();
        m_universe->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBXmbResourceManager) return m_fonts->QueryInterface(iid, out);
        return CStubGuiManager::QueryInterface(iid, out);
    }
    HRESULT GetUniverse(IOBGraphicUniverse** out) override {
        *out = m_universe;
        m_universe->AddRef();
        return S_OK;
    }
    HRESULT Register(REFGUID domain, IUnknown* object) override {
        if (!object) return E_INVALIDARG;
        for (auto& entry : m_registered)
            if (entry.first == domain) return E_FAIL;
        object->AddRef();
        m_registered.emplace_back(domain, object);
        return S_OK;
    }
    HRESULT Unregister(REFGUID domain) override {
        for (auto it = m_registered.begin(); it != m_registered.end(); ++it) {
            if (!(it->first == domain)) continue;
            it->second->Release();
            m_registered.erase(it);
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override {
        *out = nullptr;
        if (domain == Domain_GlobalService) return m_parser->QueryInterface(iid, out);
        if (domain == Domain_TavletCore && m_factory) return m_factory->QueryInterface(iid, out);
        for (auto& entry : m_registered)
            if (entry.first == domain) return entry.second->QueryInterface(iid, out);
        return E_FAIL;
    }

private:
    IOBGraphicUniverse* m_universe;
    CThemeFonts* m_fonts;
    ITavletCore* m_factory;
    IXmlParser* m_parser;
    std::vector<std::pair<GUID, IUnknown*>> m_registered;
};

}  // namespace test_support
