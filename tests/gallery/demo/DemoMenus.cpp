/*
 * Puts the demo's folder source, search tree and wait dialog behind the gallery's menu models and
 * prints calls the menus make on them. The side menu is a thin view on the source: rows are
 * shifted by one for the title, and nothing is cached, so each answer follows the source's present
 * rows. Typed commands enter through run, which changes the search and wait models directly. The
 * gui gets plain pointers to the member models in attach, so a DemoMenus must outlive the gui's
 * use of them.
 */
#include "DemoMenus.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "folder/FileDirectoryMediaSource.h"
#include "gui/UserGui.h"
#include "model/LabelItem.h"
#include "model/MenuTreeNode.h"

using namespace orbilan::gallery;

namespace gallery_demo {

FolderMenuModel::FolderMenuModel(FileDirectoryMediaSource& folder, Say say)
    : m_folder(folder), m_say(std::move(say)) {}

bool FolderMenuModel::update(double) { return m_folder.ugtUpdate(); }

// The printed number is the menu's row, not the source's: "setSelectIndex 3" moves the source to
// its row 2. A pick of the title is printed too, but goes no further.
void FolderMenuModel::setSelectIndex(int row) {
    m_say("setSelectIndex " + std::to_string(row));
    // Row 0 is the title; the source's rows follow.
    if (row > 0) m_folder.setSelectIndex(row - 1);
}

unsigned int FolderMenuModel::getNumberOfElements() { return m_folder.getNumberOfElements() + 1; }

bool FolderMenuModel::getSelectDescriptor(LabelItem** descriptor) {
    return m_folder.getSelectDescriptor(descriptor);
}

// The title has level 0; the source's rows (its own levels 0 and 1) follow
// one level deeper, so that its sub-folders form the scrolled group.
int FolderMenuModel::getLevelAt(unsigned int row) { return row == 0 ? 0 : m_folder.getLevelAt(row - 1) + 1; }

bool FolderMenuModel::isSelectedAt(int row) { return row == 0 || m_folder.isSelectedAt(row - 1); }

std::string FolderMenuModel::getElementAt(int row) {
    LabelItem* item = getLabelItemAt(row);
    return item ? item->getText() : std::string();
}

// Menu row 3 is the source's element 2. The negative check comes first, because the cast to
// unsigned would turn such a row into a huge index.
LabelItem* FolderMenuModel::getLabelItemAt(int row) {
    if (row < 0) return nullptr;
    return row == 0 ? m_folder.getTitle() : m_folder.getElementAt((unsigned int)row - 1);
}

// Level 2 here is level 1 in the source. With source levels 0, 0, 1, 1 the menu has 0, 1, 1, 2, 2
// and the group starts at row 3; without such a row the answer is -1.
int FolderMenuModel::getScrollableGroupStartIndex() {
    const unsigned int rows = getNumberOfElements();
    for (unsigned int row = 0; row < rows; ++row)
        if (getLevelAt(row) >= 2) return (int)row;
    return -1;
}

int FolderMenuModel::getScrollableGroupEndIndex() {
    const int start = getScrollableGroupStartIndex();
    // Must precede the loop, whose unsigned row would make a huge number of -1.
    if (start < 0) return -1;
    const unsigned int rows = getNumberOfElements();
    for (unsigned int row = start; row < rows; ++row)
        if (getLevelAt(row) < 2) return (int)row;
    return (int)rows - 1;
}

// A null node is passed on without a line, since there is no link to print.
void PrintingSearchModel::setSelectedNode(MenuTreeNode* node) {
    if (node) m_say("setSelectedNode " + node->getLink());
    FakeSearchMenuModel::setSelectedNode(node);
}

void PrintingWaitModel::cancelActionPerformed() {
    m_say("cancelActionPerformed");
    FakeWaitDialogModel::cancelActionPerformed();
}

MenuTreeNode* readSearchTree(const std::string& file) {
    std::ifstream in(file);
    if (!in) return nullptr;
    // This root has no text of its own; the file's unindented rows become its children. An empty
    // file still gives a root, unlike an unreadable one.
    MenuTreeNode* root = new MenuTreeNode();
    // The last node of each depth so far; a row hangs below the one above it.
    std::vector<MenuTreeNode*> parents{root};
    std::string line;
    while (std::getline(in, line)) {
        const size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos) continue;
        // No indent gives depth 1, below the root. A row indented too far is clamped to hang below
        // the row before it: four spaces after an unindented row give min(3, 2) = 2.
        const size_t depth = std::min(text / 2 + 1, parents.size());
        std::string row = line.substr(text);
        int defaultChild = -1;
        // The default mark ends the row, so it is cut off before the link is taken, or it would
        // become part of the link. "Music -> m:1 [default 2]" gives default 2, then link "m:1" and
        // text "Music". The 10 is the length of the mark's opening, and atoi stops at the bracket.
        const size_t mark = row.rfind(" [default ");
        if (mark != std::string::npos) {
            defaultChild = std::atoi(row.c_str() + mark + 10);
            row.erase(mark);
        }
        std::string link;
        const size_t arrow = row.find(" -> ");
        if (arrow != std::string::npos) {
            link = row.substr(arrow + 4);
            row.erase(arrow);
        }
        MenuTreeNode* node = new MenuTreeNode(row, nullptr, link);
        node->setDefaultChildIndex(defaultChild);
        // Drops the deeper rows of the previous branch, so that the last entry left is this row's
        // parent. Depth is at least 1, so the root stays.
        parents.resize(depth);
        parents.back()->addChild(node);
        parents.push_back(node);
    }
    return root;
}

DemoMenus::DemoMenus(FileDirectoryMediaSource& folder, Say say)
    : m_say(say), m_menu(folder, say), m_search(say), m_wait(say) {}

void DemoMenus::attach(UserGui& gui) {
    gui.setUserMenuListModel(&m_menu);
    gui.setSearchMenuModel(&m_search);
    gui.setWaitDialogModel(&m_wait);
}

// True means the name was known, even if the command failed; false lets the caller try its own
// commands.
bool DemoMenus::run(const std::string& name, const std::string& rest) {
    if (name == "search-open") {
        m_search.requestOpen();
    } else if (name == "search-close") {
        m_search.requestClose();
    } else if (name == "search-tree") {
        MenuTreeNode* root = readSearchTree(rest);
        // Returning before setRoot leaves the model's earlier tree in place.
        if (!root) {
            m_say("search-tree: cannot read " + rest);
            return true;
        }
        m_search.setRoot(root);
        m_say("search-tree " + std::to_string(root->numChildren()) + " rows");
    } else if (name == "wait") {
        // TEXT may hold spaces: the progress and the look are the last words.
        std::istringstream words(rest);
        std::vector<std::string> all;
        for (std::string word; words >> word;) all.push_back(word);
        if (all.size() < 3) {
            m_say("wait: TEXT PROGRESS LOOK");
            return true;
        }
        std::string text = all[0];
        // "Please wait 0.5 light" gives the text "Please wait" and progress 0.5. Runs of spaces
        // shrink to one, as the text is joined again from words.
        for (size_t i = 1; i + 2 < all.size(); ++i) text += " " + all[i];
        // Any last word but "light" selects the text look, which hides the bar and turns search
        // mode on.
        const bool light = all.back() == "light";
        m_wait.setText(text);
        m_wait.setProgress(std::atof(all[all.size() - 2].c_str()));
        m_wait.setProgressBarVisible(light);
        m_wait.setSearchMode(!light);
        m_wait.setFontSize(24.0);
        m_wait.setVisible(true);
    } else if (name == "wait-hide") {
        m_wait.setVisible(false);
    } else {
        return false;
    }
    return true;
}

}  // namespace gallery_demo
