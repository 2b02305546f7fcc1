// The plug-in interface header's layout, the library's entry points, the
// browser wrapper's empty-slot answers and instance creation and removal.
#include <cstddef>
#include <new>
#include <stdexcept>

#include "front_fixture.h"
#include "controller/lumera_ogl.h"

using namespace Orbilan::Npapi;

namespace {

// One row of a layout check: the name for the failure message, the real byte offset and the
// expected position counted in pointers. Both Header tests compare offset with first + index *
// sizeof(void*), so one list of rows serves 32-bit and 64-bit builds.
struct Slot {
  const char* name;
  size_t offset;
  size_t index;  // position after the size and version words
};

// Name and offset come from the same token, so the slot named in a failure is the one that was
// measured.
#define BROWSER_SLOT(field, index) {#field, offsetof(NPNetscapeFuncs, field), index}
#define PLUGIN_SLOT(field, index) {#field, offsetof(NPPluginFuncs, field), index}

// The rows are samples. A member added or lost between two of them shifts the later offsets, and
// the sizeof check at the end covers the tail behind slot 47.
TEST(Header, BrowserTableHoldsItsFortyEightSlotsInOrder) {
  const Slot slots[] = {
      BROWSER_SLOT(geturl, 0),          BROWSER_SLOT(reloadplugins, 11),
      BROWSER_SLOT(getJavaEnv, 12),     BROWSER_SLOT(getJavaPeer, 13),
      BROWSER_SLOT(geturlnotify, 14),   BROWSER_SLOT(getvalue, 16),
      BROWSER_SLOT(forceredraw, 20),    BROWSER_SLOT(getstringidentifier, 21),
      BROWSER_SLOT(intfromidentifier, 26), BROWSER_SLOT(createobject, 27),
      BROWSER_SLOT(invoke, 30),         BROWSER_SLOT(releasevariantvalue, 38),
      BROWSER_SLOT(enumerate, 42),      BROWSER_SLOT(pluginthreadasynccall, 43),
      BROWSER_SLOT(construct, 44),      BROWSER_SLOT(getvalueforurl, 45),
      BROWSER_SLOT(getauthenticationinfo, 47),
  };
  // The first slot is measured, not assumed: the two 16-bit words take 4 bytes, and a 64-bit build
  // pads them to 8 before the first pointer.
  const size_t first = offsetof(NPNetscapeFuncs, geturl);
  EXPECT_EQ(offsetof(NPNetscapeFuncs, version), 2u);
  for (const Slot& slot : slots) {
    EXPECT_EQ(slot.offset, first + slot.index * sizeof(void*)) << slot.name;
  }
  EXPECT_EQ(sizeof(NPNetscapeFuncs), first + 48 * sizeof(void*));
  // On a 32-bit build the table ends at 196 and construct at 184.
  EXPECT_EQ(4 + 48 * 4, 196);
  // Slot 44 starts at 4 + 44 * 4 = 180, so a table reaching through construct needs 184 bytes.
  EXPECT_EQ(4 + (44 + 1) * 4, 184);
}

TEST(Header, PluginTableClassAndVariantLayout) {
  const Slot slots[] = {
      PLUGIN_SLOT(newp, 0),  PLUGIN_SLOT(destroy, 1),   PLUGIN_SLOT(setwindow, 2),
      PLUGIN_SLOT(event, 9), PLUGIN_SLOT(urlnotify, 10), PLUGIN_SLOT(javaClass, 11),
      PLUGIN_SLOT(getvalue, 12), PLUGIN_SLOT(setvalue, 13),
  };
  const size_t first = offsetof(NPPluginFuncs, newp);
  for (const Slot& slot : slots) {
    EXPECT_EQ(slot.offset, first + slot.index * sizeof(void*)) << slot.name;
  }
  // Slot 13 is the last, which makes 14 pointers; javaClass counts as one although it is not an
  // entry function.
  EXPECT_EQ(sizeof(NPPluginFuncs), first + 14 * sizeof(void*));
  // A browser looks at the construct member only in a class whose structVersion is 3 or more, so
  // this offset and the version constant below belong together.
  EXPECT_EQ(offsetof(NPClass, construct), offsetof(NPClass, allocate) + 11 * sizeof(void*));
  EXPECT_EQ(NP_CLASS_STRUCT_VERSION, 3);
  EXPECT_EQ(offsetof(NPObject, referenceCount), sizeof(void*));
  // The length is only 32 bits wide, but on a 64-bit build padding brings pointer plus length from
  // 12 up to 16 bytes.
  EXPECT_EQ(sizeof(NPString), 2 * sizeof(void*));
  // The value union holds a double: 8-byte aligned on x86_64, 4-byte
  // aligned inside a struct on i386, as the browsers built there have it.
  const bool ilp32 = sizeof(void*) == 4;
  // The type tag takes 4 bytes, padded to the alignment of the value. That gives 4 + 8 = 12 bytes
  // on i386 and 8 + 16 = 24 on x86_64.
  EXPECT_EQ(sizeof(NPVariant), (ilp32 ? 4 : 8) + sizeof(NPString));
  EXPECT_EQ(offsetof(NPVariant, value), ilp32 ? 4u : 8u);
  EXPECT_EQ(NPVariantType_Object, 6);
  EXPECT_EQ(NPPVpluginNeedsXEmbed, 14);
  EXPECT_EQ(NPPVpluginScriptableNPObject, 15);
  EXPECT_EQ(NPNVWindowNPObject, 15);
  EXPECT_EQ(NPERR_INCOMPATIBLE_VERSION_ERROR, 8);
  EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, 3);
  // Window pointer, four 32-bit numbers, a clip rectangle of four 16-bit ones, the ws_info pointer
  // and the type: 4 + 16 + 8 + 4 + 4 = 36. With 8-byte pointers the sum is 44, padded to 48.
  EXPECT_EQ(sizeof(NPWindow), ilp32 ? 36u : 48u);
}

TEST(EntryPoints, InitializeRefusesMissingAndForeignTables) {
  NPPluginFuncs plugin{};
  NPNetscapeFuncs foreign{};
  foreign.size = sizeof foreign;
  // The major version is the high byte, so 0x0116 reads as 1.22. The size is valid, which leaves
  // the major number as the reason for the refusal.
  foreign.version = 0x0116;
  EXPECT_EQ(NP_Initialize(nullptr, &plugin), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(NP_Initialize(&foreign, nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(NP_Initialize(&foreign, &plugin), NPERR_INCOMPATIBLE_VERSION_ERROR);
  // A refused call must not leave a half-filled table behind; the entries are still null as
  // initialised above.
  EXPECT_EQ(plugin.newp, nullptr);
  // Shutdown has to succeed even though no NP_Initialize did.
  EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
}

// Runs without the fixture, so no NP_Initialize comes first. The queries still leave one module
// object behind, and NP_Shutdown has to delete it and clear the global pointer.
TEST(EntryPoints, GetValueBeforeInitializeNeedsNoInstance) {
  const char* text = nullptr;
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, "Lumera Plugin");
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, "Lumera Plugin by Lumera Studio 0.1.20.0");
  // Whatever the first argument is, it is never taken for an instance.
  NPP_t fake{};
  // 7 is neither of the two values a boolean answer would store, so any write by the refused
  // queries below would show.
  NPBool xembed = 7;
  EXPECT_EQ(NP_GetValue(&fake, NPPVpluginNeedsXEmbed, &xembed), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginScriptableNPObject, &xembed), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(xembed, 7);
  EXPECT_EQ(NPP_Module::NPP_ModuleObjectCount, 1);
  EXPECT_STREQ(NP_GetMIMEDescription(), "application/x-lumera-plugin:LUMERA:Lumera Plugin Type");
  EXPECT_STREQ(NP_GetPluginVersion(), "0.1.20.0");
  NP_Shutdown();
  EXPECT_EQ(NPP_Module::NPP_ModuleObjectCount, 0);
  EXPECT_EQ(module, nullptr);
}

// The test body never calls NP_Initialize; both tables come ready from the fixture. The copy is
// selective: the slots checked for null further down stay empty in it.
TEST_F(FrontDoor, InitializeFillsThePluginTableAndCopiesTheUsedSlots) {
  const NPPluginFuncs& plugin = harness.pluginFuncs();
  EXPECT_NE(plugin.newp, nullptr);
  EXPECT_NE(plugin.event, nullptr);
  EXPECT_NE(plugin.setvalue, nullptr);
  EXPECT_EQ(plugin.size, sizeof(NPPluginFuncs));  // left as the browser set it
  EXPECT_EQ(plugin.javaClass, nullptr);
  const NPNetscapeFuncs& copy = NPP_Module::Default->browserFuncs();
  EXPECT_EQ(copy.geturl, harness.browserFuncs().geturl);
  EXPECT_EQ(copy.construct, harness.browserFuncs().construct);
  EXPECT_EQ(copy.getJavaEnv, nullptr);
  EXPECT_EQ(copy.getJavaPeer, nullptr);
  EXPECT_EQ(copy.getvalueforurl, nullptr);
  EXPECT_EQ(copy.getauthenticationinfo, nullptr);
  int major, minor, bmajor, bminor;
  NPP_Module::Default->Version(&major, &minor, &bmajor, &bminor);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 22);
  EXPECT_EQ(bmajor, NP_VERSION_MAJOR);
  EXPECT_EQ(bminor, NP_VERSION_MINOR);
}

TEST_F(FrontDoor, AnOlderShorterTableLeavesTheLaterSlotsEmpty) {
  // Only version and size are lowered. Whatever the harness keeps in the later members is still in
  // memory, so the nulls expected below depend on the size being respected.
  NPNetscapeFuncs older = harness.browserFuncs();
  older.version = 18;  // before the asynchronous call
  // This offset is the first byte after enumerate, slot 42, so enumerate is the last slot that
  // fits. With 8-byte pointers that is 8 + 43 * 8 = 352.
  older.size = offsetof(NPNetscapeFuncs, pluginthreadasynccall);
  NPPluginFuncs plugin{};
  ASSERT_EQ(NP_Initialize(&older, &plugin), NPERR_NO_ERROR);
  const NPNetscapeFuncs& copy = NPP_Module::Default->browserFuncs();
  EXPECT_EQ(copy.enumerate, older.enumerate);
  EXPECT_EQ(copy.pluginthreadasynccall, nullptr);
  EXPECT_EQ(copy.construct, nullptr);

  // An instance still works; its page events are freed unposted.
  NPP_t npp{};
  npp.ndata = nullptr;
  // The entry is called directly because this plugin table is a local one, not the harness's. The
  // cast is needed since the interface takes the type as a non-const char*.
  ASSERT_EQ(plugin.newp(const_cast<char*>("application/x-lumera-plugin"), &npp, NP_EMBED, 0, nullptr,
                        nullptr, nullptr),
            NPERR_NO_ERROR);
  NpnBrowser* wrapper = static_cast<NpPData*>(npp.pdata)->m_browser;
  int dropped = 0;
  // The first function would run the record, the second frees it. Without the browser's
  // asynchronous call only the second may run, exactly once and before PostRecord returns. The
  // caller has given the record away even when the answer is false.
  EXPECT_FALSE(wrapper->PostRecord([](void*) { FAIL() << "ran without a browser call"; },
                                   [](void* counter) { ++*static_cast<int*>(counter); }, &dropped));
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(plugin.destroy(&npp, nullptr), NPERR_NO_ERROR);
}

// With every slot null the wrapper must answer by itself and not call through a null pointer. The
// answer follows the return type: an error code, a null pointer, a zero count or false.
TEST(BrowserWrapper, EmptySlotsGiveTheirDefaults) {
  NPP_Module empty;
  NpnBrowser browser(&empty, nullptr);
  NPNetscapeFuncs none{};
  browser.setBrowserFuncs(&none);
  EXPECT_EQ(browser.GetURL("http://a/", nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(browser.GetURLNotify("http://a/", nullptr, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(browser.PostURL("u", nullptr, 0, nullptr, 0), NPERR_GENERIC_ERROR);
  EXPECT_EQ(browser.NewStream(nullptr, nullptr, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(browser.Write(nullptr, 4, nullptr), 0);
  EXPECT_EQ(browser.SetValue(NPPVpluginWindowBool, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(browser.UserAgent(), nullptr);
  EXPECT_EQ(browser.CreateObject(&NpJSObject::NpJSObjectClass), nullptr);
  EXPECT_EQ(browser.MemAlloc(8), nullptr);
  EXPECT_EQ(browser.GetStringIdentifier("x"), nullptr);
  EXPECT_FALSE(browser.IdentifierIsString(nullptr));
  EXPECT_FALSE(browser.Construct(nullptr, nullptr, 0, nullptr));
  // On failure the output must keep what the caller put there, so it starts with a recognisable
  // value.
  int untouched = 5;
  EXPECT_EQ(browser.GetValue(NPNVxDisplay, &untouched), NPERR_GENERIC_ERROR);
  EXPECT_EQ(untouched, 5);
  NPVariant result;
  // Seeded with an integer, so that a cleared type and a changed value would both be noticed after
  // the two failed calls.
  INT32_TO_NPVARIANT(9, result);
  EXPECT_FALSE(browser.GetProperty(nullptr, nullptr, &result));
  EXPECT_FALSE(browser.Invoke(nullptr, nullptr, nullptr, 0, &result));
  EXPECT_EQ(result.type, NPVariantType_Int32);
  EXPECT_EQ(result.value.intValue, 9);
  bool ran = false;
  // There is no fallback to calling the function directly: a caller that gets false knows it has
  // not run.
  EXPECT_FALSE(browser.PluginThreadAsyncCall([](void* flag) { *static_cast<bool*>(flag) = true; }, &ran));
  EXPECT_FALSE(ran);
}

// Instances whose initialisation raises, made through the test seam.
template <typename Error>
class RaisingPlugin : public NppPlugin {
 public:
  NPError init(NPMIMEType, int16_t, char*[], char*[]) override { throw Error(); }
};

// RaisingPlugin throws Error(), which needs a default constructor, and std::runtime_error has
// none.
struct RuntimeError : std::runtime_error {
  RuntimeError() : std::runtime_error("refused") {}
};

// The browser calls newp through a C interface, so no exception may leave it. Each kind has to
// become an error code, and the plug-in, the browser wrapper and the instance data made before the
// throw must all be gone afterwards. The int case is not derived from std::exception, so only a
// catch-all can handle it.
TEST_F(FrontDoor, NewMapsInitialisationFailuresAndLeavesNothingBehind) {
  struct Case {
    NPP_Module::InstanceFactory factory;
    NPError expected;
  };
  const Case cases[] = {
      {[]() -> NppPlugin* { return new RaisingPlugin<PluginCreateError>(); }, NPERR_INCOMPATIBLE_VERSION_ERROR},
      {[]() -> NppPlugin* { return new RaisingPlugin<std::bad_alloc>(); }, NPERR_OUT_OF_MEMORY_ERROR},
      {[]() -> NppPlugin* { return new RaisingPlugin<RuntimeError>(); }, NPERR_GENERIC_ERROR},
      {[]() -> NppPlugin* { return new RaisingPlugin<int>(); }, NPERR_GENERIC_ERROR},
  };
  for (const Case& c : cases) {
    NPP_Module::setInstanceFactory(c.factory);
    // Zero is NPERR_NO_ERROR, so a code that was never stored fails the comparison below.
    NPError error = 0;
    EXPECT_EQ(harness.newInstance("application/x-lumera-plugin", {}, &error), nullptr);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(NppPlugin::NppPluginCount, 0);
    EXPECT_EQ(NpnBrowser::NpnBrowserObjectCount, 0);
    EXPECT_EQ(NpPData::NpPDataObjectCount, 0);
  }
  // The factory is static and would outlive this test. Null brings back the regular one, as the
  // LumeraPI count after the last creation shows.
  NPP_Module::setInstanceFactory(nullptr);
  NPError error = 0;
  EXPECT_EQ(harness.pluginFuncs().newp(nullptr, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr),
            NPERR_INVALID_INSTANCE_ERROR);
  instance = harness.newInstance("application/x-lumera-plugin", {{"width", "10"}}, &error);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(LumeraPI::LumeraPICount, 1);
  EXPECT_EQ(LumeraOGL::LumeraOGLCount, 1);
}

// A zero-filled NPP_t has a null pdata, which is how the entries recognise that no instance
// belongs to it. The entries without a return value only have to come back.
TEST_F(FrontDoor, EntriesWithoutAnInstanceAndASecondDestroy) {
  const NPPluginFuncs& f = harness.pluginFuncs();
  NPP_t bare{};
  NPWindow window{};
  NPBool flag = 0;
  const char* text = nullptr;
  EXPECT_EQ(f.setwindow(&bare, &window), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.writeready(&bare, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.write(&bare, nullptr, 0, 4, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.newstream(&bare, nullptr, nullptr, 0, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  // The event entry returns no NPError; 0 tells the browser that the event was not handled.
  EXPECT_EQ(f.event(&bare, nullptr), 0);
  EXPECT_EQ(f.setvalue(nullptr, NPNVxDisplay, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.getvalue(nullptr, NPPVpluginNeedsXEmbed, &flag), NPERR_INVALID_INSTANCE_ERROR);
  // The name describes the library and not an instance, so a null instance is fine here, unlike
  // for the XEmbed query above.
  EXPECT_EQ(f.getvalue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, "Lumera Plugin");
  f.print(&bare, nullptr);
  f.urlnotify(&bare, "u", 0, nullptr);
  f.asfile(&bare, nullptr, "f");

  NPError error = 0;
  instance = harness.newInstance("application/x-lumera-plugin", {}, &error);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(f.getvalue(&instance->npp, NPPVpluginNeedsXEmbed, &flag), NPERR_NO_ERROR);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(f.getvalue(&instance->npp, NPPVpluginWindowBool, &flag), NPERR_GENERIC_ERROR);
  // A window record without a window is ignored, a missing one refused.
  EXPECT_EQ(f.setwindow(&instance->npp, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(f.setwindow(&instance->npp, &window), NPERR_NO_ERROR);
  EXPECT_FALSE(pi()->windowSet());
  EXPECT_EQ(f.destroy(&instance->npp, nullptr), NPERR_NO_ERROR);
  // Clearing pdata is what lets the second destroy be refused instead of freeing the same data
  // twice.
  EXPECT_EQ(instance->npp.pdata, nullptr);
  EXPECT_EQ(f.destroy(&instance->npp, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(LumeraPI::LumeraPICount, 0);
  EXPECT_EQ(LumeraOGL::LumeraOGLCount, 0);
  EXPECT_EQ(NpPData::NpPDataObjectCount, 0);
  harness.destroy(instance);
}

TEST_F(FrontDoor, TheScriptableObjectIsOneObjectWithAReferencePerRequest) {
  LumeraJSObject* obj = openPage();
  ASSERT_NE(obj, nullptr);
  // Read after openPage() because the page already holds references; only the difference matters.
  // Each request adds one reference that the requester has to release.
  uint32_t refs = obj->referenceCount;
  NPObject* again = harness.requestScriptable(instance);
  EXPECT_EQ(again, obj);
  EXPECT_EQ(obj->referenceCount, refs + 1);
  EXPECT_EQ(obj->controller(), pi()->controller());
  EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 1);
  EXPECT_EQ(value("plugin.getVersion()"), "0.1.20.0");
  // The number of arguments is checked: one too many gives undefined and not the version.
  EXPECT_EQ(value("plugin.getVersion(1)"), "undefined");
  EXPECT_EQ(value("plugin.missing"), "undefined");
  EXPECT_EQ(value("'getVersion' in plugin"), "true");
  EXPECT_EQ(value("0 in plugin"), "false");
}

TEST_F(FrontDoor, ThePageObjectMayOutliveItsInstance) {
  LumeraJSObject* obj = openPage();
  ASSERT_NE(obj, nullptr);
  harness.retain(obj);  // a reference the page keeps past the instance
  // Puts an entry into the registry, so that finding it empty after the destroy means something.
  run("plugin.attachEvent('onReady', function () {});");
  ASSERT_EQ(harness.destroy(instance), NPERR_NO_ERROR);
  // The object survives on the retained reference, so its ways back to the controller and the
  // browser wrapper must be cut before those are freed.
  EXPECT_EQ(obj->controller(), nullptr);
  EXPECT_EQ(obj->browser(), nullptr);
  EXPECT_TRUE(obj->eventRegistry().empty());
  NPVariant result;
  VOID_TO_NPVARIANT(result);
  NPIdentifier name = harness.stringIdentifier("getVersion");
  // Called through the class table, as a browser would do with an object it still holds. Both
  // entries must cope with the missing instance.
  EXPECT_FALSE(obj->_class->hasMethod(obj, name));
  EXPECT_FALSE(obj->_class->invoke(obj, name, nullptr, 0, &result));
  EXPECT_EQ(result.type, NPVariantType_Void);
  // Events posted to it now are freed without being delivered.
  obj->Async_LumeraCB_onReady(new CAsync_LumeraCB_onReady(obj));
  // Nothing was even queued: the record is dropped while posting, since there is no browser
  // wrapper left to carry it.
  EXPECT_EQ(harness.pendingAsync(), 0u);
  EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 1);
  // Gives back the last reference, which deletes the object.
  harness.release(obj);
  EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 0);
}

}  // namespace
