// Reading the page's data objects through the browser: wall items and
// their details against type tables, the side menu, the search menu and
// maps of strings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LumeraMenuList.pb.h"
#include "web/global_web_src_retriever.h"
#include "page/lumera_js_object.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"
#include "npapi/npn_browser.h"
#include "page/page_keys.h"

namespace Orbilan {
namespace Npapi {

using LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode;
using orbilan::gallery::MenuTreeNode;

namespace {

const char* const kMediaStrings[] = {
    "title",   "thumb",       "source",     "itemid",      "ownername", "ownerurl",
    "description", "price",   "listprice",  "contentlink", "serviceicon", "serviceurl",
    "additionurl", "feature", "picture",    "fullserviceicon",
};
const char* const kMediaNumbers[] = {
    "mimetype", "index", "sn", "views", "dateupload", "duration", "credit", "height", "width",
};
const char* const kDetailStrings[] = {
    "title",   "itemid",        "description", "price",   "listprice",       "serviceicon",
    "serviceurl", "additionurl", "feature",    "DetailPageURL", "picture", "fullserviceicon",
};
const char* const kDetailNumbers[] = {"mimetype", "sn", "credit", "id"};

template <size_t S, size_t N>
void fillTable(PageTypeTable& table, const char* const (&strings)[S],
               const char* const (&numbers)[N]) {
  table.clear();
  for (const char* key : strings) {
    table.emplace(key, PageMemberType{NPVariantType_String, fieldOf(key)});
  }
  for (const char* key : numbers) {
    table.emplace(key, PageMemberType{NPVariantType_Int32, fieldOf(key)});
  }
}

std::string textOf(const NPVariant& value) {
  const NPString& s = NPVARIANT_TO_STRING(value);
  return s.UTF8Characters ? std::string(s.UTF8Characters, s.UTF8Length) : std::string();
}

bool isNumber(const NPVariant& value) {
  return NPVARIANT_IS_INT32(value) || NPVARIANT_IS_DOUBLE(value);
}

// Every reading of a page object runs the page's code (its getters), which
// may destroy the instance: then whatever the instance owned is gone, and
// nothing read from then on is used.
bool instanceWent(NpnBrowser* browser) { return !browser->instanceLives(); }

// Visits the properties of `object` in the browser's order with their
// name ("" for an index) and value. `visit` answers true when it keeps the
// value, which its keeper then releases; other values are released here.
// Once `*stop` holds, or the instance went, nothing more is asked of the
// browser. False when the browser would not enumerate, or the instance went.
template <typename Visit>
bool forEachProperty(NpnBrowser* browser, PageKeys& keys, NPObject* object, Visit visit,
                     const bool* stop = nullptr) {
  if (instanceWent(browser)) return false;
  if (stop && *stop) return true;
  std::vector<PageKey> read;
  bool more = false;
  if (!keys.first(browser, object, LumeraJSObject::kMaxObjectKeys, read, &more) ||
      instanceWent(browser)) {
    return false;
  }
  if (more) {
    std::printf("page object of more than %u keys: only the first %u are read\n",
                LumeraJSObject::kMaxObjectKeys, LumeraJSObject::kMaxObjectKeys);
  }
  for (uint32_t i = 0; i < read.size() && !(stop && *stop); ++i) {
    NPVariant value;
    VOID_TO_NPVARIANT(value);
    const bool got = browser->GetProperty(object, read[i].id, &value);
    if (instanceWent(browser)) {
      browser->ReleaseVariantValue(&value);
      return false;
    }
    if (!got) continue;
    if (!visit(i, read[i].name, value)) browser->ReleaseVariantValue(&value);
    if (instanceWent(browser)) return false;
  }
  return true;
}

void setMenuField(LumeraMenuList_ItemNode* item, const std::string& name, const std::string& text) {
  const uint32_t number = static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 10));
  if (name == "index") {
    item->set_index(number);
  } else if (name == "level") {
    item->set_level(number);
  } else if (name == "defaultselected") {
    item->set_defaultselectedsubindex(number);
  } else if (name == "autoselect") {
    item->set_autoselectsubitem(text == "true");
  } else if (name == "content") {
    item->set_content(text);
  } else if (name == "title") {
    item->set_title(text);
  } else if (name == "icon") {
    item->set_icon_location(text);
  } else if (name == "link") {
    item->set_link(text);
  }
}

// The node's icon: the picture request of the address, registered once.
void setNodeIcon(MenuTreeNode* node, const std::string& href, GlobalWebSRCRetriever* pictures,
                 LumeraUtils* ids) {
  if (!pictures || !ids) return;
  LumeraStreamOperator* request = pictures->popNSO(href);
  if (!request) {
    const uint32_t id = ids->generateUID();
    request = new LumeraStreamOperator(href.c_str(), id, true, false, false, id,
                                       LUMERA_DATA_PICTURE);
    pictures->pushNSO(request);
  }
  node->setIcon(new orbilan::gallery::Icon(request->m_requestId));
}

// "name", a non-empty "icon" and a non-empty "link" of a group or entry.
bool readNodeField(MenuTreeNode* node, const std::string& name, const NPVariant& value,
                   GlobalWebSRCRetriever* pictures, LumeraUtils* ids) {
  if (!NPVARIANT_IS_STRING(value)) return false;
  const std::string text = textOf(value);
  if (name == "name") {
    node->setText(text);
  } else if (name == "icon") {
    if (!text.empty()) setNodeIcon(node, text, pictures, ids);
  } else if (name == "link") {
    if (!text.empty()) node->setLink(text);
  } else {
    return false;
  }
  return true;
}

}  // namespace

PageObjectMembers::~PageObjectMembers() {
  if (!m_browser) return;
  for (auto& entry : m_values) m_browser->ReleaseVariantValue(&entry.second);
}

void LumeraJSObject::initMediaInfoType() { fillTable(m_mediaInfoTypes, kMediaStrings, kMediaNumbers); }

void LumeraJSObject::initDetailInfoType() {
  fillTable(m_detailInfoTypes, kDetailStrings, kDetailNumbers);
}

namespace {

bool accepts(const PageMemberType& type, const NPVariant& value) {
  return type.type == NPVariantType_String ? NPVARIANT_IS_STRING(value) : isNumber(value);
}

// The members of `object` that `table` names, each handed to `keep`, which
// answers whether it took the value; a name seen before keeps its first
// value. A member of another type refuses the whole object, and a refused
// object enters nothing.
// `ids`, when given, are the identifiers of the table's names in its order.
template <typename Keep>
bool readTypedMembers(NpnBrowser* browser, PageKeys& keys, NPObject* object, const PageTypeTable& table,
                      const std::vector<NPIdentifier>* ids, Keep keep) {
  struct Found {
    const std::string* name;
    PageField field;
    NPVariant value;
  };
  // Each of the table's names is found once at most: room for all of them
  // at once instead of the vector's growth, four allocations an item.
  std::vector<Found> found;
  found.reserve(table.size());
  bool refused = false;
  if (keys.isScriptObject(browser, object)) {
    // The page's own object: only the names of the table are asked for,
    // however many keys it has.
    size_t index = 0;
    for (const auto& entry : table) {
      const NPIdentifier id = ids ? (*ids)[index++] : keys.names().identifier(browser, entry.first);
      NPVariant value;
      VOID_TO_NPVARIANT(value);
      const bool got = browser->GetProperty(object, id, &value);
      // Undefined is a value of the wrong type when the object has the key.
      const bool absent = got && NPVARIANT_IS_VOID(value) && !browser->HasProperty(object, id);
      if (instanceWent(browser)) {
        browser->ReleaseVariantValue(&value);
        refused = true;
        break;
      }
      if (!got || absent) continue;
      found.push_back(Found{&entry.first, entry.second.field, value});
      if (!accepts(entry.second, value)) {
        refused = true;
        break;
      }
    }
  } else if (!forEachProperty(browser, keys, object,
                              [&](uint32_t, const std::string& name, NPVariant& value) {
                                auto type = table.find(name);
                                if (refused || type == table.end()) return false;
                                found.push_back(Found{&type->first, type->second.field, value});
                                if (!accepts(type->second, value)) refused = true;
                                return true;
                              })) {
    refused = true;
  }
  for (Found& member : found) {
    if (refused || !keep(*member.name, member.field, member.value)) browser->ReleaseVariantValue(&member.value);
  }
  return !refused;
}

}  // namespace

const std::vector<NPIdentifier>* LumeraJSObject::tableIdentifiers(const PageTypeTable& table) {
  TableIdentifiers* kept = &table == &m_mediaInfoTypes    ? &m_mediaInfoIds
                           : &table == &m_detailInfoTypes ? &m_detailInfoIds
                                                          : nullptr;
  if (!kept || !m_browser) return nullptr;
  if (kept->browser != m_browser || kept->ids.size() != table.size()) {
    kept->ids.clear();
    for (const auto& entry : table) kept->ids.push_back(m_pageKeys.names().identifier(m_browser, entry.first));
    kept->browser = m_browser;
  }
  return &kept->ids;
}

bool LumeraJSObject::buildObjectMember(NPObject* object, const PageTypeTable& table,
                                       PageObjectMembers& members) {
  if (!m_browser) return false;
  return readTypedMembers(m_browser, m_pageKeys, object, table, tableIdentifiers(table),
                          [&](const std::string& name, PageField, const NPVariant& value) {
                            return members.values().emplace(name, value).second;
                          });
}

bool LumeraJSObject::buildObjectMember(NPObject* object, const PageTypeTable& table,
                                       ItemMembers& members) {
  if (!m_browser) return false;
  return readTypedMembers(m_browser, m_pageKeys, object, table, tableIdentifiers(table),
                          [&](const std::string&, PageField field, const NPVariant& value) {
                            return members.put(field, value);
                          });
}

bool LumeraJSObject::parseLayoutObj(NPObject* object, LumeraMenuList_ItemNode* parent) {
  // Every object read stays held until the end, so that no later object
  // can take the address of one already seen. The browser wrapper outlives
  // the call even when the page destroys the instance during it.
  NpnBrowser* browser = m_browser;
  if (!browser) return false;
  std::set<NPObject*> seen{object};
  bool cut = false;
  bool read = parseLayoutLevel(object, parent, 1, seen, cut);
  if (cut) std::printf("side menu past %zu rows: the rest is left out\n", kMaxMenuRows);
  seen.erase(object);
  for (NPObject* held : seen) browser->ReleaseObject(held);
  return read && !instanceWent(browser);
}

bool LumeraJSObject::parseLayoutLevel(NPObject* object, LumeraMenuList_ItemNode* parent, int depth,
                                      std::set<NPObject*>& seen, bool& cut) {
  LumeraMenuList_ItemNode* current = nullptr;
  NpnBrowser* browser = m_browser;
  if (!browser) return false;
  return forEachProperty(browser, m_pageKeys, object,
                         [&](uint32_t index, const std::string& name, NPVariant& value) {
    if (NPVARIANT_IS_OBJECT(value)) {
      NPObject* sub = NPVARIANT_TO_OBJECT(value);
      LumeraMenuList_ItemNode* target = current ? current : parent;
      current = target;
      // A cyclic or very deep menu is read once and only so far.
      if (seen.size() > kMaxMenuRows) {
        cut = true;
      } else if (depth < kMaxMenuDepth && seen.insert(sub).second) {
        browser->RetainObject(sub);
        parseLayoutLevel(sub, target, depth + 1, seen, cut);
      }
    } else if (NPVARIANT_IS_STRING(value)) {
      if (index == 0) current = parent->add_child();
      if (current) setMenuField(current, name, textOf(value));
    }
    return false;
  }, &cut);
}

MenuTreeNode* LumeraJSObject::buildSearchTree(NPObject* menu, GlobalWebSRCRetriever* pictures,
                                              LumeraUtils* ids) {
  NpnBrowser* browser = m_browser;
  if (!browser || !menu) return nullptr;
  MenuTreeNode* root = new MenuTreeNode();
  bool stopped = false;
  // Groups and entries together, as the side menu's rows.
  size_t nodes = 0;
  bool full = false;
  // `pictures` and `ids` belong to the controller: a reading that destroys
  // the instance ends every loop before either is used again.
  const bool enumerated = forEachProperty(browser, m_pageKeys, menu,
                                          [&](uint32_t, const std::string&, NPVariant& groupValue) {
    if (stopped || !NPVARIANT_IS_OBJECT(groupValue)) return false;
    if (++nodes > kMaxMenuRows) {
      full = true;
      return false;
    }
    MenuTreeNode* group = new MenuTreeNode();
    bool readable = forEachProperty(browser, m_pageKeys, NPVARIANT_TO_OBJECT(groupValue),
                                    [&](uint32_t, const std::string& name, NPVariant& value) {
      if (readNodeField(group, name, value, pictures, ids)) return false;
      if (name == "defaultIndex" && isNumber(value)) {
        int32_t n = 0;
        lumeraNumberArg(value, &n);
        group->setDefaultChildIndex(n);
      } else if (NPVARIANT_IS_OBJECT(value)) {
        forEachProperty(browser, m_pageKeys, NPVARIANT_TO_OBJECT(value),
                        [&](uint32_t, const std::string&, NPVariant& entryValue) {
          if (!NPVARIANT_IS_OBJECT(entryValue)) return false;
          if (++nodes > kMaxMenuRows) {
            full = true;
            return false;
          }
          MenuTreeNode* entry = new MenuTreeNode();
          group->addChild(entry);
          forEachProperty(browser, m_pageKeys, NPVARIANT_TO_OBJECT(entryValue),
                          [&](uint32_t, const std::string& field, NPVariant& fieldValue) {
            readNodeField(entry, field, fieldValue, pictures, ids);
            return false;
          });
          return false;
        }, &full);
      }
      return false;
    });
    if (!readable) {
      delete group;
      stopped = true;
      return false;
    }
    root->addChild(group);
    return false;
  }, &full);
  if (!enumerated || instanceWent(browser)) {
    delete root;
    return nullptr;
  }
  if (full) std::printf("search menu past %zu groups and entries: the rest is left out\n", kMaxMenuRows);
  return root;
}

bool LumeraJSObject::readStringProperties(NPObject* object, std::map<std::string, std::string>& out) {
  if (!m_browser) return false;
  return forEachProperty(m_browser, m_pageKeys, object,
                         [&](uint32_t, const std::string& name, NPVariant& value) {
    if (NPVARIANT_IS_STRING(value)) out.emplace(name, textOf(value));
    return false;
  });
}

}  // namespace Npapi
}  // namespace Orbilan
