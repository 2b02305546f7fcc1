// Loading the plug-in, its instances and windows, the main loop with the
// asynchronous call queue and timers, the page's `harness` object, the
// exported counters and screenshots.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <png.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "gl_driver_pin.h"
#include "lazy_symbol.h"
#include "npharness_core.h"

namespace npharness {

// Defined outside this file; the constructor calls it to fill m_funcs, the function table meant
// for the plug-in.
void fillBrowserFuncs(NPNetscapeFuncs* funcs);

// The constructor sets this and the destructor clears it, so one harness exists at a time.
// Callbacks that get no harness argument, such as the script functions below, find theirs through
// it.
Harness* Harness::s_current = nullptr;

namespace {

// Dereferences without a test, so a harness must exist whenever a script function runs.
Harness& H() { return *Harness::current(); }

// Stash slot of the identifiers' page strings.
const char kPageKeys[] = "npharness keys";

// XTest, mapped at the first faked event: most starts fake none.
struct XTest {
  // decltype takes the signatures from the XTest header, so the pointers match the library without
  // linking against it.
  decltype(&XTestFakeMotionEvent) motion;
  decltype(&XTestFakeButtonEvent) button;
  decltype(&XTestFakeKeyEvent) key;
};

// The binding counts as done when all three symbols are found, since && stops at the first missing
// one. Callers test the result for null before faking input.
const XTest* loadXTest() {
  return loadOnce<XTest>("libXtst.so.6", [](void* library, XTest& xtest) {
    return bindSymbol(library, "XTestFakeMotionEvent", xtest.motion) &&
           bindSymbol(library, "XTestFakeButtonEvent", xtest.button) &&
           bindSymbol(library, "XTestFakeKeyEvent", xtest.key);
  });
}

// --- the page's `harness` object ---

duk_ret_t h_log(duk_context* ctx) {
  duk_idx_t n = duk_get_top(ctx);
  std::string line;
  for (duk_idx_t i = 0; i < n; ++i) {
    if (i) line += ' ';
    // The safe conversion cannot throw: a value whose toString fails still yields text. It
    // replaces the argument in place.
    line += duk_safe_to_string(ctx, i);
  }
  std::printf("%s\n", line.c_str());
  // Flushed line by line, so what the page logged is out even if the plug-in then brings the
  // process down.
  std::fflush(stdout);
  return 0;
}

duk_ret_t h_after(duk_context* ctx) {
  double ms = duk_require_number(ctx, 0);
  duk_require_function(ctx, 1);
  // registerTimer takes the function from the top of the stack, so argument 1 is copied there
  // whatever lies above it.
  duk_dup(ctx, 1);
  H().registerTimer(ms);
  return 0;
}

duk_ret_t h_exit(duk_context* ctx) {
  H().requestExit(duk_get_int_default(ctx, 0, 0));
  return 0;
}

// Coordinates count from the main instance's top-level window, not its plug window. The button
// defaults to 1 when the page leaves it out.
duk_ret_t h_click(duk_context* ctx) {
  duk_push_boolean(ctx, H().fakeClick(duk_require_int(ctx, 0), duk_require_int(ctx, 1),
                                      static_cast<unsigned>(duk_get_int_default(ctx, 2, 1))));
  return 1;
}

duk_ret_t h_move(duk_context* ctx) {
  duk_push_boolean(ctx, H().fakeMove(duk_require_int(ctx, 0), duk_require_int(ctx, 1)));
  return 1;
}

duk_ret_t h_key(duk_context* ctx) {
  duk_push_boolean(ctx, H().fakeKey(duk_require_string(ctx, 0)));
  return 1;
}

// A failed screenshot becomes a script exception, unlike the input functions, which return false.
duk_ret_t h_shot(duk_context* ctx) {
  std::string error;
  if (!H().screenshot(duk_require_string(ctx, 0), &error)) {
    (void)duk_error(ctx, DUK_ERR_ERROR, "shot: %s", error.c_str());
  }
  return 0;
}

// Returns the NPError as a number. Without a main instance the plug-in is not called and the page
// gets NPERR_INVALID_INSTANCE_ERROR.
duk_ret_t h_destroy(duk_context* ctx) {
  Instance* instance = H().mainInstance();
  duk_push_int(ctx, instance ? H().destroy(instance) : NPERR_INVALID_INSTANCE_ERROR);
  return 1;
}

// Keys are short names, so counters that differ only in scope share one property. The list is
// sorted by name and then value, and later writes replace earlier ones, so the larger value stays.
duk_ret_t h_counters(duk_context* ctx) {
  duk_push_object(ctx);
  for (const auto& counter : H().counters()) {
    duk_push_int(ctx, counter.second);
    duk_put_prop_string(ctx, -2, counter.first.c_str());
  }
  return 1;
}

// Gives undefined for an argument that is neither a plug-in object nor any other object. A plug-in
// object is read directly, without taking a reference first.
duk_ret_t h_refCount(duk_context* ctx) {
  NPObject* obj = H().pluginObjectOf(0);
  if (!obj && duk_is_object(ctx, 0)) {
    // A page object: its count as the plug-in left it.
    obj = H().objectFor(0);
    // objectFor's result carries a reference of its own, so a count of 3 is reported as 2. The
    // count is read before release, which may free the object.
    duk_push_int(ctx, static_cast<int>(obj->referenceCount) - 1);
    H().release(obj);
    return 1;
  }
  if (!obj) return 0;
  duk_push_int(ctx, static_cast<int>(obj->referenceCount));
  return 1;
}

// The page gets undefined when there is no scriptable object to push.
duk_ret_t h_scriptable(duk_context*) {
  NPObject* obj = H().requestScriptable(H().mainInstance());
  if (!obj) return 0;
  H().pushPluginObject(obj);
  return 1;
}

// The X window id as a number, which a double holds exactly. It is undefined until openWindow has
// made the plug window.
duk_ret_t h_plugWindow(duk_context* ctx) {
  Instance* instance = H().mainInstance();
  if (!instance || !instance->plug) return 0;
  duk_push_number(ctx, static_cast<double>(instance->plug));
  return 1;
}

duk_ret_t h_focus(duk_context* ctx) {
  Display* display = H().display();
  if (!display) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  duk_push_number(ctx, static_cast<double>(focus));
  return 1;
}

// Undefined when plugPixel fails, for example for a point outside the plug window; a black pixel
// gives 0, so the page can tell the two apart.
duk_ret_t h_pixel(duk_context* ctx) {
  uint32_t rgb = 0;
  if (!H().plugPixel(duk_require_int(ctx, 0), duk_require_int(ctx, 1), &rgb)) return 0;
  duk_push_number(ctx, rgb);
  return 1;
}

// GraphicsExpose records handed to the main instance; undefined when it draws
// in a window of its own.
duk_ret_t h_repaints(duk_context* ctx) {
  npharness::Instance* instance = H().mainInstance();
  if (!instance || !instance->windowless) return 0;
  duk_push_number(ctx, static_cast<double>(instance->repaints));
  return 1;
}

// A snapshot taken under the queue's lock; calls may be added by the time the page looks at it.
duk_ret_t h_pending(duk_context* ctx) {
  duk_push_number(ctx, static_cast<double>(H().pendingAsync()));
  return 1;
}

// The number is the argument count Duktape pads or cuts each call to, so the handlers may read an
// omitted argument as undefined. DUK_VARARGS leaves the count alone, which h_log relies on. The
// null row ends the table.
const duk_function_list_entry kHarnessFunctions[] = {
    {"log", h_log, DUK_VARARGS},
    {"after", h_after, 2},
    {"exit", h_exit, 1},
    {"click", h_click, 3},
    {"move", h_move, 2},
    {"key", h_key, 1},
    {"shot", h_shot, 1},
    {"destroy", h_destroy, 0},
    {"counters", h_counters, 0},
    {"refCount", h_refCount, 1},
    {"scriptable", h_scriptable, 0},
    {"plugWindow", h_plugWindow, 0},
    {"pendingAsync", h_pending, 0},
    {"focus", h_focus, 0},
    {"pixel", h_pixel, 2},
    {"repaints", h_repaints, 0},
    {nullptr, nullptr, 0},
};

// One read of the whole file: the plug-in's image is tens of megabytes, and
// a character at a time took seconds in an instrumented build.
bool readFile(const std::string& path, std::string* out) {
  // Opened at its end, so the first tellg gives the size; the seek below then returns to the
  // start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out->resize(static_cast<size_t>(size));
  in.seekg(0);
  // A file that turns out shorter than measured sets the fail bit, so a partial read returns
  // false.
  return static_cast<bool>(in.read(&(*out)[0], size));
}

}  // namespace

// Keeps what follows the last "::": "a::b::frameCount" gives "frameCount", and a name without a
// scope comes back whole.
std::string counterName(const std::string& demangled) {
  size_t colon = demangled.rfind("::");
  return colon == std::string::npos ? demangled : demangled.substr(colon + 2);
}

Harness::Harness(FILE* log) : m_log(log) {
  s_current = this;
  fillBrowserFuncs(&m_funcs);
  // Non-blocking, so drainAsync can read it when nothing was signalled without stalling the loop.
  // It is made before the stream engine, whose second callback ends up writing to it.
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_streams = std::make_unique<StreamEngine>(
      [this](const std::string& line) { this->log("%s", line.c_str()); }, [this] { wake(); });
  // Only the address is handed over here; initialize fills the table later, so m_pluginFuncs must
  // stay where it is.
  m_streams->setPluginFuncs(&m_pluginFuncs);
  m_ctx = duk_create_heap_default();
  setupScript();
}

// Instances go first, because destroying them runs plug-in code that may still call back for
// objects, identifiers or the script heap. Windows are destroyed before the connection they were
// made on is closed.
Harness::~Harness() {
  // Walks a copy, since destroy erases each instance from m_instances.
  for (Instance* instance : std::set<Instance*>(m_instances)) destroy(instance);
  duk_destroy_heap(m_ctx);
  m_ctx = nullptr;
  for (auto& entry : m_stringIds) delete entry.second;
  for (auto& entry : m_intIds) delete entry.second;
  for (auto& instance : m_allInstances) {
    if (m_display && instance->top) XDestroyWindow(m_display, instance->top);
  }
  if (m_wsDisplay) XCloseDisplay(m_wsDisplay);
  if (m_display) XCloseDisplay(m_display);
  if (m_wakeFd >= 0) close(m_wakeFd);
  // The plug-in stays loaded, as browsers keep a library whose threads may
  // have just ended.
  s_current = nullptr;
}

// Puts the engine's lasting values in the global stash and builds the page's globals. It must run
// before any page script, as it captures Object.keys.
void Harness::setupScript() {
  duk_push_global_stash(m_ctx);
  // An array: its slots are kept by number, not turned into strings.
  duk_push_array(m_ctx);
  // The pointer is borrowed and does not keep its value alive. Storing the same value in the
  // global stash does, and the same pairing is used for the keys below.
  m_stash = duk_get_heapptr(m_ctx, -1);
  duk_put_prop_string(m_ctx, -2, "npharness");
  // A hidden symbol cannot be spelled by page code, so scripts can neither read nor overwrite the
  // properties kept under it.
  duk_push_string(m_ctx, DUK_HIDDEN_SYMBOL("obj"));
  m_methodObjectKey = duk_get_heapptr(m_ctx, -1);
  duk_put_prop_string(m_ctx, -2, "npharness method object key");
  duk_push_string(m_ctx, DUK_HIDDEN_SYMBOL("name"));
  m_methodNameKey = duk_get_heapptr(m_ctx, -1);
  duk_put_prop_string(m_ctx, -2, "npharness method name key");
  duk_push_array(m_ctx);
  duk_put_prop_string(m_ctx, -2, kPageKeys);
  // Object.keys as it was before any page script, for enumeration: the
  // keys duk_enum gives, in its order, at half its cost.
  duk_get_global_string(m_ctx, "Object");
  duk_get_prop_string(m_ctx, -1, "keys");
  m_ownKeys = duk_get_heapptr(m_ctx, -1);
  // The stack holds stash, Object and keys at this point, so -3 is the stash. The put consumes the
  // function, and the pop below removes the other two.
  duk_put_prop_string(m_ctx, -3, "npharness own keys");
  duk_pop_2(m_ctx);
  // `window` is the global object itself, so a property set on one shows up as a variable in the
  // other.
  duk_push_global_object(m_ctx);
  duk_put_global_string(m_ctx, "window");
  duk_push_object(m_ctx);
  duk_put_function_list(m_ctx, -1, kHarnessFunctions);
  duk_put_global_string(m_ctx, "harness");
  // `plugin` exists from the start as null, so a script may test it without a reference error.
  duk_push_null(m_ctx);
  duk_put_global_string(m_ctx, "plugin");
  setPageUrl("about:blank");
}

void Harness::log(const char* format, ...) {
  if (!m_log) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // One byte is held back for the newline: at most 1022 characters and the terminator are written,
  // which leaves room for strcat within 1024. Longer messages are cut.
  std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  std::strcat(line, "\n");
  std::fputs(line, m_log);
}

// Equal text always gives the same pointer, so identifiers can be compared by address. They live
// until the harness goes. Strings and integers have separate tables: "1" and 1 are two
// identifiers.
NPIdentifier Harness::stringIdentifier(std::string_view name) {
  auto it = m_stringIds.find(name);
  if (it != m_stringIds.end()) return it->second;
  // The last field is the quoted form, so the string "1" and the integer 1 remain distinct there
  // too.
  Identifier* id = new Identifier{true, std::string(name), 0, "\"" + std::string(name) + "\""};
  m_stringIds.emplace(id->name, id);
  return id;
}

NPIdentifier Harness::intIdentifier(int32_t value) {
  auto it = m_intIds.find(value);
  if (it != m_intIds.end()) return it->second;
  Identifier* id = new Identifier{false, std::string(), value, std::to_string(value)};
  m_intIds[value] = id;
  return id;
}

// The page's strings are interned: while one is kept, its heap pointer
// stands for its text.
NPIdentifier Harness::identifierOfString(duk_idx_t index) {
  // A string seen before is found by its heap pointer alone, without reading or hashing its text.
  // The slow path below runs once for each kept string.
  auto known = m_idsByPageKey.find(duk_get_heapptr(m_ctx, index));
  if (known != m_idsByPageKey.end()) return known->second;
  duk_size_t length = 0;
  const char* text = duk_get_lstring(m_ctx, index, &length);
  Identifier* id = static_cast<Identifier*>(stringIdentifier(std::string_view(text, length)));
  if (!id->pageKey) keepPageKey(id, index);
  return id;
}

// Leaves exactly one value on the stack: undefined for a null identifier, a number, or a string. A
// string is pushed with its length, so embedded zero bytes survive, and is then recorded for
// identifierOfString.
void Harness::pushNewIdentifier(Identifier* id) {
  if (!id) {
    duk_push_undefined(m_ctx);
  } else if (!id->isString) {
    duk_push_int(m_ctx, id->number);
  } else {
    duk_push_lstring(m_ctx, id->name.data(), id->name.size());
    keepPageKey(id, -1);
  }
}

void Harness::keepPageKey(Identifier* id, duk_idx_t index) {
  // Made absolute first, because the pushes below would shift a negative index such as -1 onto
  // another value.
  index = duk_normalize_index(m_ctx, index);
  id->pageKey = duk_get_heapptr(m_ctx, index);
  m_idsByPageKey[id->pageKey] = id;
  duk_push_global_stash(m_ctx);
  duk_get_prop_string(m_ctx, -1, kPageKeys);
  duk_dup(m_ctx, index);
  // The array entry keeps the string from being collected. Were it freed, its address could be
  // reused by another string, and m_idsByPageKey would then give the wrong identifier. Entries are
  // only added, and the stack ends as it began.
  duk_put_prop_index(m_ctx, -2, m_pageKeys++);
  duk_pop_2(m_ctx);
}

// The caller owns the one reference the new object starts with. An object from the class's own
// allocate should be matched by its deallocate, and one from malloc by free; release makes that
// choice. Returns null without a class or when allocation fails.
NPObject* Harness::createObject(NPP npp, NPClass* aClass) {
  if (!aClass) return nullptr;
  NPObject* obj = aClass->allocate ? aClass->allocate(npp, aClass)
                                   : static_cast<NPObject*>(std::malloc(sizeof(NPObject)));
  if (!obj) return nullptr;
  // Set after allocate returns, so a class's allocate need not fill in the header, and any count
  // it set is replaced by 1.
  obj->_class = aClass;
  obj->referenceCount = 1;
  m_objects[obj] = npp;
  return obj;
}

NPObject* Harness::retain(NPObject* obj) {
  if (obj) ++obj->referenceCount;
  return obj;
}

// Ignores null and objects whose count is already 0, so the count cannot wrap round.
void Harness::release(NPObject* obj) {
  if (!obj || obj->referenceCount == 0) return;
  if (--obj->referenceCount > 0) return;
  // Forgotten before it is freed: deallocate is plug-in code that may call back, and it must not
  // find a dying object in the table.
  m_objects.erase(obj);
  if (obj->_class && obj->_class->deallocate) {
    obj->_class->deallocate(obj);
  } else {
    std::free(obj);
  }
}

bool Harness::load(const std::string& path, std::string* error) {
  // RTLD_NOW makes an unresolved function fail here with a message rather than at its first call.
  // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
  m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_library) {
    if (error) *error = dlerror();
    return false;
  }
  // counters() reads the symbol table from this path later on.
  m_path = path;
  m_entries.getMIMEDescription =
      reinterpret_cast<NP_GetMIMEDescriptionFunc>(dlsym(m_library, "NP_GetMIMEDescription"));
  m_entries.getPluginVersion =
      reinterpret_cast<NP_GetPluginVersionFunc>(dlsym(m_library, "NP_GetPluginVersion"));
  m_entries.getValue = reinterpret_cast<NP_GetValueFunc>(dlsym(m_library, "NP_GetValue"));
  m_entries.initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(m_library, "NP_Initialize"));
  m_entries.shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(m_library, "NP_Shutdown"));
  // Only these two entry points are required; the other three may stay null.
  if (!m_entries.initialize || !m_entries.shutdown) {
    if (error) *error = "no NP_Initialize or NP_Shutdown in " + path;
    return false;
  }
  return true;
}

// Needs a successful load, as the entry point is not tested here. Zeroing the table leaves each
// function the plug-in does not provide null, which is what the tests before newp, setwindow,
// event and destroy look for.
NPError Harness::initialize(NPNetscapeFuncs* table) {
  std::memset(&m_pluginFuncs, 0, sizeof m_pluginFuncs);
  m_pluginFuncs.size = sizeof m_pluginFuncs;
  return m_entries.initialize(table, &m_pluginFuncs);
}

NPError Harness::shutdown() { return m_entries.shutdown ? m_entries.shutdown() : NPERR_NO_ERROR; }

Instance* Harness::newInstance(const std::string& mime,
                               const std::vector<std::pair<std::string, std::string>>& args,
                               NPError* error) {
  if (!m_pluginFuncs.newp) {
    *error = NPERR_INVALID_FUNCTABLE_ERROR;
    return nullptr;
  }
  // m_allInstances owns the instance until the harness goes, even if creation fails or it is
  // destroyed, so a late NPP still points at valid memory. m_instances holds only the live ones.
  m_allInstances.push_back(std::make_unique<Instance>());
  Instance* instance = m_allInstances.back().get();
  instance->mime = mime;
  instance->npp.ndata = instance;  // how the browser side knows its instances
  // Registered before newp runs, because the plug-in may call the browser for this instance from
  // inside it. A failure below takes it out again.
  m_instances.insert(instance);
  // NPHARNESS_WMODE runs a suite on the windowless road: every element
  // that names no wmode asks for that one.
  std::vector<std::pair<std::string, std::string>> given = args;
  const char* wmode = std::getenv("NPHARNESS_WMODE");
  // An empty variable counts as unset.
  if (wmode && *wmode &&
      std::none_of(given.begin(), given.end(), [](const auto& arg) { return arg.first == "wmode"; })) {
    given.emplace_back("wmode", wmode);
  }
  // These point into the strings of `given`, which must not change between here and the call. They
  // die with this function, so the plug-in has to copy what it wants to keep.
  std::vector<char*> argn, argv;
  for (const auto& arg : given) {
    argn.push_back(const_cast<char*>(arg.first.c_str()));
    argv.push_back(const_cast<char*>(arg.second.c_str()));
  }
  *error = m_pluginFuncs.newp(const_cast<char*>(instance->mime.c_str()), &instance->npp, NP_EMBED,
                              static_cast<int16_t>(given.size()), argn.data(), argv.data(), nullptr);
  if (*error != NPERR_NO_ERROR) {
    instance->live = false;
    m_instances.erase(instance);
    return nullptr;
  }
  return instance;
}

// True for destroyed instances as well, which tells a stale NPP from one that never came from
// here. ndata is only compared, not followed, but npp itself must not be null.
bool Harness::wasInstance(NPP npp) const {
  for (const auto& instance : m_allInstances) {
    if (instance.get() == npp->ndata) return true;
  }
  return false;
}

// Returns its argument only while the instance is live, and null otherwise. A hit is also
// remembered in m_lastFound; the relaxed store keeps that pointer whole but orders no other data.
Instance* Harness::findInstance(Instance* instance) const {
  if (!instance || !m_instances.count(instance)) return nullptr;
  m_lastFound.store(instance, std::memory_order_relaxed);
  return instance;
}

NPError Harness::openWindow(Instance* instance, const WindowGeometry& g) {
  if (!m_display) {
    m_display = XOpenDisplay(nullptr);
    // The plug-in gets a connection of its own, so its requests and events do not mix with those
    // the harness reads. All instances share the pair.
    m_wsDisplay = XOpenDisplay(nullptr);
    if (!m_display || !m_wsDisplay) return NPERR_GENERIC_ERROR;
  }
  int screen = DefaultScreen(m_display);
  // Large enough for the offset plus the area: x 10 and width 300 make it 310 wide.
  instance->top = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0,
                                      g.width + static_cast<unsigned>(g.x),
                                      g.height + static_cast<unsigned>(g.y), 0,
                                      BlackPixel(m_display, screen), WhitePixel(m_display, screen));
  XStoreName(m_display, instance->top, "npharness");
  if (instance->windowless) {
    // The plug-in paints into the top-level window; the plug window over
    // its area only catches the input handed to it.
    XSetWindowAttributes input{};
    input.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    // An InputOnly window must have depth 0 and no border, and cannot be drawn to, so it never
    // covers what the plug-in paints beneath it.
    instance->plug = XCreateWindow(m_display, instance->top, g.x, g.y, g.width, g.height, 0, 0,
                                   InputOnly, CopyFromParent, CWEventMask, &input);
    XSelectInput(m_display, instance->top,
                 ExposureMask | FocusChangeMask | KeyPressMask | KeyReleaseMask);
  } else {
    instance->plug = XCreateSimpleWindow(m_display, instance->top, g.x, g.y, g.width, g.height, 0,
                                         BlackPixel(m_display, screen), BlackPixel(m_display, screen));
  }
  XMapWindow(m_display, instance->plug);
  XMapWindow(m_display, instance->top);
  // The ids are about to be used over the other connection. Without this round trip the server
  // might see the plug-in's requests before the windows exist and answer with BadWindow.
  XSync(m_display, False);

  int wsScreen = DefaultScreen(m_wsDisplay);
  instance->wsInfo.type = NP_SETWINDOW;
  instance->wsInfo.display = m_wsDisplay;
  instance->wsInfo.visual = DefaultVisual(m_wsDisplay, wsScreen);
  instance->wsInfo.colormap = DefaultColormap(m_wsDisplay, wsScreen);
  instance->wsInfo.depth = static_cast<unsigned>(DefaultDepth(m_wsDisplay, wsScreen));
  NPWindow& w = instance->window;
  // A windowless instance has no window of its own: its area lies at the
  // offset in the drawables it is handed.
  w.window = instance->windowless ? nullptr : reinterpret_cast<void*>(instance->plug);
  w.x = g.x;
  w.y = g.y;
  w.width = g.width;
  w.height = g.height;
  w.clipRect.top = 0;
  w.clipRect.left = 0;
  w.clipRect.bottom = static_cast<uint16_t>(g.height);
  w.clipRect.right = static_cast<uint16_t>(g.width);
  // Both structures are members of the instance, so the pointers stay valid after setwindow
  // returns.
  w.ws_info = &instance->wsInfo;
  w.type = instance->windowless ? NPWindowTypeDrawable : NPWindowTypeWindow;
  return m_pluginFuncs.setwindow ? m_pluginFuncs.setwindow(&instance->npp, &w)
                                 : NPERR_INVALID_FUNCTABLE_ERROR;
}

// A second call for the same instance still reaches the plug-in and returns its error, but the
// cleanup below runs only once, guarded by m_instances.
NPError Harness::destroy(Instance* instance) {
  if (!instance || !m_pluginFuncs.destroy) return NPERR_INVALID_INSTANCE_ERROR;
  // Streams end before the plug-in's destroy runs, while its side of the instance still exists to
  // be told.
  if (m_instances.count(instance)) m_streams->endInstance(&instance->npp);
  // The plug-in's GL driver goes with its last display.
  test_support::PinGlDriver();
  NPError error = m_pluginFuncs.destroy(&instance->npp, nullptr);
  // Tested again, since plug-in code ran in between and may have led back here and done the
  // cleanup already.
  if (m_instances.count(instance)) {
    m_instances.erase(instance);
    instance->live = false;
    {
      // Calls still queued for the instance are dropped.
      std::lock_guard<std::mutex> lock(m_asyncLock);
      for (auto it = m_async.begin(); it != m_async.end();) {
        it = it->npp == &instance->npp ? m_async.erase(it) : it + 1;
      }
    }
    int held = releaseInstanceObjects(instance);
    if (held) log("plug-in still holds %d page objects", held);
  }
  return error;
}

// The queue has a lock so that plug-in threads may call this. The instance is not checked here but
// when the call is taken out, and the wake comes after the lock is released.
void Harness::asyncCall(NPP npp, void (*func)(void*), void* data) {
  {
    std::lock_guard<std::mutex> lock(m_asyncLock);
    m_async.push_back(AsyncCall{npp, func, data});
  }
  wake();
}

void Harness::wake() {
  uint64_t one = 1;
  if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof one) < 0) {
    // The counter is full: the loop is awake already.
  }
}

size_t Harness::pendingAsync() {
  std::lock_guard<std::mutex> lock(m_asyncLock);
  return m_async.size();
}

void Harness::drainAsync() {
  uint64_t count;
  // Reading resets the counter before the queue is emptied. A call added later signals again, so
  // it can cost a spare pass but cannot be slept through.
  if (m_wakeFd >= 0 && read(m_wakeFd, &count, sizeof count) < 0) {
    // Nothing was signalled.
  }
  for (;;) {
    AsyncCall call;
    {
      // Held only to take one call out, not while it runs: the call may itself queue another,
      // which would deadlock. Calls queued that way run in this same drain.
      std::lock_guard<std::mutex> lock(m_asyncLock);
      if (m_async.empty()) return;
      call = m_async.front();
      m_async.pop_front();
    }
    // destroy drops what was queued until then; this catches calls queued for the instance
    // afterwards.
    if (!isLive(call.npp)) {
      log("async call for a destroyed instance dropped");
      continue;
    }
    call.func(call.data);
  }
}

void Harness::registerTimer(double ms) {
  // The function is on top of the stack. Stashing it keeps it from being collected until the timer
  // fires, and the pop consumes the caller's copy. A delay of 1.5 ms becomes 1500 microseconds.
  uint32_t key = stash(-1);
  duk_pop(m_ctx);
  auto due = std::chrono::steady_clock::now() +
             std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
  m_timers.push_back(Timer{due, key});
}

void Harness::runDueTimers() {
  auto now = std::chrono::steady_clock::now();
  // Due timers are moved out before any runs, since a callback may register more and change
  // m_timers. One registered with 0 ms meanwhile waits for the next pass. They fire in order of
  // registration, not of due time.
  std::vector<Timer> due;
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->due <= now) {
      due.push_back(*it);
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
  for (const Timer& timer : due) {
    // Pushed before it is unstashed, so the function is reachable from the stack throughout.
    pushStashed(timer.key);
    unstash(timer.key);
    if (duk_pcall(m_ctx, 0) != DUK_EXEC_SUCCESS) {
      std::printf("script error: %s\n", duk_safe_to_string(m_ctx, -1));
      std::fflush(stdout);
      // A script error asks for exit code 3, but the other timers due in this pass still run.
      requestExit(3);
    }
    // duk_pcall replaced the function with its result or the error; either way one value is left
    // to remove.
    duk_pop(m_ctx);
  }
}

void Harness::pumpX() {
  if (!m_display) return;
  while (XPending(m_display)) {
    XEvent event;
    XNextEvent(m_display, &event);
    dispatchWindowless(event);
  }
  // Done once the event queue is empty, so several invalidations merge into one repaint for each
  // instance.
  repaintInvalidated();
}

// Records the area and wakes the loop, but paints nothing itself. Rectangles count from the
// plug-in's own corner, and null means its whole area. Windowed and unknown instances are ignored.
void Harness::invalidate(NPP npp, const NPRect* rect) {
  Instance* instance = instanceOf(npp);
  if (!instance || !instance->windowless) return;
  NPRect whole{0, 0, static_cast<uint16_t>(instance->window.height),
               static_cast<uint16_t>(instance->window.width)};
  const NPRect area = rect ? *rect : whole;
  if (!instance->repaintPending) {
    instance->invalid = area;
  } else {
    // Grows to the box around both: top 0, left 0, bottom 10, right 10 joined with 5, 5, 20, 30
    // gives 0, 0, 20, 30.
    NPRect& u = instance->invalid;
    u.top = std::min(u.top, area.top);
    u.left = std::min(u.left, area.left);
    u.bottom = std::max(u.bottom, area.bottom);
    u.right = std::max(u.right, area.right);
  }
  instance->repaintPending = true;
  wake();
}

// Hands the plug-in a made-up GraphicsExpose in top window coordinates, naming its own connection
// as the display. Empty areas are neither sent nor counted in `repaints`.
void Harness::repaint(Instance* instance, int x, int y, int width, int height) {
  if (!m_pluginFuncs.event || width <= 0 || height <= 0) return;
  XEvent expose{};
  expose.xgraphicsexpose.type = GraphicsExpose;
  expose.xgraphicsexpose.display = m_wsDisplay;
  expose.xgraphicsexpose.drawable = instance->top;
  expose.xgraphicsexpose.x = x;
  expose.xgraphicsexpose.y = y;
  expose.xgraphicsexpose.width = width;
  expose.xgraphicsexpose.height = height;
  ++instance->repaints;
  m_pluginFuncs.event(&instance->npp, &expose);
}

void Harness::repaintInvalidated() {
  for (Instance* instance : m_instances) {
    if (!instance->windowless || !instance->repaintPending) continue;
    // Cleared before the plug-in paints, so an invalidation made while painting sets it again and
    // is served in a later pass. With the window at x 10, an area from left 5 to right 25 becomes
    // x 15, width 20.
    instance->repaintPending = false;
    const NPRect& r = instance->invalid;
    // The invalid area is the plug-in's; the drawable is the top window.
    repaint(instance, instance->window.x + r.left, instance->window.y + r.top, r.right - r.left,
            r.bottom - r.top);
  }
}

// Returns true when the event was passed to a windowless instance, and false when it was dropped
// or belongs to none.
bool Harness::dispatchWindowless(const XEvent& event) {
  Instance* instance = nullptr;
  for (Instance* each : m_instances) {
    if (each->windowless && (event.xany.window == each->top || event.xany.window == each->plug)) {
      instance = each;
      break;
    }
  }
  if (!instance || !m_pluginFuncs.event) return false;
  if (event.type == Expose) {
    // The window is viewable from its first exposure: it takes the focus a
    // browser gives the page, whose keys it hands on.
    if (!instance->focused) {
      instance->focused = true;
      XSetInputFocus(m_display, instance->top, RevertToParent, CurrentTime);
    }
    repaint(instance, event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
    return true;
  }
  // A copy, as the display must be the plug-in's connection and key coordinates may change.
  XEvent handed = event;
  handed.xany.display = m_wsDisplay;
  const bool onTop = event.xany.window == instance->top;
  // Events on the plug window are already in the plug-in's coordinates; those on the top window
  // are off by the offset. With the window at x 10, a key event at 110 on top becomes 100.
  const int dx = onTop ? instance->window.x : 0;
  const int dy = onTop ? instance->window.y : 0;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      // Keys reach the plug window or, with the pointer elsewhere, the top.
      handed.xkey.x -= dx;
      handed.xkey.y -= dy;
      break;
    case ButtonPress:
    case ButtonRelease:
      if (onTop) return false;
      break;
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
      if (onTop) return false;
      break;
    case FocusIn:
    case FocusOut:
      // The focus was given to the top window, so only its focus changes concern the plug-in.
      if (!onTop) return false;
      break;
    default:
      return false;
  }
  m_pluginFuncs.event(&instance->npp, &handed);
  return true;
}

// True when exit was requested, false when the time ran out first.
bool Harness::runLoop(double seconds) {
  return runUntil([this] { return m_exitRequested; }, seconds);
}

// Checks `done` before the deadline, so success in the last pass still counts. Unless `done` holds
// at the start, one full pass is made even with 0 seconds.
bool Harness::runUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
  while (!done()) {
    // First in the pass, because it resets the wake counter: a wake during the later steps makes
    // the poll below return at once.
    drainAsync();
    runDueTimers();
    bool busy = m_streams->pump();
    pumpX();
    if (done()) break;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // poll skips a negative descriptor, so the second entry is harmless before a display is open.
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_display ? ConnectionNumber(m_display) : -1, POLLIN, 0}};
    // Timers signal no descriptor, so the wait is capped at 10 ms, which is also about how late
    // one may fire. While streams are busy there is no wait.
    poll(fds, 2, busy ? 0 : 10);
  }
  return true;
}

// The plug-in is of this program's own ELF class (32 or 64 bits).
using NativeEhdr = ElfW(Ehdr);
using NativeShdr = ElfW(Shdr);
using NativeSym = ElfW(Sym);
constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// dlsym cannot list symbols, so the names come from the dynamic symbol table in the file and the
// values from the loaded library. An unreadable or foreign image gives an empty list.
std::vector<std::pair<std::string, int32_t>> Harness::counters() const {
  std::vector<std::pair<std::string, int32_t>> result;
  std::string image;
  if (!m_library || !readFile(m_path, &image) || image.size() < sizeof(NativeEhdr)) return result;
  const auto* header = reinterpret_cast<const NativeEhdr*>(image.data());
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != kNativeClass ||
      header->e_shoff + header->e_shnum * sizeof(NativeShdr) > image.size()) {
    return result;
  }
  const auto* sections = reinterpret_cast<const NativeShdr*>(image.data() + header->e_shoff);
  for (unsigned i = 0; i < header->e_shnum; ++i) {
    // For a dynamic symbol table, sh_link is the index of the section that holds its names.
    if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= header->e_shnum) continue;
    const NativeShdr& strings = sections[sections[i].sh_link];
    if (sections[i].sh_offset + sections[i].sh_size > image.size() ||
        strings.sh_offset + strings.sh_size > image.size()) {
      continue;
    }
    const auto* symbols = reinterpret_cast<const NativeSym*>(image.data() + sections[i].sh_offset);
    size_t count = sections[i].sh_size / sizeof(NativeSym);
    for (size_t s = 0; s < count; ++s) {
      const NativeSym& sym = symbols[s];
      // Instrumented builds pad globals, so the size is only a lower bound.
      // The type bits are the same in both classes.
      if (ELF32_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size < 4 || sym.st_shndx == SHN_UNDEF ||
          sym.st_name >= strings.sh_size) {
        continue;
      }
      const char* mangled = image.data() + strings.sh_offset + sym.st_name;
      int status = 0;
      char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      // A name that is not a mangled C++ one fails to demangle and is used as it stands. The
      // demangled buffer comes from malloc, hence the free below, which accepts null.
      std::string name = status == 0 && demangled ? demangled : mangled;
      std::free(demangled);
      std::string shortName = counterName(name);
      // Keeps names ending in "Count": "frameCount" passes and "Counter" does not. The length test
      // comes first, as the subtraction would wrap on shorter names.
      if (shortName.size() < 5 || shortName.compare(shortName.size() - 5, 5, "Count") != 0) continue;
      const void* address = dlsym(m_library, mangled);
      if (!address) continue;
      // volatile forces a fresh read of a value that plug-in code changes. The size test above
      // keeps the four bytes within the symbol.
      result.emplace_back(shortName, *static_cast<const volatile int32_t*>(address));
    }
  }
  std::sort(result.begin(), result.end());
  return result;
}

bool Harness::fakeMove(int x, int y) {
  Instance* instance = m_main;
  const XTest* xtest = loadXTest();
  if (!m_display || !instance || !instance->top || !xtest) return false;
  int rx, ry;
  Window child;
  // XTest moves the pointer in root window coordinates, so the point is translated from the
  // top-level window first.
  XTranslateCoordinates(m_display, instance->top, DefaultRootWindow(m_display), x, y, &rx, &ry, &child);
  xtest->motion(m_display, -1, rx, ry, CurrentTime);
  // The server has handled the motion when this returns, but the plug-in reacts only once events
  // are processed.
  XSync(m_display, False);
  return true;
}

bool Harness::fakeClick(int x, int y, unsigned button) {
  if (!fakeMove(x, y)) return false;
  // Not tested again: fakeMove has just succeeded, which needs the same library.
  const XTest* xtest = loadXTest();
  xtest->button(m_display, button, True, CurrentTime);
  xtest->button(m_display, button, False, CurrentTime);
  XSync(m_display, False);
  return true;
}

// Takes an X keysym name such as "Return". No modifier is pressed, so "A" presses that key
// unshifted. The key goes to whichever window has the focus.
bool Harness::fakeKey(const std::string& name) {
  const XTest* xtest = loadXTest();
  if (!m_display || !xtest) return false;
  KeySym sym = XStringToKeysym(name.c_str());
  // Keycode 0 stands for no key, covering both an unknown name and a symbol the keyboard lacks.
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
  if (!code) return false;
  xtest->key(m_display, code, True, CurrentTime);
  xtest->key(m_display, code, False, CurrentTime);
  XSync(m_display, False);
  return true;
}

// The point counts from the plug window's corner and must lie inside it. As the screen is read,
// anything lying over the plug window is seen too.
bool Harness::plugPixel(int x, int y, uint32_t* rgb) {
  Instance* instance = m_main;
  if (!m_display || !instance || !instance->plug || x < 0 || y < 0) return false;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(m_display, instance->plug, &attrs) || x >= attrs.width ||
      y >= attrs.height) {
    return false;
  }
  // The plug window's own contents are its children's: read the screen.
  int rx, ry;
  Window child;
  XTranslateCoordinates(m_display, instance->plug, DefaultRootWindow(m_display), x, y, &rx, &ry,
                        &child);
  XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), rx, ry, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  *rgb = static_cast<uint32_t>(pixel & 0xFFFFFF);
  return true;
}

// Saves the main instance's top-level window as an 8-bit RGB PNG. On failure the reason is written
// to *error, which must not be null.
bool Harness::screenshot(const std::string& file, std::string* error) {
  Instance* instance = m_main;
  if (!m_display || !instance || !instance->top) {
    *error = "no window";
    return false;
  }
  XWindowAttributes attrs;
  XGetWindowAttributes(m_display, instance->top, &attrs);
  XImage* image = XGetImage(m_display, instance->top, 0, 0, static_cast<unsigned>(attrs.width),
                            static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  if (!image) {
    *error = "XGetImage failed";
    return false;
  }
  // Each step yields null if the one before failed, so testing `info` alone covers the file and
  // both libpng structures.
  FILE* out = std::fopen(file.c_str(), "wb");
  png_structp png = out ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // libpng reports errors by jumping back here with a non-zero value, which leads to the else
  // branch. The cleanup after it therefore serves success and failure alike.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(image->width) * 3);
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        unsigned long pixel = XGetPixel(image, x, y);
        // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: pixel
        // 0x336699 becomes the bytes 0x33, 0x66, 0x99.
        row[static_cast<size_t>(x) * 3] = static_cast<png_byte>((pixel & image->red_mask) >> 16);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> 8);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(pixel & image->blue_mask);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  } else {
    *error = "cannot write " + file;
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (out) std::fclose(out);
  XDestroyImage(image);
  return ok;
}

}  // namespace npharness
