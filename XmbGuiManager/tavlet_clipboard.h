// The outside clipboard program of the edit boxes, "tamboro_commander",
// found on PATH and started with an argument vector (no shell).
#pragma once

#include <string>

// "tamboro_commander --clipboard in" with `text` on its standard input.
// False when the program could not be started.
bool TavletClipboardCopy(const std::string& text);
// "tamboro_commander --clipboard out": what it prints. False when the
// program could not be started.
bool TavletClipboardPaste(std::string* text);
