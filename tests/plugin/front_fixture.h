// A browser (npharness_core) driving the statically linked plug-in host
// in-process, with helpers to read page script values.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "page/lumera_js_object.h"
#include "controller/lumera_pi.h"
#include "npharness_core.h"
#include "npapi/npn_browser.h"
#include "npapi/npp_module.h"
#include "static_plugin.h"

class FrontDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.attach(staticPluginEntries());
    NPNetscapeFuncs table = harness.browserFuncs();
    ASSERT_EQ(harness.initialize(&table), NPERR_NO_ERROR);
  }

  void TearDown() override {
    if (instance && instance->live) harness.destroy(instance);
    harness.shutdown();
    Orbilan::Npapi::NPP_Module::setInstanceFactory(nullptr);
  }


  // An instance without a window and its page object, bound as `plugin`.
  Orbilan::Npapi::LumeraJSObject* openPage() {
    NPError error = 0;
    instance = harness.newInstance("application/x-lumera-plugin", {}, &error);
    EXPECT_EQ(error, NPERR_NO_ERROR);
    if (!instance) return nullptr;
    harness.setMainInstance(instance);
    harness.bindPlugin(instance);
    return page();
  }

  Orbilan::Npapi::LumeraPI* pi() const {
    return static_cast<Orbilan::Npapi::LumeraPI*>(
        static_cast<Orbilan::Npapi::NpPData*>(instance->npp.pdata)->m_plugin);
  }

  Orbilan::Npapi::NpnBrowser* browser() const {
    return static_cast<Orbilan::Npapi::NpPData*>(instance->npp.pdata)->m_browser;
  }

  Orbilan::Npapi::LumeraJSObject* page() {
    duk_context* ctx = harness.ctx();
    duk_get_global_string(ctx, "plugin");
    NPObject* obj = harness.pluginObjectOf(-1);
    duk_pop(ctx);
    return static_cast<Orbilan::Npapi::LumeraJSObject*>(obj);
  }

  void run(const std::string& code) {
    std::string error;
    ASSERT_TRUE(harness.eval(code, "test", &error)) << error;
  }

  // The value of a script expression as text.
  std::string value(const std::string& expression) {
    std::string error;
    EXPECT_TRUE(harness.eval("__value = String(" + expression + ");", "test", &error)) << error;
    duk_context* ctx = harness.ctx();
    duk_get_global_string(ctx, "__value");
    std::string text = duk_safe_to_string(ctx, -1);
    duk_pop(ctx);
    return text;
  }

  // The NPObject the browser made for a script value, with one reference
  // for the caller.
  NPObject* retainedObjectOf(const std::string& expression) {
    run("__object = " + expression + ";");
    duk_context* ctx = harness.ctx();
    duk_get_global_string(ctx, "__object");
    NPObject* obj = harness.objectFor(-1);
    duk_pop(ctx);
    return obj;
  }

  // The same without a reference kept: good for its address only.
  NPObject* objectOf(const std::string& expression) {
    NPObject* obj = retainedObjectOf(expression);
    harness.release(obj);
    return obj;
  }

  // What the browser logged so far.
  std::string logged() { return log.text(); }

  // How often the browser log shows `text` from `from` on.
  size_t countLogged(const std::string& text, size_t from = 0) {
    const std::string log = logged();
    size_t n = 0;
    for (size_t pos = log.find(text, from); pos != std::string::npos; pos = log.find(text, pos + 1)) {
      ++n;
    }
    return n;
  }

  // The browser's log in memory; it outlives the harness.
  struct MemoryLog {
    MemoryLog() : file(open_memstream(&data, &size)) {}
    ~MemoryLog() {
      std::fclose(file);
      std::free(data);
    }
    std::string text() {
      std::fflush(file);
      return std::string(data, size);
    }
    char* data = nullptr;
    size_t size = 0;
    FILE* file;
  } log;
  npharness::Harness harness{log.file};
  npharness::Instance* instance = nullptr;
};
