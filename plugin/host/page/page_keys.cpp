#include "page/page_keys.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

// (object, n): its first n own keys in the browser's order, as "=" (all of
// them) or "+" (more were left out), their count, ":" and the keys joined
// by NUL. The loop stops at the bound, and the browser hands over one
// string instead of an identifier a key. The builtin is taken before a
// later page script can change it.
const char kListKeys[] =
    "(function (has) {"
    "  return function (o, n) {"
    "    var keys = [], count = 0, key;"
    "    for (key in o) {"
    "      if (!has.call(o, key)) continue;"
    "      if (count == n) return '+' + count + ':' + keys.join('\\0');"
    "      keys[count++] = key;"
    "    }"
    "    return '=' + count + ':' + keys.join('\\0');"
    "  };"
    "})(Object.prototype.hasOwnProperty)";

}  // namespace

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
  // What another browser handed out is not this one's to give back.
  if (browser != m_browser) m_listKeys = nullptr;
  m_browser = browser;
  m_scriptClass = nullptr;
  NPObject* window = nullptr;
  if (!browser || browser->GetValue(NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return;
  m_scriptClass = window->_class;
  if (!m_listKeys) {
    NPString script;
    script.UTF8Characters = kListKeys;
    script.UTF8Length = static_cast<uint32_t>(std::strlen(kListKeys));
    NPVariant made;
    VOID_TO_NPVARIANT(made);
    // The script reads the page's builtins, which the page may have made
    // getters that destroy the instance: then nothing is kept.
    if (browser->Evaluate(window, &script, &made) && NPVARIANT_IS_OBJECT(made) &&
        browser->instanceLives()) {
      m_listKeys = browser->RetainObject(NPVARIANT_TO_OBJECT(made));
    }
    browser->ReleaseVariantValue(&made);
  }
  browser->ReleaseObject(window);
}

void PageKeys::release(NpnBrowser* browser) {
  if (m_listKeys && browser && browser == m_browser) browser->ReleaseObject(m_listKeys);
  m_listKeys = nullptr;
  m_scriptClass = nullptr;
  m_browser = nullptr;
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
    if (!browser->HasProperty(object, id)) {
      // The page may destroy the instance from any call into it.
      if (!browser->instanceLives()) break;
      continue;
    }
    if (present++ < limit) keys.push_back(PageKey{id, name});
  }
  if (present > limit) {
    *more = true;
    return true;
  }
  keys.clear();
  return false;
}

bool PageKeys::listed(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys,
                      bool* more) {
  if (!isScriptObject(browser, object) || !m_listKeys) return false;
  NPVariant args[2];
  OBJECT_TO_NPVARIANT(object, args[0]);
  INT32_TO_NPVARIANT(static_cast<int32_t>(limit), args[1]);
  NPVariant list;
  VOID_TO_NPVARIANT(list);
  bool read = false;
  if (browser->InvokeDefault(m_listKeys, args, 2, &list) && NPVARIANT_IS_STRING(list)) {
    const NPString& text = NPVARIANT_TO_STRING(list);
    const std::string_view all(text.UTF8Characters ? text.UTF8Characters : "",
                               text.UTF8Characters ? text.UTF8Length : 0);
    const size_t colon = all.find(':');
    if (colon != std::string_view::npos && colon > 1 && (all[0] == '+' || all[0] == '=')) {
      *more = all[0] == '+';
      const unsigned long count = std::strtoul(std::string(all.substr(1, colon - 1)).c_str(), nullptr, 10);
      std::string_view rest = all.substr(colon + 1);
      // Exactly the keys it counted: a key that holds a NUL makes more.
      read = count == 0 ? rest.empty() : count <= limit;
      std::string name;
      for (unsigned long i = 0; read && i < count; ++i) {
        const size_t stop = rest.find('\0');
        name.assign(rest.substr(0, stop));
        keys.push_back(PageKey{m_names.identifier(browser, name), name});
        if (stop == std::string_view::npos) {
          read = i + 1 == count;
          break;
        }
        rest.remove_prefix(stop + 1);
        read = i + 1 < count;
      }
    }
  }
  browser->ReleaseVariantValue(&list);
  if (!read) {
    keys.clear();
    *more = false;
  }
  return read;
}

bool PageKeys::first(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys,
                     bool* more) {
  keys.clear();
  *more = false;
  if (!browser || !object) return false;
  if (indexed(browser, object, limit, keys, more) || listed(browser, object, limit, keys, more)) return true;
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
