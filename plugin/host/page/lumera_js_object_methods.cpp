// The page's data methods: serving an address, pushing items and their
// details, the menus, settings and texts, and the end of a push. Each
// checks its arguments and does nothing when they do not fit; those that
// change the wall's data are refused while a source switch is pending.
// Reading what the page hands over runs the page's code, which may destroy
// the instance: the controller and the web data are looked at again after
// each reading (both are null once the instance went).
#include <cstdio>

#include "LumeraMenuList.pb.h"
#include "web/global_resource_provider.h"
#include "page/lumera_js_object.h"
#include "controller/lumera_ogl.h"
#include "model/MenuTreeNode.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

bool isObjectArg(const NPVariant* args, uint32_t count) {
  return count == 1 && NPVARIANT_IS_OBJECT(args[0]) && NPVARIANT_TO_OBJECT(args[0]);
}

enum PushState : int32_t { kBatchDone = 2, kEnded = 5, kNoResult = 6 };

}  // namespace

bool LumeraJSObject::js_serve(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t serve = 0;
  if (count != 2 || !NPVARIANT_IS_STRING(args[0]) || !lumeraNumberArg(args[1], &serve)) {
    return false;
  }
  if (switchPending() || !m_controller) return false;
  m_serveNumber = static_cast<uint32_t>(serve);
  const NPString& address = NPVARIANT_TO_STRING(args[0]);
  m_webData = m_controller->js_serveNew(
      std::string(address.UTF8Characters ? address.UTF8Characters : "", address.UTF8Length),
      m_serveNumber);
  return m_webData != nullptr;
}

bool LumeraJSObject::js_setInformation(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending()) return false;
  if (m_webData && m_webData->ogl_getCurrentMediaCount() >= kMaxServeItems) {
    if (m_itemsBoundSaid != m_webData) {
      std::printf("serve past %d items: later ones are refused\n", kMaxServeItems);
      m_itemsBoundSaid = m_webData;
    }
    return false;
  }
  ItemMembers item(m_browser);
  if (!buildObjectMember(NPVARIANT_TO_OBJECT(args[0]), m_mediaInfoTypes, item)) return false;
  if (m_controller) m_controller->js_setInformation();
  if (m_webData) m_webData->jsnp_pushback(item);
  return true;
}

bool LumeraJSObject::js_setDetailedInfo(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending()) return false;
  PageObjectMembers details(m_browser);
  if (!buildObjectMember(NPVARIANT_TO_OBJECT(args[0]), m_detailInfoTypes, details)) return false;
  return m_webData && m_webData->jsnp_pushDetailedInfo(details.values());
}

bool LumeraJSObject::js_setSideMenu(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending() || !m_controller) return false;
  auto* list = new LUMERA_MENULIST_GROUP::LumeraMenuList();
  list->set_version("0.1.0");
  list->set_accept_language("en-US");
  list->set_geolocation("en-US");
  parseLayoutObj(NPVARIANT_TO_OBJECT(args[0]), list->add_rootchild());
  // The page may have destroyed the instance while the menu was read.
  if (!m_controller) {
    delete list;
    return false;
  }
  m_controller->js_setSideMenu(list);
  return true;
}

bool LumeraJSObject::js_setSearchMenu(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending() || !m_controller) return false;
  orbilan::gallery::MenuTreeNode* root =
      buildSearchTree(NPVARIANT_TO_OBJECT(args[0]), m_controller->resourceProvider(),
                      m_controller->utils());
  if (!root) return false;
  if (!m_controller) {
    delete root;
    return false;
  }
  m_controller->js_setSearchMenu(root);
  return true;
}

bool LumeraJSObject::js_setProperty(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending() || !m_controller) return false;
  std::map<std::string, std::string> read;
  if (!readStringProperties(NPVARIANT_TO_OBJECT(args[0]), read) || !m_controller) return false;
  LumeraOGL::StringMap properties;
  auto take = [&](const char* name, const char* key) {
    auto it = read.find(name);
    if (it != read.end()) properties.emplace(key, it->second);
  };
  take("rownum", "GALLERY_PROPERTY_WALL_ROWS");
  take("fontscale", "PROPERTY_FONT_SCALE");
  m_controller->setGalleryProperty(properties);
  return true;
}

bool LumeraJSObject::js_setTooltipMsg(const NPVariant* args, uint32_t count, NPVariant*) {
  if (!isObjectArg(args, count) || switchPending()) return false;
  LumeraOGL::StringMap messages;
  if (!readStringProperties(NPVARIANT_TO_OBJECT(args[0]), messages)) return false;
  if (m_controller) m_controller->setMessageMap(messages);
  return true;
}

bool LumeraJSObject::js_setTransationState(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t state = 0, unused = 0;
  if (count != 2 || !lumeraNumberArg(args[0], &state) || !lumeraNumberArg(args[1], &unused)) {
    return false;
  }
  if (switchPending()) return false;
  switch (state) {
    case kBatchDone:
      if (m_webData) m_webData->jsnp_pushdone(m_serveNumber);
      break;
    case kNoResult:
      if (m_controller) m_controller->informSearchingNoResult();
      if (m_webData) m_webData->jsnp_pushend();
      break;
    case kEnded:
      if (m_webData) m_webData->jsnp_pushend();
      break;
    default:
      return false;
  }
  return true;
}

bool LumeraJSObject::js_switchSearchMenu(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t on = 0;
  if (count != 1 || !lumeraNumberArg(args[0], &on)) return false;
  if (m_controller) m_controller->js_switchSearchMenu(static_cast<uint32_t>(on));
  return true;
}

}  // namespace Npapi
}  // namespace Orbilan
