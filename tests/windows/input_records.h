// Input records as text, one a line, for input_demo.exe's replay files and
// its log. A replay file names its scene first and then lists what to post:
//
//   scene NAME              the scene to build (first line that is not a comment)
//   down KEY [MOD...]       a key press: [code][modifiers][0]
//   up KEY [MOD...]         its release: [255][code][modifiers][0]
//   key KEY [MOD...]        press and release
//   char TEXT               a non-ASCII record (201): the UTF-8 bytes of TEXT
//   move X Y | press X Y | release X Y | click X Y | double X Y   [button N]
//   wheel X Y AMOUNT        a wheel record (189)
//   tap X Y                 press and release posted together, so that the
//                           provider makes a click of them
//   bytes HEX...            any record: its bytes, the rest of it zero
//   wait MS                 nothing posted for MS milliseconds
//   show NAME               the demo writes the widget's state into its log
//   settle NAME             nothing posted until the widget's move or fade
//                           has ended (the replay fails after a minute)
//
// KEY is a name (Enter, Space, Next, Backspace, Delete, Left, Right, Up,
// Down, PageUp, PageDown, Escape, Shift, Control, Alt), a quoted character
// ('a') or a code; MOD is ctrl, alt or shift. Text after '#' and blank lines
// are left out. The log writes every record in the record forms above.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "OBInputCodes.h"

namespace input_records {

using Record = std::array<char, OB_INPUT_RECORD_MAX_SIZE>;

// One line of a replay file.
struct SStep {
    enum EKind { Post, Wait, Show, Settle } kind = Post;
    // Posted together, in order (two for key and tap).
    std::vector<Record> records;
    int milliseconds = 0;  // Wait
    std::string name;      // Show, Settle
};

struct SReplay {
    std::string scene;
    std::vector<SStep> steps;
};

// Reads a replay file's text; false with the line and the reason in *error.
bool Parse(const std::string& text, SReplay* out, std::string* error);

// One line of the forms above but "scene"; false with the reason in *error.
bool ParseStep(const std::string& line, SStep* out, std::string* error);

// The record's line in the forms above: "down Space", "up 'c' ctrl",
// "press 120 40", "char é", "bytes c9 c3".
std::string Format(const char* record);

}  // namespace input_records
