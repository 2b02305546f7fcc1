// Update scripts that print anything: the first line is read through a pipe
// as the recovery screen reads it and read as a progress line. The line
// stays within its buffer and ends at its first line end, and what it says
// follows the progress line rules of both screens.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main_command.h"
#include "Recovery/ob_progress_line.h"
#include "temp_dir_support.h"

namespace {

constexpr size_t kLineBuffer = 256;  // as the recovery screen reads

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "progress line broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static test_support::TempDir* dir = new test_support::TempDir;
    static const std::string output = *dir / "output";
    static const std::string command = "cat '" + output + "'";
    FILE* file = std::fopen(output.c_str(), "wb");
    Check(file != nullptr, "output file");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    COBCommandRunner runner;
    char line[kLineBuffer];
    std::memset(line, 'x', sizeof line);
    int n = runner.ReadFirstLine(command.c_str(), line, sizeof line);
    Check(n >= 0 && (size_t)n < sizeof line && line[n] == 0, "line within its buffer");
    const char* end = (const char*)std::memchr(data, '\n', size);
    const size_t expected = std::min({end ? (size_t)(end - (const char*)data) + 1 : size, sizeof line - 1});
    Check((size_t)n == expected && std::memcmp(line, data, (size_t)n) == 0, "the first line as printed");

    const SOBProgressLine read = OBReadProgressLine(line);
    const size_t length = std::strlen(line);
    switch (read.kind) {
    case SOBProgressLine::Nothing:
        Check(length == 0 || !std::strcmp(line, "\n") || !std::strcmp(line, "\r\n"), "only an empty line says nothing");
        break;
    case SOBProgressLine::Done:
        Check(!std::strncmp(line, "done", 4) && read.percent == 100 && read.label == "100%", "done");
        break;
    case SOBProgressLine::Failed:
        Check(!std::strncmp(line, "failed", 6), "failed");
        break;
    case SOBProgressLine::Percentage: {
        std::string text(line, length);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Check(read.label == text + "%", "label is the line without its end, then %");
        Check(read.percent == (int)std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, std::strtol(line, nullptr, 10))),
              "leading number");
        break;
    }
    }

    // The installer's rules differ only in "100" and the empty line.
    const SOBProgressLine installer = OBReadProgressLine(line, SOBProgressLine::Installer);
    const bool finishes = !std::strncmp(line, "done", 4) || !std::strncmp(line, "100", 3);
    if (finishes) {
        Check(installer.kind == SOBProgressLine::Done && installer.percent == 100 && installer.label == "100%",
              "installer: done or 100");
    } else if (read.kind == SOBProgressLine::Nothing) {
        Check(installer.kind == SOBProgressLine::Percentage && installer.percent == 0 && installer.label == "0%",
              "installer: an empty line is 0");
    } else {
        // A lone "\r" leaves no text before the "%".
        const std::string label = read.label == "%" ? "0%" : read.label;
        Check(installer.kind == read.kind && installer.percent == read.percent && installer.label == label,
              "installer: as the recovery screen reads it");
    }
    return 0;
}
