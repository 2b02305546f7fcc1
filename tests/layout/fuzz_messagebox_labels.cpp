// The custom button labels on arbitrary message texts: one to three
// buttons with consecutive results, labels without bars, and the message
// left as the end of the text.
#include <cstdlib>
#include <string>

#include "tavlet_messagebox_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    const std::vector<SMessageBoxButton> buttons = MessageBoxButtons(ETMBStyle_Custom, &text);
    if (buttons.empty() || buttons.size() > 3) std::abort();
    if (text.size() > input.size() || input.compare(input.size() - text.size(), text.size(), text) != 0) std::abort();
    if (buttons[0].result == ETMBResult_Ok) {
        if (buttons.size() != 1 || buttons[0].label != "OK") std::abort();
        return 0;
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].result != ETMBResult_Custom1 + (int)i) std::abort();
        if (buttons[i].label.find('|') != std::string::npos || buttons[i].label.find(']') != std::string::npos)
            std::abort();
    }
    // The labels were the head of the text, in brackets.
    if (input[0] != '[') std::abort();
    return 0;
}
