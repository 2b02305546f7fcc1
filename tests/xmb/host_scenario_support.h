// Runs xmb_host on DirectFB's dummy system in a scratch working folder and
// reads what it logs: the trace lines of categories and items per clock,
// the widgets' messages and the screen dumps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "temp_dir_support.h"

namespace xmb_test {

struct STraceSample {
    unsigned long clock = 0;
    float x = 0, y = 0, w = 0, h = 0, alpha = 0;
    int level = -1, active = -1, open = -1, current = -99;
};

struct SHostRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string errors;  // sanitizer reports of the host, if any
    // Trace samples by name ("cat 0", "item 0.1.2") in clock order.
    std::map<std::string, std::vector<STraceSample>> trace;
    bool Logged(const std::string& text) const;
    const std::vector<STraceSample>& Of(const std::string& name) const;
};

class CHostFolder {
public:
    CHostFolder();
    const std::string& Path() const { return m_dir.Path(); }
    // A file below the folder (parents made).
    void Write(const std::string& relative, const std::string& content) const;
    // A picture of one colour below the folder.
    void Picture(const std::string& relative, int w, int h, const char* colour) const;
    // Runs the host with the description and key script given.
    SHostRun Run(const std::string& description, const std::string& keys) const;
    // One pixel (0xRRGGBB) of a dump written by "dump NAME".
    uint32_t DumpPixel(const std::string& name, int x, int y) const;

private:
    test_support::TempDir m_dir;
};

// One eased step of the rule the items follow, computed here on its own.
float Step(float current, float target);
float StepAlpha(float current, float target);
// True when every sample is one eased step from the one before toward the
// target (x, y, w, h, alpha), starting from `start`.
::testing::AssertionResult FollowsEasing(const std::vector<STraceSample>& samples, size_t from,
                                         const STraceSample& start, const STraceSample& target);

}  // namespace xmb_test
