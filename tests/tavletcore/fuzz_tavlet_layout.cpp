// Layout attributes from files: "pos", "origin", "size" and colour values of
// any content are read without overflow or reads past their end.
#include <cstdint>
#include <string>

#include "ob_tree_item.h"
#include "TavletCore/tavletcore_factory.h"

// The program's screen size; the readers work in design units only.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ITavletCore* core = [] {
        ITavletCore* c = new CTavletCore();
        c->AddRef();
        return c;
    }();
    // The input is "pos" and "origin", split at the first line break.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string pos = text.substr(0, cut).c_str();
    const std::string origin = cut == std::string::npos ? std::string() : text.substr(cut + 1).c_str();

    CComPtr<INamedValues> values(new CNamedValues());
    values->SetString("pos", pos.c_str());
    values->SetString("size", pos.c_str());
    if (cut != std::string::npos) values->SetString("origin", origin.c_str());
    int x, y, w, h;
    core->OBGetUserPosition(values, "pos", &x, &y, &w, &h, nullptr);
    core->OBGetUserSize(values, "size", &w, &h, nullptr);
    BYTE rgba[4];
    TavletParseColor(pos.c_str(), rgba);
    return 0;
}
