/*
 * Adapts the tree readers and the writer to interface calls that answer with an HRESULT. The reads
 * go through ReadElement, which holds the tree in a smart pointer and asks its root for
 * IXmlElement; only the file reader can be swapped, through m_readFile. Write goes the other way,
 * from IXmlElement back to the ITreeItem that CXmlWriter saves.
 */
#include "ob_xml_parser_impl.h"

#include "ob_xml_element.h"
#include "ob_xml_include.h"
#include "ob_xml_reader.h"
#include "ob_xml_writer.h"

namespace {

// Hands out the root of a read as an element: E_FAIL when the read built none.
template <class Source>
HRESULT ReadElement(BOOL (*read)(Source, ITreeItem**), Source source, IXmlElement** root) {
    if (!root) return E_INVALIDARG;
    CComPtr<ITreeItem> tree;
    if (!read(source, &tree) || !tree) return E_FAIL;
    // The query adds the caller's reference; the one held by tree goes on return.
    return tree->QueryInterface(IID_IXmlElement, (void**)root);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CXmlParserImpl::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IXmlParser || iid == IID_IUnknown) return OBAnswerInterface<IXmlParser>(this, out);
    return E_NOINTERFACE;
}

HRESULT CXmlParserImpl::Read(const char* path, IXmlElement** root) {
    return ReadElement<const char*>(m_readFile, path, root);
}

HRESULT CXmlParserImpl::PipeRead(const char* command, IXmlElement** root) {
    // A null command needs no check here: PipeRead answers FALSE, which becomes E_FAIL.
    return ReadElement<const char*>(&CReadXmlFormat::PipeRead, command, root);
}

HRESULT CXmlParserImpl::Read(FILE* stream, IXmlElement** root) {
    // Tested before root, so a null stream gives E_FAIL even when root is null too.
    if (!stream) return E_FAIL;
    return ReadElement<FILE*>(&ReadXmlStream, stream, root);
}

HRESULT CXmlParserImpl::StringRead(const char* text, IXmlElement** root) {
    if (!text) return E_FAIL;
    return ReadElement<const char*>(&ReadXmlString, text, root);
}

HRESULT CXmlParserImpl::Write(const char* path, IXmlElement* root) {
    CComPtr<ITreeItem> tree;
    if (!root || FAILED(root->QueryInterface(IID_ITreeItem, (void**)&tree))) return E_FAIL;
    return CXmlWriter::SaveToFile(path, tree) == 0 ? S_OK : E_FAIL;
}

HRESULT CXmlParserImpl::CreateElement(const char* name, IXmlElement** element) {
    if (!element) return E_INVALIDARG;
    CXmlElement* created = name ? new CXmlElement(name) : new CXmlElement;
    return created->QueryInterface(IID_IXmlElement, (void**)element);
}
