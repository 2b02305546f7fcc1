// The side menu's rows, read by the panel on the render and text threads.
#pragma once

#include <string>

namespace orbilan {
namespace gallery {

class LabelItem;

class UserMenuListModel {
public:
    virtual ~UserMenuListModel() = default;

    // Advances the model's animation; true when something changed.
    virtual bool update(double elapsedSeconds) = 0;
    virtual void setSelectIndex(int row) = 0;
    virtual unsigned int getNumberOfElements() = 0;
    // True when a selected row is reported through `descriptor`.
    virtual bool getSelectDescriptor(LabelItem** descriptor) = 0;
    virtual int getLevelAt(unsigned int row) = 0;
    virtual bool isSelectedAt(int row) = 0;
    virtual bool isTitleAt(int row) = 0;
    virtual std::string getElementAt(int row) = 0;
    // Owned by the model.
    virtual LabelItem* getLabelItemAt(int row) = 0;
    // The rows between the two, both included, scroll.
    virtual int getScrollableGroupStartIndex() = 0;
    virtual int getScrollableGroupEndIndex() = 0;
    virtual void idle() = 0;
    virtual void wakeUp() = 0;
    virtual bool isIdle() = 0;
};

}  // namespace gallery
}  // namespace orbilan
