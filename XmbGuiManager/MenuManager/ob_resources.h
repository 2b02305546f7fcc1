// The resource caches of the menu manager: named images, language fonts and
// language strings. Images and fonts are created once and kept until the
// manager closes. Used from the input, render, scheduler and command threads,
// so every operation takes the lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "OBGraphic.h"
#include "OBGraphicTypes.h"
#include "OBUnknown.h"
#include "MenuManager/ob_language_tables.h"

typedef struct _tagIMAGEINFO {
    const char* name;
    const char* path;
    int width;   // design size on the 1024 x 600 screen
    int height;
} IMAGEINFO;

extern const IMAGEINFO g_imgInfo[];
extern const size_t g_imgInfoCount;

// The table row of a name, or NULL.
const IMAGEINFO* OBFindImageInfo(const char* name);


// Picks the language: the setting, else the environment's, else "en_US".
// A name that is not made of letters, digits, '_' and '-' also gives "en_US",
// since it becomes part of a file path. True when "en_US" was taken because
// neither source named a language.
bool OBSelectLanguage(const char* setting, const char* environment, std::string* language);

class COBXmbResources {
public:
    COBXmbResources() = default;
    COBXmbResources(const COBXmbResources&) = delete;
    COBXmbResources& operator=(const COBXmbResources&) = delete;
    ~COBXmbResources() { ReleaseCaches(); }

    // Pictures and fonts are made by the universe's system; without a
    // universe only cached ones are found.
    HRESULT LoadImage(IOBGraphicUniverse* universe, const char* name, OBSurface** out);
    HRESULT LoadFont(IOBGraphicUniverse* universe, const char* id, OBFont** out);
    HRESULT LoadString(const char* key, const char** text);

    // Empties the string and font tables and fills them from the language
    // file; false when the file gave no root element.
    bool LoadLanguageFile(const char* path);
    // Releases every cached surface and font.
    void ReleaseCaches();

private:
    std::mutex m_lock;
    std::vector<OBSurface*> m_vxXmbSurface;
    std::vector<std::string> m_vxXmbSrcPath;
    std::vector<OBFont*> m_vxXmbFont;
    std::vector<std::string> m_vxXmbFontType;
    COBLanguageTables m_tables;
};
