// The demo's side menu, search menu and wait dialog models, each model call
// printed as one line: the side menu lists the folder source (a title row,
// then the source's rows; a picked row moves the source there), the search
// menu reads its tree from a text file, the wait dialog is set by commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FakeMenuModels.h"
#include "interfaces/UserMenuListModel.h"

namespace orbilan {
namespace gallery {
class FileDirectoryMediaSource;
class MenuTreeNode;
class UserGui;
}  // namespace gallery
}  // namespace orbilan

namespace gallery_demo {

typedef std::function<void(const std::string&)> Say;

class FolderMenuModel : public orbilan::gallery::UserMenuListModel {
public:
    FolderMenuModel(orbilan::gallery::FileDirectoryMediaSource& folder, Say say);

    // Rebuilds the source's rows when its folder changed.
    bool update(double elapsedSeconds) override;
    void setSelectIndex(int row) override;
    unsigned int getNumberOfElements() override;
    bool getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) override;
    int getLevelAt(unsigned int row) override;
    bool isSelectedAt(int row) override;
    bool isTitleAt(int row) override { return row == 0; }
    std::string getElementAt(int row) override;
    orbilan::gallery::LabelItem* getLabelItemAt(int row) override;
    int getScrollableGroupStartIndex() override;
    int getScrollableGroupEndIndex() override;
    void idle() override {}
    void wakeUp() override {}
    bool isIdle() override { return false; }

private:
    orbilan::gallery::FileDirectoryMediaSource& m_folder;
    Say m_say;
};

class PrintingSearchModel : public gallery_test::FakeSearchMenuModel {
public:
    explicit PrintingSearchModel(Say say) : m_say(std::move(say)) {}
    void setSelectedNode(orbilan::gallery::MenuTreeNode* node) override;

private:
    Say m_say;
};

class PrintingWaitModel : public gallery_test::FakeWaitDialogModel {
public:
    explicit PrintingWaitModel(Say say) : m_say(std::move(say)) {}
    void cancelActionPerformed() override;

private:
    Say m_say;
};

// The tree of a text file: a row a line, two spaces of indent a level,
// "TEXT", then optionally " -> LINK" and " [default N]". Null when the file
// cannot be read; the caller owns the root.
orbilan::gallery::MenuTreeNode* readSearchTree(const std::string& file);

class DemoMenus {
public:
    DemoMenus(orbilan::gallery::FileDirectoryMediaSource& folder, Say say);
    // Before the render thread starts.
    void attach(orbilan::gallery::UserGui& gui);
    // Render thread: search-open, search-close, search-tree FILE,
    // wait TEXT PROGRESS LOOK (light or text) and wait-hide. False for
    // other commands.
    bool run(const std::string& name, const std::string& rest);

private:
    Say m_say;
    FolderMenuModel m_menu;
    PrintingSearchModel m_search;
    PrintingWaitModel m_wait;
};

}  // namespace gallery_demo
