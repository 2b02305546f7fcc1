// input_log.exe [SECONDS]: opens the universe's window and prints every input
// record the provider hands out, one a line, until Escape is released or
// SECONDS (default 30) pass. Mouse records print as "CODE X Y", key records
// as their bytes, "[97][4][0]" (with "[255]" before it for a release). The first line,
// "ready", comes once the window takes input.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBInputCodes.h"
#include "gdi_graphic_universe.h"

namespace {

class CPrintingConsumer : public IOBInputConsumer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputConsumer || iid == IID_IUnknown) return OBAnswerInterface<IOBInputConsumer>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives in main
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT AttachInputManager(IOBInputManager*) override { return S_OK; }
    HRESULT ReleaseInputManager() override { return S_OK; }
    HRESULT Process(const char* record) override {
        const uint8_t code = (uint8_t)record[0];
        if (code >= EInputCode_MouseMove && code <= EInputCode_DoubleClick) {
            SOBIPMouseEvent mouse;
            std::memcpy(&mouse, record, sizeof mouse);
            std::printf("%d %d %d\n", code, (int)mouse.x, (int)mouse.y);
        } else {
            // [code][modifiers][0], with the release prefix before it.
            const int length = code == EInputCode_Release ? 4 : 3;
            std::string line;
            for (int i = 0; i < length; ++i) line += "[" + std::to_string((uint8_t)record[i]) + "]";
            std::printf("%s\n", line.c_str());
            if (code == EInputCode_Release && (uint8_t)record[1] == EInputCode_Escape) done = true;
        }
        std::fflush(stdout);
        return S_OK;
    }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }

    std::atomic<bool> done{false};
};

}  // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? (DWORD)std::strtoul(argv[1], nullptr, 10) : 30;
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    if (universe->Open(640, 480, 255) != S_OK) {
        std::fprintf(stderr, "input_log: no window\n");
        return 1;
    }
    universe->SetCycleTime(66666);
    CComPtr<IOBInputProvider> provider;
    OBCreateGraphicInputProvider(universe, &provider);
    universe->Start();
    CComPtr<IOBInputManager> manager;
    OBCreateInputManager(&manager);
    manager->Open();
    CPrintingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    provider->Open(manager);
    std::printf("ready\n");
    std::fflush(stdout);

    // The provider waits for records; Close from here ends a waiting call.
    const DWORD start = GetTickCount();
    struct Reader {
        IOBInputProvider* provider;
        CPrintingConsumer* consumer;
        static DWORD WINAPI Run(LPVOID self) {
            Reader* reader = static_cast<Reader*>(self);
            while (!reader->consumer->done && reader->provider->ProcessInput() == S_OK) {
            }
            return 0;
        }
    } reader = {provider, &consumer};
    HANDLE thread = CreateThread(nullptr, 0, Reader::Run, &reader, 0, nullptr);
    while (!consumer.done && GetTickCount() - start < seconds * 1000) Sleep(50);
    provider->Close();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    manager->Close();
    universe->Stop();
    universe->Close();
    return 0;
}
