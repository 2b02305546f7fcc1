#include "page/page_keys.h"

#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

void IdentifierNames::use(NpnBrowser* browser) {
  if (browser == m_browser) return;
  m_names.clear();
  m_identifiers.clear();
  m_browser = browser;
}

const std::string& IdentifierNames::of(NpnBrowser* browser, NPIdentifier id) {
  use(browser);
  auto kept = m_names.find(id);
  if (kept != m_names.end()) return kept->second;
  std::string name;
  if (browser->IdentifierIsString(id)) {
    NPUTF8* text = browser->UTF8FromIdentifier(id);
    if (text) name = text;
    browser->MemFree(text);
  }
  if (m_names.size() < kMaxKept) return m_names.emplace(id, std::move(name)).first->second;
  m_unkept = std::move(name);
  return m_unkept;
}

NPIdentifier IdentifierNames::identifier(NpnBrowser* browser, const std::string& name) {
  use(browser);
  auto kept = m_identifiers.find(name);
  if (kept != m_identifiers.end()) return kept->second;
  NPIdentifier id = browser->GetStringIdentifier(name.c_str());
  if (m_identifiers.size() < kMaxKept) m_identifiers.emplace(name, id);
  return id;
}

void PageKeys::lookAt(NpnBrowser* browser) {
  if (browser == m_browser && m_scriptClass) return;
  m_browser = browser;
  m_scriptClass = nullptr;
  NPObject* window = nullptr;
  if (!browser || browser->GetValue(NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return;
  m_scriptClass = window->_class;
  browser->ReleaseObject(window);
}

bool PageKeys::isScriptObject(NpnBrowser* browser, NPObject* object) {
  lookAt(browser);
  return object && m_scriptClass && object->_class == m_scriptClass;
}

bool PageKeys::indexed(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys,
                       bool* more) {
  if (!isScriptObject(browser, object)) return false;
  NPVariant value;
  VOID_TO_NPVARIANT(value);
  if (!browser->GetProperty(object, m_names.identifier(browser, "length"), &value)) return false;
  const double length = NPVARIANT_IS_INT32(value)    ? NPVARIANT_TO_INT32(value)
                        : NPVARIANT_IS_DOUBLE(value) ? NPVARIANT_TO_DOUBLE(value)
                                                     : 0;
  browser->ReleaseVariantValue(&value);
  if (!(length > limit)) return false;
  // Only past the bound, and only while the indices are dense enough to
  // hold the first keys: a sparse array's keys are enumerated.
  uint32_t present = 0;
  std::string name;
  for (uint32_t i = 0; i < length && i / 4 < limit && present <= limit; ++i) {
    name = std::to_string(i);
    const NPIdentifier id = m_names.identifier(browser, name);
    if (!browser->HasProperty(object, id)) continue;
    if (present++ < limit) keys.push_back(PageKey{id, name});
  }
  if (present > limit) {
    *more = true;
    return true;
  }
  keys.clear();
  return false;
}

bool PageKeys::first(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys,
                     bool* more) {
  keys.clear();
  *more = false;
  if (!browser || !object) return false;
  if (indexed(browser, object, limit, keys, more)) return true;
  NPIdentifier* ids = nullptr;
  uint32_t count = 0;
  if (!browser->Enumerate(object, &ids, &count)) return false;
  if (count > limit) {
    *more = true;
    count = limit;
  }
  for (uint32_t i = 0; i < count; ++i) keys.push_back(PageKey{ids[i], m_names.of(browser, ids[i])});
  browser->MemFree(ids);
  return true;
}

}  // namespace Npapi
}  // namespace Orbilan
