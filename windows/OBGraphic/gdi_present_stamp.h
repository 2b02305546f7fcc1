// Start-up measurement, off unless OB_FIRST_FRAME_FILE names a file: the
// performance counter's count at which the first drawn frame reached the
// window, written once as a line of its own. The universe and the start-up
// benchmark's bare peer both stamp through it, so both are timed alike.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class COBPresentStamp {
public:
    COBPresentStamp() {
        const char* path = std::getenv("OB_FIRST_FRAME_FILE");
        if (path) m_path = path;
    }

    // Called after each present; only the first one writes.
    void Presented() {
        if (m_path.empty()) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (FILE* f = std::fopen(m_path.c_str(), "w")) {
            std::fprintf(f, "%lld\n", (long long)now.QuadPart);
            std::fclose(f);
        }
        m_path.clear();
    }

    COBPresentStamp(const COBPresentStamp&) = delete;
    COBPresentStamp& operator=(const COBPresentStamp&) = delete;

private:
    std::string m_path;  // emptied once written
};
