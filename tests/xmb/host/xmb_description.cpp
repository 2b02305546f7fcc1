/*
 * Turns the indented description text into a tree of entries and keeps the table that maps an
 * entry's keyword to the function making its item. Reading checks the layout and the quotes but
 * not the item keywords: an unknown one is noticed only when its maker is looked up. Makers must
 * therefore be registered before items are made, not before the file is read.
 */
#include "xmb_description.h"

#include <fstream>
#include <map>

namespace {

bool IsCategoryKind(const std::string& kind) {
    return kind == "category" || kind == "listcategory" || kind == "musiccategory";
}

// Built on first use, so a maker registered during static initialisation in another file finds the
// map ready.
std::map<std::string, XmbItemMaker>& Makers() {
    static std::map<std::string, XmbItemMaker> makers;
    return makers;
}

// Splits a line into words; double quotes group blanks.
bool SplitWords(const std::string& text, std::vector<std::string>* words) {
    // A quote groups blanks only at the start of a word: ab"c d" gives ab"c and d". An empty pair
    // of quotes gives an empty word, which keeps later words in their places.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::string word;
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) return false;
            word = text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < text.size() && text[i] != ' ') word += text[i++];
        }
        words->push_back(word);
    }
    return true;
}

}  // namespace

const std::string& SXmbEntry::Word(size_t i) const {
    static const std::string empty;
    return i < words.size() ? words[i] : empty;
}

bool ReadXmbDescription(const std::string& path, std::vector<SXmbEntry>* categories, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    // The open entries by depth: stack[d] is the last entry at depth d.
    std::vector<SXmbEntry*> stack;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t indent = text.find_first_not_of(' ');
        if (indent == std::string::npos || text[indent] == '#') continue;
        if (indent % 2 != 0) {
            *error = path + ":" + std::to_string(line) + ": indent by two blanks";
            return false;
        }
        size_t depth = indent / 2;
        std::vector<std::string> words;
        if (!SplitWords(text.substr(indent), &words) || words.empty()) {
            *error = path + ":" + std::to_string(line) + ": unmatched quote";
            return false;
        }
        // An entry may go at most one level deeper than the one before. After an item at depth 1
        // the stack holds two entries, so four blanks are accepted and six are refused.
        if (depth > stack.size() || (depth == 0) != IsCategoryKind(words[0])) {
            *error = path + ":" + std::to_string(line) + ": categories at the left margin, items below them";
            return false;
        }
        SXmbEntry entry;
        entry.kind = words[0];
        entry.words.assign(words.begin() + 1, words.end());
        entry.line = line;
        // Dropping the entries from this depth on is what keeps the pointers valid: the push_back
        // below may move the siblings, but the stack then holds only their ancestors, whose own
        // lists do not grow meanwhile.
        stack.resize(depth);
        std::vector<SXmbEntry>& siblings = depth == 0 ? *categories : stack.back()->children;
        siblings.push_back(entry);
        stack.push_back(&siblings.back());
    }
    return true;
}

void RegisterXmbItemKind(const std::string& kind, XmbItemMaker maker) { Makers()[kind] = std::move(maker); }

const XmbItemMaker* FindXmbItemKind(const std::string& kind) {
    auto it = Makers().find(kind);
    return it == Makers().end() ? nullptr : &it->second;
}
