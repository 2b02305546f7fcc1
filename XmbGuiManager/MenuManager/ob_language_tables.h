// The language tables of the menu manager: the main string and font tables
// of the language file, and further language files merged under a name.
// Every operation takes the tables' lock.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "OBUnknown.h"

struct IXmlElement;

typedef struct _tagFontInfo {
    char szFilename[256];
    int nSize;  // font height designed for a 600-line screen
} FontInfo;

class COBLanguageTables {
public:
    // Empties the main tables and fills them from the language file; false
    // (a line on standard error) when the file gave no root element.
    bool LoadMain(const char* path);

    // The text of `key`: from the named tables in ascending order of their
    // names, then from the main table; else the key itself and E_FAIL. The
    // text stays valid until its table is loaded again or unloaded.
    HRESULT LoadString(const char* key, const char** text);
    // The main font table's entry; false when there is none.
    bool FindFont(const char* id, FontInfo* info);

    // Merges a language file under `name`, replacing what was loaded under
    // it before: E_FAIL when an argument is absent; S_OK with nothing changed
    // when the file cannot be read or is no language file (root element
    // "SolvaneLanguage"). Include elements of the file are followed.
    HRESULT LoadLanguageFile(const char* name, const char* path);
    // Drops the tables loaded under `name`; S_OK, also for a name never loaded.
    HRESULT UnloadLanguageFile(const char* name);

private:
    typedef std::map<std::string, std::string> StringMap;
    typedef std::map<std::string, FontInfo> FontMap;

    static bool IsLanguageRoot(IXmlElement* root);
    // Adds the entries of a language file's string and font tables.
    static void ReadTables(IXmlElement* root, StringMap& strings, FontMap& fonts);

    std::mutex m_lock;
    StringMap m_stringMap;
    FontMap m_fontMap;
    std::map<std::string, StringMap> m_stringTables;
    std::map<std::string, FontMap> m_fontTables;
};
