/*
 * Keeps the side menu as a tree of nodes and shows the wall a flat list of its open rows. A served
 * address, a pick or a folder listing chooses one node, and rebuildRows() writes the pending rows
 * with the path to that node opened. update() copies the pending rows into the shown ones, which
 * row numbers refer to, so a change appears only after the next update(). A folder address is just
 * noted when served; update() lists it. One mutex guards the tree and both row lists.
 */
#include "lumera_menu_list_layout.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "folder/FileDirectoryMediaSource.h"
#include "page/lumera_js_object.h"
#include "page/lumera_page_events.h"
#include "web/lumera_utils.h"
#include "menu_catalogue.h"
#include "model/Icon.h"

namespace Orbilan {
namespace Npapi {

using orbilan::gallery::Icon;
using orbilan::gallery::LabelItem;

namespace {

// "m=localfile" with its "=" percent-encoded. Menu links are compared in this encoded form, so
// addresses are encoded before they are searched.
const char kLocalFileLink[] = "m%3Dlocalfile";

// True at the start of the text or right after an encoded "#" (%23) or "&" (%26). Both are three
// characters long, so positions 1 and 2 have no room for one.
bool startsParameter(const std::string& text, size_t at) {
  if (at == 0) return true;
  if (at < 3) return false;
  return text.compare(at - 3, 3, "%23") == 0 || text.compare(at - 3, 3, "%26") == 0;
}

bool endsParameter(const std::string& text, size_t end) {
  return end == text.size() || text.compare(end, 3, "%26") == 0;
}

// The error_code form makes a path that cannot be examined count as no folder instead of throwing.
bool isFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The text of the first "ml=" of the address, unchanged, up to the next "&".
// A folder's name may hold "&" itself, so the text reaches up to a later "&"
// (or the end) when that longer text is a folder.
std::string folderOf(const std::string& url) {
  size_t at = url.find("ml=");
  if (at == std::string::npos) return std::string();
  at += 3;
  size_t end = url.find('&', at);
  std::string folder = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // The longest text that is a folder wins. For "ml=/a/b&c&x=1" with a folder "/a/b&c", the first
  // cut gives "/a/b", the next "&" gives "/a/b&c", which replaces it, and the full "/a/b&c&x=1" is
  // no folder and changes nothing.
  while (end != std::string::npos) {
    end = url.find('&', end + 1);
    std::string longer = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (isFolder(longer)) folder = longer;
  }
  return folder;
}

}  // namespace

// The link must fill whole parameters: "m%3Dlocal" is not found in "%23m%3Dlocalfile", because
// "file" follows it. After such a partial hit the search goes on one character later, since a
// whole one may still come. An empty link matches nothing.
bool linkMatchesAddress(const std::string& link, const std::string& text) {
  if (link.empty()) return false;
  for (size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + 1)) {
    if (startsParameter(text, at) && endsParameter(text, at + link.size())) return true;
  }
  return false;
}

LumeraMenuListLayout::LumeraMenuListLayout(orbilan::gallery::GalleryConsole*, LumeraUtils* utils,
                                           GlobalWebSRCRetriever* retriever, LumeraMenuList* list,
                                           LumeraJSObject* page)
    : m_title("Lumera"),
      m_page(page),
      m_list(list),
      m_root(new ItemNodeOP(nullptr, nullptr, nullptr)),
      m_icons(retriever, utils) {
  // The first root child gets no node of its own; its children become the top rows.
  if (m_list && m_list->rootchild_size() > 0) parseMenuList(m_list->mutable_rootchild(0), m_root);
  // Filled here directly, so the top rows can be read before the first update().
  for (ItemNodeOP* row : m_root->getChildrenVector()) {
    m_shownRows.push_back({row, row->getNLevel(), row->isSelected()});
    m_pendingRows.push_back(row);
  }
}

// The root's destructor deletes the nodes below it with their labels; the menu-list items are not
// the tree's.
LumeraMenuListLayout::~LumeraMenuListLayout() { delete m_root; }

void LumeraMenuListLayout::parseMenuList(LumeraMenuList_ItemNode* item, ItemNodeOP* parent) {
  for (int i = 0; i < item->child_size(); ++i) {
    // The node made for this item keeps the pointer, so the list has to outlive the tree.
    LumeraMenuList_ItemNode* child = item->mutable_child(i);
    parseMenuList(child, addItemNodeOP(child, parent));
  }
}

ItemNodeOP* LumeraMenuListLayout::addItemNodeOP(LumeraMenuList_ItemNode* item, ItemNodeOP* parent) {
  Icon* icon = nullptr;
  if (item->has_icon_location() && !item->icon_location().empty()) {
    std::string href = UriEnDecode().UriDecode(item->icon_location());
    uint32_t id = 0;
    // Only level 0 entries also ask for a hover picture. When no id is given, the label is made
    // without an icon.
    bool known = item->level() == 0 ? m_icons.requestIdWithHover(href, hoverPictureHref(href), &id)
                                    : m_icons.requestId(href, &id);
    if (known) icon = new Icon(id);
  }
  ItemNodeOP* node = new ItemNodeOP(parent, item, new LabelItem(icon, item->title()));
  parent->addChild(node);
  return node;
}

void LumeraMenuListLayout::showMenu(ItemNodeOP* node) {
  std::lock_guard<std::mutex> lock(m_mutex);
  rebuildRows(node);
}

// Caller holds m_mutex. With a null node all top rows are closed. For a node C below B below the
// top entry A, the path is A, B, C: each is marked selected and its children are listed under it,
// while their siblings stay closed.
void LumeraMenuListLayout::rebuildRows(ItemNodeOP* node) {
  m_pendingRows.clear();
  m_rowsChanged = true;
  std::vector<ItemNodeOP*> path;
  for (ItemNodeOP* step = node; step; step = step->getParent()) {
    path.push_back(step);
    // Stops at the top entry so that the root stays out of the path: a top row opens only when it
    // is the path's first node.
    if (step->getLevel() == 0 || step->getParent() == m_root) break;
  }
  std::reverse(path.begin(), path.end());
  for (ItemNodeOP* top : m_root->getChildrenVector()) {
    top->setNLevel(0);
    m_pendingRows.push_back(top);
    bool open = !path.empty() && path.front() == top;
    top->setSelected(open);
    if (open) expandTree(top, path, 1);
  }
  // The scrollable group starts at the first row of level 2 or deeper; the start stays -1 when no
  // such row is listed.
  m_pendingScrollStart = -1;
  m_pendingScrollEnd = -1;
  for (size_t k = 0; k < m_pendingRows.size(); ++k) {
    uint32_t level = m_pendingRows[k]->getNLevel();
    if (m_pendingScrollStart < 0) {
      if (level >= 2) m_pendingScrollStart = (int)k;
    } else if (level < 2) {
      m_pendingScrollEnd = (int)k;
      break;
    }
  }
  if (m_pendingScrollEnd < 0) m_pendingScrollEnd = (int)m_pendingRows.size() - 1;
}

void LumeraMenuListLayout::expandTree(ItemNodeOP* node, const std::vector<ItemNodeOP*>& path,
                                      size_t depth) {
  // Past the end of the path this is null, so the children of the chosen node are listed but none
  // is opened.
  ItemNodeOP* next = depth < path.size() ? path[depth] : nullptr;
  for (ItemNodeOP* child : node->getChildrenVector()) {
    if (!child) continue;
    // Folder rows all hang directly below one entry, so the depth in the tree cannot give their
    // level; they keep the one showLocalFileMenu() set.
    if (!child->isLocalFileItem()) child->setNLevel((uint32_t)depth);
    m_pendingRows.push_back(child);
    bool open = child == next;
    child->setSelected(open);
    if (open) expandTree(child, path, depth + 1);
  }
}

// Depth first, the node before its children: when an entry and one below it both match, the upper
// one is taken. `text` must already be encoded.
ItemNodeOP* LumeraMenuListLayout::matchLink(ItemNodeOP* node, const std::string& text) {
  if (linkMatchesAddress(node->getLink(), text)) return node;
  for (ItemNodeOP* child : node->getChildrenVector()) {
    if (ItemNodeOP* found = matchLink(child, text)) return found;
  }
  return nullptr;
}

ItemNodeOP* LumeraMenuListLayout::matchTopLevel(const std::string& text) {
  for (ItemNodeOP* top : m_root->getChildrenVector()) {
    if (ItemNodeOP* found = matchLink(top, text)) return found;
  }
  return nullptr;
}

ItemNodeOP* LumeraMenuListLayout::localFileEntry(ItemNodeOP* node) {
  for (ItemNodeOP* child : node->getChildrenVector()) {
    // Folder rows are passed over because their links begin with the same parameter and could be
    // taken for the entry itself.
    if (!child || child->isLocalFileItem()) continue;
    // The arguments are turned round here: the fixed link is looked for inside the entry's, which
    // may carry further parameters.
    if (linkMatchesAddress(kLocalFileLink, child->getLink())) return child;
    if (ItemNodeOP* found = localFileEntry(child)) return found;
  }
  return nullptr;
}

bool LumeraMenuListLayout::js_serveNew(std::string& url) {
  std::string encoded = UriEnDecode().UriEncode(url);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!url.empty() && encoded.find(kLocalFileLink) != std::string::npos) {
    // Without a folder source there is nothing to list, so the serve is refused and the menu stays
    // as it was. Otherwise true means the folder was noted, not that it has been listed.
    if (!m_localSource) return false;
    m_folder = folderOf(url);
    m_folderPending = true;
    return true;
  }
  // A folder the panel has not opened yet belongs to a serve that is over.
  m_folderPending = false;
  if (url.empty()) {
    rebuildRows(nullptr);
    return true;
  }
  // An address that matches no entry still rebuilds the rows, with every branch closed, and
  // returns false.
  ItemNodeOP* match = matchTopLevel(encoded);
  rebuildRows(match);
  return match != nullptr;
}

bool LumeraMenuListLayout::js_addMenuListPBData(const char*) { return false; }

void LumeraMenuListLayout::setLocalFileMediaSource(orbilan::gallery::FileDirectoryMediaSource* source) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localSource = source;
}

// Called from update() with m_mutex held. The shown rows may still point to the nodes deleted
// here; update() replaces them before it releases the lock, so no row getter meets a deleted node.
void LumeraMenuListLayout::showLocalFileMenu(ItemNodeOP* node, const std::string& path) {
  m_localSource->setCurrentDirectory(path);
  m_localSource->ugtUpdate();
  node->deleteChildren();
  UriEnDecode coder;
  ItemNodeOP* openRow = nullptr;
  unsigned int count = m_localSource->getNumberOfElements();
  for (unsigned int i = 0; i < count; ++i) {
    LabelItem* label = m_localSource->getElementAt(i);
    if (!label) continue;
    // Encoded once with the rest: the page serves the link decoded once,
    // which gives the path itself.
    std::string link = kLocalFileLink + coder.UriEncode("&ml=" + m_localSource->getPathAt(i));
    // The node deletes its label, so it gets a new one; the source's label is only read.
    Icon* icon = label->getIcon() ? new Icon(label->getIcon()->getId()) : nullptr;
    ItemNodeOP* child = new LocalFileItemNodeOP(node, new LabelItem(icon, label->getText()), link);
    node->addChild(child);
    child->setSelected(m_localSource->isSelectedAt((int)i));
    // The added level keeps a row of listing level 0 at 1, so rebuildRows() does not take it for a
    // top entry and climbs on to the folder entry. Listing level 1 becomes 2 and falls in the
    // scrollable group.
    child->setNLevel((uint32_t)m_localSource->getLevelAt(i) + 1);
    // If several rows are selected the last one counts, and rebuildRows() clears the mark on the
    // others.
    if (child->isSelected()) openRow = child;
  }
  rebuildRows(openRow);
}

bool LumeraMenuListLayout::update(double) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Done before the change test, because listing the folder marks the rows changed and they are
  // then shown in this same call. The flag is cleared even when the menu has no folder entry.
  if (m_folderPending) {
    m_folderPending = false;
    if (ItemNodeOP* entry = localFileEntry(m_root)) showLocalFileMenu(entry, m_folder);
  }
  if (!m_rowsChanged) return false;
  m_rowsChanged = false;
  m_shownRows.clear();
  // Level and selection are copied because the next rebuild changes them in the nodes while these
  // rows are still shown.
  for (ItemNodeOP* row : m_pendingRows) m_shownRows.push_back({row, row->getNLevel(), row->isSelected()});
  m_scrollStart = m_pendingScrollStart;
  m_scrollEnd = m_pendingScrollEnd;
  return true;
}

const LumeraMenuListLayout::ShownRow* LumeraMenuListLayout::shownRow(int row) const {
  if (row < 0 || (size_t)row >= m_shownRows.size()) return nullptr;
  return &m_shownRows[(size_t)row];
}

void LumeraMenuListLayout::setSelectIndex(int row) {
  if (row < 0) {
    // showMenu() takes m_mutex itself, so this must come before the lock below; the mutex is not
    // recursive.
    showMenu(nullptr);
    return;
  }
  LumeraJSObject* page = m_page;
  if (!page) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  if (!shown) return;
  // The pick moves on from the row to its default sub-entry, and from there further down, until a
  // node names none.
  ItemNodeOP* node = shown->node;
  while (ItemNodeOP* next = autoSelectNext(node)) node = next;
  // A node without a link has nothing to serve, so it is opened in place. For one with a link the
  // rows are left alone here; js_serveNew() rebuilds them when an address is served.
  if (node->getLink().empty()) {
    rebuildRows(node);
    return;
  }
  page->Async_LumeraCB_onServeMenuList(new CAsync_LumeraCB_onServeMenuList(page, node->getLink()));
}

// Also null when the default index is not below the child count, which ends the descent at this
// node.
ItemNodeOP* LumeraMenuListLayout::autoSelectNext(ItemNodeOP* node) {
  if (!node->isAutoSelectItem()) return nullptr;
  return node->children(node->getDefaultAutoSelectSubIndex());
}

// The texts of the row and of the entries setSelectIndex() would pass through from it, in that
// order; empty for a row that is not shown.
std::vector<std::string> LumeraMenuListLayout::getPickDescent(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> texts;
  const ShownRow* shown = shownRow(row);
  for (ItemNodeOP* node = shown ? shown->node : nullptr; node; node = autoSelectNext(node)) {
    // The label is read rather than the title, because a folder row's getTitle() is empty.
    texts.push_back(node->getLabelItem() ? node->getLabelItem()->getText() : std::string());
  }
  return texts;
}

unsigned int LumeraMenuListLayout::getNumberOfElements() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return (unsigned int)m_shownRows.size();
}

bool LumeraMenuListLayout::getSelectDescriptor(LabelItem** descriptor) {
  *descriptor = &m_title;
  return true;
}

int LumeraMenuListLayout::getLevelAt(unsigned int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = row <= (unsigned int)INT32_MAX ? shownRow((int)row) : nullptr;
  return shown ? (int)shown->nLevel : 0;
}

bool LumeraMenuListLayout::isSelectedAt(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  return shown && shown->selected;
}

bool LumeraMenuListLayout::isTitleAt(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  return shown && shown->nLevel == 0;
}

std::string LumeraMenuListLayout::getElementAt(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  return shown ? shown->node->getTitle() : std::string();
}

// The label stays the node's. A folder row's label is deleted when update() next lists a folder,
// so the pointer must not be kept across that.
LabelItem* LumeraMenuListLayout::getLabelItemAt(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  return shown ? shown->node->getLabelItem() : nullptr;
}

std::string LumeraMenuListLayout::getLinkAt(int row) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const ShownRow* shown = shownRow(row);
  return shown ? shown->node->getLink() : std::string();
}

int LumeraMenuListLayout::getScrollableGroupStartIndex() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_scrollStart;
}

int LumeraMenuListLayout::getScrollableGroupEndIndex() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_scrollEnd;
}

// Adds the built-in entries to `list` and to the tree together. The nodes point into `list`, which
// must outlive them, and the new rows are not listed until the next rebuild.
void LumeraMenuListLayout::writeMenuList(LumeraMenuList& list) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The last item and node made at each level: the parents of the next.
  std::vector<LumeraMenuList_ItemNode*> items;
  std::vector<ItemNodeOP*> nodes{m_root};
  for (const CatalogueEntry& entry : builtInCatalogue()) {
    // Cuts both stacks back to this entry's parent. For levels 0, 1, 1 the second level 1 entry
    // drops the first and hangs below the level 0 one. `nodes` is one longer because it starts
    // with the root, which has no item. An entry may be at most one level deeper than the one
    // before it, or its parent would be null.
    items.resize(entry.level);
    nodes.resize(entry.level + 1);
    LumeraMenuList_ItemNode* item = entry.level == 0 ? list.add_rootchild() : items.back()->add_child();
    item->set_index(entry.index);
    item->set_level(entry.level);
    item->set_title(entry.title);
    item->set_content(entry.content);
    item->set_icon_location(entry.iconHref.empty() ? std::string() : UriEnDecode().UriEncode(entry.iconHref));
    item->set_link(entry.link);
    item->set_autoselectsubitem(entry.autoSelect);
    item->set_defaultselectedsubindex(0);
    items.push_back(item);
    nodes.push_back(addItemNodeOP(item, nodes.back()));
  }
}

}  // namespace Npapi
}  // namespace Orbilan
