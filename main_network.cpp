/*
 * Loads a shared library at run time, has its entry point create a manager, and holds both until
 * shutdown. The manager is started on loading and stopped and released before the library goes,
 * since its code lives there.
 */
#include "main_network.h"

#include <cstdio>

#include "MenuManager/ob_plugin_platform.h"

COBNetworkLibrary::~COBNetworkLibrary() { Unload(); }

void COBNetworkLibrary::Load(const char* path, const char* source, int line, const char* function) {
    // A library already held makes a second call do nothing, even if it gave no manager.
    if (m_library) return;
    std::string error;
    m_library = OBLoadLibrary(path, &error);
    if (!m_library) {
        printf("%s, %s %d %s\n", error.c_str(), source, line, function);
        return;
    }
    auto create = reinterpret_cast<PFNOBCreateNetworkManager>(OBFindSymbol(m_library, OB_NETWORK_ENTRY));
    if (!create) {
        printf("Error!!%s not found\n", OB_NETWORK_ENTRY);
        return;
    }
    create(&m_manager);
    if (m_manager) m_manager->Start();
}

void COBNetworkLibrary::NotifyShutdown() {
    if (!m_manager) return;
    CComPtr<IOBNetworkEnvironmentNotify> notify;
    if (FAILED(m_manager->QueryInterface(IID_IOBNetworkEnvironmentNotify, reinterpret_cast<void**>(&notify))) ||
        !notify)
        return;
    OBNotifyNetworkShutdown(notify);
}

void COBNetworkLibrary::Stop() {
    if (!m_manager) return;
    m_manager->Stop();
    m_manager->Release();
    // Null makes a repeated Stop harmless: Unload and the destructor come through here again.
    m_manager = nullptr;
}

void COBNetworkLibrary::Unload() {
    Stop();
    OBFreeLibrary(m_library);
    m_library = nullptr;
}
