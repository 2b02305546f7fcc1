// Entry point of the media module (libobmedia.so).
#include "OBMediaFactories.h"
#include "OBMediaModule.h"

// The table is static, so callers get a borrowed pointer that they must not free; its entries
// follow the member order of SOBMediaFactories.
extern "C" __attribute__((visibility("default"))) const SOBMediaFactories* OBGetMediaFactories() {
    static const SOBMediaFactories factories = {
        CreateMp3Navigator, CreateWmaNavigator, CreateWavNavigator, CreateSoftwareAudioDecoder, CreateFileIo,
        CreateHttpIo,       CreateAudioRender,  CreateVideoRender,  CreateFileRender,
    };
    return &factories;
}
