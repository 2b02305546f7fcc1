// The global service: settings store, the system's fixed folders and the XML
// facade, three faces of one object (found under Domain_GlobalService).
#pragma once

#include <cstdio>

#include "OBUnknown.h"
#include "OBXmlElement.h"

OB_DEFINE_GUID(IID_IOBAppSettings, 0xF00B646C, 0x1FD6, 0x4E61, 0xB8, 0x51, 0x0D, 0x89, 0x8F, 0x6A, 0x62, 0x1F);
OB_DEFINE_GUID(IID_IOBAppSettingsEx, 0x576E92D6, 0x804F, 0x48CE, 0x92, 0x67, 0x19, 0x6D, 0xAC, 0x48, 0xA8, 0x8C);
OB_DEFINE_GUID(IID_IOBSpecialFolderLocation, 0x067576B4, 0x8904, 0x46F1, 0x88, 0x4E, 0x1F, 0x3E, 0x7E, 0x7F, 0x4E, 0x35);
OB_DEFINE_GUID(IID_IXmlParser, 0x5E562A75, 0x0C5E, 0x41B2, 0xA3, 0xE6, 0x15, 0x6E, 0x2B, 0x1C, 0x1E, 0xDE);

// Named string settings; numbers are kept as their decimal text. Every
// operation is serialized by the service's lock, so any thread may call.
struct IOBAppSettings : public IUnknown {
    // The number in the setting's text (leading blanks, sign, digits), or the
    // default when there is no such setting.
    virtual DWORD GetDWORD(const char* name, DWORD def) = 0;
    // The setting's text, or the very default pointer when it is absent.
    // The text is owned by the store: it stays valid until this setting is
    // next changed or the store is reset; changes of other settings leave it
    // alone. Copy it before changing the same setting.
    virtual const char* GetString(const char* name, const char* def) = 0;
    // Binary settings are not supported: E_NOTIMPL.
    virtual HRESULT GetData(const char* name, unsigned char* data, unsigned long* size) = 0;
    // E_INVALIDARG when the name is not an XML name (settings are written as
    // element names); S_OK otherwise.
    virtual HRESULT SetDWORD(const char* name, DWORD value) = 0;
    // E_INVALIDARG when the name is not an XML name or the value is text an
    // XML file cannot carry (not UTF-8, or control characters other than
    // tab, line feed and carriage return).
    virtual HRESULT SetString(const char* name, const char* value) = 0;
    virtual HRESULT SetData(const char* name, const unsigned char* data, unsigned long size) = 0;
};

struct IOBAppSettingsEx : public IOBAppSettings {
    // Merges a settings file in (after emptying the store when reset is set);
    // E_FAIL when the file cannot be read or is not well-formed.
    virtual HRESULT Load(const char* path, BOOL reset) = 0;
    // Writes the settings to "config.xml" in the configuration folder;
    // S_FALSE when nothing changed, E_FAIL when the file cannot be written
    // (the old file is then kept and the store stays dirty).
    virtual HRESULT Save() = 0;
};

enum ESpecialFolderLocation {
    ESFL_Home = 0,
    ESFL_Temp = 1,
    ESFL_Config = 2,
    ESFL_Install = 3,
    ESFL_WinUtilInstall = 4,
    ESFL_ApplicationData = 5,
    ESFL_DriveC = 6,
};

struct IOBSpecialFolderLocation : public IUnknown {
    // The folder's path (no trailing slash); valid until the next call on the
    // same service. E_INVALIDARG for an unknown value or a null out-parameter.
    virtual HRESULT GetSpecialFolderLocation(ESpecialFolderLocation folder, const char** path) = 0;
};

// Reading and writing XML element trees. Reads hand out the root element with
// one reference, or E_FAIL when the input cannot be read or is malformed.
struct IXmlParser : public IUnknown {
    virtual HRESULT Read(const char* path, IXmlElement** root) = 0;
    // Runs the command through the system shell and parses its output.
    virtual HRESULT PipeRead(const char* command, IXmlElement** root) = 0;
    virtual HRESULT Read(FILE* stream, IXmlElement** root) = 0;
    virtual HRESULT StringRead(const char* text, IXmlElement** root) = 0;
    // Writes the tree with an XML declaration; E_FAIL when it cannot be written.
    virtual HRESULT Write(const char* path, IXmlElement* root) = 0;
    virtual HRESULT CreateElement(const char* name, IXmlElement** element) = 0;
};

// Creates the global service and answers its QueryInterface for iid (one
// reference for the caller). Used by the component environment for the
// role OBRoleID_ApplicationTools, type 0.
HRESULT CreateGlobalService(REFIID iid, void** out);
