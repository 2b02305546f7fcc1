// The page methods that start the gallery and change the wall's shape,
// rows and background.
#include <cstring>

#include "page/lumera_js_object.h"
#include "controller/lumera_ogl.h"
#include "controller/lumera_pi.h"
#include "npapi/npn_browser.h"

namespace Orbilan {
namespace Npapi {

namespace {

// One number argument.
bool oneNumber(const NPVariant* args, uint32_t count, int32_t* value) {
  return count == 1 && lumeraNumberArg(args[0], value);
}

}  // namespace

bool LumeraJSObject::js_retrieveURLPath() {
  // The page's location may be a getter that destroys the instance: the
  // wrapper outlives the call, this object's link to it does not.
  NpnBrowser* browser = m_browser;
  if (!browser) return false;
  NPObject* window = nullptr;
  if (browser->GetValue(NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window) return false;
  bool found = false;
  if (LumeraPI::location_href(browser, window, &m_pageDirectory)) {
    // The folder of the page: up to the last "/" before any fragment.
    const size_t fragment = m_pageDirectory.find('#');
    const size_t slash = m_pageDirectory.rfind('/', fragment);
    if (slash != std::string::npos) {
      m_pageDirectory.erase(slash + 1);
      found = true;
    }
  }
  browser->ReleaseObject(window);
  return found;
}

bool LumeraJSObject::js_init(const NPVariant* args, uint32_t count, NPVariant*) {
  int32_t value;
  if (!oneNumber(args, count, &value)) return false;
  js_retrieveURLPath();
  if (m_controller) m_controller->js_init(static_cast<uint32_t>(value));
  return true;
}

bool LumeraJSObject::stepCommand(const NPVariant* args, uint32_t count,
                                 void (LumeraOGL::*command)(int)) {
  int32_t direction;
  if (!oneNumber(args, count, &direction)) return false;
  if (m_controller) (m_controller->*command)(direction);
  return true;
}

bool LumeraJSObject::js_setSceneStyle(const NPVariant* args, uint32_t count, NPVariant*) {
  return stepCommand(args, count, &LumeraOGL::js_setStyle);
}

bool LumeraJSObject::js_setWallHeight(const NPVariant* args, uint32_t count, NPVariant*) {
  return stepCommand(args, count, &LumeraOGL::js_setWallHeight);
}

bool LumeraJSObject::js_setBGImage(const NPVariant* args, uint32_t count, NPVariant*) {
  return stepCommand(args, count, &LumeraOGL::js_setBGImage);
}

}  // namespace Npapi
}  // namespace Orbilan
