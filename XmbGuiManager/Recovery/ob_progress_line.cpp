#include "Recovery/ob_progress_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The leading decimal integer of a line, held to the int range; 0 when there
// is none.
int LeadingNumber(const char* line) {
    errno = 0;
    long v = std::strtol(line, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

bool IsEmptyLine(const char* line) {
    return line[0] == 0 || std::strcmp(line, "\n") == 0 || std::strcmp(line, "\r\n") == 0;
}

}  // namespace

SOBProgressLine OBReadProgressLine(const char* line, SOBProgressLine::ERules rules) {
    SOBProgressLine read;
    const bool installer = rules == SOBProgressLine::Installer;
    if (!line || (!installer && IsEmptyLine(line))) return read;
    // "100%" and "1000" finish too: only the beginning is compared.
    if (std::strncmp(line, "done", 4) == 0 || (installer && std::strncmp(line, "100", 3) == 0)) {
        read.kind = SOBProgressLine::Done;
        read.percent = 100;
        read.label = "100%";
    } else if (std::strncmp(line, "failed", 6) == 0) {
        read.kind = SOBProgressLine::Failed;
    } else {
        read.kind = SOBProgressLine::Percentage;
        read.percent = LeadingNumber(line);
        read.label = line;
        // The line end gives way to "%"; a last line without one keeps all its text.
        if (!read.label.empty() && read.label.back() == '\n') read.label.pop_back();
        if (!read.label.empty() && read.label.back() == '\r') read.label.pop_back();
        if (installer && read.label.empty()) read.label = "0";
        read.label += '%';
    }
    return read;
}
