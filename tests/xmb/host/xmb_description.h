// The description file of the test host: one entry a line, children
// indented by two blanks more than their parent, words separated by blanks,
// a word with blanks in double quotes, "#" starting a comment line.
//
//   category IMAGE ACTIVE_IMAGE "Label"        a category (listcategory: the list form)
//   musiccategory IMAGE ACTIVE_IMAGE "Label" FOLDER   a music item for each .mp3, .wma
//                                              and .wav file of FOLDER in name order, then the children
//     leaf IMAGE ACTIVE_IMAGE "Label"          subleaf: the sub-menu form
//     tree IMAGE ACTIVE_IMAGE "Label"          fantree: the fan form; children follow
//     system IMAGE ACTIVE_IMAGE "Label" "command"
//     app IMAGE ACTIVE_IMAGE "Label" PICTURE "command"   the placeholder application
//     file IMAGE ACTIVE_IMAGE "Label" PATH "command"     %f in the command: the quoted path
//     photofolder IMAGE ACTIVE_IMAGE "Label" FOLDER
//     music "Label" PATH "command"                       %f in the command: the quoted path
//
// Further item kinds register a maker for their keyword.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "XmbItems/OBXmbItem.h"
#include "OBXmbGuiManager.h"

struct SXmbEntry {
    std::string kind;
    std::vector<std::string> words;  // after the kind
    std::vector<SXmbEntry> children;
    int line = 0;
    // The word at `i`, or "" when the line has fewer.
    const std::string& Word(size_t i) const;
};

// Reads the file; false with a message in *error when a line cannot be read.
bool ReadXmbDescription(const std::string& path, std::vector<SXmbEntry>* categories, std::string* error);

// Makes the item of an entry below `parent` (a category or a tree item),
// with one reference for the caller, or null.
typedef std::function<IOBXmbItem*(const SXmbEntry& entry, IOBXmbGuiManager* manager,
                                  IOBXmbTreeItemCallback* parent, bool topLevel)>
    XmbItemMaker;
void RegisterXmbItemKind(const std::string& kind, XmbItemMaker maker);
// Null when no maker has that keyword.
const XmbItemMaker* FindXmbItemKind(const std::string& kind);
