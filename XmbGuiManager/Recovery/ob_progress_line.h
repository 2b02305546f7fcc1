// Progress lines of the update scripts and the installer's update list:
// "done" finishes, "failed" fails, and any other line is a percentage. The
// recovery screen takes a line with nothing before its line end as saying
// nothing; the installer also finishes on "100" and reads an empty line as 0.
#pragma once

#include <string>

struct SOBProgressLine {
    enum EKind { Nothing, Done, Failed, Percentage };
    enum ERules { Recovery, Installer };
    EKind kind = Nothing;
    int percent = 0;    // Done 100; Percentage the leading decimal integer, 0 without one
    std::string label;  // Done "100%"; Percentage the line without its line end
                        // ("\n" or "\r\n"), then "%" (the installer's
                        // empty line "0%")
};

// What the zero-terminated line says under the rules.
SOBProgressLine OBReadProgressLine(const char* line, SOBProgressLine::ERules rules = SOBProgressLine::Recovery);
