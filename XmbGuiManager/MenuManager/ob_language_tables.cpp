/*
 * Reads language XML into key-to-text and key-to-font maps and answers lookups from them. LoadMain
 * refills the main maps in place, while LoadLanguageFile builds a separate pair under a name; both
 * go through ReadTables. LoadString searches the named string tables before the main one, whereas
 * FindFont looks at the main font table alone. The lock covers the maps, but not the reading of
 * the XML files.
 */
#include "MenuManager/ob_language_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBXmlElement.h"
#include "ob_language_tables_edition.h"
#include "ob_xml_include.h"
#include "ob_xml_reader.h"

namespace {

// The attribute's text, or NULL.
const char* Attribute(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    return SUCCEEDED(element->GetAttribute(name, &value)) ? value : nullptr;
}

CComPtr<IXmlElement> RootOf(ITreeItem* tree) {
    CComPtr<IXmlElement> root;
    if (tree) tree->QueryInterface(IID_IXmlElement, reinterpret_cast<void**>(&root));
    return root;
}

}  // namespace

bool COBLanguageTables::IsLanguageRoot(IXmlElement* root) {
    const char* rootName = nullptr;
    return SUCCEEDED(root->GetName(&rootName)) && rootName && std::strcmp(rootName, "SolvaneLanguage") == 0;
}

// Walks root, table and entry, skipping whatever has another name or lacks an attribute, so one
// bad entry does not cost the rest. An id met twice keeps its last value.
void COBLanguageTables::ReadTables(IXmlElement* root, StringMap& strings, FontMap& fonts) {
    if (!IsLanguageRoot(root)) return;
    for (UINT i = 0, n = root->GetChildCount(); i < n; ++i) {
        CComPtr<IXmlElement> table;
        const char* tableName = nullptr;
        if (FAILED(root->GetChildElement(i, &table)) || FAILED(table->GetName(&tableName))) continue;
        bool isStrings = std::strcmp(tableName, "StringTable") == 0;
        bool isFonts = std::strcmp(tableName, "FontTable") == 0;
        if (!isStrings && !isFonts) continue;
        for (UINT j = 0, m = table->GetChildCount(); j < m; ++j) {
            CComPtr<IXmlElement> entry;
            const char* entryName = nullptr;
            if (FAILED(table->GetChildElement(j, &entry)) || FAILED(entry->GetName(&entryName)) ||
                std::strcmp(entryName, "Entry") != 0)
                continue;
            const char* id = Attribute(entry, "id");
            if (!id) continue;
            if (isStrings) {
                const char* value = Attribute(entry, "value");
                if (value) strings[id] = value;
                continue;
            }
            const char* file = Attribute(entry, "font");
            const char* size = Attribute(entry, "size");
            if (!file || !size) continue;
            FontInfo info;
            // The terminator needs a place too: with the 256-byte buffer a name of 255 characters
            // fits and one of 256 is refused, which is what makes the strcpy below fit.
            if (std::strlen(file) >= sizeof info.szFilename) {
                std::fprintf(stderr, "Language font \"%s\": file name too long, entry ignored\n", id);
                continue;
            }
            std::strcpy(info.szFilename, file);
            // atoi gives 0 for text that is no number; only the upper end is limited below, so a
            // size of 720 becomes 600 while 0 or less is stored as read.
            info.nSize = std::atoi(size);
            // A font taller than the screen would only fill memory with glyphs;
            // sizes are design units of the design screen's 600 lines.
            const int maxSize = 600;
            if (info.nSize > maxSize) {
                std::fprintf(stderr, "Language font \"%s\": size %d is held to the screen's %d\n", id, info.nSize,
                             maxSize);
                info.nSize = maxSize;
            }
            fonts[id] = info;
        }
    }
}

bool COBLanguageTables::LoadMain(const char* path) {
    CComPtr<ITreeItem> tree;
    // The installer's main table may bring parts in with Include elements.
    bool read = (kOBLanguageTablesInclude ? ReadXmlFile(path, &tree) : CReadXmlFormat::Read(path, &tree)) && tree;
    CComPtr<IXmlElement> root = RootOf(tree);
    read = read && root;
    // Malformed, unreadable and absurdly nested tables alike leave the texts
    // showing their keys.
    if (!read) std::fprintf(stderr, "Language table %s cannot be read; texts show their keys\n", path);
    // The old entries go even when reading failed, so texts of the previous language do not
    // linger. A readable file with a different root element also leaves the maps empty, yet
    // returns true.
    std::lock_guard<std::mutex> hold(m_lock);
    m_stringMap.clear();
    m_fontMap.clear();
    if (read) ReadTables(root, m_stringMap, m_fontMap);
    return read;
}

HRESULT COBLanguageTables::LoadString(const char* key, const char** text) {
    if (!key || !text) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    // std::map iterates by name, so of two files holding the same key, one loaded as "a" wins over
    // one loaded as "b", whichever came first.
    for (const auto& table : m_stringTables) {
        auto entry = table.second.find(key);
        if (entry != table.second.end()) {
            *text = entry->second.c_str();
            return S_OK;
        }
    }
    // On a miss the caller gets its own key pointer back, which lives only as long as the caller's
    // string; a caller that ignores E_FAIL still has something to show.
    auto entry = m_stringMap.find(key);
    if (entry == m_stringMap.end()) {
        *text = key;
        return E_FAIL;
    }
    *text = entry->second.c_str();
    return S_OK;
}

bool COBLanguageTables::FindFont(const char* id, FontInfo* info) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto entry = m_fontMap.find(id);
    if (entry == m_fontMap.end()) return false;
    *info = entry->second;
    return true;
}

HRESULT COBLanguageTables::LoadLanguageFile(const char* name, const char* path) {
    if (!name || !path) return E_FAIL;
    CComPtr<ITreeItem> tree;
    if (!ReadXmlFile(path, &tree)) return S_OK;
    CComPtr<IXmlElement> root = RootOf(tree);
    if (!root || !IsLanguageRoot(root)) return S_OK;
    // Read aside and swapped in, so the lock is held only for the swap.
    StringMap strings;
    FontMap fonts;
    ReadTables(root, strings, fonts);
    std::lock_guard<std::mutex> hold(m_lock);
    // The replaced maps end up in the two locals. These are destroyed after `hold`, which was
    // declared last, so the old entries are freed outside the lock.
    m_stringTables[name].swap(strings);
    m_fontTables[name].swap(fonts);
    return S_OK;
}

HRESULT COBLanguageTables::UnloadLanguageFile(const char* name) {
    if (!name) return S_OK;
    std::lock_guard<std::mutex> hold(m_lock);
    m_stringTables.erase(name);
    m_fontTables.erase(name);
    return S_OK;
}
