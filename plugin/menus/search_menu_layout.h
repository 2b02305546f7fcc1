// The search-menu model: the page's tree of search targets, the page's
// one-shot open and close requests for the search-menu panel, and the page
// event for each pick.
//
// Threads: the browser thread sets the requests; the panel takes them,
// reads the tree and picks from the gallery's threads.
#pragma once

#include <atomic>

#include "interfaces/SearchMenuModel.h"
#include "menu_icon_requests.h"

namespace Orbilan {
namespace Npapi {
class GlobalWebSRCRetriever;
class LumeraJSObject;
class LumeraUtils;
}  // namespace Npapi
}  // namespace Orbilan

namespace orbilan {
namespace gallery {

class MenuTreeNode;

class SearchMenuLayout : public SearchMenuModel {
 public:
  // The model takes `root`.
  SearchMenuLayout(Orbilan::Npapi::GlobalWebSRCRetriever* retriever,
                   Orbilan::Npapi::LumeraUtils* utils, MenuTreeNode* root,
                   Orbilan::Npapi::LumeraJSObject* page);
  // The built-in tree of search targets, without page object.
  SearchMenuLayout(Orbilan::Npapi::GlobalWebSRCRetriever* retriever,
                   Orbilan::Npapi::LumeraUtils* utils);
  virtual ~SearchMenuLayout();
  SearchMenuLayout(const SearchMenuLayout&) = delete;
  SearchMenuLayout& operator=(const SearchMenuLayout&) = delete;

  // The tree never changes: always false.
  bool update(double elapsedSeconds) override;
  MenuTreeNode* getRoot() override { return m_root; }
  void setSelectedNode(MenuTreeNode* node) override;
  bool notifyAndClearOpenMenu() override { return m_openRequested.exchange(false); }
  bool notifyAndClearCloseMenu() override { return m_closeRequested.exchange(false); }

  // On asks the panel to open the menu, off to close it.
  void switchSearchMenuOnOff(bool on);

 private:
  MenuTreeNode* m_root;
  Orbilan::Npapi::MenuIconRequests m_icons;
  Orbilan::Npapi::LumeraJSObject* m_page;
  std::atomic<bool> m_openRequested{false};
  std::atomic<bool> m_closeRequested{false};
};

}  // namespace gallery
}  // namespace orbilan
