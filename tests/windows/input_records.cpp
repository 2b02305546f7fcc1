/*
 * Translates between lines of text and input records in both directions. Parse walks a replay text
 * line by line, takes the scene name first and hands each later line to ParseLine, which fills one
 * step; ParseStep sends a single line down the same path. ParseLine reports failure as a reason
 * string, so an empty string means success. Format goes the other way, from a record to a line,
 * and shares the key and mouse name tables with the parser, so a name added there is both read and
 * written.
 */
#include "input_records.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace input_records {

namespace {

struct SKeyName {
    const char* name;
    int code;
};

const SKeyName kKeys[] = {
    {"Enter", 13},
    {"Space", 32},
    {"Next", 131},
    {"Backspace", EInputCode_Backspace},
    {"Delete", EInputCode_Delete},
    {"Left", EInputCode_Left},
    {"Right", EInputCode_Right},
    {"Up", EInputCode_Up},
    {"Down", EInputCode_Down},
    {"PageUp", EInputCode_PageUp},
    {"PageDown", EInputCode_PageDown},
    {"Escape", EInputCode_Escape},
    {"Shift", EInputCode_Shift},
    {"Control", EInputCode_Control},
    {"Alt", EInputCode_Alt},
};

struct SMouseName {
    const char* name;
    uint8_t code;
};

const SMouseName kMouse[] = {
    {"move", EInputCode_MouseMove},   {"press", EInputCode_MouseDown}, {"release", EInputCode_MouseUp},
    {"click", EInputCode_Click},      {"wheel", EInputCode_Wheel},     {"double", EInputCode_DoubleClick},
};

// Base 0 lets "0x20" stand for 32, but also makes "010" mean 8. The whole word has to be used up,
// so "12x" fails, though *out has been written by then.
bool Number(const std::string& word, long* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    *out = std::strtol(word.c_str(), &end, 0);
    return *end == 0;
}

bool KeyCode(const std::string& word, int* code) {
    for (const SKeyName& k : kKeys) {
        if (word == k.name) {
            *code = k.code;
            return true;
        }
    }
    // Quotes are tested before numbers: '5' gives the character's code 53, while a bare 5 is code
    // 5. Exactly one byte fits between the quotes.
    if (word.size() == 3 && word[0] == '\'' && word[2] == '\'') {
        *code = (uint8_t)word[1];
        return true;
    }
    long n = 0;
    if (!Number(word, &n) || n < 0 || n > 255) return false;
    *code = (int)n;
    return true;
}

bool Modifier(const std::string& word, int* mods) {
    if (word == "ctrl") *mods |= EInputModifier_Control;
    else if (word == "alt") *mods |= EInputModifier_Alt;
    else if (word == "shift") *mods |= EInputModifier_Shift;
    else return false;
    return true;
}

// Returns a zeroed record with only the leading bytes set, so the closing zero needs no store. A
// release puts its prefix first and moves the code and modifiers along by one.
Record KeyRecord(int code, int mods, bool release) {
    Record r = {};
    int i = 0;
    if (release) r[i++] = (char)EInputCode_Release;
    r[i++] = (char)code;
    r[i] = (char)mods;
    return r;
}

Record MouseRecord(uint8_t code, long x, long y, long button, long wheel) {
    SOBIPMouseEvent event = {};
    event.type = code;
    event.button = (int32_t)button;
    event.x = (int32_t)x;
    event.y = (int32_t)y;
    event.wheel = (int32_t)wheel;
    Record r = {};
    // Copying the bytes avoids treating the char array as an event, which its alignment might not
    // allow. Format copies them back the same way.
    std::memcpy(r.data(), &event, sizeof event);
    return r;
}

// Reads one line into *step; the reason when it cannot.
std::string ParseLine(const std::string& verb, std::istringstream& in, const std::string& line, SStep* step) {
    // The caller has already drawn the verb from the stream, so words[0] is the first argument.
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (verb == "down" || verb == "up" || verb == "key") {
        int code = 0, mods = 0;
        if (words.empty() || !KeyCode(words[0], &code)) return "a key name, 'c' or a code from 0 to 255";
        for (size_t i = 1; i < words.size(); ++i)
            if (!Modifier(words[i], &mods)) return "modifiers are ctrl, alt and shift";
        // "key" passes both tests, so it adds the press and then the release to one step.
        if (verb != "up") step->records.push_back(KeyRecord(code, mods, false));
        if (verb != "down") step->records.push_back(KeyRecord(code, mods, true));
        return "";
    }
    if (verb == "char") {
        // The text comes from the raw line because splitting into words would lose inner spaces:
        // "char a  b" keeps both. The verb is the line's first word, so the first match is the
        // verb itself.
        const size_t at = line.find("char") + 4;
        const size_t start = line.find_first_not_of(' ', at);
        const std::string text = start == std::string::npos ? "" : line.substr(start);
        // Two bytes are held back, one for the leading code and one for the closing zero.
        if (text.empty() || text.size() > OB_INPUT_RECORD_MAX_SIZE - 2) return "a text of 1 to 254 bytes";
        Record r = {};
        r[0] = (char)EInputCode_Unicode;
        std::memcpy(r.data() + 1, text.data(), text.size());
        step->records.push_back(r);
        return "";
    }
    if (verb == "bytes") {
        Record r = {};
        if (words.empty() || words.size() > r.size()) return "1 to 256 bytes in hex";
        for (size_t i = 0; i < words.size(); ++i) {
            char* end = nullptr;
            const unsigned long b = std::strtoul(words[i].c_str(), &end, 16);
            if (*end || b > 255) return "bytes are two hex digits";
            r[i] = (char)b;
        }
        step->records.push_back(r);
        return "";
    }
    if (verb == "wait" || verb == "show" || verb == "settle") {
        if (words.size() != 1) return verb + (verb == "wait" ? " MS" : " NAME");
        step->kind = verb == "wait" ? SStep::Wait : verb == "show" ? SStep::Show : SStep::Settle;
        long ms = 0;
        if (verb == "wait" && (!Number(words[0], &ms) || ms < 0 || ms > 60000)) return "wait takes 0 to 60000 ms";
        step->milliseconds = (int)ms;
        step->name = words[0];
        return "";
    }
    const bool tap = verb == "tap";
    // "tap" is not in the table, so it is handled on the first entry, "move", which asks for just
    // X and Y. With "wheel" first, a tap would need an amount too.
    for (const SMouseName& m : kMouse) {
        if (verb != m.name && !tap) continue;
        const bool wheel = m.code == EInputCode_Wheel;
        long x = 0, y = 0, amount = 0, button = 0;
        size_t used = wheel ? 3 : 2;
        if (words.size() < used || !Number(words[0], &x) || !Number(words[1], &y) ||
            (wheel && !Number(words[2], &amount)))
            return wheel ? "wheel X Y AMOUNT [button N]" : verb + " X Y [button N]";
        // used counts the words accounted for. "wheel 10 20 -1 button 2" has five: used goes from
        // 3 to 5 and the line passes. "press 10 20 button" has three against 2 and is refused.
        if (words.size() == used + 2 && words[used] == "button" && Number(words[used + 1], &button)) used += 2;
        if (words.size() != used) return "only \"button N\" may follow";
        if (tap) {
            step->records.push_back(MouseRecord(EInputCode_MouseDown, x, y, button, 0));
            step->records.push_back(MouseRecord(EInputCode_MouseUp, x, y, button, 0));
        } else {
            step->records.push_back(MouseRecord(m.code, x, y, button, amount));
        }
        return "";
    }
    // A second "scene" line ends up here as well, since Parse handles that verb only while no
    // scene is set.
    return "unknown line \"" + verb + "\"";
}

// Gives a form that KeyCode reads back to the same code: the table's name, else a quoted
// character, else the number. Code 97 becomes 'a'; the quote itself becomes 39.
std::string KeyName(int code) {
    for (const SKeyName& k : kKeys)
        if (k.code == code) return k.name;
    if (code > 32 && code < 127 && code != '\'') return std::string("'") + (char)code + "'";
    return std::to_string(code);
}

// Whether the bytes are whole UTF-8 characters none of which is a control.
bool PrintableUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = (uint8_t)s[i];
        // The lead byte's top bits give the character's length. A stray continuation byte matches
        // no pattern and gets 0, which is refused below.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 1 && (b < 32 || b == 127))) return false;
        for (size_t k = 1; k < n; ++k)
            if (((uint8_t)s[i + k] >> 6) != 2) return false;
        i += n;
    }
    // Spaces at the ends are refused because reading a "char" line drops leading ones and Parse
    // trims trailing ones.
    return !s.empty() && s[0] != ' ' && s.back() != ' ';
}

std::string Hex(const char* bytes, size_t n) {
    std::string out = "bytes";
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps a negative char from widening to eight digits; b has room for a space,
        // two digits and the zero.
        std::snprintf(b, sizeof b, " %02x", (uint8_t)bytes[i]);
        out += b;
    }
    return out;
}

}  // namespace

// Adds to *out without clearing it, so pass an empty replay: a scene already set would make the
// text's own scene line an error. After a failure the steps read so far remain in it.
bool Parse(const std::string& text, SReplay* out, std::string* error) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number in an error matches the file.
        ++number;
        const size_t hash = line.find('#');
        // A quoted '#' is a character, not a comment.
        if (hash != std::string::npos && !(hash > 0 && line[hash - 1] == '\'')) line.erase(hash);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb)) continue;
        if (out->scene.empty()) {
            std::string name;
            if (verb != "scene" || !(in >> name)) {
                *error = "line " + std::to_string(number) + ": the first line is \"scene NAME\"";
                return false;
            }
            out->scene = name;
            continue;
        }
        SStep step;
        const std::string why = ParseLine(verb, in, line, &step);
        if (!why.empty()) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        out->steps.push_back(step);
    }
    if (out->scene.empty()) *error = "no \"scene NAME\" line";
    return !out->scene.empty();
}

// Neither strips comments nor trims the line, so '#' and trailing spaces stay in a "char" text.
// Records are appended to *out, so pass a fresh step; a blank line is an error here.
bool ParseStep(const std::string& line, SStep* out, std::string* error) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    *error = ParseLine(verb, in, line, out);
    return error->empty();
}

std::string Format(const char* record) {
    const uint8_t code = (uint8_t)record[0];
    if (OBIsMouseRecord(record)) {
        SOBIPMouseEvent event;
        std::memcpy(&event, record, sizeof event);
        std::string line;
        for (const SMouseName& m : kMouse)
            if (m.code == code) line = m.name;
        line += " " + std::to_string(event.x) + " " + std::to_string(event.y);
        if (code == EInputCode_Wheel) line += " " + std::to_string(event.wheel);
        // Button 0 is left out, and ParseLine takes a missing button as 0.
        if (event.button) line += " button " + std::to_string(event.button);
        return line;
    }
    if (code == EInputCode_Unicode) {
        // The bound stops the scan at the record's end if the text has no zero. For the bytes c9
        // c3 00 the text is a lone c3, a cut-off character, so the line becomes "bytes c9 c3".
        const size_t n = strnlen(record + 1, OB_INPUT_RECORD_MAX_SIZE - 1);
        const std::string text(record + 1, n);
        return PrintableUtf8(text) ? "char " + text : Hex(record, n + 1);
    }
    const bool release = code == EInputCode_Release;
    const int key = (uint8_t)record[release ? 1 : 0];
    // Bits above the lowest three have no word in the text form, so such a record is written as
    // raw bytes: 97, 8, 0 gives "bytes 61 08 00".
    const int mods = (uint8_t)record[release ? 2 : 1];
    // A key record is the code, the modifiers and a zero.
    if ((mods & ~7) || record[release ? 3 : 2] != 0) return Hex(record, release ? 4 : 3);
    std::string line = (release ? "up " : "down ") + KeyName(key);
    if (mods & EInputModifier_Control) line += " ctrl";
    if (mods & EInputModifier_Alt) line += " alt";
    if (mods & EInputModifier_Shift) line += " shift";
    return line;
}

}  // namespace input_records
