// The side-menu model: the page's menu list as a tree of which one branch
// is open, the rows the side-menu panel draws, the branch each served
// address opens, the local folder rows below the folder entry, and the
// page event for each pick.
//
// Threads: the browser thread builds the model, serves addresses and sets
// the folder source; the panel updates, queries and picks from the
// gallery's threads. One mutex guards the tree, the pending and the shown
// rows; the shown rows are copies of the rows' state at their publication.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "LumeraMenuList.pb.h"
#include "interfaces/UserMenuListModel.h"
#include "item_node_op.h"
#include "menu_icon_requests.h"
#include "model/LabelItem.h"

namespace orbilan {
namespace gallery {
class FileDirectoryMediaSource;
class GalleryConsole;
}  // namespace gallery
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalWebSRCRetriever;
class LumeraJSObject;
class LumeraUtils;

using LUMERA_MENULIST_GROUP::LumeraMenuList;

class LumeraMenuListLayout : public orbilan::gallery::UserMenuListModel {
 public:
  // `list` must outlive the model and stay unchanged; it holds at least
  // one rootChild. The console is not kept.
  LumeraMenuListLayout(orbilan::gallery::GalleryConsole* console, LumeraUtils* utils,
                       GlobalWebSRCRetriever* retriever, LumeraMenuList* list,
                       LumeraJSObject* page);
  ~LumeraMenuListLayout() override;
  LumeraMenuListLayout(const LumeraMenuListLayout&) = delete;
  LumeraMenuListLayout& operator=(const LumeraMenuListLayout&) = delete;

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
  void idle() override {}
  void wakeUp() override {}
  bool isIdle() override { return false; }

  // Opens the branch of a served address: false when nothing matches (the
  // top level is shown then) or a folder address comes without a folder
  // source. The empty address shows the top level.
  bool js_serveNew(std::string& url);
  // Menu data arriving as a file is not used.
  bool js_addMenuListPBData(const char* fileName);
  void setLocalFileMediaSource(orbilan::gallery::FileDirectoryMediaSource* source);
  // The page object that receives onServeMenuList; null raises nothing.
  void setScriptableObject(LumeraJSObject* page) { m_page = page; }
  // The link a shown row stands for; empty outside the shown rows.
  std::string getLinkAt(int row);
  // The row texts from a shown row down to the entry a pick of it reaches.
  std::vector<std::string> getPickDescent(int row);
  // Appends the built-in catalogue to `list` and to the tree.
  void writeMenuList(LumeraMenuList& list);

 private:
  struct ShownRow {
    ItemNodeOP* node;
    uint32_t nLevel;
    bool selected;
  };

  void parseMenuList(LumeraMenuList_ItemNode* item, ItemNodeOP* parent);
  ItemNodeOP* addItemNodeOP(LumeraMenuList_ItemNode* item, ItemNodeOP* parent);
  void showMenu(ItemNodeOP* node);
  // The rebuild itself; the caller holds the mutex.
  void rebuildRows(ItemNodeOP* node);
  void expandTree(ItemNodeOP* node, const std::vector<ItemNodeOP*>& path, size_t depth);
  ItemNodeOP* matchLink(ItemNodeOP* node, const std::string& text);
  ItemNodeOP* matchTopLevel(const std::string& text);
  // The row that opens the local folders below `node`: "m=localfile" is a
  // whole parameter of its link, which may name a folder of its own.
  static ItemNodeOP* localFileEntry(ItemNodeOP* node);
  // Follows auto-selection from `node`, while the default child exists.
  static ItemNodeOP* autoSelectNext(ItemNodeOP* node);
  // Lists `path` below the folder entry; the caller holds the mutex.
  void showLocalFileMenu(ItemNodeOP* node, const std::string& path);
  // The shown row, null outside the shown rows; the caller holds the mutex.
  const ShownRow* shownRow(int row) const;

  orbilan::gallery::LabelItem m_title;
  std::mutex m_mutex;
  std::atomic<LumeraJSObject*> m_page;
  LumeraMenuList* m_list;
  ItemNodeOP* m_root;
  std::vector<ShownRow> m_shownRows;
  std::deque<ItemNodeOP*> m_pendingRows;
  bool m_rowsChanged = false;
  MenuIconRequests m_icons;
  orbilan::gallery::FileDirectoryMediaSource* m_localSource = nullptr;
  int m_scrollStart = -1;
  int m_scrollEnd = -1;
  int m_pendingScrollStart = -1;
  int m_pendingScrollEnd = -1;
  bool m_folderPending = false;
  std::string m_folder;
};

// Whether `link` stands in `text` as whole parameters: after the start,
// "%23" or "%26", and before the end or "%26".
bool linkMatchesAddress(const std::string& link, const std::string& text);

}  // namespace Npapi
}  // namespace Orbilan
