// The controller's page commands: serving an address, the menus, the wait
// dialog's texts and the gallery settings. Browser thread.
#include "LumeraMenuList.pb.h"
#include "console/GalleryConsole.h"
#include "folder/FileDirectoryMediaSource.h"
#include "web/global_resource_provider.h"
#include "glx/GlxContext.h"
#include "gui/UserGui.h"
#include "lumera_menu_list_layout.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_web_data.h"
#include "web/lumera_web_image_source.h"
#include "model/MenuTreeNode.h"
#include "search_menu_layout.h"
#include "searching_text_layout.h"

namespace Orbilan {
namespace Npapi {

namespace {
// Percent-encoded: %3D stands for "=", so the decoded text is "m=localfile". js_serveNew decodes
// it before searching the address.
const char kLocalFileLink[] = "m%3Dlocalfile";
}  // namespace

// Also reaches the control thread, which reads m_page when it handles kReady. A side menu made
// later gets the page from js_setSideMenu instead.
void LumeraOGL::setPrivateData(LumeraJSObject* page) {
  m_page = page;
  if (m_sideMenu) m_sideMenu->setScriptableObject(page);
  m_waitModel->setScriptableObject(page);
}

void LumeraOGL::releasePageSetup() {
  delete m_activeWebSource;
  m_activeWebSource = nullptr;
  // The menu goes before the list it was built on. Each pointer is cleared, so a second call
  // deletes nothing twice.
  delete m_sideMenu;
  m_sideMenu = nullptr;
  delete m_sideMenuList;
  m_sideMenuList = nullptr;
  delete m_searchMenu;
  m_searchMenu = nullptr;
}

// The English text is the key into the page's message map; a key without an entry yields an empty
// text.
void LumeraOGL::showWaitingText(const std::string& english) {
  m_waitModel->showSearchingText(m_messages[english], true);
}

// Needs a console, and overwrites m_activeWebSource without freeing it, so the caller must have
// deleted the old source first, as js_serveNew does.
LumeraWebImageSource* LumeraOGL::newWebSource(const std::string& address, uint32_t serveNumber) {
  m_activeWebSource = new LumeraWebImageSource(
      m_browser, serveNumber, address, m_page, m_registry, &m_utils,
      m_resources ? static_cast<GlobalWebSRCRetriever*>(m_resources) : nullptr);
  m_console->activeMediaSource(m_activeWebSource, 1);
  m_activeWebSource->webData()->setShoppingAmazonIconId(m_firstStoreIconId);
  m_activeWebSource->webData()->setShoppingTaobaoIconId(m_secondStoreIconId);
  return m_activeWebSource;
}

// Answers data only when a new web source was made; a folder view, an unmatched menu address and
// an address without a known mark all give null. "#m=" is tested before "#t=", so an address with
// both is treated as a menu address.
LumeraWebData* LumeraOGL::js_serveNew(std::string address, uint32_t serveNumber) {
  if (!m_console) return nullptr;
  // Waits until the wall has let go of the old source.
  m_console->activeMediaSource(nullptr, 1);
  delete m_activeWebSource;
  m_activeWebSource = nullptr;
  std::string top;

  if (address.find("#m=") != std::string::npos) {
    // Before the first side menu no menu address matches.
    if (!m_sideMenu || !m_sideMenu->js_serveNew(address)) {
      if (m_sideMenu) m_sideMenu->js_serveNew(top);
      m_waitModel->hideSearchingText();
      return nullptr;
    }
    if (address.find(m_uri.UriDecode(kLocalFileLink)) != std::string::npos) {
      // The local folder is served by the controller's own source, so no web source is made and
      // m_activeWebSource stays null.
      m_console->activeMediaSource(m_folderSource, 1);
      m_waitModel->hideSearchingText();
      return nullptr;
    }
    LumeraWebImageSource* source = newWebSource(address, serveNumber);
    showWaitingText("Loading...");
    return source->webData();
  }
  if (address.find("#t=") != std::string::npos) {
    LumeraWebImageSource* source = newWebSource(address, serveNumber);
    if (m_sideMenu) m_sideMenu->js_serveNew(top);
    showWaitingText("Searching...");
    return source->webData();
  }
  if (m_sideMenu) m_sideMenu->js_serveNew(top);
  m_waitModel->hideSearchingText();
  return nullptr;
}

void LumeraOGL::js_switchSearchMenu(uint32_t on) {
  // Only 1 switches the menu on; 0 and all other values switch it off.
  if (m_searchMenu) m_searchMenu->switchSearchMenuOnOff(on == 1);
}

// The first accepted tree stays for the controller's life. The tests cover what the lines below
// use, and a tree that fails them is freed here, so the caller must not use root afterwards.
void LumeraOGL::js_setSearchMenu(orbilan::gallery::MenuTreeNode* root) {
  if (m_searchMenu || !m_console || !root || !m_resources) {
    delete root;
    return;
  }
  m_searchMenu = new orbilan::gallery::SearchMenuLayout(m_resources, &m_utils, root, m_page);
  m_console->getGlxContext()->getUserGui()->setSearchMenuModel(m_searchMenu);
}

void LumeraOGL::js_setSideMenu(LUMERA_MENULIST_GROUP::LumeraMenuList* list) {
  if (m_sideMenu || !list || !m_folderSource || !m_console) {
    delete list;
    return;
  }
  // Kept beside the menu because releasePageSetup has to free the list itself, after the menu.
  m_sideMenuList = list;
  m_sideMenu = new LumeraMenuListLayout(m_console, &m_utils, m_resources, list, m_page);
  m_sideMenu->setLocalFileMediaSource(m_folderSource);
  m_console->getGlxContext()->getUserGui()->setUserMenuListModel(m_sideMenu);
}

void LumeraOGL::js_setInformation() { m_waitModel->hideSearchingText(); }

void LumeraOGL::informSearchingNoResult() {
  // Passes false where showWaitingText passes true: the search is over, so the text appears
  // without the progress light.
  m_waitModel->showSearchingText(m_messages["No Data"], false);
}

void LumeraOGL::setGalleryProperty(const StringMap& properties) {
  if (m_console) m_console->setPropertiesMap(properties);
}

void LumeraOGL::setMessageMap(StringMap& messages) {
  // Stored even before there is a console, so the wait dialog can find its texts. The address test
  // skips copying the map onto itself.
  if (&messages != &m_messages) m_messages = messages;
  if (m_console) m_console->setMessageMap(messages);
}

void LumeraOGL::js_addMenuListPBData(const char* fileName) {
  if (m_sideMenu) m_sideMenu->js_addMenuListPBData(fileName);
}

}  // namespace Npapi
}  // namespace Orbilan
