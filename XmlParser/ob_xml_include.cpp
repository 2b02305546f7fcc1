#include "ob_xml_include.h"

#include <cstring>
#include <string>
#include <vector>

#include "OBXmlElement.h"
#include "ob_xml_reader.h"
#ifdef _WIN32
#include "ob_win_text.h"
#endif

namespace {

FILE* OpenForReading(const char* path) {
#ifdef _WIN32
    return _wfopen(OBWiden(path).c_str(), L"rb");
#else
    return std::fopen(path, "rb");
#endif
}

#ifndef WELKARA
// The files being read, outermost first: an Include of one of them would
// never end.
struct IncludeChain {
    std::vector<std::string> files;
};

bool ReadFile(const char* path, ITreeItem** root, IncludeChain& chain);

bool IsInclude(ITreeItem* item) {
    const char* name = nullptr;
    return SUCCEEDED(item->GetName(&name)) && name && std::strcmp(name, "Include") == 0;
}

// Reads the file an Include element names into *tree; false (the element
// stays) when it has no "href", would repeat a file being read, nests too
// deep or cannot be read.
bool ReadIncluded(ITreeItem* include, const char* path, IncludeChain& chain, ITreeItem** tree) {
    CComPtr<INamedValues> values;
    const char* href = nullptr;
    if (FAILED(include->QueryContentInterface(IID_INamedValues, (void**)&values)) || !values ||
        FAILED(values->GetString("href", &href)) || !href || !*href)
        return false;
    std::string name;
    OBResolveInclude(path, href, name);
    if ((int)chain.files.size() > kOBMaxIncludeDepth) {
        std::fprintf(stderr, "%s: Include of %s nests too deep, left in place\n", path, name.c_str());
        return false;
    }
    for (const std::string& file : chain.files) {
        if (file == name) {
            std::fprintf(stderr, "%s: Include of %s is a cycle, left in place\n", path, name.c_str());
            return false;
        }
    }
    return ReadFile(name.c_str(), tree, chain);
}

// Replaces the Include elements below `parent` in document order. The tree
// of a replaced Include was resolved by its own read, and whatever stood
// inside the Include element is gone with it, so neither is walked.
void ResolveBelow(ITreeItem* parent, const char* path, IncludeChain& chain) {
    for (UINT i = 0; i < parent->GetChildCount(); ++i) {
        CComPtr<ITreeItem> child;
        if (FAILED(parent->GetChildItem(i, &child))) continue;
        if (IsInclude(child)) {
            CComPtr<ITreeItem> included;
            if (ReadIncluded(child, path, chain, &included)) {
                parent->RemoveChildItem(i);
                parent->InsertChildItem(i, included);
                continue;
            }
        }
        ResolveBelow(child, path, chain);
    }
}

bool ReadFile(const char* path, ITreeItem** root, IncludeChain& chain) {
    FILE* file = OpenForReading(path);
    if (!file) return false;
    CComPtr<ITreeItem> tree;
    BOOL built = CReadXmlFormat::Read(file, &tree);
    std::fclose(file);
    if (!built || !tree) return false;

    CComPtr<IXmlElement> element;
    if (SUCCEEDED(tree->QueryInterface(IID_IXmlElement, (void**)&element))) element->SetBasePath(path, FALSE);

    chain.files.push_back(path);
    if (IsInclude(tree)) {
        // A document that is itself an Include becomes the included tree.
        CComPtr<ITreeItem> included;
        if (ReadIncluded(tree, path, chain, &included)) tree = included;
    } else {
        ResolveBelow(tree, path, chain);
    }
    chain.files.pop_back();
    *root = tree.Detach();
    return true;
}
#endif

}  // namespace

void OBResolveInclude(const char* path, const char* href, std::string& out) {
    bool drive = href[0] && href[1] == ':' && href[2] == '\\';
    if (href[0] == '/' || std::strncmp(href, "http://", 7) == 0 || drive) {
        out = href;
        return;
    }
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    if (!cut) {
        out = href;
        return;
    }
    out.assign(path, (size_t)(cut - path) + 1);
    out += href;
}

BOOL ReadXmlStream(FILE* stream, ITreeItem** root) { return CReadXmlFormat::Read(stream, root); }

BOOL ReadXmlString(const char* text, ITreeItem** root) { return CReadXmlFormat::StringRead(text, root); }

BOOL ReadXmlFile(const char* path, ITreeItem** root) {
    if (!path || !root) return FALSE;
#ifdef WELKARA
    // The earlier build reads the file as a plain stream.
    FILE* file = OpenForReading(path);
    if (!file) return FALSE;
    BOOL built = CReadXmlFormat::Read(file, root);
    std::fclose(file);
    return built;
#else
    IncludeChain chain;
    return ReadFile(path, root, chain) ? TRUE : FALSE;
#endif
}
