// Language files of any content: loading one under a name and as the main
// table, looking up and unloading must hold up.
#include <cstdio>
#include <string>

#include "MenuManager/ob_language_tables.h"
#include "temp_dir_support.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static test_support::TempDir* dir = new test_support::TempDir;
    static const std::string path = *dir / "language.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    COBLanguageTables tables;
    tables.LoadMain(path.c_str());
    tables.LoadLanguageFile("fuzz", path.c_str());
    const char* text = nullptr;
    tables.LoadString("Title", &text);
    FontInfo font;
    tables.FindFont("Title", &font);
    tables.UnloadLanguageFile("fuzz");
    return 0;
}
