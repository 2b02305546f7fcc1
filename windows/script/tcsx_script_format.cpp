/*
 * Loads a script document, finds functions in its tree and converts the text of its values.
 * ReadTcsxScript yields the root that both finders take; a hook lookup reads an id from that root
 * and hands it to the plain id search. No state is kept between calls, so a lookup walks the
 * root's children anew.
 */
#include "tcsx_script_format.h"

#include <climits>
#include <cstdlib>
#include <cstring>

const char kTcsxRootName[] = "TavletCallback";
const char kTcsxOnInit[] = "onInit";
const char kTcsxOnCommand[] = "onCommand";
const char kTcsxOnFunction[] = "onFunction";
const char kTcsxOnDestroy[] = "onDestroy";

namespace {

const char kSuffix[] = ".tcsx";
const size_t kSuffixLength = sizeof kSuffix - 1;

const char* Attribute(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    if (!element || FAILED(element->GetAttribute(name, &value))) return nullptr;
    return value;
}

}  // namespace

bool IsTcsxScriptName(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    // The length test comes first, so the compared bytes cannot start before the name: "a.tcsx" (6
    // > 5) compares from offset 1, while ".tcsx" (5) already fails.
    return length > kSuffixLength && std::memcmp(name + length - kSuffixLength, kSuffix, kSuffixLength) == 0;
}

HRESULT ReadTcsxScript(IXmlParser* parser, const char* path, IXmlElement** root) {
    if (!root) return E_INVALIDARG;
    *root = nullptr;
    if (!parser || !IsTcsxScriptName(path)) return E_FAIL;
    CComPtr<IXmlElement> read;
    const char* name = nullptr;
    // Order matters: the element is tested before GetName is called on it. On failure *root stays
    // null and the CComPtr drops what was read.
    if (FAILED(parser->Read(path, &read)) || !read || FAILED(read->GetName(&name)) || !name ||
        std::strcmp(name, kTcsxRootName) != 0)
        return E_FAIL;
    *root = read.Detach();
    return S_OK;
}

// The children are compared directly rather than through an element path,
// so that no character of the id can change what the lookup means.
CComPtr<IXmlElement> FindScriptFunction(IXmlElement* root, const char* id) {
    if (!root || !id) return nullptr;
    const UINT count = root->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IXmlElement> child;
        const char* name = nullptr;
        if (FAILED(root->GetChildElement(i, &child)) || !child || FAILED(child->GetName(&name)) || !name ||
            std::strcmp(name, "Function") != 0)
            continue;
        const char* childId = Attribute(child, "id");
        // A function without an id is passed over, and the search goes on.
        if (childId && std::strcmp(childId, id) == 0) return child;
    }
    return nullptr;
}

CComPtr<IXmlElement> FindHookFunction(IXmlElement* root, const char* hook) {
    return FindScriptFunction(root, Attribute(root, hook));
}

std::vector<std::string> ScriptParameterNames(IXmlElement* function) {
    std::vector<std::string> names;
    const char* args = Attribute(function, "args");
    if (!args) return names;
    // "a,,b" gives "a", "" and "b". Empty args give one empty name, but a missing attribute gives
    // none.
    for (const char* p = args;;) {
        const char* comma = std::strchr(p, ',');
        if (!comma) {
            names.emplace_back(p);
            break;
        }
        names.emplace_back(p, (size_t)(comma - p));
        p = comma + 1;
    }
    return names;
}

int32_t ScriptDecimal(const char* text) {
    if (!text) return 0;
    // Overflow saturates at the 64-bit ends, so the clamp below still holds: "3000000000" becomes
    // 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

std::string ScriptDecimalText(int32_t value) { return std::to_string(value); }
