// Reading and driving the page's window object from the plug-in.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controller/lumera_pi.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

// The window object with one reference, or null after the complaint.
NPObject* windowOf(NpnBrowser* browser, const char* function, int line) {
  NPObject* window = nullptr;
  if (!browser || browser->GetValue(NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) {
    std::printf("%s %s() %d\n", "LumeraPI", function, line);
    return nullptr;
  }
  return window;
}

// Stores an int32 or truncated double property of `object`.
bool readNumber(NpnBrowser* browser, NPObject* object, const char* name, int32_t* out) {
  // Set to void before the call so that the release at the end is valid even when the property
  // read fails and leaves nothing in it.
  NPVariant value;
  VOID_TO_NPVARIANT(value);
  bool stored = false;
  if (browser->GetProperty(object, browser->GetStringIdentifier(name), &value)) {
    if (NPVARIANT_IS_INT32(value)) {
      *out = NPVARIANT_TO_INT32(value);
      stored = true;
    } else if (NPVARIANT_IS_DOUBLE(value)) {
      *out = static_cast<int32_t>(std::trunc(NPVARIANT_TO_DOUBLE(value)));
      stored = true;
    }
  }
  browser->ReleaseVariantValue(&value);
  return stored;
}

// True when at least one of the two was read. The other then keeps what the caller had put in it,
// so callers should set both numbers beforehand.
bool readSize(NpnBrowser* browser, NPObject* object, const char* widthName, const char* heightName,
              int32_t* width, int32_t* height) {
  // Both reads are made before the results are joined, so a missing width does not skip the
  // height.
  const bool w = readNumber(browser, object, widthName, width);
  const bool h = readNumber(browser, object, heightName, height);
  return w || h;
}

// Calls a window method with string arguments. `count` may be at most 3, the size of the array,
// and a null text is passed as an empty one. The variants borrow the caller's characters, which
// must live until the call returns; for that reason only the result is released here, not the
// arguments.
bool invokeWithTexts(NpnBrowser* browser, NPObject* window, const char* method,
                     const char* const* texts, uint32_t count) {
  NPVariant args[3];
  for (uint32_t i = 0; i < count; ++i) {
    const char* text = texts[i] ? texts[i] : "";
    STRINGN_TO_NPVARIANT(text, static_cast<uint32_t>(std::strlen(text)), args[i]);
  }
  NPVariant result;
  VOID_TO_NPVARIANT(result);
  const bool ok =
      browser->Invoke(window, browser->GetStringIdentifier(method), args, count, &result);
  browser->ReleaseVariantValue(&result);
  return ok;
}

}  // namespace

bool LumeraPI::window_inner_wh(NpnBrowser* browser, int32_t* width, int32_t* height) {
  NPObject* window = windowOf(browser, "window_inner_wh", 879);
  if (!window) return false;
  bool answer = false;
  // Null outputs answer false, but control still reaches the release of the window's reference.
  if (width && height) answer = readSize(browser, window, "innerWidth", "innerHeight", width, height);
  browser->ReleaseObject(window);
  return answer;
}

bool LumeraPI::window_screen_wh(NpnBrowser* browser, int32_t* width, int32_t* height) {
  NPObject* window = windowOf(browser, "window_screen_wh", 822);
  if (!window) return false;
  bool answer = false;
  if (width && height) {
    NPVariant screen;
    VOID_TO_NPVARIANT(screen);
    if (browser->GetProperty(window, browser->GetStringIdentifier("screen"), &screen) &&
        NPVARIANT_IS_OBJECT(screen)) {
      // The screen object is borrowed from the variant, so its sizes are read before the variant
      // is released.
      answer = readSize(browser, NPVARIANT_TO_OBJECT(screen), "width", "height", width, height);
    }
    browser->ReleaseVariantValue(&screen);
  }
  browser->ReleaseObject(window);
  return answer;
}

// Works on a window reference that the caller holds and keeps; browser, window and `href` must not
// be null. On false `href` is unchanged.
bool LumeraPI::location_href(NpnBrowser* browser, NPObject* window, std::string* href) {
  bool found = false;
  NPVariant location;
  VOID_TO_NPVARIANT(location);
  if (browser->GetProperty(window, browser->GetStringIdentifier("location"), &location) &&
      NPVARIANT_IS_OBJECT(location)) {
    NPVariant value;
    VOID_TO_NPVARIANT(value);
    if (browser->GetProperty(NPVARIANT_TO_OBJECT(location), browser->GetStringIdentifier("href"),
                             &value) &&
        NPVARIANT_IS_STRING(value)) {
      const NPString& text = NPVARIANT_TO_STRING(value);
      // The characters belong to the variant and carry their own length, so they are copied out
      // before its release.
      href->assign(text.UTF8Characters ? text.UTF8Characters : "", text.UTF8Length);
      found = true;
    }
    browser->ReleaseVariantValue(&value);
  }
  browser->ReleaseVariantValue(&location);
  return found;
}

// True says that the window object was obtained; whether the address could be read does not alter
// the answer.
bool LumeraPI::window_location(NpnBrowser* browser) {
  NPObject* window = windowOf(browser, "window_location", 788);
  if (!window) return false;
  std::string href;
  location_href(browser, window, &href);
  browser->ReleaseObject(window);
  return true;
}

bool LumeraPI::window_open(NpnBrowser* browser, const char* const args[3]) {
  NPObject* window = windowOf(browser, "window_open", 760);
  if (!window) return false;
  const bool ok = invokeWithTexts(browser, window, "open", args, 3);
  if (!ok) std::printf("%s %s() %d\n", "LumeraPI", "window_open", 772);
  browser->ReleaseObject(window);
  return ok;
}

bool LumeraPI::window_alert(NpnBrowser* browser, const char* text) {
  NPObject* window = windowOf(browser, "window_alert", 734);
  if (!window) return false;
  // A single text is passed as an array of one through its address.
  const bool ok = invokeWithTexts(browser, window, "alert", &text, 1);
  if (!ok) std::printf("%s %s() %d\n", "LumeraPI", "window_alert", 744);
  browser->ReleaseObject(window);
  return ok;
}

}  // namespace Npapi
}  // namespace Orbilan
