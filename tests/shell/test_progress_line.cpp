/*
 * Checks OBReadProgressLine against a table of lines, each read under the recovery or the
 * installer rules and compared by kind, percentage and label. The same text can appear under both
 * rules where they differ, such as an empty line, which says nothing to one and is 0 percent to
 * the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "Recovery/ob_progress_line.h"

namespace {

// The percentage comes from the leading number, while the label keeps the whole text without its
// line end: "7 files" gives 7 and "7 files%". A number too large for an int stops at 2147483647,
// yet its label still shows the digits as written. Text without a leading number counts as 0.
TEST(ProgressLine, WhatEachLineSays) {
    const auto recovery = SOBProgressLine::Recovery, installer = SOBProgressLine::Installer;
    struct {
        SOBProgressLine::ERules rules;
        const char* line;
        SOBProgressLine::EKind kind;
        int percent;
        std::string label;
    } cases[] = {
        {recovery, "50\n", SOBProgressLine::Percentage, 50, "50%"},
        {recovery, "50\r\n", SOBProgressLine::Percentage, 50, "50%"},
        {recovery, "64", SOBProgressLine::Percentage, 64, "64%"},  // the script's last line, without its end
        {recovery, "7 files\n", SOBProgressLine::Percentage, 7, "7 files%"},
        {recovery, "copying\n", SOBProgressLine::Percentage, 0, "copying%"},
        {recovery, "99999999999\n", SOBProgressLine::Percentage, 2147483647, "99999999999%"},
        {recovery, "done\n", SOBProgressLine::Done, 100, "100%"},
        {recovery, "failed: disc\n", SOBProgressLine::Failed, 0, ""},
        {recovery, "\n", SOBProgressLine::Nothing, 0, ""},
        {recovery, "\r\n", SOBProgressLine::Nothing, 0, ""},
        {recovery, "", SOBProgressLine::Nothing, 0, ""},
        // The recovery screen keeps polling at 100.
        {recovery, "100\n", SOBProgressLine::Percentage, 100, "100%"},
        // The installer's script and update list: "100" at the beginning
        // finishes as "done" does, and an empty line is a percentage of 0.
        {installer, "100\r\n", SOBProgressLine::Done, 100, "100%"},
        {installer, "100%", SOBProgressLine::Done, 100, "100%"},
        {installer, "1000", SOBProgressLine::Done, 100, "100%"},
        {installer, "done", SOBProgressLine::Done, 100, "100%"},
        {installer, "failed\r\n", SOBProgressLine::Failed, 0, ""},
        {installer, " 99\n", SOBProgressLine::Percentage, 99, " 99%"},
        {installer, "-5", SOBProgressLine::Percentage, -5, "-5%"},
        {installer, "10 0\n", SOBProgressLine::Percentage, 10, "10 0%"},
        {installer, "Done\n", SOBProgressLine::Percentage, 0, "Done%"},  // case-sensitive
        {installer, "57\n", SOBProgressLine::Percentage, 57, "57%"},
        {installer, "57", SOBProgressLine::Percentage, 57, "57%"},
        {installer, "\r\n", SOBProgressLine::Percentage, 0, "0%"},
        {installer, "", SOBProgressLine::Percentage, 0, "0%"},
    };
    // The line and the number of its rules are printed on failure, since the same line may stand
    // in the table twice.
    for (const auto& c : cases) {
        const SOBProgressLine read = OBReadProgressLine(c.line, c.rules);
        EXPECT_EQ(read.kind, c.kind) << c.line << " " << c.rules;
        EXPECT_EQ(read.percent, c.percent) << c.line << " " << c.rules;
        EXPECT_EQ(read.label, c.label) << c.line << " " << c.rules;
    }
    // A null line is accepted and says nothing when the rules argument is left out; the table
    // holds no null line for either set of rules.
    EXPECT_EQ(OBReadProgressLine(nullptr).kind, SOBProgressLine::Nothing);
}

}  // namespace
