// The buttons of the message box's button sets and the labels of its custom
// set, read from the head of the message text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavlet_messagebox_labels.h"

namespace {

// "label=result" per button, joined by blanks.
std::string Describe(const std::vector<SMessageBoxButton>& buttons) {
    std::string out;
    for (const SMessageBoxButton& b : buttons) {
        if (!out.empty()) out += ' ';
        out += b.label + "=" + std::to_string((int)b.result);
    }
    return out;
}

}  // namespace

TEST(MessageBoxLabels, TheCustomSetTakesUpToThreeLabelsFromTheBrackets) {
    const struct {
        const char* text;
        const char* buttons;
        const char* message;
    } cases[] = {
        {"[Yes|No|Maybe]Proceed?", "Yes=7 No=8 Maybe=9", "Proceed?"},
        {"[Keep|Drop]Keep the old settings?", "Keep=7 Drop=8", "Keep the old settings?"},
        {"[A|B|C|D]Four labels", "A=7 B=8 C=9", "Four labels"},
        {"[Only]", "Only=7", ""},
        // An empty piece after the last bar still makes a button.
        {"[Go|]Trailing bar", "Go=7 =8", "Trailing bar"},
        {"[|]", "=7 =8", ""},
        // Empty brackets give OK, and only they shorten the message.
        {"[]Nothing inside", "OK=0", "Nothing inside"},
        {"[]]Bracket", "OK=0", "]Bracket"},
        {"[Yes|No no closing bracket", "OK=0", "[Yes|No no closing bracket"},
        {"Yes|No]not at the start", "OK=0", "Yes|No]not at the start"},
        {" [Yes]blank first", "OK=0", " [Yes]blank first"},
        {"", "OK=0", ""},
        {"[", "OK=0", "["},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.buttons, Describe(MessageBoxButtons(ETMBStyle_Custom, &text))) << c.text;
        EXPECT_EQ(c.message, text) << c.text;
        // The default-button bits do not change the set.
        text = c.text;
        EXPECT_EQ(c.buttons, Describe(MessageBoxButtons(ETMBStyle_Custom | ETMBStyle_DefaultButton3, &text)));
    }
}

TEST(MessageBoxLabels, EverySetHasAButtonThatClosesTheBox) {
    const struct {
        DWORD style;
        const char* buttons;
    } cases[] = {
        {ETMBStyle_Ok, "OK=0"},
        {ETMBStyle_OkCancel, "OK=0 Cancel=3"},
        {ETMBStyle_AbortRetryIgnore, "Abort=4 Retry=5 Ignore=6"},
        {ETMBStyle_YesNoCancel, "Yes=1 No=2 Cancel=3"},
        {ETMBStyle_YesNo, "Yes=1 No=2"},
        {ETMBStyle_RetryCancel, "Retry=5 Cancel=3"},
        {ETMBStyle_OkCancel | ETMBStyle_DefaultButton2, "OK=0 Cancel=3"},
    };
    for (const auto& c : cases) {
        // Only the custom set reads labels from the text.
        std::string text = "[A|B]Question";
        EXPECT_EQ(c.buttons, Describe(MessageBoxButtons(c.style, &text))) << c.style;
        EXPECT_EQ("[A|B]Question", text);
    }
    // Sets 6 to 14 have no buttons of their own: the OK set keeps them closable.
    for (DWORD set = 6; set <= 14; ++set) {
        std::string text = "[A]x";
        EXPECT_EQ("OK=0", Describe(MessageBoxButtons(set, &text))) << set;
        EXPECT_EQ("[A]x", text);
    }
}
