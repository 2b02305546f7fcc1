/*
 * Turns the button set in a message box style into an ordered row of labels, each paired with its
 * result code. Standard sets are fixed lists; the custom set alone can read the message text, and
 * it cuts the bracketed head off so that the caller keeps the message proper. The row is never
 * empty.
 */
#include "tavlet_messagebox_labels.h"

#ifndef WELKARA
namespace {

const size_t kMostCustomButtons = 3;

std::vector<SMessageBoxButton> CustomButtons(std::string* text) {
    std::vector<SMessageBoxButton> buttons;
    // The search starts past the opening bracket. Without a closing one the text stays whole.
    const size_t close = text->empty() || (*text)[0] != '[' ? std::string::npos : text->find(']', 1);
    if (close != std::string::npos) {
        const std::string labels = text->substr(1, close - 1);
        text->erase(0, close + 1);
        // "[Yes||Later]Go" gives "Yes", "" and "Later" with Custom1, Custom1 + 1 and Custom1 + 2,
        // and leaves "Go". A fourth label is dropped.
        for (size_t start = 0; !labels.empty() && buttons.size() < kMostCustomButtons;) {
            const size_t bar = labels.find('|', start);
            const ETavletMessageBoxResult result = (ETavletMessageBoxResult)(ETMBResult_Custom1 + buttons.size());
            buttons.push_back({labels.substr(start, bar == std::string::npos ? std::string::npos : bar - start), result});
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    if (buttons.empty()) buttons.push_back({"OK", ETMBResult_Ok});
    return buttons;
}

}  // namespace
#else
namespace {

// The earlier build has no custom set: its style shows one OK button.
std::vector<SMessageBoxButton> CustomButtons(std::string*) { return {{"OK", ETMBResult_Ok}}; }

}  // namespace
#endif

std::vector<SMessageBoxButton> MessageBoxButtons(DWORD style, std::string* text) {
    switch (style & ETMBStyle_BasicStyleMask) {
    case ETMBStyle_OkCancel:
        return {{"OK", ETMBResult_Ok}, {"Cancel", ETMBResult_Cancel}};
    case ETMBStyle_AbortRetryIgnore:
        return {{"Abort", ETMBResult_Abort}, {"Retry", ETMBResult_Retry}, {"Ignore", ETMBResult_Ignore}};
    case ETMBStyle_YesNoCancel:
        return {{"Yes", ETMBResult_Yes}, {"No", ETMBResult_No}, {"Cancel", ETMBResult_Cancel}};
    case ETMBStyle_YesNo:
        return {{"Yes", ETMBResult_Yes}, {"No", ETMBResult_No}};
    case ETMBStyle_RetryCancel:
        return {{"Retry", ETMBResult_Retry}, {"Cancel", ETMBResult_Cancel}};
    case ETMBStyle_Custom:
        return CustomButtons(text);
    default:
        return {{"OK", ETMBResult_Ok}};
    }
}
