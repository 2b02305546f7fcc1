// Object trees made from the input, as a page would hand them over through
// the browser's objects, into every reader of page data and on into the
// web data as items and details.
// Before the X11 headers: their Status macro breaks the protobuf ones.
#include "LumeraMenuList.pb.h"

#include <stdint.h>

#include <memory>
#include <vector>

#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "page/lumera_js_object.h"
#include "web/lumera_utils.h"
#include "web/lumera_web_data.h"
#include "menu_page.h"
#include "model/MenuTreeNode.h"

using namespace Orbilan::Npapi;

namespace {

struct Page {
  Page() { page.harness().setPageUrl("http://127.0.0.1:1/site/index.html"); }
  menu_test::MenuPage page;
  LumeraUtils utils;
  GlobalNSO registry{nullptr, 0};
  GlobalResourceProvider provider{nullptr, &registry, &utils, ""};
};

const char* const kKeys[] = {
    "title", "thumb", "source", "itemid", "index", "sn", "mimetype", "views", "dateupload",
    "width", "credit", "id", "DetailPageURL", "serviceicon", "fullserviceicon", "link", "level",
    "icon", "name", "defaultIndex", "rownum", "0", "1", "sub", "list", "serviceurl",
};

// Builds objects on the script's stack from the bytes: each byte picks a
// key and what to set under it; some bytes open a new object or close one,
// others point back at an object made earlier (cycles included).
void buildTree(duk_context* ctx, const uint8_t* data, size_t size) {
  duk_idx_t base = duk_get_top(ctx);
  duk_push_object(ctx);
  std::vector<duk_idx_t> open{base};
  for (size_t i = 0; i + 1 < size; i += 2) {
    // Each opened object stays on the stack; a stack that cannot grow ends
    // the tree (growing past duktape's limit outside a call is fatal).
    if (!duk_check_stack(ctx, 2)) break;
    const char* key = kKeys[data[i] % (sizeof kKeys / sizeof kKeys[0])];
    const uint8_t op = data[i + 1];
    switch (op % 8) {
      case 0:
        duk_push_int(ctx, op);
        break;
      case 1:
        duk_push_number(ctx, (op - 128) * 1.0e10 + 0.5);
        break;
      case 2:
        duk_push_string(ctx, op & 8 ? "true" : "#t=a");
        break;
      case 3:
        duk_push_boolean(ctx, op & 8);
        break;
      case 4:  // a new object, filled by what follows
        duk_push_object(ctx);
        duk_dup(ctx, -1);
        duk_put_prop_string(ctx, open.back(), key);
        open.push_back(duk_get_top(ctx) - 1);
        continue;
      case 5:  // back to the object above
        if (open.size() > 1) open.pop_back();
        continue;
      case 6:  // an object made earlier
        duk_dup(ctx, open[op % open.size()]);
        break;
      default:
        duk_push_null(ctx);
        break;
    }
    duk_put_prop_string(ctx, open.back(), key);
  }
  duk_set_top(ctx, base + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Page* fixture = new Page();
  LumeraJSObject* page = fixture->page.page();
  if (!page) return 0;
  npharness::Harness& harness = fixture->page.harness();
  page->js_retrieveURLPath();
  duk_context* ctx = harness.ctx();
  buildTree(ctx, data, size);
  NPObject* object = harness.objectFor(-1);
  duk_pop(ctx);

  LumeraWebData web(fixture->page.browser(), 0, "#t=a", page, &fixture->registry,
                    &fixture->utils, &fixture->provider);
  {
    ItemMembers item(fixture->page.browser());
    if (page->buildObjectMember(object, page->mediaInfoTypes(), item)) web.jsnp_pushback(item);
  }
  {
    PageObjectMembers details(fixture->page.browser());
    if (page->buildObjectMember(object, page->detailInfoTypes(), details)) {
      web.jsnp_pushDetailedInfo(details.values());
    }
  }
  LUMERA_MENULIST_GROUP::LumeraMenuList list;
  page->parseLayoutObj(object, list.add_rootchild());
  std::unique_ptr<orbilan::gallery::MenuTreeNode> tree(
      page->buildSearchTree(object, &fixture->provider, &fixture->utils));
  std::map<std::string, std::string> texts;
  page->readStringProperties(object, texts);
  harness.release(object);
  harness.drainAsync();
  return 0;
}
