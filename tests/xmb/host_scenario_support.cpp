/*
 * Drives the host program from a test and turns its output into data to check. CHostFolder lays
 * out a working folder with pictures and a language, Run writes the description and keys there,
 * starts the host through a shell pipe and sorts its output lines into trace samples, and
 * DumpPixel reads back a screen the script dumped. Step, StepAlpha and FollowsEasing recompute the
 * motion from a start state, so the trace is held against separate arithmetic.
 */
#include <gtest/gtest.h>

#include "host_scenario_support.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "xmb_test_support.h"

namespace xmb_test {

bool SHostRun::Logged(const std::string& text) const {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// An unknown name gives one shared empty list, so callers can ask for the size without looking
// first, and the trace gains no entry.
const std::vector<STraceSample>& SHostRun::Of(const std::string& name) const {
    static const std::vector<STraceSample> none;
    auto it = trace.find(name);
    return it == trace.end() ? none : it->second;
}

CHostFolder::CHostFolder() : m_dir("/tmp/tamboro-xmb-host-") {
    WriteLanguage(Path());
    Picture("solvane/background.png", 1024, 600, "#000060");
    Picture("data/bg_sub_darker.jpg", 1024, 600, "#402000");
    Picture("solvane/default_photo.png", 108, 120, "#808080");
    Picture("solvane/a_default_photo.png", 108, 120, "#a0a0a0");
    Picture("solvane/folder_photo.png", 72, 70, "#c0a040");
    Picture("solvane/a_folder_photo.png", 72, 70, "#e0c060");
    Picture("solvane/a_default_music.png", 120, 120, "#707070");
    Picture("icon.png", 108, 120, "#3070c0");
    Picture("icon_a.png", 108, 120, "#60a0ff");
    std::filesystem::create_directories(Path() + "/dumps");
}

void CHostFolder::Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path file = std::filesystem::path(Path()) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void CHostFolder::Picture(const std::string& relative, int w, int h, const char* colour) const {
    MakePicture(Path() + "/" + relative, w, h, colour);
}

SHostRun CHostFolder::Run(const std::string& description, const std::string& keys) const {
    Write("test.desc", description);
    Write("test.keys", keys);
    std::string command = "cd '" + Path() + "' && DFBARGS=system=dummy,disable-module=gl,quiet,no-banner '" XMB_HOST
                          "' --system dummy --desc test.desc --keys test.keys --trace --dump dumps "
                          "--playlist '" + Path() + "/photo.plist' --cycle 4000 2>host.err";
    SHostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        run.lines.push_back(line);
        std::istringstream words(line);
        std::string word, kind, name;
        STraceSample s;
        // Only trace lines go on from here. "clock 7 cat 0 186 170 108 120 255 level 1" is filed
        // under "cat 0"; the pairs after alpha may come in any order, and one that is absent keeps
        // the default of STraceSample.
        if (!(words >> word) || word != "clock") continue;
        words >> s.clock >> kind >> name >> s.x >> s.y >> s.w >> s.h >> s.alpha;
        while (words >> word) {
            int value = 0;
            words >> value;
            if (word == "level") s.level = value;
            if (word == "active") s.active = value;
            if (word == "open") s.open = value;
            if (word == "cur") s.current = value;
        }
        run.trace[kind + " " + name].push_back(s);
    }
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(Path() + "/host.err");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // DirectFB's banner and module notes stay out; what is left tells why a run failed.
    std::istringstream lines(text);
    // A first # in column 4 is a frame of a sanitizer's stack trace, which is indented by four
    // blanks.
    std::string line;
    while (std::getline(lines, line))
        if (line.find("ERROR") != std::string::npos || line.find("SUMMARY") != std::string::npos ||
            line.find("runtime error") != std::string::npos ||
            line.find("#") == 4)
            run.errors += line + "\n";
    return run;
}

uint32_t CHostFolder::DumpPixel(const std::string& name, int x, int y) const {
    std::ifstream in(Path() + "/dumps/" + name + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    // The answer for a missing dump or a point outside it cannot be a colour, as pixels leave the
    // top byte zero.
    if (magic != "P6" || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    in.seekg((std::streamoff)(y * w + x) * 3, std::ios::cur);
    unsigned char rgb[3] = {0, 0, 0};
    in.read(reinterpret_cast<char*>(rgb), 3);
    return (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

// Goes 45 percent of the way, and right onto the target once less than one unit would be left:
// from 97 towards 100 gives 98.35, then 1.65 * 0.55 is below one and the next step is 100.
float Step(float current, float target) {
    double d = (double)target - current;
    return std::trunc(d * 0.55) == 0 ? target : (float)(current + 0.45 * d);
}

// A long fall is held to 64 a clock, a rise is not: 255 to 0 goes 191, 127, 69.85. Above 253 and
// below 2 the value jumps to the end of the range, whatever the target.
float StepAlpha(float current, float target) {
    double d = (double)target - current;
    double a = d < -142.2222222 ? current - 64.0 : current + 0.45 * d;
    return a > 253 ? 255.0f : a < 2 ? 0.0f : (float)a;
}

::testing::AssertionResult FollowsEasing(const std::vector<STraceSample>& samples, size_t from,
                                         const STraceSample& start, const STraceSample& target) {
    // Each expected state comes from the one computed before it, not from the trace, so small
    // errors cannot add up unseen.
    STraceSample expect = start;
    for (size_t i = from; i < samples.size(); ++i) {
        expect.x = Step(expect.x, target.x);
        expect.y = Step(expect.y, target.y);
        expect.w = Step(expect.w, target.w);
        expect.h = Step(expect.h, target.h);
        expect.alpha = StepAlpha(expect.alpha, target.alpha);
        const STraceSample& got = samples[i];
        auto off = [](float a, float b) { return std::fabs(a - b) > 0.01f; };
        if (off(got.x, expect.x) || off(got.y, expect.y) || off(got.w, expect.w) || off(got.h, expect.h) ||
            off(got.alpha, expect.alpha))
            return ::testing::AssertionFailure()
                   << "clock " << got.clock << ": (" << got.x << ", " << got.y << ", " << got.w << ", " << got.h
                   << ", " << got.alpha << "), wanted (" << expect.x << ", " << expect.y << ", " << expect.w << ", "
                   << expect.h << ", " << expect.alpha << ")";
        // Equality can be asked for since Step ends on the target value itself; samples after this
        // one are not looked at.
        if (got.x == target.x && got.y == target.y && got.w == target.w && got.h == target.h &&
            got.alpha == target.alpha)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the target was not reached";
}

}  // namespace xmb_test
