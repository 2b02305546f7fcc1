#include <gtest/gtest.h>

#include <string>

#include "ob_progress_line.h"

namespace {

TEST(ProgressLine, WhatEachLineSays) {
    struct {
        const char* line;
        SOBProgressLine::EKind kind;
        int percent;
        std::string label;
    } cases[] = {
        {"50\n", SOBProgressLine::Percentage, 50, "50%"},
        {"50\r\n", SOBProgressLine::Percentage, 50, "50%"},
        {"64", SOBProgressLine::Percentage, 64, "64%"},  // the script's last line, without its end
        {"7 files\n", SOBProgressLine::Percentage, 7, "7 files%"},
        {"copying\n", SOBProgressLine::Percentage, 0, "copying%"},
        {"99999999999\n", SOBProgressLine::Percentage, 2147483647, "99999999999%"},
        {"done\n", SOBProgressLine::Done, 100, "100%"},
        {"failed: disc\n", SOBProgressLine::Failed, 0, ""},
        {"\n", SOBProgressLine::Nothing, 0, ""},
        {"\r\n", SOBProgressLine::Nothing, 0, ""},
        {"", SOBProgressLine::Nothing, 0, ""},
    };
    for (const auto& c : cases) {
        const SOBProgressLine read = OBReadProgressLine(c.line);
        EXPECT_EQ(read.kind, c.kind) << c.line;
        EXPECT_EQ(read.percent, c.percent) << c.line;
        EXPECT_EQ(read.label, c.label) << c.line;
    }
    EXPECT_EQ(OBReadProgressLine(nullptr).kind, SOBProgressLine::Nothing);
}

}  // namespace
