// Media factories for programs built without the media components: every
// role of the media table reports that nothing could be created.
#include "OBMediaFactories.h"

HRESULT CreateMp3Navigator(REFIID, void**) { return E_FAIL; }
HRESULT CreateWmaNavigator(REFIID, void**) { return E_FAIL; }
HRESULT CreateWavNavigator(REFIID, void**) { return E_FAIL; }
HRESULT CreateSoftwareAudioDecoder(DWORD, REFIID, void**) { return E_FAIL; }
HRESULT CreateFileIo(REFIID, void**) { return E_FAIL; }
HRESULT CreateHttpIo(REFIID, void**) { return E_FAIL; }
HRESULT CreateAudioRender(REFIID, void**) { return E_FAIL; }
HRESULT CreateVideoRender(REFIID, void**) { return E_FAIL; }
HRESULT CreateFileRender(const char*, REFIID, void**) { return E_FAIL; }
