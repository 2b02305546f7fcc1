// The update script's progress lines: "done" finishes, "failed" fails, a line
// with nothing before its line end says nothing, and any other line is a
// percentage.
#pragma once

#include <string>

struct SOBProgressLine {
    enum EKind { Nothing, Done, Failed, Percentage };
    EKind kind = Nothing;
    int percent = 0;    // Done 100; Percentage the leading decimal integer, 0 without one
    std::string label;  // Done "100%"; Percentage the line without its line end
                        // ("\n" or "\r\n"), then "%"
};

// What the zero-terminated line says.
SOBProgressLine OBReadProgressLine(const char* line);
