// The XML facade of the Windows programs: reads through the Include-aware
// entry points, writes with CXmlWriter.
#pragma once

#include "OBGlobalService.h"
#include "ob_xml_include.h"

class CXmlParserImpl final : public IXmlParser {
public:
    // The reader of files read by path: ReadXmlFile unless told otherwise.
    typedef BOOL (*FileReader)(const char* path, ITreeItem** root);
    explicit CXmlParserImpl(FileReader readFile = &ReadXmlFile) : m_readFile(readFile) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    // With ReadXmlFile: Include elements resolved, base path set.
    HRESULT Read(const char* path, IXmlElement** root) override;
    HRESULT PipeRead(const char* command, IXmlElement** root) override;
    // ReadXmlStream; the stream stays the caller's.
    HRESULT Read(FILE* stream, IXmlElement** root) override;
    HRESULT StringRead(const char* text, IXmlElement** root) override;
    HRESULT Write(const char* path, IXmlElement* root) override;
    // A new element with the name and an empty base path.
    HRESULT CreateElement(const char* name, IXmlElement** element) override;

private:
    virtual ~CXmlParserImpl() = default;

    LONG m_nRef = 0;
    FileReader m_readFile;
};
