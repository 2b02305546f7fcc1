// Layout elements for the layout tests, parsed by the real XML reader, and a
// resource manager with a small language table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "OBResourceManager.h"
#include "OBXmlElement.h"
#include "ob_xml_parser_impl.h"

namespace layout_test {

// The root element of the XML text; the test fails when it does not parse.
inline CComPtr<IXmlElement> ParseElement(const std::string& xml) {
    CComPtr<IXmlParser> parser(new CXmlParserImpl());
    CComPtr<IXmlElement> root;
    EXPECT_EQ(S_OK, parser->StringRead(xml.c_str(), &root)) << xml;
    return root;
}

// A language table of one string; fonts are never found.
class CLanguage final : public IOBXmbResourceManager {
public:
    CLanguage(const char* key, const char* text) { m_strings[key] = text; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBXmbResourceManager) return OBAnswerInterface(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT LoadImage(const char*, OBSurface** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT LoadFont(const char*, OBFont** out) override {
        *out = nullptr;
        fontAsks++;
        return E_FAIL;
    }
    HRESULT LoadString(const char* key, const char** text) override {
        auto found = m_strings.find(key);
        *text = found == m_strings.end() ? key : found->second.c_str();
        return found == m_strings.end() ? E_FAIL : S_OK;
    }
    int fontAsks = 0;

private:
    ~CLanguage() = default;
    LONG m_nRef = 0;
    std::map<std::string, std::string> m_strings;
};

}  // namespace layout_test
