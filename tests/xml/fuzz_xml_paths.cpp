// Element paths of any text against a fixed document: a found element is a
// child of the right name, and nothing reads outside the path text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBXmlElement.h"
#include "ob_xml_include.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static IXmlElement* root = [] {
        ITreeItem* tree = nullptr;
        const char doc[] =
            "<Root><Function id='onInit'/><Item n='1'/><Other/><Item n='2'/>"
            "<Menus><Menu name='Main'><Item/><Item id='x'/></Menu></Menus><a n='[@x=\"]\"]'/></Root>";
        if (!ReadXmlString(doc, &tree)) std::abort();
        IXmlElement* element = nullptr;
        tree->QueryInterface(IID_IXmlElement, (void**)&element);
        tree->Release();
        return element;
    }();
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.substr(0, path.find('\0'));
    CComPtr<IXmlElement> found;
    if (SUCCEEDED(root->GetChildElement(path.c_str(), &found))) {
        const char* name = nullptr;
        if (!found || FAILED(found->GetName(&name))) std::abort();
        // The last step's element name is the text before any "[".
        std::string last = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (last.find('[') == std::string::npos && last != name) std::abort();
    }
    return 0;
}
