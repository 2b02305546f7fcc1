// The outside clipboard program of the edit boxes, found on PATH and
// started with an argument vector (no shell): "tamboro_commander" on Linux,
// "xclip" on the X display ":0" in the Windows programs.
#pragma once

#include <string>

// Hands `text` to the program's standard input ("--clipboard in", or
// "-i -d :0 -selection c"). False when the program could not be started.
bool TavletClipboardCopy(const std::string& text);
// What the program prints ("--clipboard out", or "-o -d :0 -selection c").
// False when the program could not be started.
bool TavletClipboardPaste(std::string* text);
