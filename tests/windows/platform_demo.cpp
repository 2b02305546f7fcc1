// platform_demo.exe: the Windows platform layer from the command line.
//   run CMD...          runs the command line hidden; ends with its code
//   folder N            prints special folder N
//   set NAME VALUE      sets the setting, saves it and prints the file
//   xml FILE PATH       reads FILE (Include followed) and prints the element
//                       at PATH: its name, attributes and base path
//   mq recv KEY         makes queue KEY, prints one message, ends with its type
//   mq send KEY TYPE TEXT  sends one message to queue KEY
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBGlobalService.h"
#include "OBWindows.h"
#include "ob_win_text.h"
#include "ob_xml_include.h"
#include "sys/msg.h"
#include "util_win.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: platform_demo run CMD... | folder N | set NAME VALUE | xml FILE PATH |\n"
                 "       mq recv KEY | mq send KEY TYPE TEXT\n");
    return 2;
}

// Everything after the first `skip` words of the program's own command line.
std::string RestOfCommandLine(int skip) {
    std::string line = OBNarrow(GetCommandLineW());
    size_t i = 0;
    for (int word = 0; word < skip; ++word) {
        while (i < line.size() && line[i] == ' ') ++i;
        bool quoted = false;
        while (i < line.size() && (quoted || line[i] != ' ')) {
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
    }
    while (i < line.size() && line[i] == ' ') ++i;
    return line.substr(i);
}

int Folder(const char* number) {
    CComPtr<IOBSpecialFolderLocation> folders;
    if (FAILED(CreateGlobalService(IID_IOBSpecialFolderLocation, (void**)&folders))) return 1;
    const char* path = nullptr;
    HRESULT hr = folders->GetSpecialFolderLocation((ESpecialFolderLocation)std::atoi(number), &path);
    if (FAILED(hr)) {
        std::fprintf(stderr, "no folder %s\n", number);
        return 1;
    }
    std::printf("%s\n", path);
    return 0;
}

int Set(const char* name, const char* value) {
    CComPtr<IOBAppSettingsEx> settings;
    if (FAILED(CreateGlobalService(IID_IOBAppSettingsEx, (void**)&settings))) return 1;
    if (FAILED(settings->SetString(name, value))) {
        std::fprintf(stderr, "setting %s refused\n", name);
        return 1;
    }
    if (FAILED(settings->Save())) {
        std::fprintf(stderr, "settings not saved\n");
        return 1;
    }
    CComPtr<IOBSpecialFolderLocation> folders;
    const char* config = nullptr;
    if (SUCCEEDED(settings->QueryInterface(IID_IOBSpecialFolderLocation, (void**)&folders)) &&
        SUCCEEDED(folders->GetSpecialFolderLocation(ESFL_Config, &config)))
        std::printf("%s\\config.xml\n", config);
    return 0;
}

int Xml(const char* file, const char* path) {
    CComPtr<ITreeItem> tree;
    CComPtr<IXmlElement> root;
    if (!ReadXmlFile(file, &tree) || FAILED(tree->QueryInterface(IID_IXmlElement, (void**)&root))) {
        std::fprintf(stderr, "%s cannot be read\n", file);
        return 1;
    }
    CComPtr<IXmlElement> element;
    if (FAILED(root->GetChildElement(path, &element))) {
        std::fprintf(stderr, "no element %s\n", path);
        return 1;
    }
    const char* name = nullptr;
    const char* base = nullptr;
    element->GetName(&name);
    element->GetBasePath(&base);
    std::printf("element=%s\n", name);
    const char* key = nullptr;
    const char* value = nullptr;
    for (HRESULT hr = element->GetFirstAttribute(&key, &value); SUCCEEDED(hr);
         hr = element->GetNextAttribute(&key, &value))
        std::printf("attribute %s=%s\n", key, value);
    std::printf("base=%s\n", base);
    return 0;
}

struct Message {
    int32_t type;
    char text[256];
};

int Queue(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[2], "recv") == 0) {
        int key = std::atoi(argv[3]);
        if (msgget(key, 0600 | IPC_CREAT) != key) {
            std::fprintf(stderr, "queue %d cannot be made\n", key);
            return 1;
        }
        Message m;
        std::memset(&m, 0, sizeof m);
        long got = msgrcv(key, &m, sizeof m.text, 0, 0);
        msgctl(key, IPC_RMID, nullptr);
        if (got < 0) return 1;
        std::printf("type=%d length=%ld text=%.*s\n", (int)m.type, got, (int)strnlen(m.text, sizeof m.text), m.text);
        return (int)m.type;
    }
    if (argc >= 6 && std::strcmp(argv[2], "send") == 0) {
        Message m;
        std::memset(&m, 0, sizeof m);
        m.type = std::atoi(argv[4]);
        std::snprintf(m.text, sizeof m.text, "%s", argv[5]);
        return msgsnd(std::atoi(argv[3]), &m, sizeof m.text, 0) == 0 ? 0 : 1;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "run" && argc >= 3) {
        int code = RunCommand(RestOfCommandLine(2).c_str());
        std::printf("exit=%d\n", code);
        return code;
    }
    if (command == "folder" && argc == 3) return Folder(argv[2]);
    if (command == "set" && argc == 4) {
        // The value as typed, also when it is not ASCII.
        int count = 0;
        wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
        std::string value = words && count == 4 ? OBNarrow(words[3]) : argv[3];
        std::string name = words && count == 4 ? OBNarrow(words[2]) : argv[2];
        LocalFree(words);
        return Set(name.c_str(), value.c_str());
    }
    if (command == "xml" && argc == 4) return Xml(argv[2], argv[3]);
    if (command == "mq") return Queue(argc, argv);
    return Usage();
}
