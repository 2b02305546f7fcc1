/*
 * Carries requests from the page to the search-menu panel and picks from the panel back to the
 * page. Requests wait in two atomic flags until the panel takes them, and a pick goes out as an
 * event with the node's link.
 */
#include "search_menu_layout.h"

#include "page/lumera_js_object.h"
#include "page/lumera_page_events.h"
#include "menu_catalogue.h"
#include "model/MenuTreeNode.h"

namespace orbilan {
namespace gallery {

using Orbilan::Npapi::CAsync_LumeraCB_onSearchMenu;

SearchMenuLayout::SearchMenuLayout(Orbilan::Npapi::GlobalWebSRCRetriever* retriever,
                                   Orbilan::Npapi::LumeraUtils* utils, MenuTreeNode* root,
                                   Orbilan::Npapi::LumeraJSObject* page)
    : m_root(root), m_icons(retriever, utils), m_page(page) {}

SearchMenuLayout::SearchMenuLayout(Orbilan::Npapi::GlobalWebSRCRetriever* retriever,
                                   Orbilan::Npapi::LumeraUtils* utils)
    : m_root(nullptr), m_icons(retriever, utils), m_page(nullptr) {
  // Built in the body because m_root is declared before m_icons: in the initializer list the tree
  // would use m_icons before its construction.
  m_root = Orbilan::Npapi::makeBuiltInSearchTree(m_icons);
}

SearchMenuLayout::~SearchMenuLayout() { delete m_root; }

bool SearchMenuLayout::update(double) { return false; }

void SearchMenuLayout::setSelectedNode(MenuTreeNode* node) {
  // With the built-in tree there is no page object, so its picks raise nothing.
  if (!node || !m_page) return;
  m_page->Async_LumeraCB_onSearchMenu(new CAsync_LumeraCB_onSearchMenu(m_page, node->getLink()));
}

// Requests repeated before the panel takes them count as one. Neither direction takes back a
// pending request of the other.
void SearchMenuLayout::switchSearchMenuOnOff(bool on) {
  if (on) {
    m_openRequested = true;
  } else {
    m_closeRequested = true;
  }
}

}  // namespace gallery
}  // namespace orbilan
