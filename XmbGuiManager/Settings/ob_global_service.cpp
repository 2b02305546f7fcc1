#include "Settings/ob_global_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Settings/ob_settings_platform.h"
#include "ob_tree_item.h"
#include "ob_xml_element.h"
#include "ob_xml_parser_impl.h"
#include "ob_xml_reader.h"
#include "ob_xml_text.h"
#include "ob_xml_writer.h"

namespace {

const char kRootName[] = "MenuSetting";
const char kValue[] = "value";

// The named values that hold a setting's "value", with one reference.
CComPtr<INamedValues> ValuesOf(ITreeItem* setting) {
    CComPtr<INamedValues> values;
    if (setting) setting->QueryContentInterface(IID_INamedValues, (void**)&values);
    return values;
}

}  // namespace

CGlobalService::CGlobalService() {
    m_xOBAppSettingsEx.pThis = this;
    m_xOBSpecialFolderLocation.pThis = this;
    m_xXmlParser.pThis = this;
    m_xOBAppSettingsEx.Init();
    // Files read by path go through the platform's settings reader.
    m_xXmlParser.m_pParser = new CXmlParserImpl(&OBReadSettingsFile);
    m_xXmlParser.m_pParser->AddRef();

    std::string folder;
    BuildSpecialFolder(ESFL_Config, folder);
    if (!OBIsFolder(folder.c_str())) OBMakeFolder(folder.c_str(), 0700);
    BuildSpecialFolder(ESFL_Temp, folder);
    OBEnsurePrivateFolder(folder.c_str());
}

CGlobalService::~CGlobalService() {
    // Unsaved settings reach the file when the service goes away, unless
    // the program was told not to keep them.
    const char* dontSave = kOBHonourDontSaveConfig ? m_xOBAppSettingsEx.GetString("__DontSaveConfig", nullptr) : nullptr;
    if (!dontSave || std::atoi(dontSave) == 0) m_xOBAppSettingsEx.Save();
    if (m_xOBAppSettingsEx.m_root) m_xOBAppSettingsEx.m_root->Release();
    m_xXmlParser.m_pParser->Release();
}

HRESULT STDMETHODCALLTYPE CGlobalService::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBAppSettings || iid == IID_IOBAppSettingsEx || iid == IID_IUnknown)
        return OBAnswerInterface<IOBAppSettingsEx>(&m_xOBAppSettingsEx, out);
    if (iid == IID_IOBSpecialFolderLocation)
        return OBAnswerInterface<IOBSpecialFolderLocation>(&m_xOBSpecialFolderLocation, out);
    if (iid == IID_IXmlParser) return OBAnswerInterface<IXmlParser>(&m_xXmlParser, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CGlobalService::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }

ULONG STDMETHODCALLTYPE CGlobalService::Release() {
    LONG n = InterlockedDecrement(&m_nRef);
    if (n == 0) delete this;
    return (ULONG)n;
}

bool CGlobalService::BuildSpecialFolder(ESpecialFolderLocation folder, std::string& path) {
    return OBSystemFolder(folder, path);
}

// Settings face

void CGlobalService::XOBAppSettingsEx::Init() {
    if (m_root) m_root->Release();
    m_root = new CTreeItem(kRootName);
    m_root->AddRef();
    m_index.clear();
    m_bDirty = FALSE;
}

ITreeItem* CGlobalService::XOBAppSettingsEx::Find(const char* name) {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second;
}

void CGlobalService::XOBAppSettingsEx::Append(ITreeItem* setting, const char* name) {
    m_root->AddChildItem(setting);
    m_index.emplace(name, setting);  // an earlier setting of the name stays the one found
}

const char* CGlobalService::XOBAppSettingsEx::ValueOf(const char* name) {
    CComPtr<INamedValues> values = ValuesOf(Find(name));
    const char* value = nullptr;
    if (!values || FAILED(values->GetString(kValue, &value))) return nullptr;
    return value;
}

const char* CGlobalService::XOBAppSettingsEx::GetString(const char* name, const char* def) {
    if (!name) return def;
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    const char* value = ValueOf(name);
    return value ? value : def;
}

DWORD CGlobalService::XOBAppSettingsEx::GetDWORD(const char* name, DWORD def) {
    if (!name) return def;
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    const char* value = ValueOf(name);
    if (!value) return def;
    // Blanks, sign and decimal digits as atol reads them; out-of-range
    // numbers saturate instead of being undefined, then keep their low 32 bits.
    return (DWORD)std::strtoll(value, nullptr, 10);
}

HRESULT CGlobalService::XOBAppSettingsEx::GetData(const char*, unsigned char*, unsigned long*) { return E_NOTIMPL; }

HRESULT CGlobalService::XOBAppSettingsEx::SetData(const char*, const unsigned char*, unsigned long) {
    return E_NOTIMPL;
}

HRESULT CGlobalService::XOBAppSettingsEx::SetDWORD(const char* name, DWORD value) {
    return SetString(name, std::to_string((int32_t)value).c_str());
}

HRESULT CGlobalService::XOBAppSettingsEx::SetString(const char* name, const char* value) {
    // The name becomes an element name and the value an attribute value of
    // the settings file: refuse what the file could not carry.
    if (!OBXmlIsName(name) || !OBXmlIsText(value)) return E_INVALIDARG;
    try {
        std::lock_guard<std::mutex> hold(pThis->m_lock);
        ITreeItem* setting = Find(name);
        if (!setting) {
            CComPtr<ITreeItem> created = new CTreeItem(name);
            created->SetContent(static_cast<INamedValues*>(new CNamedValues));
            Append(created, name);
            setting = created;
        }
        CComPtr<INamedValues> values = ValuesOf(setting);
        if (!values) {
            values = new CNamedValues;
            setting->SetContent(values);
        }
        values->SetString(kValue, value);
        m_bDirty = TRUE;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
}

HRESULT CGlobalService::XOBAppSettingsEx::Load(const char* path, BOOL reset) {
    // The file is parsed before the lock is taken; the store is touched only
    // under it.
    // What a save of this file left when its process was ended goes first,
    // so a shell killed while saving leaves nothing behind at its next start.
    if (path) COBFileReplacement::RemoveLeftovers(path);
    CComPtr<ITreeItem> file;
    BOOL read = OBReadSettingsFile(path, &file);
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    if (reset) Init();
    if (!read) return E_FAIL;
    m_bDirty = TRUE;
    UINT count = file->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<ITreeItem> element;
        const char* name = nullptr;
        if (FAILED(file->GetChildItem(i, &element)) || FAILED(element->GetName(&name))) continue;
        ITreeItem* setting = Find(name);
        if (!setting) {
            Append(element, name);
            continue;
        }
        CComPtr<INamedValues> from = ValuesOf(element);
        CComPtr<INamedValues> to = ValuesOf(setting);
        const char* value = nullptr;
        if (from && to && SUCCEEDED(from->GetString(kValue, &value))) to->SetString(kValue, value);
    }
    return S_OK;
}

HRESULT CGlobalService::XOBAppSettingsEx::Save() {
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    return SaveLocked();
}

HRESULT CGlobalService::XOBAppSettingsEx::SaveLocked() {
    if (!m_bDirty) return S_FALSE;
    std::string folder;
    BuildSpecialFolder(ESFL_Config, folder);
    OBMakeFolder(folder.c_str(), 0750);  // an existing folder is fine

    COBFileReplacement file(folder + kOBPathSeparator + "config.xml");
    if (!file.Stream()) return SaveFailed(file);
    CXmlWriter writer(file.Stream());
    writer.WriteStartElement(kRootName);
    UINT count = m_root->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<ITreeItem> setting;
        const char* name = nullptr;
        if (FAILED(m_root->GetChildItem(i, &setting)) || FAILED(setting->GetName(&name))) continue;
        if (name[0] == '_') continue;  // settings of the running program only
        CComPtr<INamedValues> values = ValuesOf(setting);
        const char* value = nullptr;
        // A setting without "value" (from a file that had none) has nothing to
        // keep and is left out.
        if (!values || FAILED(values->GetString(kValue, &value))) continue;
        if (!writer.WriteOpenStartElement(name)) continue;
        writer.WriteAttr(kValue, value);
        writer.CloseStartElement(true, true);
    }
    writer.WriteEndElement(kRootName, true);
    if (!file.Commit()) return SaveFailed(file);
    m_bDirty = FALSE;
    m_bFailureSaid = false;
    return S_OK;
}

HRESULT CGlobalService::XOBAppSettingsEx::SaveFailed(const COBFileReplacement& file) {
    if (!m_bFailureSaid)
        std::fprintf(stderr, "Settings are not saved: %s cannot be written (%s); the file keeps what it had\n",
                     file.Path().c_str(), std::strerror(file.Error()));
    m_bFailureSaid = true;
    return E_FAIL;
}

// Folder face

HRESULT CGlobalService::XOBSpecialFolderLocation::GetSpecialFolderLocation(ESpecialFolderLocation folder,
                                                                           const char** path) {
    if (!path || (unsigned)folder > (unsigned)ESFL_DriveC) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(pThis->m_lock);
    const char* setting = OBFolderSetting(folder);
    const char* named = setting ? pThis->m_xOBAppSettingsEx.ValueOf(setting) : nullptr;
    if (named)
        m_strTemp = named;
    else
        BuildSpecialFolder(folder, m_strTemp);
    *path = m_strTemp.c_str();
    return S_OK;
}

// XML face

HRESULT CGlobalService::XXmlParser::Read(const char* path, IXmlElement** root) { return m_pParser->Read(path, root); }

HRESULT CGlobalService::XXmlParser::PipeRead(const char* command, IXmlElement** root) {
    return m_pParser->PipeRead(command, root);
}

HRESULT CGlobalService::XXmlParser::Read(FILE* stream, IXmlElement** root) { return m_pParser->Read(stream, root); }

HRESULT CGlobalService::XXmlParser::StringRead(const char* text, IXmlElement** root) {
    return m_pParser->StringRead(text, root);
}

HRESULT CGlobalService::XXmlParser::Write(const char* path, IXmlElement* root) { return m_pParser->Write(path, root); }

HRESULT CGlobalService::XXmlParser::CreateElement(const char* name, IXmlElement** element) {
    return m_pParser->CreateElement(name, element);
}

HRESULT CreateGlobalService(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    CGlobalService* service = new (std::nothrow) CGlobalService;
    if (!service) return E_FAIL;
    // Hold the object while asking, so a refused interface frees it.
    service->AddRef();
    HRESULT hr = service->QueryInterface(iid, out);
    service->Release();
    return hr;
}
