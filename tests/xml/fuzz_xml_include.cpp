// The Include reader on arbitrary documents in a temporary folder that also
// holds a readable part, a file that includes itself and one that is
// malformed: the read must end, and every base path must be readable.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OBXmlElement.h"
#include "ob_xml_include.h"
#include "temp_dir_support.h"

namespace {

void Write(const std::string& path, const char* text, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(text, 1, size, file);
    std::fclose(file);
}

void Walk(IXmlElement* element, int depth) {
    const char* base = nullptr;
    if (FAILED(element->GetBasePath(&base)) || !base) std::abort();
    volatile size_t length = std::string(base).size();
    (void)length;
    for (UINT i = 0; i < element->GetChildCount(); ++i) {
        CComPtr<IXmlElement> child;
        if (SUCCEEDED(element->GetChildElement(i, &child))) Walk(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static test_support::TempDir* dir = nullptr;
    if (!dir) {
        dir = new test_support::TempDir;
        const char part[] = "<Part a='1'><Include href='self.xml'/></Part>";
        const char self[] = "<Self><Include href='self.xml'/><Include href='main.xml'/></Self>";
        const char bad[] = "<Bad>";
        Write(*dir / "part.xml", part, sizeof part - 1);
        Write(*dir / "self.xml", self, sizeof self - 1);
        Write(*dir / "bad.xml", bad, sizeof bad - 1);
    }
    const std::string main = *dir / "main.xml";
    Write(main, reinterpret_cast<const char*>(data), size);
    CComPtr<ITreeItem> tree;
    if (!ReadXmlFile(main.c_str(), &tree)) return 0;
    CComPtr<IXmlElement> root;
    if (FAILED(tree->QueryInterface(IID_IXmlElement, (void**)&root))) std::abort();
    Walk(root, 0);
    return 0;
}
