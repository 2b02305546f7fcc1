// Settings load and save: whatever loads, saves into a file that loads back
// with the same settings; whatever a caller may set survives a save.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBGlobalService.h"
#include "ob_tree_item.h"
#include "ob_xml_reader.h"
#include "ob_xml_text.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "settings round trip broken: %s\n", what);
        std::abort();
    }
}

std::string g_home;
std::string g_temp;
IOBAppSettingsEx* g_settings = nullptr;

void Cleanup() {
    if (g_settings) g_settings->Release();
    std::string command = "rm -rf '" + g_home + "' '" + g_temp + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot clean %s\n", g_home.c_str());
}

// A private HOME (in memory when possible, so that each save's sync is
// cheap) and a USER whose temporary folder is unique.
void Setup() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string pattern = base + "/obsettings-fuzz.XXXXXX";
    Check(mkdtemp(&pattern[0]) != nullptr, "mkdtemp");
    g_home = pattern;
    setenv("HOME", g_home.c_str(), 1);
    std::string user = "obfuzz" + g_home.substr(g_home.rfind('.') + 1);
    setenv("USER", user.c_str(), 1);
    g_temp = "/tmp/" + user + "_tamboro";
    Check(CreateGlobalService(IID_IOBAppSettingsEx, (void**)&g_settings) == S_OK, "create");
    std::atexit(Cleanup);
}

// The saved file reads back, holds no "_" setting, and every setting in it
// answers the saved value.
void CheckSavedFile() {
    std::string config = g_home + "/.orbilan/config.xml";
    CComPtr<ITreeItem> saved;
    Check(CReadXmlFormat::Read(config.c_str(), &saved), "saved file reads back");
    const char* rootName = nullptr;
    saved->GetName(&rootName);
    Check(std::strcmp(rootName, "MenuSetting") == 0, "root name");
    for (UINT i = 0; i < saved->GetChildCount(); ++i) {
        CComPtr<ITreeItem> child;
        saved->GetChildItem(i, &child);
        const char* name = nullptr;
        child->GetName(&name);
        Check(name[0] != '_', "underscore setting written");
        CComPtr<INamedValues> values;
        child->QueryContentInterface(IID_INamedValues, (void**)&values);
        const char* value = nullptr;
        Check(SUCCEEDED(values->GetString("value", &value)), "saved setting has a value");
        const char* live = g_settings->GetString(name, nullptr);
        Check(live && std::strcmp(live, value) == 0, "saved value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_settings) Setup();
    std::string text(reinterpret_cast<const char*>(data), size);

    // The input as a settings file, merged into an empty store.
    std::string path = g_home + "/input.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "input file");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (g_settings->Load(path.c_str(), TRUE) == S_OK) {
        Check(g_settings->Save() == S_OK, "save after load");
        CheckSavedFile();
    }

    // The input's first line as a name and the rest as a value.
    std::string line = text.c_str();
    size_t cut = line.find('\n');
    std::string name = line.substr(0, cut);
    std::string value = cut == std::string::npos ? "" : line.substr(cut + 1);
    HRESULT hr = g_settings->SetString(name.c_str(), value.c_str());
    bool storable = OBXmlIsName(name.c_str()) && OBXmlIsText(value.c_str());
    Check(hr == (storable ? S_OK : E_INVALIDARG), "set refuses exactly what a file cannot carry");
    if (hr == S_OK) {
        Check(std::strcmp(g_settings->GetString(name.c_str(), nullptr), value.c_str()) == 0, "set value");
        Check(g_settings->Save() == S_OK, "save after set");
        CheckSavedFile();
    }
    return 0;
}
