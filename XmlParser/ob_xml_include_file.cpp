// Files read by name with their Include elements resolved and their base
// paths, in the editions whose file reads have them (the earlier Windows
// build has its own ReadXmlFile).
#include <cstdio>
#include <string>
#include <vector>

#include "ob_xml_element.h"
#include "ob_xml_file.h"
#include "ob_xml_include.h"
#include "ob_xml_reader_includes.h"

namespace {

// The files being read, outermost first: an Include of one of them would
// never end.
struct IncludeChain {
    std::vector<std::string> files;
};

bool ReadFile(const char* path, ITreeItem** root, IncludeChain& chain);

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

// Replaces the Include elements below the root in document order. The tree
// of a replaced Include was resolved by its own read, and whatever stood
// inside the Include element is gone with it, so the Includes in there are
// passed over.
void ResolveIncludes(const std::vector<CReadXmlIncludes::SIncludeSite>& sites, const char* path,
                     IncludeChain& chain) {
    std::vector<bool> gone(sites.size(), false);
    for (size_t i = 0; i < sites.size(); ++i) {
        const CReadXmlIncludes::SIncludeSite& site = sites[i];
        if (site.enclosing >= 0 && gone[(size_t)site.enclosing]) {
            gone[i] = true;
            continue;
        }
        CComPtr<ITreeItem> included;
        if (!ReadIncluded(site.element, path, chain, &included)) continue;
        // Earlier replacements were one for one: the index still holds.
        site.parent->RemoveChildItem(site.index);
        site.parent->InsertChildItem(site.index, included);
        gone[i] = true;
    }
}

bool ReadFile(const char* path, ITreeItem** root, IncludeChain& chain) {
    FILE* file = OBXmlOpenFile(path);
    if (!file) return false;
    CComPtr<ITreeItem> tree;
    // Every element of the file shares its path as the base path.
    CReadXmlIncludes::SFileRead read;
    read.basePath = CSharedPath(path);
    BOOL built = CReadXmlIncludes::Read(file, read, &tree);
    std::fclose(file);
    if (!built || !tree) return false;

    chain.files.push_back(path);
    if (!read.includes.empty() && !read.includes[0].parent) {
        // A document that is itself an Include becomes the included tree.
        CComPtr<ITreeItem> included;
        if (ReadIncluded(tree, path, chain, &included)) tree = included;
    } else {
        ResolveIncludes(read.includes, path, chain);
    }
    chain.files.pop_back();
    *root = tree.Detach();
    return true;
}
}  // namespace

BOOL ReadXmlFile(const char* path, ITreeItem** root) {
    if (!path || !root) return FALSE;
    IncludeChain chain;
    return ReadFile(path, root, chain) ? TRUE : FALSE;
}
