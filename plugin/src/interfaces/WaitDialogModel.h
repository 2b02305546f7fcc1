// The text and progress of the searching/loading dialog.
#pragma once

#include <string>

namespace orbilan {
namespace gallery {

class Color;

class WaitDialogModel {
public:
    // True when something changed; the call clears the flag.
    virtual bool update(double elapsedSeconds) = 0;
    // The user closed the dialog.
    virtual void cancelActionPerformed() = 0;
    virtual const std::string& getText() = 0;
    virtual const Color& getTextColor() = 0;
    // On the 100-900 scale, 500 medium.
    virtual int getTextWeight() = 0;
    virtual bool isVisible() = 0;
    virtual double getFontSize() = 0;
    // Negative when no progress is known.
    virtual double getProgress() = 0;
    virtual bool isInSearchMode() = 0;
    virtual bool isProgressBarVisible() = 0;

protected:
    ~WaitDialogModel() = default;
};

}  // namespace gallery
}  // namespace orbilan
