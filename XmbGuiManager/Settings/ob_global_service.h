// The global service: settings store, special folders and XML facade in one
// object with one reference count.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "OBGlobalService.h"
#include "OBTreeItem.h"

class COBFileReplacement;

class CGlobalService : public IUnknown {
public:
    CGlobalService();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The folder of the table for a value below 7 (HOME and USER as they are
    // now); false for any other value.
    static bool BuildSpecialFolder(ESpecialFolderLocation folder, std::string& path);

    class XOBAppSettingsEx : public IOBAppSettingsEx {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return pThis->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return pThis->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return pThis->Release(); }
        DWORD GetDWORD(const char* name, DWORD def) override;
        const char* GetString(const char* name, const char* def) override;
        HRESULT GetData(const char* name, unsigned char* data, unsigned long* size) override;
        HRESULT SetDWORD(const char* name, DWORD value) override;
        HRESULT SetString(const char* name, const char* value) override;
        HRESULT SetData(const char* name, const unsigned char* data, unsigned long size) override;
        HRESULT Load(const char* path, BOOL reset) override;
        HRESULT Save() override;

        // Drops every setting and starts an empty "MenuSetting" root, not dirty.
        void Init();

        CGlobalService* pThis = nullptr;
        ITreeItem* m_root = nullptr;
        BOOL m_bDirty = FALSE;

    private:
        friend class CGlobalService;
        // Appends a setting to the tree and to the index.
        void Append(ITreeItem* setting, const char* name);
        // The first setting of each name (the tree holds the references), so
        // that finding one does not walk the whole tree.
        std::unordered_map<std::string, ITreeItem*> m_index;
        // The first setting of that name (no reference added), or null.
        ITreeItem* Find(const char* name);
        // The setting's "value", or null. Caller holds the lock.
        const char* ValueOf(const char* name);
        HRESULT SaveLocked();
        // Says on standard error that the file was not written, once until
        // a save succeeds again: the last release saves once more.
        HRESULT SaveFailed(const COBFileReplacement& file);
        bool m_bFailureSaid = false;
    };

    class XOBSpecialFolderLocation : public IOBSpecialFolderLocation {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return pThis->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return pThis->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return pThis->Release(); }
        HRESULT GetSpecialFolderLocation(ESpecialFolderLocation folder, const char** path) override;

        CGlobalService* pThis = nullptr;
        std::string m_strTemp;
    };

    class XXmlParser : public IXmlParser {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return pThis->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return pThis->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return pThis->Release(); }
        HRESULT Read(const char* path, IXmlElement** root) override;
        HRESULT PipeRead(const char* command, IXmlElement** root) override;
        HRESULT Read(FILE* stream, IXmlElement** root) override;
        HRESULT StringRead(const char* text, IXmlElement** root) override;
        HRESULT Write(const char* path, IXmlElement* root) override;
        HRESULT CreateElement(const char* name, IXmlElement** element) override;

        CGlobalService* pThis = nullptr;
        // Every operation is passed on to it unchanged; one reference.
        IXmlParser* m_pParser = nullptr;
    };

    LONG m_nRef = 0;
    XOBAppSettingsEx m_xOBAppSettingsEx;
    XOBSpecialFolderLocation m_xOBSpecialFolderLocation;
    XXmlParser m_xXmlParser;

private:
    virtual ~CGlobalService();

    // Serializes every use of the settings tree and of the folder answer.
    std::mutex m_lock;
};
