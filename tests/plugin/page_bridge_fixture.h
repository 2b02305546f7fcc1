// A page in the in-process browser with a web data of its own installed as
// the page object's current one, as a finished source switch installs it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "front_fixture.h"
#include "web/global_nso.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_web_data.h"

class PageBridge : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    ASSERT_NE(openPage(), nullptr);
    run("var events = [];"
        "function recorder(tag) { return function () {"
        "  events.push(tag + '(' + Array.prototype.slice.call(arguments).join(',') + ')'); }; }");
  }

  void TearDown() override {
    // The web data goes before the registry its requests are filed in.
    data.reset();
    for (NPObject* obj : heldObjects) harness.release(obj);
    FrontDoor::TearDown();
  }

  Orbilan::Npapi::LumeraOGL* controller() { return pi()->controller(); }

  // Serves `address` with `serve` as the page's serve number and installs a
  // new web data for it; the page's folder comes from `pageUrl`.
  Orbilan::Npapi::LumeraWebData* install(const std::string& address, uint32_t serve,
                                         const std::string& pageUrl,
                                         Orbilan::Npapi::GlobalWebSRCRetriever* pictures = nullptr) {
    harness.setPageUrl(pageUrl);
    page()->js_retrieveURLPath();
    run("plugin.serve('" + address + "', " + std::to_string(serve) + ");");
    data.reset();
    data.reset(new Orbilan::Npapi::LumeraWebData(browser(), serve, address, page(),
                                                 controller()->registry(), nullptr, pictures));
    page()->cb_onNotifyEvent(data.get(), 0);
    return data.get();
  }

  // The NPObject of a script value, held until the test ends.
  NPObject* held(const std::string& expression) {
    heldObjects.push_back(retainedObjectOf(expression));
    return heldObjects.back();
  }

  std::string events() {
    harness.drainAsync();
    return value("events.join(' ')");
  }

  std::unique_ptr<Orbilan::Npapi::LumeraWebData> data;
  std::vector<NPObject*> heldObjects;
};
