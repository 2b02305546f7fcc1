// Records from other processes reach PostInput in a 256-byte message area:
// whatever its bytes, posting and reading them back must stay inside it.
#include <cstring>
#include <vector>

#include "input_support.h"
#include "ob_dfb_keyboard_input_provider.h"

namespace {

struct SRoad {
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* mgr = nullptr;
    input_test::CRecordingConsumer* consumer = nullptr;
    COBDfbKeyboardInputProvider* provider = nullptr;

    SRoad() {
        OBCreateGraphicUniverse(&universe);
        universe->SetOption("System", "dummy");
        universe->Open(1024, 600, 0);
        OBCreateInputManager(&mgr);
        consumer = new input_test::CRecordingConsumer;
        consumer->AddRef();
        consumer->AttachInputManager(mgr);
        COBDfbKeyboardInputProvider::Create(universe, nullptr, &provider);
        provider->Open(mgr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SRoad road;
    // Exactly the message area, so that any read beyond it is caught.
    std::vector<char> area(OB_INPUT_RECORD_MAX_SIZE, 0);
    memcpy(area.data(), data, size < area.size() ? size : area.size());
    road.provider->PostInput(area.data());
    while (road.provider->HasInput()) road.provider->ProcessInput();
    road.consumer->records.clear();
    return 0;
}
