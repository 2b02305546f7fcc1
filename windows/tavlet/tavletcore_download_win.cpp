// Layout documents from "http://" addresses: the download program runs
// without a window and without a command interpreter, its standard output
// read through a pipe.
#include "TavletCore/tavletcore_download.h"

#include "OBWindows.h"
#include "util_win.h"

bool TavletDownloadAcceptable(const char* address) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == ' ' || *p == '"') return false;
    return true;
}

bool TavletDownload(const char* address, std::string* document) {
    if (!address || !TavletDownloadAcceptable(address)) return false;
    // Ten seconds of network silence, one try, the document to standard output.
    const std::string line = "wget -q -T 10 -t 1 -O - " + OBQuoteArgument(address);

    HANDLE process = nullptr, pipe = nullptr;
    if (!OBStartPiped(line.c_str(), false, &process, &pipe)) return false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) document->append(buffer, got);
    CloseHandle(pipe);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code == 0;
}
