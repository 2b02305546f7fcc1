/*
 * Implements three in-memory models that a test drives from one side and the panels read from the
 * other. Setters store values under the model's own mutex, and many also raise a changed flag,
 * which update hands out once and lowers. What comes back from the panels (picked rows, picked
 * links, cancels) is logged for the test to query. The mutex is not recursive, so a method that
 * holds the lock must not call another locking method of the same object; the row check is
 * lock-free for that reason.
 */
#include "FakeMenuModels.h"

#include "model/Icon.h"

namespace gallery_test {

using namespace orbilan::gallery;
typedef std::lock_guard<std::mutex> Guard;

// --- side menu ------------------------------------------------------------

void FakeUserMenuListModel::setRows(const std::vector<Row>& rows) {
    // The lock spans the whole rebuild, so a reader sees either the old rows or the new ones,
    // never values of one list with labels of the other.
    Guard lock(m_lock);
    m_rowValues = rows;
    // Destroys the old label items, so pointers handed out earlier by getLabelItemAt or
    // getSelectDescriptor must not be used after this call.
    m_rows.clear();
    for (const Row& r : rows)
        m_rows.emplace_back(r.icon ? new LabelItem(new Icon(r.icon), r.text) : new LabelItem(r.text));
    m_selected = -1;
    m_groupStart = 0;
    // The end is inclusive: three rows give 0 to 2. The cast comes before the subtraction, so an
    // empty list gives -1 instead of a wrapped unsigned value.
    m_groupEnd = (int)rows.size() - 1;
    m_changed = true;
}

// The bounds are stored unchecked, and setRows overwrites them, so call this after setRows.
void FakeUserMenuListModel::setScrollableGroup(int start, int end) {
    Guard lock(m_lock);
    m_groupStart = start;
    m_groupEnd = end;
    m_changed = true;
}

std::vector<int> FakeUserMenuListModel::picks() const {
    Guard lock(m_lock);
    return m_picks;
}

bool FakeUserMenuListModel::update(double) {
    Guard lock(m_lock);
    // Reading and clearing happen under one lock, so a change from another thread is not lost in
    // between. Several changes between two calls collapse into a single true. The elapsed time
    // plays no part.
    bool changed = m_changed;
    m_changed = false;
    return changed;
}

void FakeUserMenuListModel::setSelectIndex(int row) {
    Guard lock(m_lock);
    // Logged before the range check, so refused rows show up in picks() too. With three rows, a
    // pick of 7 is recorded and marks the model changed, but the selection stays where it was.
    m_picks.push_back(row);
    if (valid(row)) m_selected = row;
    m_changed = true;
}

unsigned int FakeUserMenuListModel::getNumberOfElements() {
    Guard lock(m_lock);
    return (unsigned int)m_rows.size();
}

bool FakeUserMenuListModel::getSelectDescriptor(LabelItem** descriptor) {
    Guard lock(m_lock);
    // On false the caller's pointer is left untouched. On true it points to an item the model
    // still owns, so the caller must not delete it.
    if (!descriptor || !valid(m_selected)) return false;
    *descriptor = m_rows[m_selected].get();
    return true;
}

int FakeUserMenuListModel::getLevelAt(unsigned int row) {
    Guard lock(m_lock);
    // The cast turns a huge unsigned row such as 4294967295 into -1, which the range check
    // refuses, giving level 0.
    return valid((int)row) ? m_rowValues[row].level : 0;
}

bool FakeUserMenuListModel::isSelectedAt(int row) {
    Guard lock(m_lock);
    // The range check matters for -1: without it, row -1 would count as selected while nothing is.
    return valid(row) && row == m_selected;
}

bool FakeUserMenuListModel::isTitleAt(int row) {
    Guard lock(m_lock);
    return valid(row) && m_rowValues[row].title;
}

std::string FakeUserMenuListModel::getElementAt(int row) {
    Guard lock(m_lock);
    return valid(row) ? m_rowValues[row].text : std::string();
}

LabelItem* FakeUserMenuListModel::getLabelItemAt(int row) {
    Guard lock(m_lock);
    return valid(row) ? m_rows[row].get() : nullptr;
}

int FakeUserMenuListModel::getScrollableGroupStartIndex() {
    Guard lock(m_lock);
    return m_groupStart;
}

int FakeUserMenuListModel::getScrollableGroupEndIndex() {
    Guard lock(m_lock);
    return m_groupEnd;
}

void FakeUserMenuListModel::idle() {
    Guard lock(m_lock);
    // Just a flag for isIdle: it does not mark the model changed, and the other methods answer the
    // same while it is set.
    m_idle = true;
}

void FakeUserMenuListModel::wakeUp() {
    Guard lock(m_lock);
    m_idle = false;
}

bool FakeUserMenuListModel::isIdle() {
    Guard lock(m_lock);
    return m_idle;
}

// --- search menu ----------------------------------------------------------

void FakeSearchMenuModel::setRoot(MenuTreeNode* root) {
    Guard lock(m_lock);
    // Takes ownership and frees the previous tree, so nodes reached through an earlier getRoot are
    // gone. Pass a tree the model does not already hold, as resetting to the same pointer would
    // delete it.
    m_root.reset(root);
    m_changed = true;
}

void FakeSearchMenuModel::requestOpen() {
    Guard lock(m_lock);
    m_open = true;
}

void FakeSearchMenuModel::requestClose() {
    Guard lock(m_lock);
    m_close = true;
}

std::vector<std::string> FakeSearchMenuModel::pickedLinks() const {
    Guard lock(m_lock);
    return m_picked;
}

bool FakeSearchMenuModel::update(double) {
    Guard lock(m_lock);
    bool changed = m_changed;
    m_changed = false;
    return changed;
}

MenuTreeNode* FakeSearchMenuModel::getRoot() {
    Guard lock(m_lock);
    return m_root.get();
}

void FakeSearchMenuModel::setSelectedNode(MenuTreeNode* node) {
    Guard lock(m_lock);
    // A null node is logged as an empty link, which keeps one entry per call.
    m_picked.push_back(node ? node->getLink() : std::string());
}

bool FakeSearchMenuModel::notifyAndClearOpenMenu() {
    Guard lock(m_lock);
    // A one-shot request: two requestOpen calls before this poll still give one true, and the next
    // poll gives false.
    bool open = m_open;
    m_open = false;
    return open;
}

bool FakeSearchMenuModel::notifyAndClearCloseMenu() {
    Guard lock(m_lock);
    bool close = m_close;
    m_close = false;
    return close;
}

// --- wait dialog ----------------------------------------------------------

#define FAKE_WAIT_SETTER(name, member, type) \
    void FakeWaitDialogModel::name(type value) { \
        Guard lock(m_lock);                      \
        member = value;                          \
        m_changed = true;                        \
    }

// Each use defines one setter that stores the value and raises m_changed under the lock, even if
// the value is the same as before. The type argument has to match the parameter type declared in
// the class.
FAKE_WAIT_SETTER(setText, m_text, const std::string&)
FAKE_WAIT_SETTER(setTextColor, m_color, const Color&)
FAKE_WAIT_SETTER(setTextWeight, m_weight, int)
FAKE_WAIT_SETTER(setVisible, m_visible, bool)
FAKE_WAIT_SETTER(setFontSize, m_fontSize, double)
FAKE_WAIT_SETTER(setProgress, m_progress, double)
FAKE_WAIT_SETTER(setSearchMode, m_search, bool)
FAKE_WAIT_SETTER(setProgressBarVisible, m_progressBar, bool)
#undef FAKE_WAIT_SETTER

int FakeWaitDialogModel::cancels() const {
    Guard lock(m_lock);
    return m_cancels;
}

bool FakeWaitDialogModel::update(double) {
    Guard lock(m_lock);
    bool changed = m_changed;
    m_changed = false;
    return changed;
}

void FakeWaitDialogModel::cancelActionPerformed() {
    Guard lock(m_lock);
    ++m_cancels;
    // The model hides itself on cancel, so isVisible is false at once and the next update reports
    // the change, with no help from the test.
    m_visible = false;
    m_changed = true;
}

// The text is read by reference while the test may set another: the
// reference stays valid until the next setText.
const std::string& FakeWaitDialogModel::getText() {
    Guard lock(m_lock);
    return m_text;
}

const Color& FakeWaitDialogModel::getTextColor() {
    Guard lock(m_lock);
    return m_color;
}

int FakeWaitDialogModel::getTextWeight() {
    Guard lock(m_lock);
    return m_weight;
}

bool FakeWaitDialogModel::isVisible() {
    Guard lock(m_lock);
    return m_visible;
}

double FakeWaitDialogModel::getFontSize() {
    Guard lock(m_lock);
    return m_fontSize;
}

double FakeWaitDialogModel::getProgress() {
    Guard lock(m_lock);
    return m_progress;
}

bool FakeWaitDialogModel::isInSearchMode() {
    Guard lock(m_lock);
    return m_search;
}

bool FakeWaitDialogModel::isProgressBarVisible() {
    Guard lock(m_lock);
    return m_progressBar;
}

}  // namespace gallery_test
