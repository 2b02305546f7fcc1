// The keys of the page's objects, read only as far as a bound needs where
// the browser lets them be: its NPN_Enumerate makes an identifier for every
// key of an object, which for an array of 200,000 rows takes longer than a
// page call may.
#pragma once

#include <npfunctions.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orbilan {
namespace Npapi {

class NpnBrowser;

// The names of the browser's identifiers and the identifiers of names,
// kept once asked for: a browser keeps an identifier for its whole life, and
// pages hand the same few names over by the thousand.
class IdentifierNames {
 public:
  // The name of a string identifier; "" for any other. Valid until the
  // next call.
  const std::string& of(NpnBrowser* browser, NPIdentifier id);
  NPIdentifier identifier(NpnBrowser* browser, const std::string& name);

 private:
  void use(NpnBrowser* browser);
  // Pages may make up names without end; those past this many are asked for each time.
  static constexpr size_t kMaxKept = 256;
  NpnBrowser* m_browser = nullptr;
  std::unordered_map<NPIdentifier, std::string> m_names;
  std::unordered_map<std::string, NPIdentifier> m_identifiers;
  std::string m_unkept;
};

struct PageKey {
  NPIdentifier id;
  std::string name;  // "" for an index
};

class PageKeys {
 public:
  // Whether `object` is a script object of the page, whose properties the
  // browser finds by name as it would enumerate them.
  bool isScriptObject(NpnBrowser* browser, NPObject* object);
  // The first `limit` properties of `object`, in the browser's order.
  // False when the browser would not enumerate; `*more` tells whether
  // properties past `limit` were left out.
  bool first(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys, bool* more);
  IdentifierNames& names() { return m_names; }
  // Gives the page-side function back; before the instance goes.
  void release(NpnBrowser* browser);

 private:
  // The class of the page's window, which every script object shares;
  // cached, as a browser keeps its classes for its whole life.
  void lookAt(NpnBrowser* browser);
  // A script array past `limit` elements, its first ones read by index
  // (an array's indices come first and in order); false for any other
  // object and for a sparse array.
  bool indexed(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys, bool* more);
  // Any other script object's keys as a function of the page lists them,
  // up to `limit`; false when it could not.
  bool listed(NpnBrowser* browser, NPObject* object, uint32_t limit, std::vector<PageKey>& keys, bool* more);

  NpnBrowser* m_browser = nullptr;
  const NPClass* m_scriptClass = nullptr;
  NPObject* m_listKeys = nullptr;
  IdentifierNames m_names;
};

}  // namespace Npapi
}  // namespace Orbilan
