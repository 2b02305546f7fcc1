// Settable stand-ins of the host's side-menu, search-menu and wait-dialog
// models. Each keeps its state under its own lock: the panels read it on the
// render and text threads while the test changes it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/SearchMenuModel.h"
#include "interfaces/UserMenuListModel.h"
#include "interfaces/WaitDialogModel.h"
#include "model/Color.h"
#include "model/LabelItem.h"
#include "model/MenuTreeNode.h"

namespace gallery_test {

// A row is held twice, as plain values and as a label item, in two vectors that setRows rebuilds
// together. Equal lengths are what lets a single range check cover both.
class FakeUserMenuListModel : public orbilan::gallery::UserMenuListModel {
public:
    struct Row {
        std::string text;
        // Returned by getLevelAt exactly as given; an invalid row reports 0.
        int level;
        bool title;
        unsigned icon;  // 0: no icon
    };

    // Replaces the rows; nothing is selected and the whole list scrolls.
    void setRows(const std::vector<Row>& rows);
    // Both ends count as part of the group, matching what setRows stores by default.
    void setScrollableGroup(int start, int end);
    // The rows picked through setSelectIndex, in order.
    std::vector<int> picks() const;

    // True once after a change, then false until the next one.
    bool update(double elapsedSeconds) override;
    void setSelectIndex(int row) override;
    unsigned int getNumberOfElements() override;
    bool getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) override;
    int getLevelAt(unsigned int row) override;
    bool isSelectedAt(int row) override;
    bool isTitleAt(int row) override;
    std::string getElementAt(int row) override;
    orbilan::gallery::LabelItem* getLabelItemAt(int row) override;
    int getScrollableGroupStartIndex() override;
    int getScrollableGroupEndIndex() override;
    void idle() override;
    void wakeUp() override;
    bool isIdle() override;

private:
    // Call it with m_lock held, since it reads m_rows without locking. With three rows, 0 to 2
    // pass while -1 and 3 fail.
    bool valid(int row) const { return row >= 0 && row < (int)m_rows.size(); }

    // Mutable so that the const picks() can lock it.
    mutable std::mutex m_lock;
    std::vector<Row> m_rowValues;
    // Owns the label items; the getters hand out plain pointers into it that last until the next
    // setRows.
    std::vector<std::unique_ptr<orbilan::gallery::LabelItem>> m_rows;
    // Either -1 for no selection or a row that passed the range check. setRows resets it, so it
    // never points past a shorter new list.
    int m_selected = -1;
    int m_groupStart = 0;
    // With the start at 0, an end of -1 makes the group empty, as setRows does for an empty list.
    int m_groupEnd = -1;
    bool m_idle = false;
    bool m_changed = false;
    // Not cleared by setRows, so it spans every list the model has shown.
    std::vector<int> m_picks;
};

// Holds a menu tree plus two independent one-shot flags for opening and closing, each cleared by
// the poll that reports it.
class FakeSearchMenuModel : public orbilan::gallery::SearchMenuModel {
public:
    FakeSearchMenuModel() = default;
    virtual ~FakeSearchMenuModel() = default;

    // Takes the tree; null clears it.
    void setRoot(orbilan::gallery::MenuTreeNode* root);
    // Leaves m_changed alone, so update does not announce the request; only notifyAndClearOpenMenu
    // does.
    void requestOpen();
    void requestClose();
    // The links of the nodes picked, in order.
    std::vector<std::string> pickedLinks() const;

    bool update(double elapsedSeconds) override;
    orbilan::gallery::MenuTreeNode* getRoot() override;
    void setSelectedNode(orbilan::gallery::MenuTreeNode* node) override;
    bool notifyAndClearOpenMenu() override;
    bool notifyAndClearCloseMenu() override;

private:
    mutable std::mutex m_lock;
    std::unique_ptr<orbilan::gallery::MenuTreeNode> m_root;
    bool m_changed = false;
    bool m_open = false;
    bool m_close = false;
    // Keeps copies of the links rather than node pointers, so the log stays readable after setRoot
    // frees the tree.
    std::vector<std::string> m_picked;
};

// The dialog's state as plain values. Apart from the setters, only cancelActionPerformed alters
// what the panel sees, by hiding the dialog.
class FakeWaitDialogModel : public orbilan::gallery::WaitDialogModel {
public:
    FakeWaitDialogModel() = default;
    virtual ~FakeWaitDialogModel() = default;

    // Each setter marks the model changed.
    void setText(const std::string& text);
    void setTextColor(const orbilan::gallery::Color& color);
    void setTextWeight(int weight);
    void setVisible(bool visible);
    void setFontSize(double size);
    void setProgress(double progress);
    void setSearchMode(bool search);
    void setProgressBarVisible(bool visible);
    // Counts every cancelActionPerformed, even while the dialog is already hidden, and is never
    // reset.
    int cancels() const;

    bool update(double elapsedSeconds) override;
    void cancelActionPerformed() override;
    const std::string& getText() override;
    const orbilan::gallery::Color& getTextColor() override;
    int getTextWeight() override;
    bool isVisible() override;
    double getFontSize() override;
    double getProgress() override;
    bool isInSearchMode() override;
    bool isProgressBarVisible() override;

private:
    mutable std::mutex m_lock;
    std::string m_text = "Searching...";
    orbilan::gallery::Color m_color{255, 255, 255, 255};
    int m_weight = 500;
    bool m_visible = false;
    double m_fontSize = 16.0;
    double m_progress = -1.0;
    bool m_search = true;
    bool m_progressBar = false;
    // Starts false, so update reports nothing until a setter or a cancel runs, although the
    // defaults above can be read at once.
    bool m_changed = false;
    int m_cancels = 0;
};

}  // namespace gallery_test
