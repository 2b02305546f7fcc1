// The media components as a loadable module: the program opens it when it
// first creates a media component, so a start that plays nothing maps no
// codec library. The module answers one entry point with its factories.
#pragma once

#include "OBUnknown.h"

struct SOBMediaFactories {
    HRESULT (*createMp3Navigator)(REFIID iid, void** out);
    HRESULT (*createWmaNavigator)(REFIID iid, void** out);
    HRESULT (*createWavNavigator)(REFIID iid, void** out);
    HRESULT (*createSoftwareAudioDecoder)(DWORD decoderType, REFIID iid, void** out);
    HRESULT (*createFileIo)(REFIID iid, void** out);
    HRESULT (*createHttpIo)(REFIID iid, void** out);
    HRESULT (*createAudioRender)(REFIID iid, void** out);
    HRESULT (*createVideoRender)(REFIID iid, void** out);
    HRESULT (*createFileRender)(const char* path, REFIID iid, void** out);
};

// File name of the module, looked for beside the program.
#define OB_MEDIA_MODULE_FILE "libobmedia.so"
// Entry point: `const SOBMediaFactories* OBGetMediaFactories()`.
#define OB_MEDIA_MODULE_ENTRY "OBGetMediaFactories"
