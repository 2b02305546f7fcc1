/*
 * Maps a role and type number to the built-in factory for it. Each factory is asked for IUnknown,
 * and CBaseMenuManager::CreateComponent then queries the interface its caller wants; a pair
 * without a match gives E_FAIL and a null object.
 */
#include "MenuManager/ob_component_table.h"

#include "OBGlobalService.h"
#include "OBGuids.h"
#include "OBMediaFactories.h"

HRESULT OBCreateBuiltinComponent(REFGUID role, DWORD type, IUnknown** object) {
    *object = nullptr;
    void** out = reinterpret_cast<void**>(object);
    if (role == OBRoleID_ApplicationTools) return type == 0 ? CreateGlobalService(IID_IUnknown, out) : E_FAIL;
    if (role == OBRoleID_Navigator) {
        switch (type) {
        case 7: return CreateMp3Navigator(IID_IUnknown, out);
        case 8: return CreateWmaNavigator(IID_IUnknown, out);
        case 10: return CreateWavNavigator(IID_IUnknown, out);
        }
        return E_FAIL;
    }
    if (role == OBRoleID_Decoder) {
        // One factory serves all three types, so the type is passed along.
        if (type == 0 || type == 1 || type == 11) return CreateSoftwareAudioDecoder(type, IID_IUnknown, out);
        return E_FAIL;
    }
    if (role == OBRoleID_IO) {
        if (type == 2) return CreateFileIo(IID_IUnknown, out);
        if (type == 4) return CreateHttpIo(IID_IUnknown, out);
        return E_FAIL;
    }
    if (role == OBRoleID_Render) {
        switch (type) {
        // Types 1 and 3 share the file renderer, which is not told which of them was asked for.
        case 1:
        case 3: return CreateFileRender(nullptr, IID_IUnknown, out);
        case 2: return CreateAudioRender(IID_IUnknown, out);
        case 4: return CreateVideoRender(IID_IUnknown, out);
        }
        return E_FAIL;
    }
    return E_FAIL;
}
